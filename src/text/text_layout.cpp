/*
 * Lays out UTF-16 text for bitmap fonts. ComputeTextLayout clears the result, resolves the flags,
 * turns the box into font pixels and clips the text. It then runs a LineBreaker, which appends
 * glyphs and per-line counts straight into the result, and finally measures the text and applies
 * the horizontal shift to each line and the vertical shift to the whole block.
 */
#include "text/text_layout.h"

#include <algorithm>
#include <cmath>

#include "text/text_align.h"

namespace quib {
namespace {

bool IsOneOf(char16_t c, const char16_t* first, const char16_t* last) {
  return std::find(first, last, c) != last;
}

// A space before one of these is no break point.
bool KeepsToThePreviousWord(char16_t c) { return c == u'!' || c == u'?' || c == u':' || c == u';'; }

// A break is allowed before c unless previous is a no-break-after character or c is a
// no-break-before one; previous is 0 at the start of the text, which is in neither list.
bool AsianBreakBefore(char16_t previous, char16_t c) {
  return !IsOneOf(previous, std::begin(kAsianNoBreakAfter), std::end(kAsianNoBreakAfter)) &&
         !IsOneOf(c, std::begin(kAsianNoBreakBefore), std::end(kAsianNoBreakBefore));
}

// Example: box 100 and step 12 give 8.33 + 0.01, so 8 lines. The 0.01 keeps a ratio that lands a
// hair under a whole number on that number. There is at least one line, and the count is capped at
// kMaxLayoutLines.
int MaximumLines(float box_height, float line_step) {
  const double ratio = line_step > 0.0f ? static_cast<double>(box_height) / line_step : 1.0;
  const double lines = std::max(ratio, 1.0) + 0.01;
  return lines >= kMaxLayoutLines ? kMaxLayoutLines : static_cast<int>(lines);
}

// Breaks the characters into lines; positions come out left and top aligned.
class LineBreaker {
 public:
  LineBreaker(const LayoutMetrics& metrics, const LayoutGlyphSource& font,
              const LayoutRequest& request, float wrap_width, float box_height, TextLayout& out)
      : font_(font),
        request_(request),
        out_(out),
        wrap_width_(wrap_width),
        box_height_(box_height),
        line_step_(metrics.font_size + metrics.line_spacing),
        space_advance_(metrics.space_length + metrics.character_spacing),
        character_spacing_(metrics.character_spacing),
        paragraph_spacing_(metrics.paragraph_spacing),
        max_lines_(MaximumLines(box_height, line_step_)),
        y_(std::floor(metrics.font_size * 0.7f + 1.0f)) {}

  void run(std::u16string_view text) {
    size_t i = 0;
    bool stopped = false;
    while (!stopped && i < text.size() && out_.glyphs.size() < kMaxLaidOutGlyphs) {
      const char16_t c = text[i];
      if (c == u'\n') {
        // When the word was already closed, its right edge is in widest_ already, so 0 is passed
        // as the width.
        stopped = !nextLine(word_open_ ? last_right_ : 0.0f, true);
        ++i;
        continue;
      }
      if (c == u' ') {
        // A space before one of "!?:;" leaves the word open, so "Hello !" has no break point, but
        // the space still advances the pen.
        const bool keep = i + 1 < text.size() && KeepsToThePreviousWord(text[i + 1]);
        if (word_open_ && !keep) closeWord();
        pen_x_ += space_advance_;
        ++i;
        continue;
      }
      // Closing the word here records a break point before every character that Asian rules let
      // start a line.
      if (request_.asian_wrapping && word_open_ && AsianBreakBefore(i > 0 ? text[i - 1] : 0, c)) {
        closeWord();
      }
      int glyph = 0;
      float advance = 0.0f;
      // A missing glyph is dropped without moving the pen.
      if (!font_.findGlyph(c, glyph, advance)) {
        ++i;
        continue;
      }
      const float right = pen_x_ + advance;
      // Overflow counts only once the line has a glyph, so the first glyph of a line is placed
      // even when it alone passes the wrap width; this keeps the loop moving.
      if (right > wrap_width_ && out_.glyphs.size() > line_start_) {
        if (has_break_) {
          // The word after the break point moves to the next line whole.
          const size_t resume = word_open_ ? word_start_character_ : i;
          out_.glyphs.resize(break_glyphs_);
          stopped = !nextLine(break_width_, false);
          i = resume;
        } else {
          // No break point: the line is cut before this character.
          stopped = !nextLine(last_right_, false);
        }
        continue;
      }
      out_.glyphs.push_back({pen_x_, y_, request_.color, glyph, advance});
      if (!word_open_) {
        word_open_ = true;
        word_start_character_ = i;
      }
      last_right_ = right;
      pen_x_ = right + character_spacing_;
      ++i;
    }
    // A line begun by a trailing '\n' holds nothing and is not counted, though its paragraph still
    // counts: "a\n" gives one line and one paragraph.
    if (!stopped && (word_open_ || out_.glyphs.size() > line_start_)) {
      finishLine(word_open_ ? last_right_ : 0.0f);
    }
  }

