/*
 * Converts between UTF-8 and UTF-16 with the Win32 code-page calls, in two passes: one measures
 * the output length, the other fills a buffer of exactly that size.
 */
#include "base/win32_text.h"

#include <windows.h>

#include <climits>

namespace quib {

std::wstring WidenUtf8(std::string_view text) {
  // Empty input, or input longer than the int the API takes, yields an empty result.
  if (text.empty() || text.size() > INT_MAX) return std::wstring();
  int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  // A failed measuring call returns 0, so the result is then empty.
  std::wstring wide(static_cast<size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) {
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  }
  return wide;
}

std::string NarrowToUtf8(std::wstring_view text) {
  if (text.empty() || text.size() > INT_MAX) return std::string();
  int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                   nullptr, nullptr);
  std::string narrow(static_cast<size_t>(length > 0 ? length : 0), '\0');
  if (length > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length,
                        nullptr, nullptr);
  }
  return narrow;
}

}  // namespace quib
