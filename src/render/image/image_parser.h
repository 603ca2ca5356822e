// Decoders that turn a whole image file in memory into R, G, B, A pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "render/image/surface.h"

namespace quib {

struct PixelArrayDeleter {
  PixelFree free_pixels = std::free;
  void operator()(uint8_t* pixels) const {
    if (pixels) free_pixels(pixels);
  }
};
using PixelArray = std::unique_ptr<uint8_t[], PixelArrayDeleter>;

// width x height x 4 bytes, rows top to bottom, each pixel R, G, B, A.
struct DecodedImage {
  PixelArray pixels;
  int width = 0;
  int height = 0;
  bool has_alpha = false;
};

// One parser object decodes one file. A file that cannot be decoded is fatal (ReportError).
class IImageParser {
 public:
  virtual ~IImageParser() = default;
  virtual DecodedImage parse(const uint8_t* bytes, size_t size) = 0;
};

}  // namespace quib
