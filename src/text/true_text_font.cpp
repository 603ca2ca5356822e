/*
 * Builds TrueText fonts and draws their glyphs into surfaces. When fonts/<name>.fn2 exists,
 * ReadFontDescriptor reads that QStore document for the font file, size scale, spacing and clip
 * lengths and the layer list, and picks either a FreeType font or the built-in debug font; without
 * it, the function falls back to a .ttf or .otf under fonts/. FreeType fonts open their face
 * lazily through FaceOf, which keeps one face per path, together with the bytes it reads from, in
 * shared static state until StopFreeType. Every size of one file shares that face, so advance,
 * kerning and renderGlyph work at the size set by the last prepare. The debug font cuts its glyphs
 * from a 16-by-16 grid of cells in a built-in alpha picture.
 */
#include "text/true_text_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "diag/log.h"
#include "formats/leading_number.h"
#include "formats/qstore.h"
#include "render/image/surface.h"
#include "render/render_color.h"
#include "storage/file_buffer.h"
#include "storage/storage.h"

namespace quib {
namespace {

#include "text/debug_font_data.inc"

struct OpenFace {
  FT_Face face = nullptr;
  FileBuffer bytes;  // FreeType reads the face from here as long as it is open
};

// One FreeType library and every face opened so far, keyed by path, shared by all FreeType fonts
// of every size.
struct FreeTypeState {
  FT_Library library = nullptr;
  std::map<std::string, OpenFace, std::less<>> faces;
};

FreeTypeState& TheFreeType() {
  static FreeTypeState state;
  return state;
}

// The face of file (".ttf" added to a name without '.'), opened on first use. A missing file
// is fatal in storage, a file FreeType cannot read is fatal here.
FT_Face FaceOf(const std::string& file) {
  FreeTypeState& state = TheFreeType();
  // The library is started on demand, so a face can be opened before TrueTextInit.
  if (!state.library) StartFreeType();
  std::string path = file;
  // Example: "fonts/arial" opens fonts/arial.ttf; a path with any '.' is used as given.
  if (path.find('.') == std::string::npos) path += ".ttf";
  auto it = state.faces.find(path);
  if (it != state.faces.end()) return it->second.face;
  OpenFace open;
  open.bytes = TheStorage().LoadFile(path, true);
  if (!open.bytes || open.bytes.size == 0 ||
      FT_New_Memory_Face(state.library, open.bytes.data.get(),
                         static_cast<FT_Long>(open.bytes.size), 0, &open.face) != 0) {
    QUIB_ERROR("TrueText: can't open font face %s", path.c_str());
  }
  FT_Face face = open.face;
  state.faces.emplace(path, std::move(open));
  return face;
}

float Bounded(float value, float low, float high) {
  // NaN and infinities map to low, whatever their sign.
  if (!std::isfinite(value)) return low;
  return std::clamp(value, low, high);
}

// A colour text ("#ff8000", "ff8000", "80ff8000"); six digits are opaque.
uint32_t DescriptorColor(const std::string& text) {
  std::string digits = text;
  if (!digits.empty() && digits[0] == '#') digits.erase(0, 1);
  // Example: "#ff8000" loses its '#', has six digits and gets alpha 0xFF forced on; an eight-digit
  // text keeps its own alpha byte.
  const uint32_t value = ParseHexColor(digits);
  return digits.size() <= 6 ? (value | 0xFF000000u) : value;
}

TextLength LengthOf(const QStoreNode& node, std::string_view key, std::string_view fallback) {
  return ParseTextLength(node.GetStringOr(key, fallback));
}

// A length in pixels for the margins, bounded.
float LayerPixels(const TextLength& length, float size, float bound) {
  return Bounded(LengthPixels(length, size, 1.0f), -bound, bound);
}

TextLayer ReadLayer(const QStoreNode& node) {
  TextLayer layer;
  // A color child means a vertical gradient with start and end, each white by default; a plain
  // color value sets both ends alike.
  if (const QStoreNode* gradient = node.GetChild("color")) {
    layer.color_start = DescriptorColor(gradient->GetStringOr("start", "#ffffff"));
    layer.color_end = DescriptorColor(gradient->GetStringOr("end", "#ffffff"));
  } else {
    layer.color_start = layer.color_end = DescriptorColor(node.GetStringOr("color", "#ffffff"));
  }
  layer.offset_x = LengthOf(node, "x", "0");
  layer.offset_y = LengthOf(node, "y", "0");
  layer.blur = LengthOf(node, "blur", "0");
  // Bounded also turns a non-finite alpha or outline into the low bound 0.
  layer.opacity = Bounded(node.GetFloatOr("alpha", 1.0f), 0.0f, 1.0f);
  layer.outline = Bounded(node.GetFloatOr("outline", 0.0f), 0.0f, kMaxLayerOutline);
  return layer;
}

void ComputeMargins(TrueText_Font& font) {
  // Every margin starts at 0, so left and top never rise above 0 and right and bottom never fall
  // below it.
  font.margin_left = font.margin_right = font.margin_top = font.margin_bottom = 0.0f;
  for (const TextLayer& layer : font.layers) {
    const float x = LayerPixels(layer.offset_x, font.size, kMaxLayerOffset);
    const float y = LayerPixels(layer.offset_y, font.size, kMaxLayerOffset);
    const float blur = LayerPixels(layer.blur, font.size, kMaxLayerBlur);
    // Example: a layer at x = 3 px with blur 2 px gives margin_right 5 and leaves margin_left 0,
    // since 3 - 2 is positive.
    font.margin_left = std::min(font.margin_left, x - blur);
    font.margin_right = std::max(font.margin_right, x + blur);
    font.margin_top = std::min(font.margin_top, y - blur);
    font.margin_bottom = std::max(font.margin_bottom, y + blur);
  }
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i) {
    // Only text is lowered, so suffix must be given in lower case; ".PNG" and ".png" both match
    // ".png".
    if (std::tolower(static_cast<unsigned char>(text[text.size() - suffix.size() + i])) !=
        suffix[i])
      return false;
  }
  return true;
}

}  // namespace

