#include "safe_extract.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "file_io.h"
#include "tool_error.h"

namespace quib {
namespace {

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

}  // namespace

std::string UnsafeNameReason(std::string_view name) {
  if (name.empty()) return "its name is empty";
  if (name.front() == '/') return "it is an absolute path";
  if (name.find('\\') != std::string_view::npos) return "its name holds a backslash";
  if (name.find('\0') != std::string_view::npos) return "its name holds a zero byte";
  if (name.back() == '/') name.remove_suffix(1);
  size_t start = 0;
  while (start <= name.size()) {
    size_t slash = name.find('/', start);
    if (slash == std::string_view::npos) slash = name.size();
    std::string_view part = name.substr(start, slash - start);
    if (part.empty()) return "its name has an empty component";
    if (part == "." || part == "..") return "its name has a \".\" or \"..\" component";
    start = slash + 1;
  }
  return {};
}

ExtractTarget::ExtractTarget(const std::filesystem::path& directory) : directory_(directory) {
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  fd_ = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) {
    throw ToolError("can't open " + Quoted(directory) + ": " + std::strerror(errno));
  }
}

ExtractTarget::~ExtractTarget() {
  if (fd_ >= 0) ::close(fd_);
}

// Opens (creating as needed) the directories of name[0, end) one component at a time.
int ExtractTarget::openDirectories(const std::string& name, size_t end) const {
  int current = ::dup(fd_);
  size_t start = 0;
  while (current >= 0 && start < end) {
    size_t slash = name.find('/', start);
    if (slash == std::string::npos || slash > end) slash = end;
    std::string part = name.substr(start, slash - start);
    if (::mkdirat(current, part.c_str(), 0755) != 0 && errno != EEXIST) {
      ::close(current);
      return -1;
    }
    int next = ::openat(current, part.c_str(), kDirectoryFlags);
    ::close(current);
    current = next;
    start = slash + 1;
  }
  return current;
}

void ExtractTarget::write(const std::string& name, const uint8_t* data, size_t size) {
  auto fail = [&](const char* what) {
    throw ToolError(std::string("can't ") + what + " " + Quoted(directory_ / name) + ": " +
                    std::strerror(errno));
  };
  if (!name.empty() && name.back() == '/') {
    int directory = openDirectories(name, name.size() - 1);
    if (directory < 0) fail("create");
    ::close(directory);
    return;
  }
  size_t slash = name.rfind('/');
  int parent = slash == std::string::npos ? ::dup(fd_) : openDirectories(name, slash);
  if (parent < 0) fail("create the folder of");
  std::string leaf = slash == std::string::npos ? name : name.substr(slash + 1);
  int file = ::openat(parent, leaf.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                      0644);
  ::close(parent);
  if (file < 0) fail("create");
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(file, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(file);
      fail("write");
    }
    done += static_cast<size_t>(n);
  }
  if (::close(file) != 0) fail("write");
}

}  // namespace quib
