// TrueType text: text laid out by its own rules (text/true_text_layout.h), composed in
// software layer by layer from cached glyph images into one picture, kept in a 2048 x 2048
// cache texture and drawn from there as a single quad. Used for all text when the configuration key true_text
// is on; the built-in debug font (for the developer overlays) is drawn by
// text/debug_text.h either way. Main thread only.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "text/text_image_cache.h"
#include "text/true_text_font.h"

namespace quib {

// The cache texture and its two regions.
inline constexpr int kTextCacheSide = 2048;
inline constexpr int kLargeRegionHeight = 1748;
inline constexpr int kSmallRegionHeight = kTextCacheSide - kLargeRegionHeight;

// Starts FreeType and creates the cache texture; nothing when true_text is off.
void TrueTextInit();
// Releases fonts, faces, caches and the cache texture; nothing when true_text is off.
void TrueTextDestroy();
bool TrueTextStarted();

// The font of name at size, made from its descriptor on first use.
TrueText_Font* GetTrueTextFont(std::string_view name, float size);

struct TrueTextSize {
  float width = 0.0f;
  float height = 0.0f;
};

// The size of the laid-out text (layer margins included, clips taken off), found or made in
// the text cache as a drawing would. A text the cache cannot hold measures 0 x 0, as it draws
// nothing. Non-finite or negative box sizes count as 0 (unlimited).
TrueTextSize MeasureTrueText(TrueText_Font& font, std::string_view utf8_text, float box_width,
                             float box_height, int flags);
// Draws the text at (x, y), turned by angle degrees about that point, tinted by color (ARGB).
// A text whose picture does not fit the cache is refused with a warning.
void RenderTrueText(TrueText_Font& font, std::string_view utf8_text, float x, float y,
                    float angle, float box_width, float box_height, int flags, uint32_t color);

// What the cache did, for tests and the developer overlay.
struct TrueTextCounters {
  int glyph_images_rendered = 0;
  int texts_composed = 0;
  int cache_hits = 0;
};
const TrueTextCounters& TheTrueTextCounters();
// The fonts made so far, in key order.
std::vector<const TrueText_Font*> LoadedTrueTextFonts();
TextImageCache* LargeTextRegion();
TextImageCache* SmallTextRegion();

// The composed picture of the last text (R, G, B, A bytes, width x height), before it went
// into the cache texture (tests look at the pixels).
struct ComposedText {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};
const ComposedText& LastComposedText();

}  // namespace quib
