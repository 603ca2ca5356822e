// Bitmap fonts: glyph rectangles on pre-rendered page textures, read from a font description
// file, with an optional parameter file (Parcon) that overrides the spacing.
//
// Description file, one entry per line, classified by its first word:
//   <font SIZE SPACE_LENGTH PADDING CHARACTER_SPACING LINE_SPACING PARAGRAPH_SPACING
//   <glyph PAGE OFFSET_X OFFSET_Y ADVANCE X0 Y0 X1 Y1     (glyphs are numbered 0, 1, 2 ...)
//   <char CHARACTER GLYPH   (the character itself, or &quot; &amp; &apos; &nbsp; &lt; &gt;)
// A glyph whose rectangle has one axis reversed ((x1 - x0) x (y1 - y0) not positive) lies
// turned by 90 degrees on its page.
//
// Names: "fonts/Arial24.txt" is the font "fonts/arial24.txt" of family "arial" and size 24;
// its pages are "fonts/Arial24" (one page) or "fonts/Arial24_0", "fonts/Arial24_1", ... (any
// image extension), its parameter file "fonts/Arial24.fnt" with the lists space_length,
// character_spacing, line_spacing and paragraph_spacing.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "text/text_layout.h"

namespace quib {

struct Texture;

// Pages are numbered with one digit.
inline constexpr int kMaxFontPages = 10;

struct BitmapGlyph {
  int page = 0;
  int offset_x = 0;
  int offset_y = 0;  // negated from the file: the distance from the base line down to the top
  int advance = 0;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // page pixels, shifted by half the padding on load
  int width = 0, height = 0;           // exchanged for turned glyphs
  int corner_order[2] = {1, 3};        // {3, 1} for turned glyphs
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  float direction_u = 1, direction_v = 1;
};

struct BitmapFontMetrics {
  float font_size = 10.0f;
  float space_length = 0.0f;
  float padding = 0.0f;
  float character_spacing = 0.0f;
  float line_spacing = 0.0f;
  float paragraph_spacing = 0.0f;
};

class BitmapFont final : public LayoutGlyphSource {
 public:
  BitmapFont() = default;
  ~BitmapFont() override;
  BitmapFont(const BitmapFont&) = delete;
  BitmapFont& operator=(const BitmapFont&) = delete;

  // Reads the description file and the parameter file of path through storage and sets the
  // names. False when the description file is missing, maps no glyph, or gives no size
  // above 0 (neither in the file name's trailing digits nor in the font size metric).
  bool load(std::string_view path);
  // Reads the text of a description file (the part of load that needs no storage).
  // False when it maps no glyph.
  bool parseDescription(std::string_view text);

  // Loads the page textures (fatal when a page image is missing) and computes the glyphs'
  // texture coordinates.
  void loadPages();
  // Gives the page textures back.
  void releasePages();

  bool findGlyph(char16_t character, int& glyph, float& advance) const override;
  LayoutMetrics layoutMetrics() const;

  const std::string& name() const { return name_; }
  const std::string& pageBase() const { return page_base_; }
  const std::string& family() const { return family_; }
  int size() const { return size_; }
  const BitmapFontMetrics& metrics() const { return metrics_; }
  const std::vector<BitmapGlyph>& glyphs() const { return glyphs_; }
  const std::map<char16_t, int>& characters() const { return characters_; }
  // One entry per page (null until loaded).
  const std::vector<Texture*>& pages() const { return pages_; }
  bool pagesPending() const { return pages_pending_; }

 private:
  void parseFontLine(const std::vector<std::string_view>& words);
  void parseGlyphLine(const std::vector<std::string_view>& words);
  void parseCharLine(const std::vector<std::string_view>& words);
  void readParameters();
  void computeTextureCoordinates(int page, const Texture& texture);

  std::string name_;
  std::string page_base_;
  std::string family_;
  int size_ = 0;
  std::vector<BitmapGlyph> glyphs_;
  std::map<char16_t, int> characters_;
  std::vector<Texture*> pages_;
  bool pages_pending_ = false;
  BitmapFontMetrics metrics_;
};

// The family and size of a font name: the trailing decimal digits are the size (-1 when
// there are none), the rest, lower-cased, the family. "Arial24" gives ("arial", 24).
struct FontName {
  std::string family;
  int size = -1;
};
FontName SplitFontName(std::string_view name);

}  // namespace quib
