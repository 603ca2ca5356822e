// Colour helpers and the names scripts use for blend factors, compare functions and cull modes.
#pragma once

#include <cstdint>
#include <string_view>

namespace quib {

// Each channel clamped to [0, 1] and scaled by 255.001 (NaN counts as 0).
uint32_t PackColor(float red, float green, float blue, float alpha);
// Hexadecimal digits read from the last character backwards, without length limit; letters
// beyond 'f' count as 15, other characters as 0.
uint32_t ParseHexColor(std::string_view text);
// ParseHexColor(text) (or fallback when text is null) with its alpha byte replaced: 0 below
// alpha 0, 255 above 1, alpha * 255.001 between.
uint32_t ColorWithAlpha(const char* text, float alpha, uint32_t fallback);

// Case-insensitive lookups; a null or unknown name gives kBlendKeep, 7 (always) and 1 (none).
int BlendFactorFromName(const char* name);
int CompareFuncFromName(const char* name);
int CullModeFromName(const char* name);

}  // namespace quib
