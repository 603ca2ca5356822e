// The built-in debug font on screen: the developer overlays (frame rate, statistics, the
// console) and gfx_render_simple_text draw with it whether TrueType text is on or off. Its
// 256 x 256 alpha texture is made on the first draw and kept outside the texture list.
#pragma once

#include <cstdint>
#include <string_view>

namespace quib {

// Draws text (bytes are Latin-1 characters) with its top-left at (x, y) in design pixels,
// tinted by color (ARGB). One immediate draw; text beyond the buffer is cut.
void DrawDebugText(float x, float y, std::string_view text, uint32_t color);
// The width of text in the debug font, in pixels.
int DebugTextWidth(std::string_view text);
// Frees the texture (display change, shutdown); the next draw makes it again.
void ReleaseDebugText();

}  // namespace quib
