// Colour helpers and the names scripts use for blend factors, compare functions and cull modes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace quib {

namespace render_color_detail {

// value * 255.001 truncated, for a value already inside [0, 1].
inline uint32_t ChannelByte(float value) { return static_cast<uint32_t>(value * 255.001f); }

inline float ClampUnit(float value) {
  if (!(value > 0.0f)) return 0.0f;  // NaN too
  return std::min(value, 1.0f);
}

}  // namespace render_color_detail

// Each channel clamped to [0, 1] and scaled by 255.001 (NaN counts as 0). Inline: every sprite
// quad packs its colour.
inline uint32_t PackColor(float red, float green, float blue, float alpha) {
  using render_color_detail::ChannelByte;
  using render_color_detail::ClampUnit;
  return ChannelByte(ClampUnit(alpha)) << 24 | ChannelByte(ClampUnit(red)) << 16 |
         ChannelByte(ClampUnit(green)) << 8 | ChannelByte(ClampUnit(blue));
}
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
