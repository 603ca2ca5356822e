// TrueType text fonts: a face read with FreeType from storage, or the built-in debug font,
// with the descriptor settings (scale, spacing, clipping, effect layers) of fonts/NAME.fn2.
// Faces are opened once per file from memory and kept with their bytes until
// TrueTextDestroy. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "text/text_length.h"

namespace quib {

struct Surface;

// Upper bounds of descriptor values, so that a typing error cannot ask for gigabytes.
inline constexpr float kMaxTrueTextSize = 512.0f;
inline constexpr float kMaxLayerBlur = 32.0f;
inline constexpr float kMaxLayerOutline = 32.0f;
inline constexpr float kMaxLayerOffset = 256.0f;

// One effect layer: colour (a vertical gradient from start to end), offset, blur, opacity and
// outline width. Lengths are in the font's TextLength units.
struct TextLayer {
  uint32_t color_start = 0xFFFFFFFFu;
  uint32_t color_end = 0xFFFFFFFFu;
  TextLength offset_x;
  TextLength offset_y;
  TextLength blur;
  float opacity = 1.0f;
  float outline = 0.0f;
};

struct TrueTextGlyphMetrics {
  int width = 0;
  int height = 0;
  int left = 0;  // from the pen position
  int top = 0;   // from the top of the line
  float advance = 0.0f;
  float kerning = 0.0f;
};

class TrueText_Font {
 public:
  virtual ~TrueText_Font() = default;

  // Sets the face up for this font's size; line height and descender are valid afterwards.
  virtual void prepare() = 0;
  // The horizontal pen advance of character, in pixels.
  virtual float advance(char16_t character) = 0;
  // Renders the glyph as white with its coverage as alpha (only the outline band when
  // outline > 0); false when the glyph has no pixels.
  virtual bool renderGlyph(char16_t character, Surface& surface, float outline,
                           TrueTextGlyphMetrics& metrics) = 0;
  // The kerning between the previous character asked for and this one (0 at a line start).
  virtual float kerning(char16_t character) = 0;
  // Forgets the previous character (a new line begins).
  virtual void forgetPrevious() {}

  std::string name = "system";
  std::string font_file;
  float size = 10.0f;
  std::vector<TextLayer> layers{TextLayer()};
  float margin_left = 0.0f;
  float margin_right = 0.0f;
  float margin_top = 0.0f;
  float margin_bottom = 0.0f;
  TextLength clip_top, clip_right, clip_bottom, clip_left;
  TextLength word_spacing, letter_spacing, line_spacing;
  TextLength paragraph_spacing{0.5f, LengthUnit::kEm};
  float descender = 0.0f;
  float line_height = 0.0f;

 protected:
  std::unordered_map<char16_t, float> advances_;
};

class TrueText_FreeTypeFont : public TrueText_Font {
 public:
  void prepare() override;
  float advance(char16_t character) override;
  bool renderGlyph(char16_t character, Surface& surface, float outline,
                   TrueTextGlyphMetrics& metrics) override;
  float kerning(char16_t character) override;
  void forgetPrevious() override { previous_glyph_ = 0; }

 private:
  unsigned previous_glyph_ = 0;
};

class TrueText_DebugFont : public TrueText_Font {
 public:
  void prepare() override;
  float advance(char16_t character) override;
  bool renderGlyph(char16_t character, Surface& surface, float outline,
                   TrueTextGlyphMetrics& metrics) override;
  float kerning(char16_t) override { return 0.0f; }
};

// "arial24" is arial at 24; a name without digits has size 10.
struct TrueTextFontName {
  std::string name;
  float size = 10.0f;
};
TrueTextFontName ParseFontName(std::string_view text);

// The font of name and size from fonts/NAME.fn2, or without a descriptor the face
// fonts/NAME.ttf (fonts/NAME.otf when there is no .ttf). A descriptor whose font is a ".png"
// picture is reported and gives the debug font.
std::unique_ptr<TrueText_Font> ReadFontDescriptor(std::string_view name, float size);

// FreeType's library and faces (main thread only).
void StartFreeType();  // fatal "FT_Init_FreeType failed"
void StopFreeType();   // closes every face and frees its bytes
bool FreeTypeStarted();
int OpenFaceCount();

// The built-in debug font: 16 x 16-pixel cells, 16 per row, character c in cell c.
inline constexpr int kDebugFontCell = 16;
inline constexpr int kDebugFontSide = 256;
// The alpha picture (kDebugFontSide x kDebugFontSide bytes, rows top to bottom).
const uint8_t* DebugFontAlpha();
int DebugFontWidth(int character);

}  // namespace quib
