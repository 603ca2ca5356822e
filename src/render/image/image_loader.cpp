/*
 * Chooses a decoder from the file name and moves the decoded pixels into a surface. LoadSurface
 * reads the file through storage and passes the bytes to DecodeSurface, which parses them and
 * hands over the array.
 */
#include "render/image/image_loader.h"

#include "render/image/png_parser.h"
#include "render/image/stb_parser.h"
#include "storage/storage.h"

namespace quib {

std::unique_ptr<IImageParser> ImageParserForPath(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  // A dot in a directory name never counts, since only the part after the last '/' is searched.
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string_view::npos && name.substr(dot + 1) == "png") {
    return std::make_unique<PNGParser>();
  }
  return std::make_unique<STBParser>();
}

void DecodeSurface(Surface& surface, std::string_view path, const uint8_t* bytes, size_t size) {
  ClearSurface(surface);
  DecodedImage image = ImageParserForPath(path)->parse(bytes, size);
  // The free function is taken before release, so the surface later frees the array with the
  // allocator of whichever decoder made it.
  PixelFree free_pixels = image.pixels.get_deleter().free_pixels;
  AdoptSurfacePixels(surface, image.pixels.release(), free_pixels, image.width, image.height,
                     image.has_alpha);
}

void LoadSurface(Surface& surface, std::string_view path) {
  ClearSurface(surface);
  FileBuffer file = TheStorage().LoadFile(path, true);
  DecodeSurface(surface, path, file.data.get(), file.size);
}

}  // namespace quib
