#include "render/cpu_device/cpu_fill_kernels.h"

#include "render/cpu_device/cpu_bilinear.h"
#include "render/cpu_device/cpu_pixel.h"

namespace quib::cpu {

namespace {

// The per-pixel definitions, one pixel at a time.
void FillBilinearSpanScalar(const BilinearSpan& s, uint32_t* dest, int count) {
  BlendState alpha_blend;
  alpha_blend.enabled = true;
  alpha_blend.src = kBlendSrcAlpha;
  alpha_blend.dest = kBlendInvSrcAlpha;
  int64_t u = s.u, v = s.v;
  for (int i = 0; i < count; ++i, u += s.du, v += s.dv) {
    const int64_t tu8 = (u + 32768) >> 16, tv8 = (v + 32768) >> 16;
    const uint8_t* top = s.texels + (tv8 >> 8) * s.pitch + (tu8 >> 8) * 4;
    uint32_t c = BilinearTexel(top, top + s.pitch, uint32_t(tu8 & 255), uint32_t(tv8 & 255), s.texel_alpha, false);
    if (s.color != 0xFFFFFFFFu) c = Modulate(c, s.color);
    dest[i] = (s.blend ? BlendPixel(alpha_blend, c, dest[i]) : c) | s.dest_alpha;
  }
}

SimdLevel DetectSimdLevel() {
#if defined(QUIB_CPU_AVX2)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return SimdLevel::kAvx2;
#endif
#if defined(__SSE2__)
  return SimdLevel::kSse2;
#else
  return SimdLevel::kScalar;
#endif
}

}  // namespace

SimdLevel BestSimdLevel() {
  static const SimdLevel level = DetectSimdLevel();
  return level;
}

const char* SimdLevelName(SimdLevel level) {
  switch (level) {
    case SimdLevel::kAvx2: return "AVX2";
    case SimdLevel::kSse2: return "SSE2";
    default: return "scalar";
  }
}

bool BilinearStepsFitLanes(const BilinearSpan& span) {
  // Eight lanes: lane 7's offset from lane 0 plus a 16-bit fraction stays below 2^31.
  constexpr int64_t kLimit = ((int64_t(1) << 31) - (int64_t(1) << 17)) / 8;
  return span.du > -kLimit && span.du < kLimit && span.dv > -kLimit && span.dv < kLimit;
}

void FillBilinearSpan(const BilinearSpan& span, uint32_t* dest, int count, SimdLevel level) {
  if (count <= 0) return;
  if (!BilinearStepsFitLanes(span)) level = SimdLevel::kScalar;
#if defined(QUIB_CPU_AVX2)
  if (level == SimdLevel::kAvx2) return FillBilinearSpanAvx2(span, dest, count);
#endif
#if defined(__SSE2__)
  if (level != SimdLevel::kScalar) return FillBilinearSpanSse2(span, dest, count);
#endif
  FillBilinearSpanScalar(span, dest, count);
}

}  // namespace quib::cpu
