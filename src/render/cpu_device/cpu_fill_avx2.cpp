// The fill fast path on eight pixels at a time with AVX2. This file alone is compiled for AVX2;
// it runs only where the processor reports AVX2 (see BestSimdLevel).
#include "render/cpu_device/cpu_fill_kernels.h"

#include <immintrin.h>

#include "render/cpu_device/cpu_fill_kernel_body.h"

namespace quib::cpu {
namespace {

struct Avx2 {
  using T = __m256i;
  static constexpr int kLanes = 8;
  static T Splat(uint32_t x) { return _mm256_set1_epi32(int(x)); }
  static T Load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
  static void Store(void* p, T v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
  // The first n pixels (0 < n < 8); the other lanes read as zero and are not written.
  static T FirstLanes(int n) { return _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)); }
  static T LoadFirst(const uint32_t* p, int n) { return _mm256_maskload_epi32(reinterpret_cast<const int*>(p), FirstLanes(n)); }
  static void StoreFirst(uint32_t* p, T v, int n) { _mm256_maskstore_epi32(reinterpret_cast<int*>(p), FirstLanes(n), v); }
  static T And(T a, T b) { return _mm256_and_si256(a, b); }
  static T Or(T a, T b) { return _mm256_or_si256(a, b); }
  static T Xor(T a, T b) { return _mm256_xor_si256(a, b); }
  static T Add16(T a, T b) { return _mm256_add_epi16(a, b); }
  static T Sub16(T a, T b) { return _mm256_sub_epi16(a, b); }
  static T Mul16(T a, T b) { return _mm256_mullo_epi16(a, b); }
  static T MulHiU16(T a, T b) { return _mm256_mulhi_epu16(a, b); }
  static T Madd16(T a, T b) { return _mm256_madd_epi16(a, b); }
  static T Add32(T a, T b) { return _mm256_add_epi32(a, b); }
  template <int n> static T Srl16(T a) { return _mm256_srli_epi16(a, n); }
  template <int n> static T Srl32(T a) { return _mm256_srli_epi32(a, n); }
  template <int n> static T Sra32(T a) { return _mm256_srai_epi32(a, n); }
  template <int n> static T Sll32(T a) { return _mm256_slli_epi32(a, n); }
  static T MulLo32(T a, T b) { return _mm256_mullo_epi32(a, b); }
  // Unpack and pack work within each 128-bit half; the body only ever unpacks and packs back,
  // so the pixel order is kept.
  static T UnpackLo16(T a, T b) { return _mm256_unpacklo_epi16(a, b); }
  static T UnpackHi16(T a, T b) { return _mm256_unpackhi_epi16(a, b); }
  static T Packs32(T a, T b) { return _mm256_packs_epi32(a, b); }
  static T SpreadHigh16(T a) { return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(a, 0xF5), 0xF5); }
  // Lanes a0, a0, a1, ..., a6: the texels left of a row's first eight, clamped at its start.
  static T RepeatFirst(T a) { return _mm256_permutevar8x32_epi32(a, _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6)); }
  static bool AllZero(T a) { return _mm256_testz_si256(a, a) != 0; }
  static T Min32(T a, T b) { return _mm256_min_epi32(a, b); }
  static T Max32(T a, T b) { return _mm256_max_epi32(a, b); }
  static void Corners(const uint8_t* texels, T o00, T o10, T o01, T o11, T& c00, T& c10, T& c01, T& c11) {
    const int* base = reinterpret_cast<const int*>(texels);
    c00 = _mm256_i32gather_epi32(base, o00, 1);
    c10 = _mm256_i32gather_epi32(base, o10, 1);
    c01 = _mm256_i32gather_epi32(base, o01, 1);
    c11 = _mm256_i32gather_epi32(base, o11, 1);
  }
};

}  // namespace

void FillBilinearRowsAvx2(const BilinearSpan& span, uint32_t* dest, int count, const BilinearRows& rows) {
  FillRowsBody<Avx2>(span, dest, count, rows);
}

}  // namespace quib::cpu
