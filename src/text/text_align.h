// Text alignment flags, shared by the bitmap-font and the TrueType text paths.
//
// The line flags (left, right, center; top, bottom, vcenter) align each line within the text
// block; the block flags place the block relative to the drawing position; const_width and
// const_height make the block as wide or high as the box the caller gives instead of the
// measured text.
#pragma once

#include <string_view>

namespace quib {

enum TextAlign : int {
  kAlignLeft = 0x1,
  kAlignRight = 0x2,
  kAlignCenter = 0x4,
  kAlignTop = 0x8,
  kAlignBottom = 0x10,
  kAlignVCenter = 0x20,
  kAlignBlockLeft = 0x40,
  kAlignBlockRight = 0x80,
  kAlignBlockCenter = 0x100,
  kAlignBlockTop = 0x200,
  kAlignBlockBottom = 0x400,
  kAlignBlockVCenter = 0x800,
  kAlignConstWidth = 0x1000,
  kAlignConstHeight = 0x2000,
  kAlignConstSize = 0x3000,
};

inline constexpr int kAlignHorizontalLine = kAlignLeft | kAlignRight | kAlignCenter;
inline constexpr int kAlignVerticalLine = kAlignTop | kAlignBottom | kAlignVCenter;
inline constexpr int kAlignHorizontalBlock = kAlignBlockLeft | kAlignBlockRight | kAlignBlockCenter;
inline constexpr int kAlignVerticalBlock = kAlignBlockTop | kAlignBlockBottom | kAlignBlockVCenter;

// The flags named by the words of text ("left", "block_center", "const_size", ...), joined.
// Words are separated by anything that is not a letter or '_' (blanks, commas, '|') and
// compared without regard to case; unknown words add nothing. "" gives 0.
int ParseAlignment(std::string_view text);

// The flags with the defaults filled in: no horizontal line flag means left, no vertical one
// top; no horizontal block flag means the one that matches the line flag (left gives
// block_left, and so on), likewise vertically.
int ResolveAlignment(int flags);

// Block placement, shared by both text paths (flags resolved, sizes in the layout's pixels;
// rounding is to the nearest integer, halves away from zero):
// How far a line whose right end lies at line_end moves left: right lines end at 0 (the
// block's right edge for block_left, its middle for block_center), center lines centre on 0
// (moved by half the block for block_left and block_right), left text moves by the block
// width for block_right and by half of it for block_center.
float AlignedLineShift(float line_end, float block_width, int flags);
// How far the whole text (top at 0, text_height high) moves down: bottom text ends at 0,
// vcenter text centres on 0, top text stays; the block flags move it by the block height or
// half of it as for lines.
float AlignedBlockDrop(float text_height, float block_height, int flags);

}  // namespace quib
