// Stands in for the crash reporter: writes its arguments, one a line, to reporter_args beside
// itself (under another name first, so the file appears complete).
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

#include "base/win32_text.h"

int main() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!arguments || count < 1) return 1;
  std::wstring self = arguments[0];
  std::wstring directory = self.substr(0, self.find_last_of(L"\\/") + 1);
  std::wstring temporary = directory + L"reporter_args.part";
  FILE* out = _wfopen(temporary.c_str(), L"wb");
  if (!out) return 1;
  for (int i = 1; i < count; ++i) {
    std::string line = quib::NarrowToUtf8(arguments[i]) + "\n";
    std::fwrite(line.data(), 1, line.size(), out);
  }
  std::fclose(out);
  return MoveFileExW(temporary.c_str(), (directory + L"reporter_args").c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
