// Bitmap-font text layout: 16-bit text broken into lines and aligned, in the pixels of the
// font. Bitmap text (the graphics API and the text component with true_text off) lays its
// text out here; TrueType text has rules of its own (true_text_layout.h) and shares only the
// block placement of text_align.h.
//
// The caller describes the font by its metrics and a glyph lookup, and gets back the glyph
// positions relative to the drawing position, the glyph count of each line and the measured
// size; turning glyphs into quads (scale, rotation, position) is the caller's business.
//
// Breaking rules, in short:
//   - '\n' ends a line and starts a paragraph (paragraph spacing is added below it);
//   - a space closes the word before it, which makes a break point, unless the next character
//     is one of "!?:;" (so "Hello !" stays together); a space never makes a glyph;
//   - a glyph whose right edge passes the wrap width moves its whole word to the next line
//     when the line has a break point, otherwise the line is cut before that glyph (a word
//     longer than the line is cut between characters; every line keeps at least one glyph);
//   - with Asian wrapping every character may start a line, except after the characters
//     U+300C, U+FF08, U+4E00 and before the punctuation of kAsianNoBreakBefore;
//   - a character the font has no glyph for is skipped without advance;
//   - lines beyond the box height or kMaxLayoutLines are dropped, glyphs beyond
//     kMaxLaidOutGlyphs are cut.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace quib {

// Text beyond this many characters is cut before layout (callers decode at most this many).
inline constexpr size_t kMaxLayoutCharacters = 1399;
inline constexpr size_t kMaxLaidOutGlyphs = 1400;
inline constexpr int kMaxLayoutLines = 1000;
// A wrap width or box height of 0 or less means unlimited: this many font pixels.
inline constexpr float kUnlimitedLayoutExtent = 100000.0f;

// Characters that never start a line under Asian wrapping (full-width comma, question and
// exclamation marks, full stop, two-dot and three-dot leaders, ideographic comma and full
// stop, closing corner bracket, full-width colon and closing parenthesis).
inline constexpr char16_t kAsianNoBreakBefore[] = {0xFF0C, 0xFF1F, 0xFF01, 0x002E, 0x2025, 0x2026,
                                                   0x3001, 0x3002, 0x300D, 0xFF1A, 0xFF09};
// Characters after which no line starts under Asian wrapping (opening corner bracket,
// full-width opening parenthesis, the ideograph one).
inline constexpr char16_t kAsianNoBreakAfter[] = {0x300C, 0xFF08, 0x4E00};

// The spacing of a font, in font pixels.
struct LayoutMetrics {
  float font_size = 10.0f;
  float space_length = 0.0f;
  float character_spacing = 0.0f;
  float line_spacing = 0.0f;
  float paragraph_spacing = 0.0f;
};

// How a font answers for its characters.
class LayoutGlyphSource {
 public:
  virtual ~LayoutGlyphSource() = default;
  // The font's glyph for character (any number the font chooses) and its pen advance in font
  // pixels; false when the font has no glyph for it.
  virtual bool findGlyph(char16_t character, int& glyph, float& advance) const = 0;
};

struct LayoutRequest {
  // The box in screen pixels; 0 or less means unlimited. Divided by scale for the layout.
  float box_width = 0.0f;
  float box_height = 0.0f;
  // Screen pixels per font pixel (the requested size over the font's size).
  float scale = 1.0f;
  int flags = 0;  // TextAlign; the defaults of ResolveAlignment apply
  uint32_t color = 0xFFFFFFFFu;
  bool asian_wrapping = false;
};

struct LaidOutGlyph {
  float x = 0.0f;  // pen position of the glyph (left of its advance)
  float y = 0.0f;  // base line
  uint32_t color = 0;
  int glyph = 0;
  float advance = 0.0f;
};

struct TextLayout {
  // Line by line, in text order; positions relative to the drawing position.
  std::vector<LaidOutGlyph> glyphs;
  // The glyph count of each line (an empty line counts 0); lines() is its size.
  std::vector<int> line_glyph_counts;
  // Line breaks ('\n') passed; each adds paragraph spacing to the height.
  int paragraphs = 0;
  // The measured text: the widest line, and (lines - 1) line steps + font size +
  // paragraphs x paragraph spacing (0 without lines).
  float text_width = 0.0f;
  float text_height = 0.0f;
  // The block the alignment placed: the measured text, or the box where const_width or
  // const_height asked for it.
  float block_width = 0.0f;
  float block_height = 0.0f;

  int lines() const { return static_cast<int>(line_glyph_counts.size()); }
};

// Lays text out (at most kMaxLayoutCharacters characters; a zero character ends it) into
// result, replacing what it held. Sizes are in font pixels.
void ComputeTextLayout(const LayoutMetrics& metrics, const LayoutGlyphSource& font,
                       std::u16string_view text, const LayoutRequest& request, TextLayout& result);

// Gives every laid-out glyph the colour (redrawing the last text in another colour).
void RecolorLayout(TextLayout& layout, uint32_t color);

}  // namespace quib