void TrueText_FreeTypeFont::prepare() {
  FT_Face face = FaceOf(font_file);
  // The size goes in as 26.6 fixed point (times 64) at 72 dpi, so one point is one pixel.
  FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size * 64.0f), 72, 72);
  descender = static_cast<float>(face->size->metrics.descender) / 64.0f;
  line_height = static_cast<float>(face->size->metrics.height) / 64.0f;
  // Resets the kerning chain, so the next kerning call returns 0.
  previous_glyph_ = 0;
}

float TrueText_FreeTypeFont::advance(char16_t character) {
  // Advances are cached per character for this font; a character FreeType cannot load is cached as
  // 0.
  auto it = advances_.find(character);
  if (it != advances_.end()) return it->second;
  FT_Face face = FaceOf(font_file);
  float result = 0.0f;
  if (FT_Load_Char(face, character, FT_LOAD_DEFAULT) == 0)
    result = static_cast<float>(face->glyph->advance.x) / 64.0f;
  advances_[character] = result;
  return result;
}

float TrueText_FreeTypeFont::kerning(char16_t character) {
  FT_Face face = FaceOf(font_file);
  const FT_UInt index = FT_Get_Char_Index(face, character);
  float result = 0.0f;
  // A missing previous or current glyph (index 0) or a face without kerning gives 0; the current
  // index is still remembered, so index 0 also breaks the chain for the next call.
  if (previous_glyph_ != 0 && index != 0 && FT_HAS_KERNING(face)) {
    FT_Vector delta{};
    if (FT_Get_Kerning(face, previous_glyph_, index, FT_KERNING_DEFAULT, &delta) == 0)
      result = static_cast<float>(delta.x) / 64.0f;
  }
  previous_glyph_ = index;
  return result;
}

