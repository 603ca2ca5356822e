// The body of the fill fast path, written once over a vector type V and compiled once per
// instruction set (cpu_fill_sse2.cpp, cpu_fill_avx2.cpp, cpu_fill_avx512.cpp). It sits in an unnamed namespace so that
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
// V provides: T, kLanes, Splat, Load, Store, LoadFirst and StoreFirst (the first n lanes), And,
// Or, Xor, AndNot, Add16, Sub16, Mul16, MulHiU16, Madd16, Add32, MulLo32, Min32, Max32, Srl16<n>,
// Srl32<n>, Sra32<n>, Sll32<n>, UnpackLo16, UnpackHi16, Packs32, SpreadHigh16, AllZero, Corners
// (each lane's texels at four byte offsets), RepeatFirst (lane 0 twice, then lanes 1 to
// kLanes - 2).
#pragma once

#include <cstdint>

#include "render/cpu_device/cpu_fill_kernels.h"

namespace quib::cpu {
namespace {

// The body's own minimum, maximum and clamp: the library's templates, when a build emits them
// out of line, are shared between files, and a copy built for a wider instruction set could
// serve the others.
inline int64_t Min64(int64_t a, int64_t b) { return a < b ? a : b; }
inline int64_t Max64(int64_t a, int64_t b) { return a < b ? b : a; }
inline int64_t Clamp64(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (hi < v ? hi : v); }

// Mul8 per 16-bit lane (values 0..255): with x = a * b + 128 (below 2^16), (x + (x >> 8)) >> 8 equals
// (x * 257) >> 16, the high half of one unsigned multiply.
template <class V>
inline typename V::T Mul8Lanes(typename V::T a, typename V::T b) {
  const typename V::T x = V::Add16(V::Mul16(a, b), V::Splat(0x00800080u));
  return V::MulHiU16(x, V::Splat(0x01010101u));
}

// (top * (256 - fy) + bottom * fy + 32768) >> 16 per 16-bit lane, from top and bottom biased by
// -32768 (see RowSum); wy0, wy1 hold 256 - fy and fy in both halves of each lane.
template <class V>
inline typename V::T Vertical(typename V::T top, typename V::T bottom, typename V::T wy0, typename V::T wy1) {
  using T = typename V::T;
  const T lo_w = V::UnpackLo16(wy0, wy1), hi_w = V::UnpackHi16(wy0, wy1);
  const T offset = V::Splat((32768u * 256u) + 32768u);
  T lo = V::template Srl32<16>(V::Add32(V::Madd16(V::UnpackLo16(top, bottom), lo_w), offset));
  T hi = V::template Srl32<16>(V::Add32(V::Madd16(V::UnpackHi16(top, bottom), hi_w), offset));
  return V::Packs32(lo, hi);
}

// What every pixel of a span is shaded with besides its texels, read once per span: the
// span's fields lie behind a reference the destination's stores could alias, so reading them
// in the loops would read them again for every group.
template <class V>
struct Shading {
  typename V::T texel_alpha, color_rb, color_ga, dest_alpha;
  bool modulate, blend;
  explicit Shading(const BilinearSpan& s)
      : texel_alpha(V::Splat(s.texel_alpha)),
        color_rb(V::Splat(s.color & 0x00FF00FFu)),
        color_ga(V::Splat((s.color >> 8) & 0x00FF00FFu)),
        dest_alpha(V::Splat(s.dest_alpha)),
        modulate(s.color != 0xFFFFFFFFu),
        blend(s.blend) {}
};

// One texel row's part of a group's bilinear sum, per channel left * (256 - fx) + right * fx,
// as blue-red and green-alpha halves, biased by -32768 for Vertical's signed multiply-add (so
// that a sum kept for the next row is biased once).
template <class V>
struct RowSum {
  typename V::T rb, ga;
};

template <class V>
inline RowSum<V> Horizontal(const Shading<V>& sh, typename V::T left, typename V::T right, typename V::T wx0,
                            typename V::T wx1) {
  using T = typename V::T;
  const T mask = V::Splat(0x00FF00FFu);
  left = V::Or(left, sh.texel_alpha);
  right = V::Or(right, sh.texel_alpha);
  const T bias = V::Splat(0x80008000u);
  auto sum = [&](T l, T r) { return V::Xor(V::Add16(V::Mul16(l, wx0), V::Mul16(r, wx1)), bias); };
  return RowSum<V>{sum(V::And(left, mask), V::And(right, mask)),
                   sum(V::And(V::template Srl32<8>(left), mask), V::And(V::template Srl32<8>(right), mask))};
}

// The vertical step of the bilinear sum, the modulation and the blend over the destination
// pixels d: the group's new pixels (see Vertical for wy0, wy1).
template <class V>
inline typename V::T Finish(const Shading<V>& sh, const RowSum<V>& top, const RowSum<V>& bottom, typename V::T wy0,
                            typename V::T wy1, typename V::T d) {
  using T = typename V::T;
  T rb = Vertical<V>(top.rb, bottom.rb, wy0, wy1);
  T ga = Vertical<V>(top.ga, bottom.ga, wy0, wy1);
  if (sh.modulate) {
    rb = Mul8Lanes<V>(rb, sh.color_rb);
    ga = Mul8Lanes<V>(ga, sh.color_ga);
  }
  if (!sh.blend) return V::Or(V::Or(rb, V::template Sll32<8>(ga)), sh.dest_alpha);
  // Transparent everywhere: the destination stays as it is (with the target's alpha bits).
  if (V::AllZero(V::And(ga, V::Splat(0x00FF0000u)))) return V::Or(d, sh.dest_alpha);
  const T mask = V::Splat(0x00FF00FFu);
  const T a = V::SpreadHigh16(ga);
  const T inverse = V::Sub16(mask, a);
  const T d_rb = V::And(d, mask), d_ga = V::And(V::template Srl32<8>(d), mask);
  rb = V::Add16(Mul8Lanes<V>(rb, a), Mul8Lanes<V>(d_rb, inverse));
  ga = V::Add16(Mul8Lanes<V>(ga, a), Mul8Lanes<V>(d_ga, inverse));
  return V::Or(V::Or(rb, V::template Sll32<8>(ga)), sh.dest_alpha);
}

// One group of V::kLanes pixels over the destination pixels d. u and v are lane 0's texel
// plane values plus the rounding half (32768), u_steps and v_steps each lane's offset from
// lane 0 (32-bit, see BilinearStepsFitLanes): the texel coordinate of a lane is (u >> 16) +
// ((u & 0xFFFF) + step) >> 16, the 8-bit fixed-point coordinate RoundShift gives.
template <class V>
inline typename V::T FillGroup(const BilinearSpan& s, const Shading<V>& sh, int64_t u, int64_t v,
                               typename V::T u_steps, typename V::T v_steps, typename V::T d) {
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
  return Finish<V>(sh, Horizontal<V>(sh, c00, c10, wx0, wx1), Horizontal<V>(sh, c01, c11, wx0, wx1), wy0, wy1, d);
}

// The general form: every lane addresses its own 2x2 block.
template <class V>
void FillRun(const BilinearSpan& s, uint32_t* dest, int count) {
  using T = typename V::T;
  constexpr int kLanes = V::kLanes;
  alignas(32) int32_t u_steps[kLanes], v_steps[kLanes];
  for (int k = 0; k < kLanes; ++k) u_steps[k] = int32_t(s.du * k), v_steps[k] = int32_t(s.dv * k);
  const T u_step = V::Load(u_steps), v_step = V::Load(v_steps);
  const Shading<V> sh(s);
  int64_t u = s.u + 32768, v = s.v + 32768;
  int i = 0;
  for (; i + kLanes <= count; i += kLanes, u += s.du * kLanes, v += s.dv * kLanes) {
    V::Store(dest + i, FillGroup<V>(s, sh, u, v, u_step, v_step, V::Load(dest + i)));
  }
  const int rest = count - i;
  if (rest == 0) return;
  // The last pixels go through a whole group of which only they are loaded and stored. The
  // lanes past the end sample on along the span: texel indices are always clamped to the
  // texture, so their reads stay inside it, and their results are dropped.
  V::StoreFirst(dest + i, FillGroup<V>(s, sh, u, v, u_step, v_step, V::LoadFirst(dest + i, rest)), rest);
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

// Rows [0, rows) of the common sprite, unscaled and unturned at any sub-pixel position: row r's
// pixels lie one texel apart along texel rows iv + r and iv + r + 1 (each clamped to the
// texture's rows, as every form clamps texel indices), pixel 0's block starting at texel column
// iu, every pixel with the weights w. steps gives the texel plane and destination steps from one
// row to the next.
//
// Where the blocks lie inside the texture (so that clamping changes nothing) whole groups take
// plain loads; the pixels before and after take the general form. Pixels left of the texture
// (clamped onto its first column) are few: the first group takes them in the general form
// together with the pixels after them, so that no pixel of the row goes one at a time; and a
// sprite whose first pixel centre lies left of its first texel centre takes that group as plain
// loads too. Each group of columns goes down all its rows at once, so that a texel row's sums,
// the lower ones of one row and the upper ones of the next, are worked out once and the row's
// set-up is done once for the sprite. Rows with no group that takes plain loads go through the
// general form whole.
template <class V>
void FillStepRect(const BilinearSpan& s, const BilinearRows& steps, int64_t iu, int64_t iv,
                  const StepWeights<V>& weights, uint32_t* dest, int count, int rows) {
  using T = typename V::T;
  constexpr int kLanes = V::kLanes;
  auto row_span = [&](int r) {
    BilinearSpan row = s;
    row.u += steps.du * r;
    row.v += steps.dv * r;
    return row;
  };
  auto row_dest = [&](int r) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dest) + steps.dest_pitch * r);
  };
  int start = 0;
  if (iu < 0) start = -iu <= kLanes && count >= kLanes ? kLanes : int(Min64(-iu, count));
  // The first pixel's block clamped onto column 0 and the others one column left of their own:
  // with the first columns inside the texture, each lane's left texel is the one left of its
  // right texel (column 0 twice at the start).
  const bool clamped_start = iu == -1 && count >= kLanes && s.width >= kLanes;
  // Pixel start + k reads texels up to column first + k + 1, which must be inside.
  const int64_t first = iu + start;
  const int64_t room = Max64(0, Min64(s.width - 1 - first, count - start));
  const int body = int(room) / kLanes * kLanes;
  auto texel_line = [&](int64_t texel_row) {
    return s.texels + Clamp64(texel_row, 0, s.height - 1) * s.pitch;
  };
  // The last few pixels inside take a whole group, of which only they are loaded and stored, on
  // the rows where the group's texel loads stay inside the texture's memory (the texels past the
  // run are dropped): row r's lower texel row is iv + r + 1, clamped, and the rows go down.
  const int rest = int(room) - body;
  int rest_rows = 0;
  if (rest > 0) {
    const int64_t reach = (first + int64_t(body + kLanes + 1)) * 4;
    const int64_t lowest = s.pitch * s.height - reach;  // the latest lower texel row start
    if (lowest >= 0) {
      const int64_t last_row = lowest / s.pitch;
      rest_rows = last_row >= s.height - 1 ? rows : int(Clamp64(last_row - iv, 0, rows));
    }
  }
  // Rows that take plain loads somewhere; with no body group, only those with the last group.
  const int step_rows = body > 0 ? rows : rest_rows;

