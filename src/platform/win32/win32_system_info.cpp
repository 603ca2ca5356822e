// The Windows version as the kernel reports it (RtlGetVersion is not subject to the
// compatibility shims of GetVersionEx).
#include <windows.h>

#include <cstdio>

#include "platform/system_info.h"

namespace quib {

std::string OperatingSystemName() {
  using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  auto get_version =
      ntdll ? reinterpret_cast<RtlGetVersionFunction>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
            : nullptr;
  OSVERSIONINFOW info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  if (!get_version || get_version(&info) != 0) return "Windows";
  char text[64];
  std::snprintf(text, sizeof text, "Windows %lu.%lu (build %lu)", info.dwMajorVersion, info.dwMinorVersion,
                info.dwBuildNumber);
  return text;
}

}  // namespace quib
