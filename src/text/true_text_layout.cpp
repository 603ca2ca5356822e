/*
 * Lays UTF-8 text out in lines for a TrueType font. LayoutTrueText prepares the font, turns its
 * spacing and clip lengths into pixels, decodes the text, appends one space and works out every
 * character's advance. Text with no box width and no line ends becomes one line at once; otherwise
 * TrueTextLineBreaker walks the characters word by word into the layout's lines, then each line
 * loses its trailing space and gets its top. The picture size is the content box plus margins less
 * clips, and a layout with nothing to draw or too large to draw comes back empty.
 */
#include "text/true_text_layout.h"

#include <algorithm>
#include <cmath>

#include "render/render.h"
#include "text/text_align.h"
#include "text/text_layout.h"
#include "text/utf8_text.h"

namespace quib {
namespace {

constexpr char16_t kLineFeed = u'\n';
constexpr char16_t kCarriageReturn = u'\r';
// Sizes beyond this are no text anyone can draw; they measure 0.
constexpr float kLargestTextSide = 65536.0f;

// As char16_t values this is U+3000..U+9FFF; characters above U+FFFF never reach layout.
bool IsCjk(char16_t c) { return c >= 0x3000 && c < 0xA000; }
bool EndsLine(char16_t c) { return c == kLineFeed || c == kCarriageReturn; }
bool IsBlank(char16_t c) { return c == u' ' || EndsLine(c); }

// A line may break before character i (i > 0).
bool BreakBefore(const std::u16string& text, size_t i) {
  // Callers pass i >= 1, so text[i - 1] is always in range.
  const char16_t previous = text[i - 1];
  return IsCjk(text[i]) || IsBlank(previous) || IsCjk(previous);
}

// Dp lengths scale with the back buffer against the design height: design 720 and back buffer 1080
// give 1.5. With no design height the factor is 1.
float DpFactor() {
  const RendererState& renderer = TheRenderer();
  return renderer.design_height > 0 ? static_cast<float>(renderer.back_buffer_height) /
                                          static_cast<float>(renderer.design_height)
                                    : 1.0f;
}

// NaN, infinities, zero and negative sizes all become 0, which callers read as unlimited.
float BoxSide(float value) { return std::isfinite(value) && value > 0.0f ? value : 0.0f; }

// Breaks the text into lines (rule 6 and 7 of the layout).
class TrueTextLineBreaker {
 public:
  // A limited box height (one given, even if the margins took it to 0 or below) cuts the text
  // off where no further line fits.
  TrueTextLineBreaker(const std::u16string& text, const std::vector<float>& advances,
                      float wrap_width, bool limited, float box_height, float line_height,
                      float descender, float vertical_margin, TrueTextLayout& out)
      : text_(text),
        advances_(advances),
        wrap_width_(wrap_width),
        limited_(limited),
        box_height_(box_height),
        line_height_(line_height),
        descender_(descender),
        vertical_margin_(vertical_margin),
        out_(out) {}

  void run() {
    const size_t count = text_.size();
    size_t i = 0;
    while (i < count && !cut_) {
      // The word: up to the next break opportunity, or (wrapping) before the character that
      // would make it alone wider than the box. It always holds one character at least.
      size_t end = i + 1;
      // A word always takes character i, even when that advance alone is wider than the box, so
      // the loop always moves forward.
      float word_width = advances_[i];
      while (end < count && !BreakBefore(text_, end)) {
        // With wrap width 10 and advances 4, 4, 4, the sum reaches 8 and adding 12 breaks, so the
        // word is two characters long and the third starts the next word.
        if (wrapping() && word_width + advances_[end] > wrap_width_) break;
        word_width += advances_[end];
        ++end;
      }
      // A word on an empty line is placed even when it is too wide; only a non-empty line is ended
      // to make room for it.
      if (wrapping() && !current_.text.empty() && current_.width + word_width > wrap_width_) {
        TrueTextLine carried;
        // The single letter moves on only before a real word, not before a space or a line end.
        if (!IsBlank(text_[i])) carried = takeSingleLetter();
        if (!endLine()) break;
        current_ = std::move(carried);
        current_owns_text_ = !current_.text.empty();
      }
      // place can end a line at a line feed, and that end can cut the text, so the loop checks
      // cut_ at each character.
      for (size_t k = i; k < end && !cut_; ++k) place(k);
      i = end;
    }
    if (cut_) return;
    // The appended space alone on the last line makes no line.
    if (current_owns_text_) out_.lines.push_back(std::move(current_));
  }

 private:
  bool wrapping() const { return wrap_width_ > 0.0f; }

