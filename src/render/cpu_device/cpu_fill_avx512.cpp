// The fill fast path on sixteen pixels at a time with AVX-512 (foundation and byte/word
// instructions). This file alone is compiled for them; it runs only where the processor and the
// system report them (see BestSimdLevel).
#include "render/cpu_device/cpu_fill_kernels.h"

// The compiler's own AVX-512 headers start some results from a deliberately undefined vector,
// which its uninitialised-use warning mistakes for a fault once inlined here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include "render/cpu_device/cpu_fill_kernel_body.h"

namespace quib::cpu {
namespace {

struct Avx512 {
  using T = __m512i;
  static constexpr int kLanes = 16;
  static T Splat(uint32_t x) { return _mm512_set1_epi32(int(x)); }
  static T Load(const void* p) { return _mm512_loadu_si512(p); }
  static void Store(void* p, T v) { _mm512_storeu_si512(p, v); }
  // The first n pixels (0 < n < 16); the other lanes read as zero, are not written and never
  // fault.
  static __mmask16 FirstLanes(int n) { return __mmask16((1u << n) - 1); }
  static T LoadFirst(const uint32_t* p, int n) { return _mm512_maskz_loadu_epi32(FirstLanes(n), p); }
  static void StoreFirst(uint32_t* p, T v, int n) { _mm512_mask_storeu_epi32(p, FirstLanes(n), v); }
  static T And(T a, T b) { return _mm512_and_si512(a, b); }
  static T Or(T a, T b) { return _mm512_or_si512(a, b); }
  static T Xor(T a, T b) { return _mm512_xor_si512(a, b); }
  static T Add16(T a, T b) { return _mm512_add_epi16(a, b); }
  static T Sub16(T a, T b) { return _mm512_sub_epi16(a, b); }
  static T Mul16(T a, T b) { return _mm512_mullo_epi16(a, b); }
  static T MulHiU16(T a, T b) { return _mm512_mulhi_epu16(a, b); }
  static T Madd16(T a, T b) { return _mm512_madd_epi16(a, b); }
  static T Add32(T a, T b) { return _mm512_add_epi32(a, b); }
  template <int n> static T Srl16(T a) { return _mm512_srli_epi16(a, n); }
  template <int n> static T Srl32(T a) { return _mm512_srli_epi32(a, n); }
  template <int n> static T Sra32(T a) { return _mm512_srai_epi32(a, n); }
  template <int n> static T Sll32(T a) { return _mm512_slli_epi32(a, n); }
  static T MulLo32(T a, T b) { return _mm512_mullo_epi32(a, b); }
  // Unpack and pack work within each 128-bit quarter; the body only ever unpacks and packs
  // back, so the pixel order is kept.
  static T UnpackLo16(T a, T b) { return _mm512_unpacklo_epi16(a, b); }
  static T UnpackHi16(T a, T b) { return _mm512_unpackhi_epi16(a, b); }
  static T Packs32(T a, T b) { return _mm512_packs_epi32(a, b); }
  static T SpreadHigh16(T a) { return _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(a, 0xF5), 0xF5); }
  // Lanes a0, a0, a1, ..., a14: the texels left of a row's first sixteen, clamped at its start.
  static T RepeatFirst(T a) {
    return _mm512_permutexvar_epi32(_mm512_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14), a);
  }
  static bool AllZero(T a) { return _mm512_test_epi32_mask(a, a) == 0; }
  static T Min32(T a, T b) { return _mm512_min_epi32(a, b); }
  static T Max32(T a, T b) { return _mm512_max_epi32(a, b); }
  static void Corners(const uint8_t* texels, T o00, T o10, T o01, T o11, T& c00, T& c10, T& c01, T& c11) {
    c00 = _mm512_i32gather_epi32(o00, texels, 1);
    c10 = _mm512_i32gather_epi32(o10, texels, 1);
    c01 = _mm512_i32gather_epi32(o01, texels, 1);
    c11 = _mm512_i32gather_epi32(o11, texels, 1);
  }
};

}  // namespace

void FillBilinearRowsAvx512(const BilinearSpan& span, uint32_t* dest, int count, const BilinearRows& rows) {
  FillRowsBody<Avx512>(span, dest, count, rows);
}

}  // namespace quib::cpu
