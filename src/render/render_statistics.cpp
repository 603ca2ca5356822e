// The statistics lines of the developer overlay.
#include <cstdio>

#include "render/render.h"

namespace quib {
namespace {

// Bytes per megabyte (2 to the 20th), used to scale the byte counts shown on the overlay.
constexpr double kMegabyte = 1048576.0;

}  // namespace

std::string TextureStatisticsLine() {
  const RendererState& r = TheRenderer();
  char text[96];
  // 3145728 bytes over 3 textures prints "Allocated: 3, 3.00 MB". snprintf cuts the line to fit
  // the 96-byte buffer.
  std::snprintf(text, sizeof text, "Allocated: %d, %.2f MB", r.textures_allocated,
                static_cast<double>(r.texture_bytes) / kMegabyte);
  return text;
}

std::string DrawStatisticsLine() {
  const RendererState& r = TheRenderer();
  char text[96];
  std::snprintf(text, sizeof text, "Drawn: %d, %.1f MB, calls: %d", r.drawn_triangles,
                static_cast<double>(r.drawn_area) / kMegabyte, r.draw_calls);
  return text;
}

}  // namespace quib