  const Shading<V> sh(s);
  const T wx0 = weights.wx0, wx1 = weights.wx1, wy0 = weights.wy0, wy1 = weights.wy1;
  // A texel row's sums for the group whose right texels start at byte offset x of the row.
  auto sums = [&](const uint8_t* line, int64_t x, bool clamped) {
    const T right = V::Load(line + x + (clamped ? 0 : 4));
    return Horizontal<V>(sh, clamped ? V::RepeatFirst(right) : V::Load(line + x), right, wx0, wx1);
  };
  // Rows [0, above) have their lower texel row clamped onto row 0, rows [below, rows) onto the
  // last row; the rows between step a texel row down each.
  const int above = int(Clamp64(-iv, 0, rows));
  const int below = int(Clamp64(s.height - 1 - iv, above, rows));
  // The group of lanes pixels from pixel px on, down the first column_rows rows.
  auto column = [&](int64_t x, bool clamped, int px, int column_rows, int lanes) {
    const uint8_t* line = texel_line(iv);
    RowSum<V> top = sums(line, x, clamped);
    uint32_t* out = dest + px;
    int64_t step = above > 0 ? 0 : s.pitch;
    for (int r = 0; r < column_rows; ++r) {
      if (r == above) step = s.pitch;
      if (r == below) step = 0;
      line += step;
      const RowSum<V> bottom = sums(line, x, clamped);
      if (lanes == kLanes) {
        V::Store(out, Finish<V>(sh, top, bottom, wy0, wy1, V::Load(out)));
      } else {
        V::StoreFirst(out, Finish<V>(sh, top, bottom, wy0, wy1, V::LoadFirst(out, lanes)), lanes);
      }
      top = bottom;
      out = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(out) + steps.dest_pitch);
    }
  };
  if (clamped_start) {
    column(0, true, 0, step_rows, kLanes);
  } else if (start > 0) {
    for (int r = 0; r < step_rows; ++r) FillPart<V>(row_span(r), row_dest(r), 0, start);
  }
  for (int k = 0; k < body; k += kLanes) column((first + k) * 4, false, start + k, step_rows, kLanes);
  if (rest_rows > 0) column((first + body) * 4, false, start + body, rest_rows, rest);
  for (int r = 0; r < step_rows; ++r) {
    const int done = start + body + (r < rest_rows ? rest : 0);
    if (done < count) FillPart<V>(row_span(r), row_dest(r), done, count - done);
  }
  for (int r = step_rows; r < rows; ++r) FillRun<V>(row_span(r), row_dest(r), count);
}

