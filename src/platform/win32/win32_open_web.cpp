// Web pages open through the shell's handler for the URL's scheme; only http and https URLs
// are ever handed over (IsOpenableWebUrl), so no other program or file can be started.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "platform/open_web.h"
#include "base/win32_text.h"

namespace quib {

bool OpenWebPage(std::string_view url) {
  if (!IsOpenableWebUrl(url)) return false;
  std::wstring wide = WidenUtf8(url);
  HINSTANCE result = ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace quib
