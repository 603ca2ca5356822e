/*
 * Turns script text into renderer values: hexadecimal colour strings become ARGB words, optionally
 * with a new alpha byte, and blend-factor, compare-function and cull-mode names become the numbers
 * the state setters take. All three name lookups share one case-insensitive linear scan over small
 * static tables. Each lookup returns a value chosen by its caller when the name is null or
 * unknown.
 */
#include "render/render_color.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "render/render_types.h"
#include "storage/storage_path.h"

namespace quib {
namespace {

using render_color_detail::ChannelByte;
using render_color_detail::ClampUnit;

// Letters past 'F' or 'f' saturate at 15, so 'z' reads as f. Any other character, '#' included,
// reads as 0 but still takes up a digit position.
int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return std::min(c - 'A' + 10, 15);
  if (c >= 'a' && c <= 'z') return std::min(c - 'a' + 10, 15);
  return 0;
}

struct NamedValue {
  const char* name;
  int value;
};

// Returns the first matching entry's value. A null name returns fallback without scanning.
int LookUp(const char* name, const NamedValue* table, size_t count, int fallback) {
  if (name == nullptr) return fallback;
  for (size_t i = 0; i < count; ++i) {
    if (EqualsIgnoringCase(name, table[i].name)) return table[i].value;
  }
  return fallback;
}

}  // namespace

uint32_t ParseHexColor(std::string_view text) {
  // Digits beyond the eighth from the right shift out of the 32-bit value.
  uint32_t value = 0;
  uint32_t weight = 1;
  // Walks from the last character towards the first. For "1a" the loop adds 10 * 1, then 1 * 16,
  // giving 26.
  for (size_t i = text.size(); i-- > 0;) {
    value += weight * static_cast<uint32_t>(HexDigitValue(text[i]));
    weight *= 16;
    // Weight wraps from 16 to the eighth power to 0 in unsigned arithmetic, and that wrap is what
    // ends the loop early on long strings.
    if (weight == 0) break;
  }
  return value;
}

uint32_t ColorWithAlpha(const char* text, float alpha, uint32_t fallback) {
  // Only the low 24 bits of the parsed or fallback colour are kept, because the alpha byte is
  // always rebuilt below.
  const uint32_t rgb = (text ? ParseHexColor(text) : fallback) & 0x00ffffffu;
  uint32_t alpha_byte;
  // Out-of-range alpha never reaches ClampUnit. A NaN fails both comparisons and falls through to
  // ClampUnit, which maps it to 0. Alpha 0.5 gives byte 127, since 0.5 * 255.001 = 127.5 truncates
  // to 127.
  if (alpha < 0.0f) {
    alpha_byte = 0;
  } else if (alpha > 1.0f) {
    alpha_byte = 255;
  } else {
    alpha_byte = ChannelByte(ClampUnit(alpha));
  }
  return alpha_byte << 24 | rgb;
}

int BlendFactorFromName(const char* name) {
  static constexpr NamedValue kFactors[] = {
      {"ZERO", kBlendZero},           {"ONE", kBlendOne},
      {"SRCCOLOR", kBlendSrcColor},   {"INVSRCCOLOR", kBlendInvSrcColor},
      {"SRCALPHA", kBlendSrcAlpha},   {"INVSRCALPHA", kBlendInvSrcAlpha},
      {"DESTALPHA", kBlendDestAlpha}, {"INVDESTALPHA", kBlendInvDestAlpha},
      {"DESTCOLOR", kBlendDestColor}, {"INVDESTCOLOR", kBlendInvDestColor},
  };
  // Unmatched names give kBlendKeep, which asks the back end to leave that factor as it is.
  return LookUp(name, kFactors, std::size(kFactors), kBlendKeep);
}

int CompareFuncFromName(const char* name) {
  static constexpr NamedValue kFunctions[] = {
      {"NEVER", 0},   {"LESS", 1},     {"EQUAL", 2},        {"LESSEQUAL", 3},
      {"GREATER", 4}, {"NOTEQUAL", 5}, {"GREATEREQUAL", 6}, {"ALWAYS", 7},
  };
  // The numbers follow table order from 0 to 7. An unknown name gives 7, which switches the alpha
  // test off.
  return LookUp(name, kFunctions, std::size(kFunctions), kCompareAlways);
}

int CullModeFromName(const char* name) {
  static constexpr NamedValue kModes[] = {
      {"NONE", 1}, {"BACK", 2}, {"FRONT", 3}, {"", 4},
  };
  // A null or unknown name gives kCullNone (1), the same as "NONE".
  return LookUp(name, kModes, std::size(kModes), kCullNone);
}

}  // namespace quib