  float widest() const { return widest_; }

 private:
  void closeWord() {
    word_open_ = false;
    has_break_ = true;
    // The break point is the glyph count and right edge of the line up to the end of this word.
    break_glyphs_ = out_.glyphs.size();
    break_width_ = last_right_;
    widest_ = std::max(widest_, last_right_);
  }

  void finishLine(float width) {
    widest_ = std::max(widest_, width);
    out_.line_glyph_counts.push_back(static_cast<int>(out_.glyphs.size() - line_start_));
  }

  // Finishes the line and moves to the next; false when no further line fits.
  bool nextLine(float width, bool paragraph) {
    finishLine(width);
    // The line is recorded before the check, so exactly max_lines_ lines can be stored before run
    // stops.
    if (out_.lines() >= max_lines_) return false;
    y_ += line_step_ + (paragraph ? paragraph_spacing_ : 0.0f);
    // A new line is started only when its full step fits above the box height.
    if (y_ + line_step_ > box_height_) return false;
    pen_x_ = 0.0f;
    word_open_ = false;
    has_break_ = false;
    last_right_ = 0.0f;
    line_start_ = out_.glyphs.size();
    if (paragraph) ++out_.paragraphs;
    return true;
  }

  const LayoutGlyphSource& font_;
  const LayoutRequest& request_;
  TextLayout& out_;
  const float wrap_width_;
  const float box_height_;
  const float line_step_;
  const float space_advance_;
  const float character_spacing_;
  const float paragraph_spacing_;
  const int max_lines_;

  float y_;
  float pen_x_ = 0.0f;
  size_t line_start_ = 0;
  bool word_open_ = false;
  size_t word_start_character_ = 0;
  bool has_break_ = false;
  size_t break_glyphs_ = 0;
  float break_width_ = 0.0f;
  float last_right_ = 0.0f;
  float widest_ = 0.0f;
};

// Moves every glyph of each line left by the amount the line's own extent asks for.
void AlignHorizontally(TextLayout& layout, int flags) {
  // Each line's right end is its last glyph's x plus advance; empty lines shift nothing but still
  // advance first by 0.
  size_t first = 0;
  for (int count : layout.line_glyph_counts) {
    if (count > 0) {
      const LaidOutGlyph& last = layout.glyphs[first + static_cast<size_t>(count) - 1];
      const float shift = AlignedLineShift(last.x + last.advance, layout.block_width, flags);
      for (size_t g = first; g < first + static_cast<size_t>(count); ++g)
        layout.glyphs[g].x -= shift;
    }
    first += static_cast<size_t>(count);
  }
}

void AlignVertically(TextLayout& layout, int flags) {
  // Positive values move the glyphs down.
  const float down = AlignedBlockDrop(layout.text_height, layout.block_height, flags);
  for (LaidOutGlyph& glyph : layout.glyphs) glyph.y += down;
}

}  // namespace

void ComputeTextLayout(const LayoutMetrics& metrics, const LayoutGlyphSource& font,
                       std::u16string_view text, const LayoutRequest& request, TextLayout& result) {
  result.glyphs.clear();
  result.line_glyph_counts.clear();
  result.paragraphs = 0;
  const int flags = ResolveAlignment(request.flags);
  // A scale of zero or less counts as 1.
  const float scale = request.scale > 0.0f ? request.scale : 1.0f;
  const float wrap_width =
      request.box_width > 0.0f ? request.box_width / scale : kUnlimitedLayoutExtent;
  const float box_height =
      request.box_height > 0.0f ? request.box_height / scale : kUnlimitedLayoutExtent;

  // find returns npos when the text has no zero character, and min then keeps the full size.
  text = text.substr(0, std::min(text.size(), kMaxLayoutCharacters));
  text = text.substr(0, std::min(text.size(), text.find(u'\0')));
  LineBreaker breaker(metrics, font, request, wrap_width, box_height, result);
  breaker.run(text);

  const int lines = result.lines();
  result.text_width = breaker.widest();
  // Example: 3 lines, font 10, line spacing 2, one paragraph with spacing 5: 2 x 12 + 10 + 5 = 39.
  result.text_height =
      lines == 0 ? 0.0f
                 : static_cast<float>(lines - 1) * (metrics.font_size + metrics.line_spacing) +
                       metrics.font_size +
                       static_cast<float>(result.paragraphs) * metrics.paragraph_spacing;
  // The const flags use the box only when that box dimension was given; otherwise the block is the
  // measured text.
  result.block_width =
      (flags & kAlignConstWidth) && request.box_width > 0.0f ? wrap_width : result.text_width;
  result.block_height =
      (flags & kAlignConstHeight) && request.box_height > 0.0f ? box_height : result.text_height;
  AlignHorizontally(result, flags);
  AlignVertically(result, flags);
}

void RecolorLayout(TextLayout& layout, uint32_t color) {
  for (LaidOutGlyph& glyph : layout.glyphs) glyph.color = color;
}

}  // namespace quib
