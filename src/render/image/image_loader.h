// Loading image files from storage into surfaces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "render/image/image_parser.h"
#include "render/image/surface.h"

namespace quib {

// The parser for a file name: exactly "png" after the last '.' of the last path component
// selects libpng, anything else ("PNG" included) stb_image.
std::unique_ptr<IImageParser> ImageParserForPath(std::string_view path);

// Clears the surface, reads the whole file through storage (a missing file is fatal there)
// and decodes it; the surface then owns the decoded pixels. Decoding failures are fatal.
void LoadSurface(Surface& surface, std::string_view path);

// The same for file bytes already in memory; path only chooses the parser.
void DecodeSurface(Surface& surface, std::string_view path, const uint8_t* bytes, size_t size);

}  // namespace quib
