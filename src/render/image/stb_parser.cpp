#include "render/image/stb_parser.h"

#include <stb_image.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "diag/log.h"

namespace quib {
namespace {

constexpr const char* kLoadFailed =
    "Problems loading image.\nIf this is a progressive JPEG, then they're not supported.";

void FreeStbPixels(void* pixels) { stbi_image_free(pixels); }

uint32_t ReadBigEndian32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

// stb_image grows its buffer for PNG image data by the length a chunk header states, before
// it reads the chunk: a small damaged file could ask for gigabytes. Such a file cannot be
// decoded anyway (the data is not there), so it is refused first: false when a chunk before
// IEND runs past the end of the file. Files that are not PNG pass.
bool PngChunksFit(const uint8_t* bytes, size_t size) {
  static constexpr uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  if (size < sizeof kSignature || std::memcmp(bytes, kSignature, sizeof kSignature) != 0)
    return true;
  size_t at = sizeof kSignature;
  while (size - at >= 8) {
    const uint64_t length = ReadBigEndian32(bytes + at);
    if (length + 12 > size - at) return false;  // length, type, data and CRC
    if (std::memcmp(bytes + at + 4, "IEND", 4) == 0) return true;
    at += static_cast<size_t>(length) + 12;
  }
  return true;  // the reader reports the missing end itself
}

}  // namespace

DecodedImage STBParser::parse(const uint8_t* bytes, size_t size) {
  if (!bytes || size == 0 || size > static_cast<size_t>(INT_MAX)) QUIB_ERROR("%s", kLoadFailed);
  const int length = static_cast<int>(size);
  if (!PngChunksFit(bytes, size)) {
    LogPrintf("STBParser: a PNG chunk runs past the end of the file");
    QUIB_ERROR("%s", kLoadFailed);
  }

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
