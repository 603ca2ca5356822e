#include "render/cpu_device/cpu_fill_kernels.h"

#include "render/cpu_device/cpu_pixel.h"

namespace quib::cpu {

namespace {

constexpr int kScalarRun = 2;

// BlendPixel under SRCALPHA / INVSRCALPHA / add: per channel Mul8(s, a) + Mul8(d, 255 - a),
// which never exceeds 255.
uint32_t BlendOver(uint32_t c, uint32_t d) {
  const uint32_t a = c >> 24;
  if (a == 0) return d;
  if (a == 255) return c;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    out |= (Mul8((c >> shift) & 255, a) + Mul8((d >> shift) & 255, 255 - a)) << shift;
  }
  return out;
}

}  // namespace

// The per-pixel definitions (SampleTexture with clamped texel indices, Modulate, BlendPixel),
// one pixel at a time.
void FillBilinearSpanScalar(const BilinearSpan& s, uint32_t* dest, int count) {
  auto clamp = [](int64_t i, int32_t size) { return i < 0 ? 0 : (i >= size ? size - 1 : i); };
  auto texel = [&](int64_t x, int64_t y) { return Load32(s.texels + y * s.pitch + x * 4) | s.texel_alpha; };
  int64_t u = s.u, v = s.v;
  for (int i = 0; i < count; ++i, u += s.du, v += s.dv) {
    const int64_t tu8 = (u + 32768) >> 16, tv8 = (v + 32768) >> 16;
    const int64_t x0 = clamp(tu8 >> 8, s.width), x1 = clamp((tu8 >> 8) + 1, s.width);
    const int64_t y0 = clamp(tv8 >> 8, s.height), y1 = clamp((tv8 >> 8) + 1, s.height);
    const uint32_t fx = uint32_t(tu8 & 255), fy = uint32_t(tv8 & 255);
    const uint32_t c00 = texel(x0, y0), c10 = texel(x1, y0), c01 = texel(x0, y1), c11 = texel(x1, y1);
    uint32_t c = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      const uint32_t top = ((c00 >> shift) & 255) * (256 - fx) + ((c10 >> shift) & 255) * fx;
      const uint32_t bottom = ((c01 >> shift) & 255) * (256 - fx) + ((c11 >> shift) & 255) * fx;
      c |= ((top * (256 - fy) + bottom * fy + 32768) >> 16) << shift;
    }
    if (s.color != 0xFFFFFFFFu) c = Modulate(c, s.color);
    dest[i] = (s.blend ? BlendOver(c, dest[i]) : c) | s.dest_alpha;
  }
}

namespace {

SimdLevel DetectSimdLevel() {
#if defined(QUIB_CPU_AVX2)
  __builtin_cpu_init();
#if defined(QUIB_CPU_AVX512)
  // These answer no where the system does not save the 512-bit registers.
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) return SimdLevel::kAvx512;
#endif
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
    case SimdLevel::kAvx512: return "AVX-512";
    case SimdLevel::kAvx2: return "AVX2";
    case SimdLevel::kSse2: return "SSE2";
    default: return "scalar";
  }
}

bool BilinearStepsFitLanes(const BilinearSpan& span, int lanes) {
  // The last lane's offset from lane 0 plus a 16-bit fraction stays below 2^31.
  const int64_t limit = ((int64_t(1) << 31) - (int64_t(1) << 17)) / lanes;
  return span.du > -limit && span.du < limit && span.dv > -limit && span.dv < limit;
}

void FillBilinearRows(const BilinearSpan& span, uint32_t* dest, int count, const BilinearRows& rows,
                      SimdLevel level) {
  if (count <= 0 || rows.rows <= 0) return;
  // A run of a pixel or two (small sprites, the tips of triangles) costs less one pixel at a
  // time than as a whole group of lanes.
  if (!BilinearStepsFitLanes(span) || count <= kScalarRun) level = SimdLevel::kScalar;
#if defined(QUIB_CPU_AVX512)
  // Steps too long for sixteen lanes may still fit eight.
  if (level == SimdLevel::kAvx512 && BilinearStepsFitLanes(span, 16)) {
    return FillBilinearRowsAvx512(span, dest, count, rows);
  }
#endif
#if defined(QUIB_CPU_AVX2)
  if (level >= SimdLevel::kAvx2) return FillBilinearRowsAvx2(span, dest, count, rows);
#endif
#if defined(__SSE2__)
  if (level != SimdLevel::kScalar) return FillBilinearRowsSse2(span, dest, count, rows);
#endif
  BilinearSpan row = span;
  for (int r = 0; r < rows.rows; ++r) {
    FillBilinearSpanScalar(row, dest, count);
    row.u += rows.du;
    row.v += rows.dv;
    dest = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dest) + rows.dest_pitch);
  }
}

void FillBilinearSpan(const BilinearSpan& span, uint32_t* dest, int count, SimdLevel level) {
  FillBilinearRows(span, dest, count, BilinearRows{}, level);
}

}  // namespace quib::cpu
