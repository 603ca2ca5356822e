// PNG files through libpng.
#pragma once

#include "render/image/image_parser.h"

namespace quib {

// Palettes, grey below 8 bits and transparency chunks are expanded, 16-bit samples cut to
// 8 bits, and a filler alpha of 255 is added where the file has none. The image has alpha
// when, after those transformations, its colour type carries an alpha channel (an alpha
// channel in the file or a transparency chunk). Any decoding failure, a corrupt or truncated
// file included, is fatal: "Problems loading PNG image.".
class PNGParser : public IImageParser {
 public:
  DecodedImage parse(const uint8_t* bytes, size_t size) override;
};

}  // namespace quib
