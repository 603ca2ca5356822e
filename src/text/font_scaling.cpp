#include "text/font_scaling.h"

#include <cmath>
#include <limits>

namespace quib {
namespace {
float g_font_scaling_factor = 1.0f;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

float FontScalingFactor() { return g_font_scaling_factor; }

void SetFontScalingFactor(float factor) { g_font_scaling_factor = factor; }

std::string ScaleFontName(std::string_view name, float factor) {
  if (!(factor < 0.9f || factor > 1.1f)) return std::string(name);
  size_t digits = name.size();
  while (digits > 0 && IsDigit(name[digits - 1])) --digits;
  if (digits == 0) return std::string(name);
  double size = 0;
  for (size_t i = digits; i < name.size(); ++i) size = size * 10 + (name[i] - '0');
  double scaled = std::trunc(size * static_cast<double>(factor));
  // A factor that is not a number, or sizes beyond any font, must not reach the conversion.
  if (!(scaled >= 0)) scaled = 0;
  if (scaled > std::numeric_limits<int>::max()) scaled = std::numeric_limits<int>::max();
  return std::string(name.substr(0, digits)) + std::to_string(static_cast<int>(scaled));
}

std::string ScaleBitmapFontName(std::string_view name, float factor) {
  size_t first_digit = 0;
  while (first_digit < name.size() && !IsDigit(name[first_digit])) ++first_digit;
  if (first_digit == name.size()) return std::string(name);
  double size = 0;
  for (size_t i = first_digit; i < name.size() && IsDigit(name[i]); ++i) {
    // Any longer run of digits ends at 900 anyway; the cap keeps the value finite.
    if (size < 1e9) size = size * 10 + (name[i] - '0');
  }
  float scaled = static_cast<float>(size) * factor + 0.5f;
  // Clamped as a float, so NaN and huge products never reach the integer conversion.
  if (!(scaled >= 0.0f)) scaled = 0.0f;
  if (scaled > 900.0f) scaled = 900.0f;
  return std::string(name.substr(0, first_digit)) + std::to_string(static_cast<int>(scaled));
}

}  // namespace quib
