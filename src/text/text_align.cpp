/*
 * Turns alignment words into flag bits, fills in the missing defaults, and computes the
 * whole-pixel shifts that place each line and the whole text block. ParseAlignment only collects
 * bits, and ResolveAlignment should run on its result before the two shift functions, which expect
 * a line flag on each axis. When several flags of one group are set, the first one tested wins:
 * right over center, and bottom over vcenter.
 */
#include "text/text_align.h"

#include <cmath>

#include "storage/storage_path.h"

namespace quib {
namespace {

struct AlignWord {
  std::string_view word;
  int flag;
};

// const_size is 0x3000, the two const bits together, so that single word sets both const_width and
// const_height.
constexpr AlignWord kAlignWords[] = {
    {"left", kAlignLeft},
    {"right", kAlignRight},
    {"center", kAlignCenter},
    {"top", kAlignTop},
    {"bottom", kAlignBottom},
    {"vcenter", kAlignVCenter},
    {"block_left", kAlignBlockLeft},
    {"block_right", kAlignBlockRight},
    {"block_center", kAlignBlockCenter},
    {"block_top", kAlignBlockTop},
    {"block_bottom", kAlignBlockBottom},
    {"block_vcenter", kAlignBlockVCenter},
    {"const_width", kAlignConstWidth},
    {"const_height", kAlignConstHeight},
    {"const_size", kAlignConstSize},
};

// Digits are separators, so "left2" yields the word "left" and then skips the '2'.
bool IsWordCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// The search is linear and case-insensitive; an unknown word gives 0, so OR-ing it into the flags
// changes nothing.
int FlagOf(std::string_view word) {
  for (const AlignWord& entry : kAlignWords) {
    if (EqualsIgnoringCase(entry.word, word)) return entry.flag;
  }
  return 0;
}

// The block flag that matches the single line flag set in line (0 when none matches).
int MatchingBlockFlag(int line) {
  // The input is one masked group; if it holds two flags (left|right = 0x3), no case matches and
  // no block flag is added.
  switch (line) {
    case kAlignLeft:
      return kAlignBlockLeft;
    case kAlignRight:
      return kAlignBlockRight;
    case kAlignCenter:
      return kAlignBlockCenter;
    case kAlignTop:
      return kAlignBlockTop;
    case kAlignBottom:
      return kAlignBlockBottom;
    case kAlignVCenter:
      return kAlignBlockVCenter;
    default:
      return 0;
  }
}

}  // namespace

// Example: "Right, block_center" gives "Right" = 0x2, skips ", ", then gives "block_center" =
// 0x100, so the result is 0x102.
int ParseAlignment(std::string_view text) {
  int flags = 0;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && !IsWordCharacter(text[at])) ++at;
    size_t end = at;
    while (end < text.size() && IsWordCharacter(text[end])) ++end;
    // The check skips the empty match left when trailing separators run to the end of text.
    if (end > at) flags |= FlagOf(text.substr(at, end - at));
    at = end;
  }
  return flags;
}

int ResolveAlignment(int flags) {
  // Line defaults come first so the block defaults below can copy them: 0 resolves to
  // 0x1|0x8|0x40|0x200 = 0x249.
  if (!(flags & kAlignHorizontalLine)) flags |= kAlignLeft;
  if (!(flags & kAlignVerticalLine)) flags |= kAlignTop;
  if (!(flags & kAlignHorizontalBlock)) flags |= MatchingBlockFlag(flags & kAlignHorizontalLine);
  if (!(flags & kAlignVerticalBlock)) flags |= MatchingBlockFlag(flags & kAlignVerticalLine);
  return flags;
}

float AlignedLineShift(float line_end, float block_width, int flags) {
  const float block = block_width;
  // Example: right with block_center, line_end 80, block 100: b is -50, the shift is round(30) =
  // 30, and the line now ends at 50.
  if (flags & kAlignRight) {
    const float b = (flags & kAlignBlockLeft)     ? -block
                    : (flags & kAlignBlockCenter) ? -block / 2
                                                  : 0;
    return std::round(line_end + b);
  }
  if (flags & kAlignCenter) {
    const float b = (flags & kAlignBlockLeft)    ? -block / 2
                    : (flags & kAlignBlockRight) ? block / 2
                                                 : 0;
    return std::round(line_end / 2 + b);
  }
  // Left lines with block_right shift by the whole block, e.g. 100, so the block spans -100..0.
  return (flags & kAlignBlockRight)    ? std::round(block)
         : (flags & kAlignBlockCenter) ? std::round(block / 2)
                                       : 0.0f;
}

float AlignedBlockDrop(float text_height, float block_height, int flags) {
  const float text = text_height;
  const float block = block_height;
  // The result is added to y, so a negative value moves the text up. Bottom with block_bottom,
  // text 40: the shift is -40 and the text ends at 0; with block_top and block 40 it is 0.
  if (flags & kAlignBottom) {
    return std::round(-text + ((flags & kAlignBlockTop)       ? block
                               : (flags & kAlignBlockVCenter) ? block / 2
                                                              : 0));
  }
  if (flags & kAlignVCenter) {
    // Example: text 15 gives -7.5, which rounds away from zero to -8.
    return std::round(-text / 2 + ((flags & kAlignBlockTop)      ? block / 2
                                   : (flags & kAlignBlockBottom) ? -block / 2
                                                                 : 0));
  }
  return (flags & kAlignBlockVCenter)  ? std::round(-block / 2)
         : (flags & kAlignBlockBottom) ? std::round(-block)
                                       : 0.0f;
}

}  // namespace quib
