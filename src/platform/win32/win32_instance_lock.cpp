// Single instance on Windows: a named mutex in the session's namespace, owned for the life
// of the process. The fallback folder is not needed: the mutex lives in the kernel.
#include <windows.h>

#include "diag/log.h"
#include "platform/instance_lock.h"
#include "base/win32_text.h"

namespace quib {

InstanceLock::~InstanceLock() { Release(); }

bool InstanceLock::Acquire(const std::string& product_name, const std::string&) {
  Release();
  path_ = "Local\\" + LockFileName(product_name);
  HANDLE mutex = CreateMutexW(nullptr, TRUE, WidenUtf8(path_).c_str());
  if (!mutex) {
    LogPrintf("Instance lock: can't create %s (error %lu), single-instance check skipped.", path_.c_str(),
              GetLastError());
    return true;
  }
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return false;
  }
  handle_ = mutex;
  return true;
}

void InstanceLock::Release() {
  if (handle_) {
    ReleaseMutex(static_cast<HANDLE>(handle_));
    CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
  }
}

}  // namespace quib
