// madvise for the Windows build. Handing pages back is only a saving of memory, and heap pages
// cannot be given back one by one on Windows, so madvise declines (returns -1) and callers keep
// the pages.
#pragma once
#include <stddef.h>

#ifndef MADV_DONTNEED
#define MADV_DONTNEED 4
#endif

static inline int madvise(void* address, size_t length, int advice) {
  (void)address;
  (void)length;
  (void)advice;
  return -1;
}