bool TrueText_FreeTypeFont::renderGlyph(char16_t character, Surface& surface, float outline,
                                        TrueTextGlyphMetrics& metrics) {
  FT_Face face = FaceOf(font_file);
  metrics = TrueTextGlyphMetrics();
  if (FT_Load_Char(face, character, FT_LOAD_DEFAULT) != 0) return false;
  metrics.advance = static_cast<float>(face->glyph->advance.x) / 64.0f;
  FT_Glyph glyph = nullptr;
  if (FT_Get_Glyph(face->glyph, &glyph) != 0) return false;
  if (outline > 0.0f && glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
    // The outline band is outline pixels wide, centred on the glyph's contours.
    FT_Stroker stroker = nullptr;
    if (FT_Stroker_New(TheFreeType().library, &stroker) == 0) {
      // outline * 32 is half the band in 26.6 units, the stroker's radius.
      FT_Stroker_Set(stroker, static_cast<FT_Fixed>(outline * 32.0f), FT_STROKER_LINECAP_ROUND,
                     FT_STROKER_LINEJOIN_ROUND, 0);
      // The last argument destroys the unstroked glyph, so glyph now holds the stroked one.
      FT_Glyph_Stroke(&glyph, stroker, 1);
      FT_Stroker_Done(stroker);
    }
  }
  // Turns the outline into a grey bitmap in place, destroying the outline glyph.
  if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0) {
    FT_Done_Glyph(glyph);
    return false;
  }
  const auto* bitmap_glyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
  const FT_Bitmap& bitmap = bitmap_glyph->bitmap;
  const int width = static_cast<int>(bitmap.width);
  const int height = static_cast<int>(bitmap.rows);
  metrics.width = width;
  metrics.height = height;
  metrics.left = bitmap_glyph->left;
  // The bitmap's top is measured upwards from the base line, so line_height - top puts the base
  // line a line height below the line's top.
  metrics.top = static_cast<int>(line_height) - bitmap_glyph->top;
  bool drawn = false;
  // Only 8-bit grey bitmaps are copied; any other mode, or an empty bitmap such as a space,
  // returns false after the metrics are filled.
  if (width > 0 && height > 0 && bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
    std::vector<uint8_t> alpha(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
      // Rows are read through pitch, which can be larger than width.
      const uint8_t* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
      std::copy(row, row + width, alpha.begin() + static_cast<ptrdiff_t>(y) * width);
    }
    drawn = SurfaceFromAlpha(surface, width, height, alpha.data());
  }
  FT_Done_Glyph(glyph);
  return drawn;
}

void TrueText_DebugFont::prepare() {
  descender = 0.0f;
  // One cell per line, with no descender.
  line_height = static_cast<float>(kDebugFontCell);
}

float TrueText_DebugFont::advance(char16_t character) {
  return character < 256 ? static_cast<float>(DebugFontWidth(character)) : 0.0f;
}

bool TrueText_DebugFont::renderGlyph(char16_t character, Surface& surface, float,
                                     TrueTextGlyphMetrics& metrics) {
  metrics = TrueTextGlyphMetrics();
  if (character >= 256) return false;
  const int width = DebugFontWidth(character);
  if (width <= 0) return false;
  std::vector<uint8_t> alpha(static_cast<size_t>(width) * kDebugFontCell);
  const uint8_t* picture = DebugFontAlpha();
  // Cells lie 16 to a row: character 65 sits in column 1, row 4 of the grid.
  const int cell_x = (character % 16) * kDebugFontCell;
  const int cell_y = (character / 16) * kDebugFontCell;
  for (int y = 0; y < kDebugFontCell; ++y) {
    for (int x = 0; x < width; ++x) {
      alpha[static_cast<size_t>(y * width + x)] =
          picture[(cell_y + y) * kDebugFontSide + cell_x + std::min(x, kDebugFontCell - 1)];
    }
  }
  // left and top stay 0: the glyph sits at the pen and at the line's top.
  metrics.width = width;
  metrics.height = kDebugFontCell;
  metrics.advance = static_cast<float>(width);
  return SurfaceFromAlpha(surface, width, kDebugFontCell, alpha.data());
}

TrueTextFontName ParseFontName(std::string_view text) {
  // Example: "arial12" gives name "arial" and size 12; "arial" keeps the default size; "12" gives
  // an empty name.
  size_t digits = text.size();
  while (digits > 0 && text[digits - 1] >= '0' && text[digits - 1] <= '9') --digits;
  TrueTextFontName result;
  result.name = std::string(text.substr(0, digits));
  if (digits < text.size()) result.size = static_cast<float>(ParseLeadingInt(text.substr(digits)));
  return result;
}

