// Single instance: an exclusive lock on a file named after the product (a named mutex on
// Windows), held for the life of the process.
#pragma once

#include <string>

namespace quib {

class InstanceLock {
 public:
  InstanceLock() = default;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock();

  // Takes the lock for product_name in $XDG_RUNTIME_DIR, else in fallback_directory. False
  // when another process holds it. A lock file that cannot be created at all does not stop
  // the engine: the check is then skipped with a log line.
  bool Acquire(const std::string& product_name, const std::string& fallback_directory);
  void Release();
  const std::string& path() const { return path_; }

  // The lock file's name for a product: letters, digits, "-", "_" and "." kept, every other
  // byte replaced by "_", so the product name can never name another folder.
  static std::string LockFileName(const std::string& product_name);

 private:
  int fd_ = -1;          // the lock file (Linux)
  void* handle_ = nullptr;  // the named mutex (Windows)
  std::string path_;
};

}  // namespace quib
