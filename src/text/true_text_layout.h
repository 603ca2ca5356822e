// TrueType text layout: UTF-8 text broken into lines by the TrueType path's own rules, and
// the size of the picture the lines make. Bitmap fonts have their own rules (text_layout.h);
// both paths place the finished block with the same alignment flags (text_align.h).
//
// Breaking rules, in short:
//   - the text gets one space appended; a line may break before a CJK character
//     (U+3000..U+9FFF), after a CJK character, and after a space, line feed or carriage
//     return; a word runs from one break opportunity to the next, its trailing space included;
//   - a word moves to a new line when the line would get wider than the box; a word wider
//     than the box alone is cut between characters (at least one character stays);
//   - a line feed and a carriage return each end the line ("\r\n" leaves an empty line); a
//     line feed starts a paragraph (paragraph spacing below it);
//   - a single letter never ends a wrapped line: a line ending in " X " moves "X " on;
//   - spaces that begin a new line, and the last space of every line, count nothing;
//   - with a box height, no line starts that would not fit; the rest of the text is cut off.
// Control characters other than line feed and carriage return take no room and draw nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/true_text_font.h"

namespace quib {

struct TrueTextLine {
  std::u16string text;          // the characters drawn, in order
  std::vector<float> advances;  // their pen advances, spacing included
  float width = 0.0f;
  float top = 0.0f;             // from the content's top
  bool ends_paragraph = false;  // ended by a line feed: paragraph spacing follows
};

struct TrueTextLayout {
  std::vector<TrueTextLine> lines;
  int paragraphs = 0;
  // The text size: lines, layer margins and descender, less the clips. 0 x 0 when there is
  // nothing to draw.
  float width = 0.0f;
  float height = 0.0f;
  // The picture: the size rounded up, with a transparent pixel on every side.
  int image_width = 0;
  int image_height = 0;
  // The lines' own box: lines align within content_width (the widest line, or the box width
  // of wrapped right or centred text); content_height includes the descender.
  float content_width = 0.0f;
  float content_height = 0.0f;
  // The box the block flags place (the content box, or the box given with const_width or
  // const_height), margins taken off.
  float block_width = 0.0f;
  float block_height = 0.0f;
  // Where the content's top-left lies in the picture's inner area (margins and clips).
  float content_left = 0.0f;
  float content_top = 0.0f;
  // Line spacing and paragraph spacing in pixels.
  float line_spacing = 0.0f;
  float paragraph_spacing = 0.0f;

  // The left of line index within content_width: right and center lines align there.
  float lineLeft(size_t index, int flags) const;
};

// A font length in pixels at the font's size (dp against the current back buffer), bounded.
float TrueTextPixels(const TrueText_Font& font, const TextLength& length);

// Lays text out with font (prepared here) in the box (box_width x box_height, 0 unlimited;
// negative or non-finite sizes count as 0). At most kMaxLayoutCharacters characters are read.
TrueTextLayout LayoutTrueText(TrueText_Font& font, std::string_view utf8_text, float box_width,
                              float box_height, int flags);

}  // namespace quib
