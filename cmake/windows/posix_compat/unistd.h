// sysconf for the page size, which mingw-w64's unistd.h lacks.
#pragma once
#include_next <unistd.h>

#ifndef _SC_PAGESIZE
#define _SC_PAGESIZE 30
#include <windows.h>

static inline long sysconf(int name) {
  if (name != _SC_PAGESIZE) return -1;
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return (long)info.dwPageSize;
}
#endif
