// The body of the fill fast path, written once over a vector type V and compiled once per
// instruction set (cpu_fill_sse2.cpp, cpu_fill_avx2.cpp). It sits in an unnamed namespace so that
// each compilation keeps its own copy: code built for AVX2 must never stand in for the SSE2 copy.
//
// Pixels are kept as two halves in 32-bit lanes: blue and red (mask 0x00FF00FF) and green and
// alpha (shifted down by 8), one channel per 16-bit lane, so 16-bit multiplies serve every
// channel. The bilinear sum is SampleTexture's: a horizontal step
//   top = c00 * (256 - fx) + c10 * fx          (at most 255 * 256, exact in 16 bits)
// and a vertical one, (top * (256 - fy) + bottom * fy + 32768) >> 16, done by a signed 16-bit
// multiply-add on top and bottom biased by -32768 (the bias adds back as 32768 * 256).
// Modulate and the blend use Mul8's rounding on 16-bit lanes. No channel sum exceeds 255, so
// no clamp is needed.
//
// V provides: T, kLanes, Splat, Load, Store, And, Or, Xor, AndNot, Add16, Sub16, Mul16, MulHiU16, Madd16,
// Add32, MulLo32, Min32, Max32, Srl16<n>, Srl32<n>, Sra32<n>, Sll32<n>, UnpackLo16, UnpackHi16, Packs32, SpreadHigh16,
// AllZero, Corners (each lane's texels at four byte offsets), RepeatFirst (lane 0 twice, then lanes 1 to
// kLanes - 2).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "render/cpu_device/cpu_fill_kernels.h"

