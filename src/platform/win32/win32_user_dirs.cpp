// The per-user data folder on Windows: the roaming application data folder.
#include <windows.h>
#include <shlobj.h>

#include <string>

#include "platform/user_dirs.h"
#include "base/win32_text.h"

namespace quib {

// Returns the roaming application-data folder with forward slashes and no trailing slash, or an
// empty string when the shell call fails.
std::string UserDataRoot() {
  wchar_t folder[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder))) return std::string();
  std::string root = NarrowToUtf8(folder);
  for (char& c : root) {
    if (c == '\\') c = '/';
  }
  while (root.size() > 3 && root.back() == '/') root.pop_back();
  return root;
}

bool MakeUserDirectories(const std::string& path) {
  // SHCreateDirectoryExW wants an absolute path with backslashes.
  std::wstring wide = WidenUtf8(path);
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  if (wide.empty()) return false;
  int result = SHCreateDirectoryExW(nullptr, wide.c_str(), nullptr);
  // An existing folder is not a failure, but ERROR_FILE_EXISTS can also mean a file holds the
  // name. So the attributes decide, and the result is true only when a directory is there.
  if (result != ERROR_SUCCESS && result != ERROR_ALREADY_EXISTS && result != ERROR_FILE_EXISTS) return false;
  DWORD attributes = GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace quib
