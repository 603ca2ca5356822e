// BMP files from surfaces, and screenshots of the letter-boxed game area.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "diag/log.h"
#include "render/image/surface.h"
#include "render/render.h"
#include "render/render_internal.h"
#include "storage/file_system_container.h"
#include "storage/os_files.h"
#include "storage/storage.h"
#include "storage/storage_path.h"

namespace quib {
namespace {

// The 14-byte file header followed by the 40-byte info header; the pixel data starts right after,
// at this offset.
constexpr size_t kBmpHeaderSize = 54;

// Writes the low 16 bits of value little-endian, low byte first, as BMP stores all its numbers.
void Put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
  Put16(out, value & 0xffffu);
  Put16(out, value >> 16);
}

// The file's extension: the text after the last '.' of the last path component.
std::string_view ExtensionOf(std::string_view name) {
  const std::string_view last = LastComponent(name);
  const size_t dot = last.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : last.substr(dot + 1);
}

// Only the last component counts, so a dot in a directory name does not stop ".bmp" being added.
bool HasDot(std::string_view name) {
  return LastComponent(name).find('.') != std::string_view::npos;
}

// Rounds a back-buffer edge to a pixel inside 0..limit; NaN and huge values are kept out of
// the integer conversion.
int EdgePixel(float edge, int limit) {
  // Adding 0.5 before truncating rounds to nearest: 99.6 gives 100, -3 gives 0, and 2000 against a
  // limit of 1920 gives 1920. The negated comparison also sends NaN to 0.
  const float rounded = edge + 0.5f;
  if (!(rounded > 0.0f)) return 0;
  if (rounded >= static_cast<float>(limit)) return limit;
  return static_cast<int>(rounded);
}

}  // namespace

bool SaveSurfaceAsBMP(const Surface& surface, std::string_view name) {
  std::string file_name(name);
  // "shot" becomes "shot.bmp"; "shot.png" keeps its name and is only warned about.
  if (!HasDot(name)) {
    file_name += ".bmp";
  } else if (!EqualsIgnoringCase(ExtensionOf(name), "bmp")) {
    QUIB_ERROR("WARNING: SaveSurfaceAsBMP(%s) - wrong file extension!", file_name.c_str());
  }
  if (!surface.pixels || surface.width <= 0 || surface.height <= 0) return false;

  FileSystemContainer* writable = TheStorage().writable();
  const std::string container_name = ToContainerName(file_name);
  // Nothing is written without a writable container or under a name it does not confine.
  if (!writable || !IsConfinedName(container_name)) return false;

  const uint32_t pixel_bytes = static_cast<uint32_t>(surface.byteCount());
  const uint32_t pixel_count = static_cast<uint32_t>(surface.width) * surface.height;
  std::vector<uint8_t> file;
  file.reserve(kBmpHeaderSize + pixel_bytes);
  file.push_back('B');
  file.push_back('M');
  Put32(file, static_cast<uint32_t>(kBmpHeaderSize) + pixel_bytes);
  Put16(file, 0);
  Put16(file, 0);
  Put32(file, kBmpHeaderSize);
  Put32(file, 40);
  Put32(file, static_cast<uint32_t>(surface.width));
  Put32(file, static_cast<uint32_t>(surface.height));
  Put16(file, 1);
  // Bits per pixel from the buffer size: a 640x480 surface of 1228800 bytes gives 1228800*8/307200
  // = 32. pixel_count is above zero because both sizes were checked positive.
  Put16(file, pixel_bytes * 8 / pixel_count);
  // Compression 0 (uncompressed); the four zeros after the image size are resolution and palette
  // counts.
  Put32(file, 0);
  Put32(file, pixel_bytes);
  Put32(file, 0);
  Put32(file, 0);
  Put32(file, 0);
  Put32(file, 0);
  file.insert(file.end(), surface.pixels, surface.pixels + pixel_bytes);

  // Written beside the old file and renamed over it: a failed save never leaves half a file.
  const WriteResult result =
      writable->Replace(container_name, file.data(), file.size());
  switch (result.outcome) {
    case WriteOutcome::kDone:
      return true;
    case WriteOutcome::kOpenFailed:
      return false;
    // A partial or unsynced write falls through to the error log after the switch.
    case WriteOutcome::kShortWrite:
    case WriteOutcome::kSyncFailed:
      break;
  }
  QUIB_ERROR("SaveSurfaceAsBMP: %s - not whole data saved", file_name.c_str());
}

bool TakeScreenshot() {
  // Queued draws are flushed first so that the back-buffer read below holds everything drawn so
  // far.
  FlushBatches(kAllBatchLayers);
  RendererState& r = TheRenderer();
  RendererCore& core = Core();
  char file_name[64];
  // The counter advances even when the save later fails; %.3d pads to at least three digits, so 7
  // gives screen007.bmp and 1234 gives screen1234.bmp.
  std::snprintf(file_name, sizeof file_name, "screenshots/screen%.3d.bmp",
                core.screenshot_counter++);

  // The game area's edges in back-buffer pixels; fmin and fmax keep left before right and top
  // before bottom when a scale is negative.
  const float x0 = r.offset_x;
  const float x1 = r.offset_x + r.scale_x * r.design_width;
  const float y0 = r.offset_y;
  const float y1 = r.offset_y + r.scale_y * r.design_height;
  const int left = EdgePixel(std::fmin(x0, x1), r.back_buffer_width);
  const int right = EdgePixel(std::fmax(x0, x1), r.back_buffer_width);
  const int top = EdgePixel(std::fmin(y0, y1), r.back_buffer_height);
  const int bottom = EdgePixel(std::fmax(y0, y1), r.back_buffer_height);
  LogPrintf("TakeScreenshot: \"%s\", srcRect={%d, %d, %d, %d}, destSize={%d, %d}", file_name, 0,
            0, r.design_width, r.design_height, r.design_width, r.design_height);

  RenderBackend* backend = ActiveBackend();
  if (!backend) return false;
  // A zero-width or zero-height area, such as one clamped wholly off the back buffer, saves
  // nothing.
  if (right <= left || bottom <= top) {
    LogPrintf("TakeScreenshot: the game area is empty (%dx%d back buffer); nothing saved",
              r.back_buffer_width, r.back_buffer_height);
    return false;
  }
  Surface surface;
  if (!AllocateSurface(surface, right - left, bottom - top, true)) {
    LogPrintf("TakeScreenshot: no memory for a %dx%d picture", right - left, bottom - top);
    return false;
  }
  // Only the game area is read, so the letter-box bars stay out of the picture.
  if (!backend->readBackBuffer(left, top, right - left, bottom - top, surface.pixels)) {
    LogPrintf("TakeScreenshot: the back buffer could not be read");
    return false;
  }
  return SaveSurfaceAsBMP(surface, file_name);
}

}  // namespace quib
