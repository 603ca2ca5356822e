// The fill fast path on four pixels at a time with SSE2 (every x86-64 processor has it).
#include "render/cpu_device/cpu_fill_kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstring>

#include "render/cpu_device/cpu_fill_kernel_body.h"

namespace quib::cpu {
namespace {

struct Sse2 {
  using T = __m128i;
  static constexpr int kLanes = 4;
  static T Splat(uint32_t x) { return _mm_set1_epi32(int(x)); }
  static T Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
  static void Store(void* p, T v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
  // The first n pixels (0 < n < 4); the other lanes read as zero and are not written.
  static T LoadFirst(const uint32_t* p, int n) {
    alignas(16) uint32_t lanes[4] = {};
    std::memcpy(lanes, p, size_t(n) * 4);
    return Load(lanes);
  }
  static void StoreFirst(uint32_t* p, T v, int n) {
    alignas(16) uint32_t lanes[4];
    Store(lanes, v);
    std::memcpy(p, lanes, size_t(n) * 4);
  }
  static T And(T a, T b) { return _mm_and_si128(a, b); }
  static T Or(T a, T b) { return _mm_or_si128(a, b); }
  static T Xor(T a, T b) { return _mm_xor_si128(a, b); }
  static T Add16(T a, T b) { return _mm_add_epi16(a, b); }
  static T Sub16(T a, T b) { return _mm_sub_epi16(a, b); }
  static T Mul16(T a, T b) { return _mm_mullo_epi16(a, b); }
  static T MulHiU16(T a, T b) { return _mm_mulhi_epu16(a, b); }
  static T Madd16(T a, T b) { return _mm_madd_epi16(a, b); }
  static T Add32(T a, T b) { return _mm_add_epi32(a, b); }
  template <int n> static T Srl16(T a) { return _mm_srli_epi16(a, n); }
  template <int n> static T Srl32(T a) { return _mm_srli_epi32(a, n); }
  template <int n> static T Sra32(T a) { return _mm_srai_epi32(a, n); }
  template <int n> static T Sll32(T a) { return _mm_slli_epi32(a, n); }
  // The low 32 bits of each lane's product.
  static T MulLo32(T a, T b) {
    const T even = _mm_mul_epu32(a, b);
    const T odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
  }
  static T UnpackLo16(T a, T b) { return _mm_unpacklo_epi16(a, b); }
  static T UnpackHi16(T a, T b) { return _mm_unpackhi_epi16(a, b); }
  static T Packs32(T a, T b) { return _mm_packs_epi32(a, b); }
  static T SpreadHigh16(T a) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, 0xF5), 0xF5); }
  // Lanes a0, a0, a1, a2: the texels left of a row's first four, clamped at its start.
  static T RepeatFirst(T a) { return _mm_shuffle_epi32(a, _MM_SHUFFLE(2, 1, 0, 0)); }
  static bool AllZero(T a) { return _mm_movemask_epi8(_mm_cmpeq_epi32(a, _mm_setzero_si128())) == 0xFFFF; }
  // Signed 32-bit minimum and maximum.
  static T Min32(T a, T b) {
    const T a_greater = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(a_greater, b), _mm_andnot_si128(a_greater, a));
  }
  static T Max32(T a, T b) {
    const T a_greater = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(a_greater, a), _mm_andnot_si128(a_greater, b));
  }
  // The texels at each lane's four byte offsets.
  static void Corners(const uint8_t* texels, T o00, T o10, T o01, T o11, T& c00, T& c10, T& c01, T& c11) {
    alignas(16) int32_t offsets[4][4];
    Store(offsets[0], o00);
    Store(offsets[1], o10);
    Store(offsets[2], o01);
    Store(offsets[3], o11);
    T* out[4] = {&c00, &c10, &c01, &c11};
    for (int c = 0; c < 4; ++c) {
      uint32_t lanes[4];
      for (int k = 0; k < 4; ++k) std::memcpy(&lanes[k], texels + offsets[c][k], 4);
      *out[c] = _mm_set_epi32(int(lanes[3]), int(lanes[2]), int(lanes[1]), int(lanes[0]));
    }
  }
};

}  // namespace

void FillBilinearRowsSse2(const BilinearSpan& span, uint32_t* dest, int count, const BilinearRows& rows) {
  FillRowsBody<Sse2>(span, dest, count, rows);
}

}  // namespace quib::cpu

#endif
