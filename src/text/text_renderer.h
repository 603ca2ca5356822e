// The bitmap-font text renderer: every loaded bitmap font, the current font and scale, the
// last layout (so the same text can be drawn again in another colour) and the drawing of the
// glyphs through the renderer's immediate buffer, one draw call per page. Lines come from
// text/text_layout.h. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/bitmap_font.h"
#include "text/text_layout.h"

namespace quib {

struct TextRenderer {
  std::vector<std::unique_ptr<BitmapFont>> fonts;  // load order
  BitmapFont* current_font = nullptr;
  float current_scale = 1.0f;
  std::u16string text;  // the last text laid out
  TextLayout layout;
  // The font the layout was made with: its glyph numbers mean nothing to another font.
  const BitmapFont* layout_font = nullptr;
  // Set by the caller before drawing.
  float position_x = 0.0f;
  float position_y = 0.0f;
  float angle = 0.0f;  // degrees, clockwise
  float scale_x = 1.0f;
  float scale_y = 1.0f;
  bool asian_wrapping = false;
};

TextRenderer& TheTextRenderer();

// Loads every storage file that matches pattern (its last component may hold "*" and "?");
// returns how many fonts loaded.
int LoadFonts(std::string_view pattern);
// The font of path (already loaded, or loaded now); null when it cannot be loaded ("Can't
// load font: %s" is logged). A new font replaces a loaded one of the same family and size.
BitmapFont* LoadFont(std::string_view path);
// A family name releases every size of the family, a name ending in digits the first font
// of that size. True when any font left.
bool ReleaseFont(std::string_view name);
// Destroys every font (shutdown).
void ReleaseAllFonts();
// Makes the best font of the family current for size: the exact size, else the next larger
// one, else the nearest smaller one. A size below 1 is taken from the name's trailing digits.
// Warns and leaves no font current when there is no size or no font of the family.
bool SetFont(std::string_view name, int size);
// Lays out text with the current font (0 glyphs without one); box in screen pixels.
int LayoutText(std::u16string_view text, float box_width, float box_height, int flags,
               uint32_t color);
// The text's size in screen pixels (width, height), as RenderText would lay it out.
struct TextSize {
  float width = 0.0f;
  float height = 0.0f;
};
TextSize MeasureText(std::string_view utf8_text, float box_width, float box_height, int flags,
                     uint32_t color);
// Lays out and draws text (UTF-8) at the renderer's position; with no text, draws the last
// layout again in color (nothing when the current font is not the one it was made with).
void RenderText(std::optional<std::string_view> utf8_text, uint32_t color, float box_width,
                float box_height, int flags);

}  // namespace quib
