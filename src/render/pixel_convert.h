// 16-bit texture pixels made from an RGBA picture, with optional error-diffusion dithering.
// Both back ends use these when textures are stored in 16 bits; the picture is not changed.
#pragma once

#include <cstdint>
#include <vector>

#include "render/render_backend.h"

namespace quib {

// Where the four channels of a 4-4-4-4 pixel go.
enum class Order4444 {
  kRGBA,  // red in bits 12-15, green 8-11, blue 4-7, alpha 0-3
  kARGB,  // alpha in bits 12-15, red 8-11, green 4-7, blue 0-3
};

// 5-6-5: red in bits 11-15, green 5-10, blue 0-4. One value per pixel, rows top to bottom.
std::vector<uint16_t> ConvertTo565(const ImageView& image, bool dither);
std::vector<uint16_t> ConvertTo4444(const ImageView& image, bool dither, Order4444 order);

// Dithers RGBA pixels in place towards the given bits per channel (red, green, blue, alpha;
// 0 bits leaves the channel at 0).
void DitherPixels(uint8_t* rgba, int width, int height, const int bits[4]);

}  // namespace quib
