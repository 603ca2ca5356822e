// UTF-8 (the engine's text) to and from UTF-16 (what the wide Win32 calls take). Windows only.
#pragma once

#include <string>
#include <string_view>

namespace quib {

std::wstring WidenUtf8(std::string_view text);
std::string NarrowToUtf8(std::wstring_view text);

}  // namespace quib
