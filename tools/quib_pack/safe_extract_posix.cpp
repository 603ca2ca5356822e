// The POSIX side of ExtractTarget: every folder below the target is opened with O_NOFOLLOW
// and the next step is taken relative to it (openat), so no link is ever followed.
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

// O_NOFOLLOW makes openat fail on a symbolic link and O_DIRECTORY on anything that is not a
// folder, so each step lands only on a real folder.
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

}  // namespace

// There are no further component rules here; only the checks in UnsafeNameReason apply.
std::string SystemComponentReason(std::string_view) { return {}; }

ExtractTarget::ExtractTarget(const std::filesystem::path& directory) : directory_(directory) {
  std::error_code error;
  struct stat st;
  // Only a missing target is staged. lstat looks at a link itself, and any other failure falls
  // through to open, which reports it.
  if (::lstat(directory.c_str(), &st) != 0 && errno == ENOENT) {
    std::filesystem::path parent = directory.parent_path();
    if (parent.empty()) parent = ".";
    std::filesystem::create_directories(parent, error);
    // mkdtemp fills the trailing XXXXXX with a unique suffix and creates the folder.
    std::string pattern =
        (parent / ("." + directory.filename().string() + ".quib-extract-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) {
      throw ToolError("can't create a folder beside " + Quoted(directory) + ": " +
                      std::strerror(errno));
    }
    staging_ = pattern;
  }
  const std::filesystem::path& opened = staging_.empty() ? directory_ : staging_;
  // The target itself is opened without O_NOFOLLOW, since the user may reach it through a link.
  // Only the steps below it are guarded.
  fd_ = ::open(opened.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) {
    int open_error = errno;
    // A constructor that throws gets no destructor call, so the staging folder has to be removed
    // here.
    if (!staging_.empty()) std::filesystem::remove_all(staging_, error);
    throw ToolError("can't open " + Quoted(directory) + ": " + std::strerror(open_error));
  }
}

ExtractTarget::~ExtractTarget() {
  if (fd_ >= 0) ::close(fd_);
  // Not committed: the half-built folder goes (remove_all deletes links, never follows them).
  std::error_code error;
  if (!staging_.empty()) std::filesystem::remove_all(staging_, error);
}

void ExtractTarget::commit() {
  if (staging_.empty()) return;
  // RENAME_NOREPLACE makes the move fail, instead of replacing anything, when something has
  // appeared at the target in the meantime.
  if (::renameat2(AT_FDCWD, staging_.c_str(), AT_FDCWD, directory_.c_str(), RENAME_NOREPLACE) !=
      0) {
    throw ToolError("can't move the unpacked folder to " + Quoted(directory_) + ": " +
                    std::strerror(errno));
  }
  staging_.clear();
}

std::string ExtractTarget::conflict(const std::string& name) const {
  if (!staging_.empty()) return {};  // a new folder holds nothing yet
  bool directory_entry = !name.empty() && name.back() == '/';
  std::string path = directory_entry ? name.substr(0, name.size() - 1) : name;
  // Walks a duplicate of fd_, so every step's descriptor, the first included, can be closed the
  // same way.
  int current = ::dup(fd_);
  size_t start = 0;
  std::string reason;
  while (current >= 0) {
    size_t slash = path.find('/', start);
    bool last = slash == std::string::npos;
    std::string walked = path.substr(0, last ? path.size() : slash);
    std::string part = path.substr(start, walked.size() - start);
    struct stat st;
    // The first missing component ends the walk with no reason, because everything from there on
    // will be created.
    if (::fstatat(current, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) break;  // new from here
    std::string shown = Quoted(directory_ / walked);
    if (S_ISLNK(st.st_mode)) {
      reason = shown + " is a symbolic link";
    } else if ((!last || directory_entry) && !S_ISDIR(st.st_mode)) {
      reason = shown + " is not a folder";
    } else if (last && !directory_entry && !S_ISREG(st.st_mode)) {
      reason = shown + " is not a regular file";
    }
    if (!reason.empty() || last) break;
    // A failed openat leaves current negative, which ends the loop with no reason found.
    int next = ::openat(current, part.c_str(), kDirectoryFlags);
    ::close(current);
    current = next;
    start = slash + 1;
  }
  if (current >= 0) ::close(current);
  return reason;
}

// Opens (creating as needed) the directories of name[0, end) one component at a time.
int ExtractTarget::openDirectories(const std::string& name, size_t end) const {
  // Returns the innermost folder's descriptor, or -1 with errno set. The root is duplicated so the
  // caller always gets a descriptor it owns.
  int current = ::dup(fd_);
  size_t start = 0;
  while (current >= 0 && start < end) {
    size_t slash = name.find('/', start);
    if (slash == std::string::npos || slash > end) slash = end;
    std::string part = name.substr(start, slash - start);
    // EEXIST is accepted: the existing entry is then opened with kDirectoryFlags, which refuses a
    // link or a file.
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
  // A name with no slash is created directly in the target folder.
  int parent = slash == std::string::npos ? ::dup(fd_) : openDirectories(name, slash);
  if (parent < 0) fail("create the folder of");
  std::string leaf = slash == std::string::npos ? name : name.substr(slash + 1);
  // O_NOFOLLOW refuses a link at the leaf, and O_TRUNC empties an existing file before it is
  // written.
  int file = ::openat(parent, leaf.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                      0644);
  ::close(parent);
  if (file < 0) fail("create");
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(file, data + done, size - done);
    // An interrupted write is retried. A zero return counts as failure so the loop can't spin
    // forever.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(file);
      fail("write");
    }
    done += static_cast<size_t>(n);
  }
  // An error from close can mean data never reached the file, so it is reported as a write
  // failure.
  if (::close(file) != 0) fail("write");
}

}  // namespace quib
