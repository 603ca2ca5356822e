#include "render/image/stb_parser.h"

#include <stb_image.h>

#include <climits>
#include <cstdlib>

#include "diag/log.h"

namespace quib {
namespace {

constexpr const char* kLoadFailed =
    "Problems loading image.\nIf this is a progressive JPEG, then they're not supported.";

void FreeStbPixels(void* pixels) { stbi_image_free(pixels); }

}  // namespace

DecodedImage STBParser::parse(const uint8_t* bytes, size_t size) {
  if (!bytes || size == 0 || size > static_cast<size_t>(INT_MAX)) QUIB_ERROR("%s", kLoadFailed);
  const int length = static_cast<int>(size);

  // The size is checked before decoding so a small file cannot ask for a huge picture.
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(bytes, length, &width, &height, &channels)) {
    LogPrintf("STBParser: %s", stbi_failure_reason());
    QUIB_ERROR("%s", kLoadFailed);
  }
  if (!ImageSizeFits(width, height)) {
    LogPrintf("STBParser: image size %dx%d out of range (at most %d a side and %lld pixels)",
              width, height, kMaxSurfaceSide, static_cast<long long>(kMaxImagePixels));
    QUIB_ERROR("%s", kLoadFailed);
  }

  PixelArray decoded(stbi_load_from_memory(bytes, length, &width, &height, &channels, 0),
                     PixelArrayDeleter{FreeStbPixels});
  if (!decoded) {
    LogPrintf("STBParser: %s", stbi_failure_reason());
    QUIB_ERROR("%s", kLoadFailed);
  }
  if (!ImageSizeFits(width, height)) QUIB_ERROR("%s", kLoadFailed);

  DecodedImage image;
  image.width = width;
  image.height = height;
  if (channels == 4) {
    image.pixels = std::move(decoded);
    image.has_alpha = true;
    return image;
  }
  if (channels != 3) QUIB_ERROR("Invalid image - must be 24 bit or 24 bit + alpha.");

  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  image.pixels = PixelArray(static_cast<uint8_t*>(std::malloc(count * 4)),
                            PixelArrayDeleter{std::free});
  if (!image.pixels) QUIB_ERROR("%s", kLoadFailed);
  const uint8_t* in = decoded.get();
  uint8_t* out = image.pixels.get();
  for (size_t i = 0; i < count; ++i, in += 3, out += 4) {
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
    out[3] = 255;
  }
  image.has_alpha = false;
  return image;
}

}  // namespace quib
