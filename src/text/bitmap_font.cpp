/*
 * Reads a bitmap font's description text into glyph rectangles, a character-to-glyph map and
 * metrics, then drops characters whose glyph can't be drawn, shifts every rectangle by half the
 * padding and sizes the page list from the highest page still used. load derives the page base
 * from the path without its extension, parses the description, lets the optional parameter file
 * override the spacing, and then takes the size from the name's trailing digits or from the font
 * size metric. loadPages is meant for after a successful parse: it loads one texture per page slot
 * and fills each glyph's texture coordinates from its page's size. releasePages and the destructor
 * give the textures back.
 */
#include "text/bitmap_font.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "diag/log.h"
#include "formats/leading_number.h"
#include "formats/parcon.h"
#include "render/texture.h"
#include "storage/storage.h"
#include "storage/storage_path.h"
#include "text/utf8_text.h"

namespace quib {
namespace {

// The largest metric (in font pixels) a description may give.
constexpr float kMaxMetric = 100000.0f;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Words are runs of non-blank characters, so leading, trailing and repeated blanks give no empty
// words; "  <char a  5" gives "<char", "a", "5". Newlines are not blanks here because
// parseDescription splits lines first.
std::vector<std::string_view> SplitWords(std::string_view line) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    size_t end = at;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    if (end > at) words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

struct Entity {
  std::string_view text;
  char16_t character;
};

constexpr Entity kEntities[] = {
    {"&quot;", u'"'}, {"&amp;", u'&'}, {"&apos;", u'\''},
    {"&nbsp;", u' '}, {"&lt;", u'<'},  {"&gt;", u'>'},
};

// The character a "<char" line names, 0 when it names none (an unknown entity, a character
// above 16 bits, a malformed one).
char16_t CharacterOfWord(std::string_view word) {
  // Only a word of at least two characters that starts with '&' and ends with ';' is an entity; a
  // bare "&" or "&x" goes to FirstUtf8Character as a literal.
  if (word.size() > 1 && word.front() == '&' && word.back() == ';') {
    for (const Entity& entity : kEntities) {
      if (entity.text == word) return entity.character;
    }
    // An unknown entity yields 0, which makes parseCharLine skip the line.
    return 0;
  }
  return FirstUtf8Character(word);
}

std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

// Digits are counted back from the end: "Arial24" stops at 5, giving family "arial" and size
// ParseLeadingInt("24"); a name of digits only gets an empty family.
FontName SplitFontName(std::string_view name) {
  size_t digits = name.size();
  while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
  FontName result;
  result.family = LowerCase(name.substr(0, digits));
  if (digits < name.size()) result.size = ParseLeadingInt(name.substr(digits));
  return result;
}

BitmapFont::~BitmapFont() { releasePages(); }

void BitmapFont::parseFontLine(const std::vector<std::string_view>& words) {
  // The order matches the words after "<font": word i sets field i - 1, extra words are ignored
  // and a missing word leaves its field unchanged.
  float* const fields[] = {&metrics_.font_size,    &metrics_.space_length,
                           &metrics_.padding,      &metrics_.character_spacing,
                           &metrics_.line_spacing, &metrics_.paragraph_spacing};
  for (size_t i = 1; i < words.size() && i <= std::size(fields); ++i) {
    const float value = ParseLeadingFloat(words[i]);
    // Metrics stay where pixel arithmetic can hold them; anything else counts as 0.
    *fields[i - 1] = std::fabs(value) <= kMaxMetric ? value : 0.0f;
  }
}

void BitmapFont::parseGlyphLine(const std::vector<std::string_view>& words) {
  int values[8] = {};  // fields the line leaves out are 0
  for (size_t i = 1; i < words.size() && i <= std::size(values); ++i) {
    // Page positions and offsets are 16-bit numbers.
    values[i - 1] = std::clamp(ParseLeadingInt(words[i]), -32768, 32767);
  }
  BitmapGlyph glyph;
  glyph.page = values[0];
  glyph.offset_x = values[1];
  glyph.offset_y = -values[2];
  glyph.advance = values[3];
  glyph.x0 = values[4];
  glyph.y0 = values[5];
  glyph.x1 = values[6];
  glyph.y1 = values[7];
  // Width and height are taken as magnitudes so a reversed axis still gives a positive size.
  glyph.width = std::abs(glyph.x1 - glyph.x0);
  glyph.height = std::abs(glyph.y1 - glyph.y0);
  // The product is formed in long long because each difference can reach 65535 after clamping, and
  // 65535 squared does not fit a 32-bit int. An empty rectangle (area 0) is also treated as
  // turned.
  const long long area = static_cast<long long>(glyph.x1 - glyph.x0) * (glyph.y1 - glyph.y0);
  if (area <= 0) {
    // Example: x0 10, x1 4, y0 0, y1 8 gives width 6, height 8 and area -48, so the glyph becomes
    // 8 wide, 6 high, with corners {3, 1}. Reversing both axes gives a positive area and no turn.
    std::swap(glyph.width, glyph.height);
    glyph.corner_order[0] = 3;
    glyph.corner_order[1] = 1;
  }
  glyphs_.push_back(glyph);
}

void BitmapFont::parseCharLine(const std::vector<std::string_view>& words) {
  if (words.size() < 3) return;
  const char16_t character = CharacterOfWord(words[1]);
  if (character == 0) return;
  characters_.emplace(character, ParseLeadingInt(words[2]));  // the first line for it wins
}

bool BitmapFont::parseDescription(std::string_view text) {
  size_t at = 0;
  while (at < text.size()) {
    // The last line may lack a newline; setting at to end + 1 then passes the text's end and stops
    // the loop. A '\r' before '\n' is a blank and vanishes in SplitWords.
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::vector<std::string_view> words = SplitWords(text.substr(at, end - at));
    at = end + 1;
    if (words.empty()) continue;
    if (words[0] == "<font") {
      parseFontLine(words);
    } else if (words[0] == "<glyph") {
      parseGlyphLine(words);
    } else if (words[0] == "<char") {
      parseCharLine(words);
    }
  }

  // Characters naming no glyph, a negative one, or one on a page that cannot be drawn are
  // dropped.
  const int glyph_count = static_cast<int>(glyphs_.size());
  int highest_page = -1;
  // Glyph indices are checked only here, after all lines are read, so a "<char" line may name a
  // glyph defined further down. erase returns the next element, which keeps the iteration valid.
  for (auto it = characters_.begin(); it != characters_.end();) {
    const int index = it->second;
    if (index < 0 || index >= glyph_count || glyphs_[index].page < 0 ||
        glyphs_[index].page >= kMaxFontPages) {
      it = characters_.erase(it);
      continue;
    }
    // Only pages of surviving characters count, so a page used only by unmapped glyphs past the
    // highest one gets no slot.
    highest_page = std::max(highest_page, glyphs_[index].page);
    ++it;
  }
  if (characters_.empty()) return false;

  // Truncated toward zero: padding 3 gives a shift of 1. Every glyph shifts, mapped or not.
  const int shift = static_cast<int>(metrics_.padding * 0.5f);
  for (BitmapGlyph& glyph : glyphs_) {
    glyph.x0 += shift;
    glyph.y0 += shift;
    glyph.x1 += shift;
    glyph.y1 += shift;
  }
  // Old textures are given back before the page list is resized; a highest page of 2 gives three
  // null slots awaiting loadPages.
  releasePages();
  pages_.assign(static_cast<size_t>(highest_page + 1), nullptr);
  pages_pending_ = true;
  return true;
}

void BitmapFont::readParameters() {
  ParconReader reader;
  // A missing parameter file is not an error; the description's metrics stay.
  if (!ParconOpen(reader, page_base_ + ".fnt")) return;
  const ParconList& root = ParconParse(reader);
  struct Key {
    const char* name;
    float* field;
  };
  const Key keys[] = {{"space_length", &metrics_.space_length},
                      {"character_spacing", &metrics_.character_spacing},
                      {"line_spacing", &metrics_.line_spacing},
                      {"paragraph_spacing", &metrics_.paragraph_spacing}};
  // Lists start at index 1 of the root. A list whose name matches a key ignoring case sets that
  // field from its next float, with 0 as the fallback; a later list of the same name overrides an
  // earlier one.
  for (ParconCursor at{&root, 1}; at.index < static_cast<int>(root.size()); ++at.index) {
    const ParconList* list = ParconSublist(at);
    if (!list) continue;
    ParconCursor in{list, 0};
    const std::string* name = ParconListName(in);
    if (!name) continue;
    for (const Key& key : keys) {
      if (EqualsIgnoringCase(*name, key.name)) *key.field = ParconNextFloat(in, 0.0f);
    }
  }
}

bool BitmapFont::load(std::string_view path) {
  name_ = NormalizeAssetPath(path);
  const std::string source = NormalizePath(path);
  const std::string_view file = LastComponent(source);
  const size_t dot = file.rfind('.');
  // Directory part plus the file name up to its last dot: for "fonts/Arial24.txt", 6 + 7 = 13
  // gives "fonts/Arial24". A dot in a directory name is never taken, since only the last component
  // is searched.
  const size_t base_length =
      source.size() - file.size() + (dot == std::string_view::npos ? file.size() : dot);
  page_base_ = source.substr(0, base_length);

  const FileBuffer description = TheStorage().LoadFile(source, false);
  if (!description || !parseDescription(description.text())) return false;
  readParameters();

  const FontName split =
      SplitFontName(file.substr(0, dot == std::string_view::npos ? file.size() : dot));
  family_ = split.family;
  // Digits in the file name win; without them the font size metric is truncated, 17.6 becoming 17.
  size_ = split.size >= 0 ? split.size : static_cast<int>(metrics_.font_size);
  if (size_ <= 0 || !(metrics_.font_size > 0.0f)) {
    LogPrintf("Font %s has no size above 0", name_.c_str());
    return false;
  }
  return true;
}

void BitmapFont::computeTextureCoordinates(int page, const Texture& texture) {
  // A texture reporting a width or height of 0 divides by 1 instead.
  const float w = texture.texture_width > 0 ? static_cast<float>(texture.texture_width) : 1.0f;
  const float h = texture.texture_height > 0 ? static_cast<float>(texture.texture_height) : 1.0f;
  const float p = metrics_.padding / 2;
  for (BitmapGlyph& glyph : glyphs_) {
    if (glyph.page != page) continue;
    glyph.u0 = glyph.x0 / w;
    glyph.v0 = glyph.y0 / h;
    glyph.u1 = glyph.x1 / w;
    glyph.v1 = glyph.y1 / h;
    // Padding widens the rectangle outward along its own direction: for padding 4 on a 256-wide
    // page, du is 2/256, and on a reversed axis u0 grows while u1 shrinks.
    const float du = glyph.x0 < glyph.x1 ? p / w : -p / w;
    const float dv = glyph.y0 < glyph.y1 ? p / h : -p / h;
    glyph.u0 -= du;
    glyph.u1 += du;
    glyph.v0 -= dv;
    glyph.v1 += dv;
    glyph.direction_u = glyph.x0 < glyph.x1 ? 1.0f : -1.0f;
    glyph.direction_v = glyph.y0 < glyph.y1 ? 1.0f : -1.0f;
  }
}

void BitmapFont::loadPages() {
  const int count = static_cast<int>(pages_.size());
  for (int i = 0; i < count; ++i) {
    ReleaseTexture(pages_[i]);
    pages_[i] = nullptr;
    // A single page uses the bare base; several use "_0", "_1" and so on.
    const std::string path = count == 1 ? page_base_ : page_base_ + "_" + std::to_string(i);
    pages_[i] = LoadTexture(path);  // fatal when the page image is missing
    computeTextureCoordinates(i, *pages_[i]);
  }
  pages_pending_ = false;
}

void BitmapFont::releasePages() {
  for (Texture*& page : pages_) {
    ReleaseTexture(page);
    page = nullptr;
  }
  // Pending stays false only when there are no page slots at all.
  pages_pending_ = !pages_.empty();
}

bool BitmapFont::findGlyph(char16_t character, int& glyph, float& advance) const {
  auto it = characters_.find(character);
  if (it == characters_.end()) return false;
  glyph = it->second;
  // The index is in range because parseDescription dropped every entry that was not.
  advance = static_cast<float>(glyphs_[static_cast<size_t>(it->second)].advance);
  return true;
}

// Padding is left out; it only affects texture coordinates.
LayoutMetrics BitmapFont::layoutMetrics() const {
  return {metrics_.font_size, metrics_.space_length, metrics_.character_spacing,
          metrics_.line_spacing, metrics_.paragraph_spacing};
}

}  // namespace quib
