// Shared helpers of the storage tests: temporary directories, files, the log and limits.
#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quib::test {

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

 private:
  std::string path_;
};

using Bytes = std::vector<uint8_t>;

Bytes ToBytes(const std::string& text);
// Creates the file's missing parent directories too.
void WriteFile(const std::string& path, const Bytes& content);
void WriteFile(const std::string& path, const std::string& content);
Bytes ReadFile(const std::string& path);
std::string ReadText(const std::string& path);
bool PathExists(const std::string& path);
// Names in a directory, sorted, "." and ".." left out.
std::vector<std::string> ListNames(const std::string& directory);

// Limits the size of files this process may write (RLIMIT_FSIZE) for the life of the
// object: a write past the limit is cut short by the system, as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
};

// Changes the working directory for the life of the object.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::string& path);
  ~WorkingDirectory();
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::string saved_;
};

}  // namespace quib::test