namespace quib::cpu {
namespace {

// Mul8 per 16-bit lane (values 0..255): with x = a * b + 128 (below 2^16), (x + (x >> 8)) >> 8 equals
// (x * 257) >> 16, the high half of one unsigned multiply.
template <class V>
inline typename V::T Mul8Lanes(typename V::T a, typename V::T b) {
  const typename V::T x = V::Add16(V::Mul16(a, b), V::Splat(0x00800080u));
  return V::MulHiU16(x, V::Splat(0x01010101u));
}

// (top * (256 - fy) + bottom * fy + 32768) >> 16 per 16-bit lane; wy0, wy1 hold 256 - fy and fy
// in both halves of each lane.
template <class V>
inline typename V::T Vertical(typename V::T top, typename V::T bottom, typename V::T wy0, typename V::T wy1) {
  using T = typename V::T;
  const T bias = V::Splat(0x80008000u);
  top = V::Xor(top, bias);
  bottom = V::Xor(bottom, bias);
  const T lo_w = V::UnpackLo16(wy0, wy1), hi_w = V::UnpackHi16(wy0, wy1);
  const T offset = V::Splat((32768u * 256u) + 32768u);
  T lo = V::template Srl32<16>(V::Add32(V::Madd16(V::UnpackLo16(top, bottom), lo_w), offset));
  T hi = V::template Srl32<16>(V::Add32(V::Madd16(V::UnpackHi16(top, bottom), hi_w), offset));
  return V::Packs32(lo, hi);
}

// The bilinear sum, modulation and blend of a group of pixels from their 2x2 blocks of texels
// and their weights (see Vertical for wy0, wy1; wx0, wx1 likewise).
template <class V>
inline void ShadeGroup(const BilinearSpan& s, typename V::T c00, typename V::T c10, typename V::T c01,
                       typename V::T c11, typename V::T wx0, typename V::T wx1, typename V::T wy0,
                       typename V::T wy1, uint32_t* dest) {
  using T = typename V::T;
  const T alpha = V::Splat(s.texel_alpha);
  c00 = V::Or(c00, alpha), c10 = V::Or(c10, alpha), c01 = V::Or(c01, alpha), c11 = V::Or(c11, alpha);

  const T mask = V::Splat(0x00FF00FFu);
  auto horizontal = [&](T left, T right) { return V::Add16(V::Mul16(left, wx0), V::Mul16(right, wx1)); };
  T top_rb = horizontal(V::And(c00, mask), V::And(c10, mask));
  T top_ga = horizontal(V::And(V::template Srl32<8>(c00), mask), V::And(V::template Srl32<8>(c10), mask));
  T bottom_rb = horizontal(V::And(c01, mask), V::And(c11, mask));
  T bottom_ga = horizontal(V::And(V::template Srl32<8>(c01), mask), V::And(V::template Srl32<8>(c11), mask));
  T rb = Vertical<V>(top_rb, bottom_rb, wy0, wy1);
  T ga = Vertical<V>(top_ga, bottom_ga, wy0, wy1);

  if (s.color != 0xFFFFFFFFu) {
    rb = Mul8Lanes<V>(rb, V::Splat(s.color & 0x00FF00FFu));
    ga = Mul8Lanes<V>(ga, V::Splat((s.color >> 8) & 0x00FF00FFu));
  }
  const T dest_alpha = V::Splat(s.dest_alpha);
  if (!s.blend) {
    V::Store(dest, V::Or(V::Or(rb, V::template Sll32<8>(ga)), dest_alpha));
    return;
  }
  // Transparent everywhere: the destination stays as it is (with the target's alpha bits).
  if (V::AllZero(V::And(ga, V::Splat(0x00FF0000u)))) {
    if (s.dest_alpha != 0) V::Store(dest, V::Or(V::Load(dest), dest_alpha));
    return;
  }
  const T a = V::SpreadHigh16(ga);
  const T inverse = V::Sub16(V::Splat(0x00FF00FFu), a);
  const T d = V::Load(dest);
  const T d_rb = V::And(d, mask), d_ga = V::And(V::template Srl32<8>(d), mask);
  rb = V::Add16(Mul8Lanes<V>(rb, a), Mul8Lanes<V>(d_rb, inverse));
  ga = V::Add16(Mul8Lanes<V>(ga, a), Mul8Lanes<V>(d_ga, inverse));
  V::Store(dest, V::Or(V::Or(rb, V::template Sll32<8>(ga)), dest_alpha));
}

// One group of V::kLanes pixels. u and v are lane 0's texel plane values plus the rounding
// half (32768), u_steps and v_steps each lane's offset from lane 0 (32-bit, see
// BilinearStepsFitLanes): the texel coordinate of a lane is (u >> 16) + ((u & 0xFFFF) + step)
// >> 16, the 8-bit fixed-point coordinate RoundShift gives.
template <class V>
inline void FillGroup(const BilinearSpan& s, int64_t u, int64_t v, typename V::T u_steps, typename V::T v_steps,
                      uint32_t* dest) {
  using T = typename V::T;
  const T byte = V::Splat(255);
  const T tu8 = V::Add32(V::Splat(uint32_t(u >> 16)), V::template Sra32<16>(V::Add32(V::Splat(uint32_t(u & 0xFFFF)), u_steps)));
  const T tv8 = V::Add32(V::Splat(uint32_t(v >> 16)), V::template Sra32<16>(V::Add32(V::Splat(uint32_t(v & 0xFFFF)), v_steps)));
  // Texel indices of the 2x2 block, clamped to the texture.
  const T zero = V::Splat(0), one = V::Splat(1);
  const T last_x = V::Splat(uint32_t(s.width - 1)), last_y = V::Splat(uint32_t(s.height - 1));
  const T iu = V::template Sra32<8>(tu8), iv = V::template Sra32<8>(tv8);
  const T x0 = V::template Sll32<2>(V::Min32(V::Max32(iu, zero), last_x));
  const T x1 = V::template Sll32<2>(V::Min32(V::Max32(V::Add32(iu, one), zero), last_x));
  const T pitch = V::Splat(uint32_t(s.pitch));
  const T y0 = V::MulLo32(V::Min32(V::Max32(iv, zero), last_y), pitch);
  const T y1 = V::MulLo32(V::Min32(V::Max32(V::Add32(iv, one), zero), last_y), pitch);
  const T fx = V::And(tu8, byte), fy = V::And(tv8, byte);
  T c00, c10, c01, c11;
  V::Corners(s.texels, V::Add32(y0, x0), V::Add32(y0, x1), V::Add32(y1, x0), V::Add32(y1, x1), c00, c10, c01, c11);
  const T full = V::Splat(0x01000100u);
  const T wx1 = V::Or(fx, V::template Sll32<16>(fx)), wx0 = V::Sub16(full, wx1);
  const T wy1 = V::Or(fy, V::template Sll32<16>(fy)), wy0 = V::Sub16(full, wy1);
  ShadeGroup<V>(s, c00, c10, c01, c11, wx0, wx1, wy0, wy1, dest);
}

// A group of pixels one texel apart along a texel row, all inside the texture: the 2x2 blocks
// are plain loads from the two rows (row0, row1: the first pixel's top-left texel and the one
// below it), and every pixel has the same weights.
template <class V>
inline void StepGroup(const BilinearSpan& s, const uint8_t* row0, const uint8_t* row1, typename V::T wx0,
                      typename V::T wx1, typename V::T wy0, typename V::T wy1, uint32_t* dest) {
  ShadeGroup<V>(s, V::Load(row0), V::Load(row0 + 4), V::Load(row1), V::Load(row1 + 4), wx0, wx1, wy0, wy1, dest);
}

// The general form: every lane addresses its own 2x2 block.
template <class V>
void FillRun(const BilinearSpan& s, uint32_t* dest, int count) {
  using T = typename V::T;
  constexpr int kLanes = V::kLanes;
  alignas(32) int32_t u_steps[kLanes], v_steps[kLanes];
  for (int k = 0; k < kLanes; ++k) u_steps[k] = int32_t(s.du * k), v_steps[k] = int32_t(s.dv * k);
  const T u_step = V::Load(u_steps), v_step = V::Load(v_steps);
  int64_t u = s.u + 32768, v = s.v + 32768;
  int i = 0;
  for (; i + kLanes <= count; i += kLanes, u += s.du * kLanes, v += s.dv * kLanes) {
    FillGroup<V>(s, u, v, u_step, v_step, dest + i);
  }
  const int rest = count - i;
  if (rest == 0) return;
  // The last pixels go through a whole group on a copy of their destination. The lanes past
  // the end sample on along the span: texel indices are always clamped to the texture, so
  // their reads stay inside it, and their results are dropped.
  alignas(32) uint32_t scratch[kLanes];
  std::memcpy(scratch, dest + i, size_t(rest) * 4);
  FillGroup<V>(s, u, v, u_step, v_step, scratch);
  std::memcpy(dest + i, scratch, size_t(rest) * 4);
}

// Pixels first to first + count of s; a pixel or two take the scalar form.
template <class V>
void FillPart(const BilinearSpan& s, uint32_t* dest, int first, int count) {
  if (count <= 0) return;
  BilinearSpan part = s;
  part.u += s.du * first;
  part.v += s.dv * first;
  if (count <= 2) {
    FillBilinearSpanScalar(part, dest + first, count);
  } else {
    FillRun<V>(part, dest + first, count);
  }
}

// The weights every pixel of a row one texel apart shares: all its pixels have the same
// fractions.
template <class V>
struct StepWeights {
  typename V::T wx0, wx1, wy0, wy1;
  StepWeights(uint32_t fx, uint32_t fy) {
    const typename V::T full = V::Splat(0x01000100u);
    wx1 = V::Splat(fx | fx << 16), wx0 = V::Sub16(full, wx1);
    wy1 = V::Splat(fy | fy << 16), wy0 = V::Sub16(full, wy1);
  }
};

// The common sprite, unscaled and unturned at any sub-pixel position: pixels one texel apart
// along texel rows iv and iv + 1 (both inside the texture), pixel 0's block starting at texel
// column iu, every pixel with the weights w. Where the blocks lie inside the texture (so that
// clamping changes nothing) whole groups take plain loads; the pixels before and after take
// the general form. Pixels left of the texture (clamped onto its first column) are few: the
// first group takes them in the general form together with the pixels after them, so that no
// pixel of the row goes one at a time. False, having drawn nothing, when no group would take
// plain loads.
template <class V>
bool FillStepRow(const BilinearSpan& s, int64_t iu, int64_t iv, const StepWeights<V>& w, uint32_t* dest, int count) {
  constexpr int kLanes = V::kLanes;
  int start = 0;
  if (iu < 0) start = -iu <= kLanes && count >= kLanes ? kLanes : int(std::min<int64_t>(-iu, count));
  // A sprite whose first pixel centre lies left of its first texel centre: the first pixel's
  // block is clamped onto column 0 and the others start one column left of their own. With the
  // first columns inside the texture the first group is plain loads, each lane's left texel the
  // one left of its right texel (column 0 twice at the start).
  const bool clamped_start = iu == -1 && count >= kLanes && s.width >= kLanes;
  // Pixel start + k reads texels up to column first + k + 1, which must be inside.
  const int64_t first = iu + start;
  const int64_t room = std::max<int64_t>(0, std::min<int64_t>(s.width - 1 - first, count - start));
  const int body = int(room) / kLanes * kLanes;
  const uint8_t* row0 = s.texels + iv * s.pitch + first * 4;
  const uint8_t* row1 = row0 + s.pitch;
  // The last few pixels inside take a whole group on a copy of their destination when the
  // group's loads stay inside the texture's memory (the texels past the run are dropped).
  const int rest = int(room) - body;
  const bool rest_loads_inside = rest > 0 && (row1 - s.texels) + int64_t(body + kLanes + 1) * 4 <= s.pitch * s.height;
  if (body == 0 && !rest_loads_inside) return false;
  if (clamped_start) {
    const uint8_t* top = s.texels + iv * s.pitch;
    const typename V::T right0 = V::Load(top), right1 = V::Load(top + s.pitch);
    ShadeGroup<V>(s, V::RepeatFirst(right0), right0, V::RepeatFirst(right1), right1, w.wx0, w.wx1, w.wy0, w.wy1,
                  dest);
  } else {
    FillPart<V>(s, dest, 0, start);
  }
  for (int k = 0; k < body; k += kLanes) {
    StepGroup<V>(s, row0 + k * 4, row1 + k * 4, w.wx0, w.wx1, w.wy0, w.wy1, dest + start + k);
  }
  int done = start + body;
  if (rest_loads_inside) {
    alignas(32) uint32_t scratch[kLanes];
    std::memcpy(scratch, dest + done, size_t(rest) * 4);
    StepGroup<V>(s, row0 + body * 4, row1 + body * 4, w.wx0, w.wx1, w.wy0, w.wy1, scratch);
    std::memcpy(dest + done, scratch, size_t(rest) * 4);
    done += rest;
  }
  FillPart<V>(s, dest, done, count - done);
  return true;
}

inline constexpr int64_t kBodyTexelStep = int64_t(1) << 24;

template <class V>
void FillSpanBody(const BilinearSpan& s, uint32_t* dest, int count) {
  if (s.du == kBodyTexelStep && s.dv == 0) {
    const int64_t tu8 = (s.u + 32768) >> 16, tv8 = (s.v + 32768) >> 16;
    const int64_t iv = tv8 >> 8;
    if (iv >= 0 && iv + 1 < s.height &&
        FillStepRow<V>(s, tu8 >> 8, iv, StepWeights<V>(uint32_t(tu8 & 255), uint32_t(tv8 & 255)), dest, count)) {
      return;
    }
  }
  FillRun<V>(s, dest, count);
}

template <class V>
void FillRowsBody(const BilinearSpan& s, uint32_t* dest, int count, const BilinearRows& rows) {
  BilinearSpan row = s;
  auto next_row = [&] {
    row.u += rows.du;
    row.v += rows.dv;
    dest = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dest) + rows.dest_pitch);
  };
  // The unscaled, unturned sprite: a row further down is a texel further down, at the same
  // fractions (a whole texel step leaves the 16 bits RoundShift drops alone), so every row
  // shares the weights and texel columns of the first.
  if (s.du == kBodyTexelStep && s.dv == 0 && rows.du == 0 && rows.dv == kBodyTexelStep) {
    const int64_t tu8 = (s.u + 32768) >> 16, tv8 = (s.v + 32768) >> 16;
    const StepWeights<V> w(uint32_t(tu8 & 255), uint32_t(tv8 & 255));
    for (int r = 0; r < rows.rows; ++r, next_row()) {
      const int64_t iv = (tv8 >> 8) + r;
      if (iv >= 0 && iv + 1 < s.height && FillStepRow<V>(row, tu8 >> 8, iv, w, dest, count)) continue;
      FillRun<V>(row, dest, count);
    }
    return;
  }
  for (int r = 0; r < rows.rows; ++r, next_row()) FillSpanBody<V>(row, dest, count);
}

}  // namespace
}  // namespace quib::cpu
