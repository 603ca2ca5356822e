// One bilinear sample from a 2x2 block of 32-bit texels, in SSE2 and in scalar form. Both
// compute SampleTexture's weighted sum, a horizontal then a vertical step over the same
// integers, so they agree to the bit.
#pragma once

#include <cstdint>

#include "render/cpu_device/cpu_pixel.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quib::cpu {

// row0 and row1 point at the two texels of the top and bottom rows; fx, fy are 8-bit
// fractions; alpha_bits is ORed into every texel (0xFF000000 for formats without alpha).
inline uint32_t BilinearTexel(const uint8_t* row0, const uint8_t* row1, uint32_t fx, uint32_t fy,
                              uint32_t alpha_bits, bool simd) {
#if defined(__SSE2__)
  if (simd) {
    const __m128i zero = _mm_setzero_si128();
    __m128i texels = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(static_cast<const void*>(row0))),
                                        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(static_cast<const void*>(row1))));
    texels = _mm_or_si128(texels, _mm_set1_epi32(int(alpha_bits)));
    const short left = short(256 - fx), right = short(fx);
    const __m128i wx = _mm_set_epi16(right, right, right, right, left, left, left, left);
    // Products of at most 255 * 256 and their sums fit 16 unsigned bits.
    __m128i top = _mm_mullo_epi16(_mm_unpacklo_epi8(texels, zero), wx);
    __m128i bottom = _mm_mullo_epi16(_mm_unpackhi_epi8(texels, zero), wx);
    top = _mm_add_epi16(top, _mm_srli_si128(top, 8));
    bottom = _mm_add_epi16(bottom, _mm_srli_si128(bottom, 8));
    const __m128i wy0 = _mm_set1_epi16(short(256 - fy)), wy1 = _mm_set1_epi16(short(fy));
    __m128i t32 = _mm_unpacklo_epi16(_mm_mullo_epi16(top, wy0), _mm_mulhi_epu16(top, wy0));
    __m128i b32 = _mm_unpacklo_epi16(_mm_mullo_epi16(bottom, wy1), _mm_mulhi_epu16(bottom, wy1));
    __m128i sum = _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(t32, b32), _mm_set1_epi32(32768)), 16);
    sum = _mm_packs_epi32(sum, sum);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(sum, sum)));
  }
#else
  (void)simd;
#endif
  uint32_t c00 = Load32(row0) | alpha_bits, c10 = Load32(row0 + 4) | alpha_bits;
  uint32_t c01 = Load32(row1) | alpha_bits, c11 = Load32(row1 + 4) | alpha_bits;
  uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    uint32_t top = ((c00 >> shift) & 255) * (256 - fx) + ((c10 >> shift) & 255) * fx;
    uint32_t bottom = ((c01 >> shift) & 255) * (256 - fx) + ((c11 >> shift) & 255) * fx;
    result |= ((top * (256 - fy) + bottom * fy + 32768) >> 16) << shift;
  }
  return result;
}

}  // namespace quib::cpu
