// Texture sampling of the software device: texel addressing (wrap, mirror, clamp, border) and
// bilinear filtering with 8-bit weights. Texel coordinates arrive in fixed point with 8
// fraction bits, texel centres on integers.
#pragma once

#include <cstdint>

#include "render/cpu_device/cpu_pixel.h"
#include "render/cpu_device/cpu_surface.h"

namespace quib::cpu {

struct SamplerView {
  const Surface* surface = nullptr;
  uint32_t address_u = kAddressWrap;
  uint32_t address_v = kAddressWrap;
  uint32_t border = 0;
  bool point = false;  // nearest texel instead of bilinear
};

// Texel index along one axis after addressing; -1 means the border colour.
inline int AddressTexel(int64_t i, int size, uint32_t mode) {
  if (i >= 0 && i < size) return int(i);
  switch (mode) {
    case kAddressWrap: {
      int64_t m = i % size;
      return int(m < 0 ? m + size : m);
    }
    case kAddressMirror: {
      int64_t period = int64_t(size) * 2;
      int64_t m = i % period;
      if (m < 0) m += period;
      return int(m >= size ? period - 1 - m : m);
    }
    case kAddressBorder:
      return -1;
    default:
      return i < 0 ? 0 : size - 1;
  }
}

inline uint32_t FetchTexel(const SamplerView& s, int x, int y) {
  if (x < 0 || y < 0) return s.border;
  const Surface& t = *s.surface;
  return LoadPixel(t.row(y) + x * BytesPerPixel(t.format()), t.format());
}

// Keeps texel coordinates where addressing arithmetic cannot overflow.
inline int64_t ClampTexelCoordinate(int64_t c) {
  constexpr int64_t kLimit = int64_t(1) << 40;
  return c < -kLimit ? -kLimit : (c > kLimit ? kLimit : c);
}

inline uint32_t SampleTexture(const SamplerView& s, int64_t tu8, int64_t tv8) {
  tu8 = ClampTexelCoordinate(tu8);
  tv8 = ClampTexelCoordinate(tv8);
  int w = s.surface->width(), h = s.surface->height();
  if (s.point) {
    return FetchTexel(s, AddressTexel((tu8 + 128) >> 8, w, s.address_u),
                      AddressTexel((tv8 + 128) >> 8, h, s.address_v));
  }
  int64_t iu = tu8 >> 8, iv = tv8 >> 8;
  uint32_t fx = uint32_t(tu8 & 255), fy = uint32_t(tv8 & 255);
  int x0 = AddressTexel(iu, w, s.address_u), y0 = AddressTexel(iv, h, s.address_v);
  uint32_t c00 = FetchTexel(s, x0, y0);
  if (fx == 0 && fy == 0) return c00;
  int x1 = AddressTexel(iu + 1, w, s.address_u), y1 = AddressTexel(iv + 1, h, s.address_v);
  uint32_t c10 = FetchTexel(s, x1, y0), c01 = FetchTexel(s, x0, y1), c11 = FetchTexel(s, x1, y1);
  uint32_t w00 = (256 - fx) * (256 - fy), w10 = fx * (256 - fy), w01 = (256 - fx) * fy, w11 = fx * fy;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    uint32_t v = ((c00 >> shift) & 255) * w00 + ((c10 >> shift) & 255) * w10 +
                 ((c01 >> shift) & 255) * w01 + ((c11 >> shift) & 255) * w11;
    out |= ((v + 32768) >> 16) << shift;
  }
  return out;
}

}  // namespace quib::cpu
