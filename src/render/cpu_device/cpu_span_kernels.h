// Loops over runs of pixels used by the fast paths. Each has an SSE2 form and a scalar form
// that give the same bits as the per-pixel definitions in cpu_pixel.h.
#pragma once

#include <cstdint>

namespace quib::cpu {

// Whether the SSE2 forms are compiled in.
bool SimdAvailable();

// colors[i] = Modulate(colors[i], color).
void ModulateSpan(uint32_t* colors, int count, uint32_t color, bool simd);
// dest[i] = source[i] blended over dest[i] with SRCALPHA / INVSRCALPHA and add; with
// force_alpha the stored alpha is 255 (targets without an alpha channel).
void BlendAlphaSpan(uint32_t* dest, const uint32_t* source, int count, bool force_alpha, bool simd);
// dest[i] = source[i] (| 0xFF000000 with force_alpha).
void CopySpan(uint32_t* dest, const uint32_t* source, int count, bool force_alpha, bool simd);

}  // namespace quib::cpu