inline constexpr int64_t kBodyTexelStep = int64_t(1) << 24;

// Rows of the unscaled, unturned sprite: a row further down is a texel further down, at the
// same fractions (a whole texel step leaves the 16 bits RoundShift drops alone), so every row
// shares the weights and texel columns of the first.
template <class V>
void FillUnscaledRows(const BilinearSpan& s, uint32_t* dest, int count, const BilinearRows& rows) {
  const int64_t tu8 = (s.u + 32768) >> 16, tv8 = (s.v + 32768) >> 16;
  FillStepRect<V>(s, rows, tu8 >> 8, tv8 >> 8, StepWeights<V>(uint32_t(tu8 & 255), uint32_t(tv8 & 255)), dest, count,
                  rows.rows);
}

template <class V>
void FillRowsBody(const BilinearSpan& s, uint32_t* dest, int count, const BilinearRows& rows) {
  const bool unscaled_along_rows = s.du == kBodyTexelStep && s.dv == 0;
  if (unscaled_along_rows && rows.du == 0 && rows.dv == kBodyTexelStep) {
    FillUnscaledRows<V>(s, dest, count, rows);
    return;
  }
  BilinearSpan row = s;
  for (int r = 0; r < rows.rows; ++r) {
    if (unscaled_along_rows) {
      FillUnscaledRows<V>(row, dest, count, BilinearRows{});
    } else {
      FillRun<V>(row, dest, count);
    }
    row.u += rows.du;
    row.v += rows.dv;
    dest = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dest) + rows.dest_pitch);
  }
}

}  // namespace
}  // namespace quib::cpu
