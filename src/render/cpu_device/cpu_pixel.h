// Pixel arithmetic shared by every path of the software device. All colour maths is on
// 8-bit channels; every path (general, fast, SIMD) goes through these definitions so they
// agree to the bit.
#pragma once

#include <cstdint>
#include <cstring>

#include "render/cpu_device/cpu_types.h"

namespace quib::cpu {

// round(a * b / 255) for a, b in 0..255, exactly.
inline uint32_t Mul8(uint32_t a, uint32_t b) {
  uint32_t x = a * b + 128;
  return (x + (x >> 8)) >> 8;
}

inline uint32_t ChannelA(uint32_t c) { return c >> 24; }
inline uint32_t ChannelR(uint32_t c) { return (c >> 16) & 255; }
inline uint32_t ChannelG(uint32_t c) { return (c >> 8) & 255; }
inline uint32_t ChannelB(uint32_t c) { return c & 255; }
inline uint32_t PackArgb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// Texel of any colour format as 8-bit ARGB: 16-bit channels are widened by bit replication,
// formats without alpha read alpha 255.
inline uint32_t Expand4444(uint32_t p) {
  uint32_t a = (p >> 12) & 15, r = (p >> 8) & 15, g = (p >> 4) & 15, b = p & 15;
  return PackArgb(a * 17, r * 17, g * 17, b * 17);
}
inline uint32_t Expand565(uint32_t p) {
  uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
  return PackArgb(255, (r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2));
}
// 8-bit ARGB to a 16-bit format: each channel keeps its high bits.
inline uint32_t Pack565(uint32_t c) {
  return ((ChannelR(c) >> 3) << 11) | ((ChannelG(c) >> 2) << 5) | (ChannelB(c) >> 3);
}
inline uint32_t Pack4444(uint32_t c) {
  return ((ChannelA(c) >> 4) << 12) | ((ChannelR(c) >> 4) << 8) | ((ChannelG(c) >> 4) << 4) |
         (ChannelB(c) >> 4);
}

inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

inline uint32_t LoadPixel(const uint8_t* p, Format format) {
  switch (format) {
    case Format::kA8R8G8B8:
      return Load32(p);
    case Format::kX8R8G8B8:
      return Load32(p) | 0xFF000000u;
    case Format::kR5G6B5:
      return Expand565(uint32_t(p[0]) | (uint32_t(p[1]) << 8));
    case Format::kA4R4G4B4:
      return Expand4444(uint32_t(p[0]) | (uint32_t(p[1]) << 8));
    default:
      return 0;
  }
}

inline void StorePixel(uint8_t* p, Format format, uint32_t c) {
  switch (format) {
    case Format::kA8R8G8B8:
      Store32(p, c);
      break;
    case Format::kX8R8G8B8:
      Store32(p, c | 0xFF000000u);
      break;
    case Format::kR5G6B5: {
      uint32_t v = Pack565(c);
      p[0] = uint8_t(v);
      p[1] = uint8_t(v >> 8);
      break;
    }
    case Format::kA4R4G4B4: {
      uint32_t v = Pack4444(c);
      p[0] = uint8_t(v);
      p[1] = uint8_t(v >> 8);
      break;
    }
    default:
      break;
  }
}

inline bool CompareTest(uint32_t func, uint32_t value, uint32_t reference) {
  switch (func) {
    case kCmpNever: return false;
    case kCmpLess: return value < reference;
    case kCmpEqual: return value == reference;
    case kCmpLessEqual: return value <= reference;
    case kCmpGreater: return value > reference;
    case kCmpNotEqual: return value != reference;
    case kCmpGreaterEqual: return value >= reference;
    default: return true;
  }
}

// Fragment state of one draw, resolved from the render states.
struct BlendState {
  bool enabled = false;
  uint32_t src = kBlendOne;
  uint32_t dest = kBlendZero;
  uint32_t op = kBlendOpAdd;
  uint32_t write_mask = kWriteAll;
  bool alpha_test = false;
  uint32_t alpha_func = kCmpAlways;
  uint32_t alpha_ref = 0;
};

// One blend factor for one channel: s and d are the source and destination colours, channel
// picks which colour channel (shift 24 for alpha).
inline uint32_t BlendFactor(uint32_t factor, uint32_t s, uint32_t d, int shift) {
  switch (factor) {
    case kBlendZero: return 0;
    case kBlendOne: return 255;
    case kBlendSrcColor: return (s >> shift) & 255;
    case kBlendInvSrcColor: return 255 - ((s >> shift) & 255);
    case kBlendSrcAlpha: return s >> 24;
    case kBlendInvSrcAlpha: return 255 - (s >> 24);
    case kBlendDestAlpha: return d >> 24;
    case kBlendInvDestAlpha: return 255 - (d >> 24);
    case kBlendDestColor: return (d >> shift) & 255;
    case kBlendInvDestColor: return 255 - ((d >> shift) & 255);
    default: return 255;
  }
}

inline uint32_t BlendChannel(const BlendState& st, uint32_t s, uint32_t d, int shift) {
  uint32_t sc = (s >> shift) & 255, dc = (d >> shift) & 255;
  switch (st.op) {
    case kBlendOpMin: return sc < dc ? sc : dc;
    case kBlendOpMax: return sc > dc ? sc : dc;
    default: break;
  }
  int sv = int(Mul8(sc, BlendFactor(st.src, s, d, shift)));
  int dv = int(Mul8(dc, BlendFactor(st.dest, s, d, shift)));
  int r;
  switch (st.op) {
    case kBlendOpSubtract: r = sv - dv; break;
    case kBlendOpRevSubtract: r = dv - sv; break;
    default: r = sv + dv; break;
  }
  return uint32_t(r < 0 ? 0 : (r > 255 ? 255 : r));
}

// Source colour s over destination d under st (blending, then the colour write mask).
inline uint32_t BlendPixel(const BlendState& st, uint32_t s, uint32_t d) {
  uint32_t out = s;
  if (st.enabled) {
    out = PackArgb(BlendChannel(st, s, d, 24), BlendChannel(st, s, d, 16), BlendChannel(st, s, d, 8),
                   BlendChannel(st, s, d, 0));
  }
  if (st.write_mask != kWriteAll) {
    uint32_t keep = 0;
    if (!(st.write_mask & kWriteRed)) keep |= 0x00FF0000u;
    if (!(st.write_mask & kWriteGreen)) keep |= 0x0000FF00u;
    if (!(st.write_mask & kWriteBlue)) keep |= 0x000000FFu;
    if (!(st.write_mask & kWriteAlpha)) keep |= 0xFF000000u;
    out = (out & ~keep) | (d & keep);
  }
  return out;
}

// Diffuse colour times texel, per channel.
inline uint32_t Modulate(uint32_t t, uint32_t c) {
  return PackArgb(Mul8(ChannelA(t), ChannelA(c)), Mul8(ChannelR(t), ChannelR(c)),
                  Mul8(ChannelG(t), ChannelG(c)), Mul8(ChannelB(t), ChannelB(c)));
}

}  // namespace quib::cpu
