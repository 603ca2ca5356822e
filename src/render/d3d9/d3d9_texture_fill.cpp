/*
 * Chooses the texture format for a picture and writes pixels into a locked texture level, row by
 * row at its pitch. Whole pictures arrive as R, G, B, A rows: 16-bit formats are packed in one
 * pass and then stored little-endian, 32-bit ones are reordered to B, G, R, A. A disposable
 * source's memory is handed back while copying. Region updates turn each pixel into B, G, R, A
 * first, then store it in the level's own format.
 */
#include "render/d3d9/d3d9_texture_fill.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "render/cpu_device/cpu_pixel.h"
#include "render/image/surface.h"
#include "render/pixel_convert.h"

namespace quib {
namespace {

// Release band size: 1 MiB of source pixels.
constexpr size_t kReleaseBandBytes = size_t{1} << 20;

}  // namespace

cpu::Format D3D9TextureFormat(bool sixteen_bit, bool has_alpha) {
  // With alpha 4:4:4:4, without it 5:6:5.
  if (sixteen_bit) return has_alpha ? cpu::Format::kA4R4G4B4 : cpu::Format::kR5G6B5;
  // Four bytes per pixel are written either way: the 32-bit format without alpha is X8R8G8B8.
  return has_alpha ? cpu::Format::kA8R8G8B8 : cpu::Format::kX8R8G8B8;
}

void FillLockedFromImage(const TextureUpload& upload, cpu::Format format, const cpu::LockedRect& locked) {
  const ImageView& image = upload.image;
  const size_t width = size_t(image.width);
  if (format == cpu::Format::kA4R4G4B4 || format == cpu::Format::kR5G6B5) {
    // The whole picture is packed before copying, so a disposable source can be released in one
    // piece right after.
    std::vector<uint16_t> packed = format == cpu::Format::kA4R4G4B4
                                       ? ConvertTo4444(image, upload.dither, Order4444::kARGB)
                                       : ConvertTo565(image, upload.dither);
    if (upload.source_disposable) {
      ReleasePixelPages(image.pixels, image.pixels + width * size_t(image.height) * 4);
    }
    for (int y = 0; y < image.height; ++y) {
      uint8_t* row = locked.bits + size_t(y) * size_t(locked.pitch);
      const uint16_t* src = packed.data() + size_t(y) * width;
      for (size_t x = 0; x < width; ++x) {
        // Low byte first: the little-endian order of the 16-bit texel.
        row[x * 2] = uint8_t(src[x]);
        row[x * 2 + 1] = uint8_t(src[x] >> 8);
      }
    }
    return;
  }
  // A disposable picture goes back to the system in bands of about 1 MiB as they are copied.
  const int band_rows = int(std::max<size_t>(1, kReleaseBandBytes / (width * 4)));
  const uint8_t* released = image.pixels;
  for (int y = 0; y < image.height; ++y) {
    uint8_t* row = locked.bits + size_t(y) * size_t(locked.pitch);
    const uint8_t* src = image.pixels + size_t(y) * width * 4;
    for (size_t x = 0; x < width; ++x) {
      // Red and blue swap places; green and alpha keep theirs.
      row[x * 4] = src[x * 4 + 2];
      row[x * 4 + 1] = src[x * 4 + 1];
      row[x * 4 + 2] = src[x * 4];
      row[x * 4 + 3] = src[x * 4 + 3];
    }
    // Releases after every full band and after the last row, which may close a shorter band.
    if (upload.source_disposable && ((y + 1) % band_rows == 0 || y + 1 == image.height)) {
      // The returned position starts the next band.
      released = ReleasePixelPages(released, src + width * 4);
    }
  }
}

void FillLockedFromRegion(const uint8_t* pixels, int width, int height, RegionFormat region,
                          cpu::Format format, const cpu::LockedRect& locked) {
  // 4 means a plain byte copy; other sizes go through the pixel store for that format.
  const int bpp = cpu::BytesPerPixel(format);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = locked.bits + size_t(y) * size_t(locked.pitch);
    for (int x = 0; x < width; ++x) {
      uint8_t bgra[4] = {0, 0, 0, 0};
      switch (region) {
        case RegionFormat::kRGB: {
          const uint8_t* p = pixels + (size_t(y) * size_t(width) + size_t(x)) * 3;
          // Source R, G, B becomes B, G, R with opaque alpha.
          bgra[0] = p[2], bgra[1] = p[1], bgra[2] = p[0], bgra[3] = 255;
          break;
        }
        case RegionFormat::kRGBA:
          std::memcpy(bgra, pixels + (size_t(y) * size_t(width) + size_t(x)) * 4, 4);
          break;
        case RegionFormat::kAlpha:
          // Alpha-only pixels become white with the given alpha.
          bgra[0] = bgra[1] = bgra[2] = 255;
          bgra[3] = pixels[size_t(y) * size_t(width) + size_t(x)];
          break;
      }
      if (bpp == 4) {
        std::memcpy(row + x * 4, bgra, 4);
      } else {
        // Stores the B, G, R, A value in the level's format.
        cpu::StorePixel(row + x * bpp, format, cpu::Load32(bgra));
      }
    }
  }
}

}  // namespace quib
