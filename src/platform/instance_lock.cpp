/*
 * Acquire picks a directory, opens the lock file and takes a non-blocking exclusive flock that
 * lasts while the descriptor stays open; Release and the destructor close it, which drops the
 * lock.
 */
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "diag/log.h"
#include "platform/user_dirs.h"

namespace quib {

InstanceLock::~InstanceLock() { Release(); }

bool InstanceLock::Acquire(const std::string& product_name, const std::string& fallback_directory) {
  // Releasing first keeps a repeated Acquire from leaving the earlier descriptor open.
  Release();
  std::string directory;
  // Only an absolute runtime directory is used; a relative or unset one falls back.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
    directory = runtime;
  } else {
    directory = fallback_directory;
  }
  if (directory.empty() || !MakeUserDirectories(directory)) {
    LogPrintf("Instance lock: no folder for the lock file, single-instance check skipped.");
    return true;
  }
  path_ = directory + "/" + LockFileName(product_name);
  // O_NOFOLLOW refuses a symbolic link at the lock path, and O_CLOEXEC keeps programs started with
  // exec from inheriting the descriptor and the lock.
  fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) {
    LogPrintf("Instance lock: can't open %s (%s), single-instance check skipped.", path_.c_str(),
              std::strerror(errno));
    return true;
  }
  // LOCK_NB makes a held lock fail at once instead of waiting.
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  return true;
}

void InstanceLock::Release() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

}  // namespace quib
