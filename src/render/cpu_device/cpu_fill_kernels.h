// The fill fast path of the software device: bilinear-filtered, flat-coloured spans of affine
// triangles whose every sample lies inside a 32-bit texture, modulated and alpha-blended (or
// stored) in one pass. The SIMD forms work on 4 (SSE2), 8 (AVX2) or 16 (AVX-512) pixels at a
// time; the widest the processor has is chosen at run time. Every form gives the bits of the per-pixel
// definitions: SampleTexture, Modulate and BlendPixel.
#pragma once

#include <cstdint>

namespace quib::cpu {

enum class SimdLevel { kScalar = 0, kSse2 = 1, kAvx2 = 2, kAvx512 = 3 };

// The widest level this build and this processor support (checked once).
SimdLevel BestSimdLevel();
const char* SimdLevelName(SimdLevel level);

// One run of pixels. Pixel i samples at the texel plane values u + i * du, v + i * dv
// (kTexelPlaneBits fraction bits, texel centres on integers). Texel indices are clamped to the
// texture, which is clamp addressing; for the other modes the caller guarantees that clamping
// changes nothing (every texel of the 2x2 block with a weight lies inside the texture, or
// mirroring reflects it onto the edge texel clamping gives). Texel
// coordinates (8 fraction bits) stay within +-2^28.
struct BilinearSpan {
  const uint8_t* texels = nullptr;  // texel (0, 0)
  int64_t pitch = 0;                // bytes between texel rows
  int32_t width = 0, height = 0;    // of the texture
  uint32_t texel_alpha = 0;         // ORed into every texel (formats without alpha)
  int64_t u = 0, v = 0, du = 0, dv = 0;
  uint32_t color = 0xFFFFFFFFu;     // diffuse colour the samples are modulated with
  bool blend = true;                // SRCALPHA / INVSRCALPHA / add over dest; else a plain store
  uint32_t dest_alpha = 0;          // ORed into every stored pixel (targets without alpha)
};

void FillBilinearSpan(const BilinearSpan& span, uint32_t* dest, int count, SimdLevel level);

// Rows of runs, as an axis-aligned rectangle has them: row r is the run of the span with
// u + r * du and v + r * dv, written from dest plus r * dest_pitch bytes on. One call for the
// whole rectangle keeps the work around each row small.
struct BilinearRows {
  int rows = 1;
  int64_t du = 0, dv = 0;  // texel plane steps from one row to the next
  int64_t dest_pitch = 0;  // bytes
};

void FillBilinearRows(const BilinearSpan& span, uint32_t* dest, int count, const BilinearRows& rows,
                      SimdLevel level);

// Whether a SIMD form of `lanes` lanes takes the span: they step coordinates in 32-bit lanes,
// which holds unless the texture is shrunk more than about 18 times (8 lanes; 9 times for 16)
// along the span.
bool BilinearStepsFitLanes(const BilinearSpan& span, int lanes = 8);

// The scalar form, for the dispatcher and for the few pixels around a SIMD form's groups.
void FillBilinearSpanScalar(const BilinearSpan& span, uint32_t* dest, int count);
// The SIMD forms, for the dispatcher (count may be any size; BilinearStepsFitLanes holds).
void FillBilinearRowsSse2(const BilinearSpan& span, uint32_t* dest, int count, const BilinearRows& rows);
void FillBilinearRowsAvx2(const BilinearSpan& span, uint32_t* dest, int count, const BilinearRows& rows);
void FillBilinearRowsAvx512(const BilinearSpan& span, uint32_t* dest, int count, const BilinearRows& rows);

}  // namespace quib::cpu
