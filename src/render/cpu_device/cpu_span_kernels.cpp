/*
 * Each loop runs its SSE2 form four pixels at a time while at least four remain, then a scalar
 * tail finishes the rest. When simd is false, or SSE2 is not compiled in, the tail does every
 * pixel. The scalar tails call the per-pixel Modulate and BlendPixel, so both paths must round the
 * same way.
 */
#include "render/cpu_device/cpu_span_kernels.h"

#include <cstring>

#include "render/cpu_device/cpu_pixel.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define QUIB_CPU_SSE2 1
#else
#define QUIB_CPU_SSE2 0
#endif

namespace quib::cpu {

namespace {

// Built once on first use, then reused by every scalar blend tail so it goes through BlendPixel
// with source alpha, inverse source alpha and add.
const BlendState& AlphaBlendState() {
  static const BlendState state = [] {
    BlendState s;
    s.enabled = true;
    s.src = kBlendSrcAlpha;
    s.dest = kBlendInvSrcAlpha;
    s.op = kBlendOpAdd;
    return s;
  }();
  return state;
}

#if QUIB_CPU_SSE2
// Mul8 on eight 16-bit lanes holding values 0..255.
inline __m128i Mul8x8(__m128i a, __m128i b) {
  // Rounded division of a*b by 255, for example 255*255: 65025+128=65153, plus 65153>>8=254 gives
  // 65407, and >>8 gives 255. The products stay below 65536, so 16-bit lanes with logical shifts
  // are enough.
  __m128i x = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}
// The alpha lane of each pixel copied into all four of its lanes.
inline __m128i SpreadAlpha(__m128i p) {
  // After unpacking, each pixel fills four 16-bit lanes with alpha in the highest one, so 0xFF
  // (lane 3 into all four) copies alpha across its own pixel.
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(p, 0xFF), 0xFF);
}
inline __m128i Load4(const uint32_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(static_cast<const void*>(p)));
}
inline void Store4(uint32_t* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(static_cast<void*>(p)), v);
}
#endif

}  // namespace

bool SimdAvailable() { return QUIB_CPU_SSE2 != 0; }

void ModulateSpan(uint32_t* colors, int count, uint32_t color, bool simd) {
  int i = 0;
#if QUIB_CPU_SSE2
  if (simd) {
    const __m128i zero = _mm_setzero_si128();
    // Unpacking the repeated colour gives two copies of its four channels, matching the two pixels
    // in each unpacked half.
    const __m128i c = _mm_unpacklo_epi8(_mm_set1_epi32(int(color)), zero);
    for (; i + 4 <= count; i += 4) {
      __m128i p = Load4(colors + i);
      __m128i lo = Mul8x8(_mm_unpacklo_epi8(p, zero), c);
      __m128i hi = Mul8x8(_mm_unpackhi_epi8(p, zero), c);
      Store4(colors + i, _mm_packus_epi16(lo, hi));
    }
  }
#else
  (void)simd;
#endif
  // Handles the last count % 4 pixels, or all of them without SIMD.
  for (; i < count; ++i) colors[i] = Modulate(colors[i], color);
}

void BlendAlphaSpan(uint32_t* dest, const uint32_t* source, int count, bool force_alpha, bool simd) {
  int i = 0;
#if QUIB_CPU_SSE2
  if (simd) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i alpha_bits = _mm_set1_epi32(force_alpha ? int(0xFF000000u) : 0);
    const __m128i alpha_mask = _mm_set1_epi32(int(0xFF000000u));
    for (; i + 4 <= count; i += 4) {
      __m128i s = Load4(source + i);
      // Alpha 0 leaves the destination as it is and alpha 255 replaces it, exactly.
      __m128i alpha = _mm_and_si128(s, alpha_mask);
      // The movemask is 0xFFFF only when all four pixels compare equal, so these shortcuts apply
      // to whole groups only.
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_setzero_si128())) == 0xFFFF) continue;
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, alpha_mask)) == 0xFFFF) {
        Store4(dest + i, _mm_or_si128(s, alpha_bits));
        continue;
      }
      __m128i d = Load4(dest + i);
      __m128i slo = _mm_unpacklo_epi8(s, zero), shi = _mm_unpackhi_epi8(s, zero);
      __m128i dlo = _mm_unpacklo_epi8(d, zero), dhi = _mm_unpackhi_epi8(d, zero);
      __m128i alo = SpreadAlpha(slo), ahi = SpreadAlpha(shi);
      // The alpha lane is blended the same way, and each sum is at most Mul8(255,a) +
      // Mul8(255,255-a) = 255.
      __m128i rlo = _mm_add_epi16(Mul8x8(slo, alo), Mul8x8(dlo, _mm_sub_epi16(full, alo)));
      __m128i rhi = _mm_add_epi16(Mul8x8(shi, ahi), Mul8x8(dhi, _mm_sub_epi16(full, ahi)));
      // Without force_alpha, alpha_bits is zero and the blended alpha is kept.
      Store4(dest + i, _mm_or_si128(_mm_packus_epi16(rlo, rhi), alpha_bits));
    }
  }
#else
  (void)simd;
#endif
  const BlendState& st = AlphaBlendState();
  uint32_t alpha_bits = force_alpha ? 0xFF000000u : 0;
  for (; i < count; ++i) dest[i] = BlendPixel(st, source[i], dest[i]) | alpha_bits;
}

void CopySpan(uint32_t* dest, const uint32_t* source, int count, bool force_alpha, bool simd) {
  if (!force_alpha) {
    // memmove, so source and dest may overlap.
    std::memmove(dest, source, size_t(count) * 4);
    return;
  }
  int i = 0;
#if QUIB_CPU_SSE2
  if (simd) {
    const __m128i alpha_bits = _mm_set1_epi32(int(0xFF000000u));
    for (; i + 4 <= count; i += 4) Store4(dest + i, _mm_or_si128(Load4(source + i), alpha_bits));
  }
#else
  (void)simd;
#endif
  for (; i < count; ++i) dest[i] = source[i] | 0xFF000000u;
}

}  // namespace quib::cpu