  void place(size_t k) {
    const char16_t c = text_[k];
    if (EndsLine(c)) {
      if (c == kLineFeed) {
        // Only a line feed counts a paragraph. "\r\n" ends a line at '\r' and then an empty line
        // at '\n', and only that empty line gets paragraph spacing.
        current_.ends_paragraph = true;
        ++out_.paragraphs;
      }
      current_owns_text_ = true;
      endLine();
      return;
    }
    // Spaces that begin a line after the first count nothing.
    if (c == u' ' && current_.text.empty() && !out_.lines.empty()) return;
    current_.text.push_back(c);
    current_.advances.push_back(advances_[k]);
    current_.width += advances_[k];
    // The appended final space does not count as text, so a last line holding only that space is
    // dropped in run.
    if (k + 1 < text_.size()) current_owns_text_ = true;
  }

  // A line that ends in space, one non-CJK character, space (the first space at index 3 or
  // later) gives up the character and its space to the next line.
  TrueTextLine takeSingleLetter() {
    TrueTextLine carried;
    std::u16string& line = current_.text;
    const size_t size = line.size();
    // For "ab c d " (size 7), index 6 and index 4 are spaces and 'd' sits at 5, so "d " moves on
    // and "ab c " stays. Size 6 or more puts the first space at index 3 or later.
    if (size < 6 || line[size - 1] != u' ' || line[size - 3] != u' ') return carried;
    const char16_t letter = line[size - 2];
    if (IsBlank(letter) || IsCjk(letter)) return carried;
    for (size_t k = size - 2; k < size; ++k) {
      carried.text.push_back(line[k]);
      carried.advances.push_back(current_.advances[k]);
      carried.width += current_.advances[k];
      // The moved characters' width leaves the current line, so both widths stay the sum of their
      // advances.
      current_.width -= current_.advances[k];
    }
    line.resize(size - 2);
    current_.advances.resize(size - 2);
    return carried;
  }

  // Ends the current line; false (and the rest cut off) when no further line fits the box.
  bool endLine() {
    out_.lines.push_back(std::move(current_));
    current_ = TrueTextLine();
    current_owns_text_ = false;
    const float ended = static_cast<float>(out_.lines.size());
    if (limited_ &&
        box_height_ < -descender_ + vertical_margin_ + (ended + 1.0f) * line_height_) {
      cut_ = true;
    }
    return !cut_;
  }

  const std::u16string& text_;
  const std::vector<float>& advances_;
  const float wrap_width_;
  const bool limited_;
  const float box_height_;
  const float line_height_;
  const float descender_;
  const float vertical_margin_;
  TrueTextLayout& out_;
  TrueTextLine current_;
  bool current_owns_text_ = false;  // holds more than the appended space
  bool cut_ = false;
};

}  // namespace

// With content width 100 and a line of 60, right alignment gives 40 and centring gives 20. Right
// wins when both flags are set.
float TrueTextLayout::lineLeft(size_t index, int flags) const {
  const float free = content_width - lines[index].width;
  if (flags & kAlignRight) return free;
  if (flags & kAlignCenter) return free / 2.0f;
  return 0.0f;
}

// Non-finite results become 0 and the rest are held within ±4096 pixels, so a bad descriptor
// cannot blow up the picture size.
float TrueTextPixels(const TrueText_Font& font, const TextLength& length) {
  const float value = LengthPixels(length, font.size, DpFactor());
  return std::isfinite(value) ? std::clamp(value, -4096.0f, 4096.0f) : 0.0f;
}

TrueTextLayout LayoutTrueText(TrueText_Font& font, std::string_view utf8_text, float box_width,
                              float box_height, int flags) {
  TrueTextLayout out;
  // Must come first: line_height and descender are read below and are only valid after prepare.
  font.prepare();
  const float word_spacing = TrueTextPixels(font, font.word_spacing);
  const float letter_spacing = TrueTextPixels(font, font.letter_spacing);
  out.line_spacing = TrueTextPixels(font, font.line_spacing);
  out.paragraph_spacing = TrueTextPixels(font, font.paragraph_spacing);
  const float clip_left = TrueTextPixels(font, font.clip_left);
  const float clip_right = TrueTextPixels(font, font.clip_right);
  const float clip_top = TrueTextPixels(font, font.clip_top);
  const float clip_bottom = TrueTextPixels(font, font.clip_bottom);
  const float horizontal_margin = font.margin_right - font.margin_left;
  const float vertical_margin = font.margin_bottom - font.margin_top;

  std::u16string text = DecodeUtf8(utf8_text, kMaxLayoutCharacters);
  // The appended space gives the last word a trailing space like every other word, so every word
  // ends the same way.
  text.push_back(u' ');
  std::vector<float> advances(text.size(), 0.0f);
  bool breaks_lines = false;
  // Line ends and control characters below 0x20 keep an advance of 0, so they take no room.
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (EndsLine(c)) {
      breaks_lines = true;
    } else if (c == u' ') {
      advances[i] = font.advance(c) + word_spacing;
    } else if (c >= 0x20) {
      advances[i] = font.advance(c) + letter_spacing;
    }
  }