std::unique_ptr<TrueText_Font> ReadFontDescriptor(std::string_view name, float size) {
  const std::string descriptor = "fonts/" + std::string(name) + ".fn2";
  std::unique_ptr<TrueText_Font> font;
  Storage& storage = TheStorage();
  if (storage.Exists(descriptor)) {
    FileBuffer bytes = storage.LoadFile(descriptor, true);
    auto document = Parse(descriptor, bytes.text());
    const QStoreNode& root = document->root();
    const std::string file = root.GetStringOr("font", "");
    // The name system always gives the debug font, whatever its descriptor names.
    if (name == "system") {
      font = std::make_unique<TrueText_DebugFont>();
    } else if (EndsWith(file, ".png")) {
      QUIB_WARNING("TrueText: %s names the picture %s, which is no font; the debug font is used",
                   descriptor.c_str(), file.c_str());
      font = std::make_unique<TrueText_DebugFont>();
    } else {
      font = std::make_unique<TrueText_FreeTypeFont>();
      // With no font entry the file is fonts/<name>, to which FaceOf adds .ttf.
      font->font_file = file.empty() ? "fonts/" + std::string(name) : file;
    }
    // font_scale multiplies the requested size, and the result is held to 1..kMaxTrueTextSize.
    font->size = Bounded(root.GetFloatOr("font_scale", 1.0f) * size, 1.0f, kMaxTrueTextSize);
    font->clip_top = LengthOf(root, "clip_top", "0");
    font->clip_right = LengthOf(root, "clip_right", "0");
    font->clip_bottom = LengthOf(root, "clip_bottom", "0");
    font->clip_left = LengthOf(root, "clip_left", "0");
    font->word_spacing = LengthOf(root, "word_spacing", "0");
    font->letter_spacing = LengthOf(root, "letter_spacing", "0");
    font->line_spacing = LengthOf(root, "line_spacing", "0");
    // Spacing lengths default to 0, except paragraph_spacing at half an em.
    font->paragraph_spacing = LengthOf(root, "paragraph_spacing", "0.5em");
    // Without a layers child the font keeps the layers it was constructed with.
    if (const QStoreNode* layers = root.GetChild("layers")) {
      font->layers.clear();
      // Layers are children named "0", "1" and so on up to item_count - 1; a missing number is
      // skipped, and an empty list gets one default layer.
      for (int i = 0; i < layers->item_count(); ++i) {
        if (const QStoreNode* layer = layers->GetChild(std::to_string(i)))
          font->layers.push_back(ReadLayer(*layer));
      }
      if (font->layers.empty()) font->layers.push_back(TextLayer());
    }
  } else if (name == "system") {
    font = std::make_unique<TrueText_DebugFont>();
    font->size = Bounded(size, 1.0f, kMaxTrueTextSize);
  } else {
    font = std::make_unique<TrueText_FreeTypeFont>();
    const std::string base = "fonts/" + std::string(name);
    // The .ttf is taken unless only the .otf exists; with neither, the .ttf path is kept and the
    // missing file shows when FaceOf opens it.
    font->font_file =
        storage.Exists(base + ".ttf") || !storage.Exists(base + ".otf") ? base + ".ttf"
                                                                         : base + ".otf";
    font->size = Bounded(size, 1.0f, kMaxTrueTextSize);
  }
  font->name = std::string(name);
  ComputeMargins(*font);
  return font;
}

void StartFreeType() {
  FreeTypeState& state = TheFreeType();
  if (state.library) return;
  if (FT_Init_FreeType(&state.library) != 0) {
    state.library = nullptr;
    QUIB_ERROR("FT_Init_FreeType failed");
  }
}

void StopFreeType() {
  FreeTypeState& state = TheFreeType();
  // Faces are closed before the library that owns them; each face's file bytes go with its map
  // entry.
  for (auto& entry : state.faces) FT_Done_Face(entry.second.face);
  state.faces.clear();
  if (state.library) FT_Done_FreeType(state.library);
  state.library = nullptr;
}

bool FreeTypeStarted() { return TheFreeType().library != nullptr; }
int OpenFaceCount() { return static_cast<int>(TheFreeType().faces.size()); }

const uint8_t* DebugFontAlpha() {
  // Built once, on first call, from the text rows of the built-in table.
  static const std::vector<uint8_t> picture = [] {
    std::vector<uint8_t> alpha(static_cast<size_t>(kDebugFontSide) * kDebugFontSide);
    for (int y = 0; y < kDebugFontSide; ++y) {
      const char* row = kDebugFontRows[y];
      for (int x = 0; x < kDebugFontSide; ++x) {
        const char digit = row[x];
        // Each character is one hex digit 0..f, scaled by 17 so that f gives 255.
        const int level = digit >= 'a' ? digit - 'a' + 10 : digit - '0';
        alpha[static_cast<size_t>(y * kDebugFontSide + x)] = static_cast<uint8_t>(level * 17);
      }
    }
    return alpha;
  }();
  return picture.data();
}

int DebugFontWidth(int character) {
  return character >= 0 && character < 256 ? kDebugFontWidths[character] : 0;
}

}  // namespace quib
