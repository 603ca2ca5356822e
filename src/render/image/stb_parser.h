// Every image format other than PNG (JPEG, BMP, TGA, GIF, ...) through stb_image.
#pragma once

#include "render/image/image_parser.h"

namespace quib {

// Three- and four-channel images only. A file stb_image cannot read is fatal ("Problems
// loading image.\nIf this is a progressive JPEG, then they're not supported."), and so is a
// grey or grey + alpha image ("Invalid image - must be 24 bit or 24 bit + alpha.").
class STBParser : public IImageParser {
 public:
  DecodedImage parse(const uint8_t* bytes, size_t size) override;
};

}  // namespace quib