  float wrap_width = BoxSide(box_width);
  float height_limit = BoxSide(box_height);
  // Wrapping and limiting are decided before the margins come off, so a box the margins shrink to
  // 0 or below still wraps and still cuts.
  const bool wrapping = wrap_width != 0.0f;
  const bool limited = height_limit != 0.0f;
  if (wrap_width != 0.0f) wrap_width -= horizontal_margin;
  if (height_limit != 0.0f) height_limit -= vertical_margin;
  // A box narrower than the margins still wraps, one character to a line.
  const float wrap = wrapping ? std::max(wrap_width, 1e-6f) : 0.0f;

  // One line with no break: the appended space is left off, so there is no trailing space to drop.
  if (!wrapping && !breaks_lines) {
    TrueTextLine line;
    line.text = text.substr(0, text.size() - 1);
    line.advances.assign(advances.begin(), advances.end() - 1);
    for (float advance : line.advances) line.width += advance;
    out.lines.push_back(std::move(line));
    out.content_width = out.lines[0].width;
    out.content_height = font.line_height - font.descender;
  } else {
    TrueTextLineBreaker(text, advances, wrap, limited, height_limit, font.line_height,
                        font.descender, vertical_margin, out)
        .run();
    // Empty text in a box ends here: the lone appended space never marks a line as holding text,
    // so no line is made.
    if (out.lines.empty()) return TrueTextLayout();
    for (TrueTextLine& line : out.lines) {
      // At most one space comes off per line: the word's trailing space or the appended one.
      if (!line.text.empty() && line.text.back() == u' ') {
        line.width -= line.advances.back();
        line.text.pop_back();
        line.advances.pop_back();
      }
      out.content_width = std::max(out.content_width, line.width);
    }
    // Each line lies below the one before by the line height plus line spacing, with paragraph
    // spacing added after a line ended by a line feed.
    float top = 0.0f;
    for (TrueTextLine& line : out.lines) {
      line.top = top;
      top += font.line_height + out.line_spacing;
      if (line.ends_paragraph) top += out.paragraph_spacing;
    }
    const auto lines = static_cast<float>(out.lines.size());
    // Wrapped right or centred text of several lines aligns within the whole wrap width, not
    // within its widest line.
    if (wrapping && out.lines.size() > 1 && (flags & (kAlignRight | kAlignCenter))) {
      out.content_width = wrap_width;
    }
    // Three lines of height 20 with spacing 2, one paragraph of spacing 10 and descender -5 give
    // 60 + 4 + 10 + 5 = 79.
    out.content_height = font.line_height * lines + out.line_spacing * (lines - 1.0f) +
                         out.paragraph_spacing * static_cast<float>(out.paragraphs) -
                         font.descender;
  }
  out.width = out.content_width + horizontal_margin - (clip_left + clip_right);
  out.height = out.content_height + vertical_margin - (clip_top + clip_bottom);
  // Negated comparisons also reject NaN, which would pass a plain <= 0 test.
  if (!(out.width > 0.0f) || !(out.height > 0.0f) || out.width > kLargestTextSide ||
      out.height > kLargestTextSide) {
    return TrueTextLayout();
  }
  // The two extra pixels are the transparent border of one pixel on each side.
  out.image_width = static_cast<int>(std::ceil(out.width)) + 2;
  out.image_height = static_cast<int>(std::ceil(out.height)) + 2;
  const int resolved = ResolveAlignment(flags);
  // const_width holds the block at the wrap width only when a box width was given; otherwise the
  // content width is used.
  out.block_width =
      (resolved & kAlignConstWidth) && wrapping ? std::max(wrap_width, 0.0f) : out.content_width;
  out.block_height = (resolved & kAlignConstHeight) && limited
                         ? std::max(height_limit, 0.0f)
                         : out.content_height;
  // Margins and clips push the content's origin left and up inside the picture.
  out.content_left = -font.margin_left - clip_left;
  out.content_top = -font.margin_top - clip_top;
  return out;
}

}  // namespace quib
