// The Windows side of ExtractTarget. Every folder below the target is opened as itself
// (FILE_FLAG_OPEN_REPARSE_POINT) and refused when it is a reparse point (a symbolic link, a
// junction, a mount point); it stays open without delete sharing while the entry below it is
// written, so it can't be renamed or swapped for a link meanwhile. Files are opened the same
// way and checked before a byte is written.
#include "safe_extract.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <random>
#include <string_view>
#include <system_error>
#include <vector>

#include "file_io.h"
#include "storage/win32/storage_win32_paths.h"
#include "tool_error.h"

namespace quib {
namespace {

namespace fs = std::filesystem;

// The path of a UTF-8 archive name below folder.
fs::path Below(const fs::path& folder, std::string_view name) {
  return folder / fs::path(std::u8string(name.begin(), name.end()));
}

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(Handle&& other) noexcept : handle_(other.handle_) { other.handle_ = INVALID_HANDLE_VALUE; }
  Handle& operator=(Handle&& other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }
  ~Handle() {
    if (valid()) CloseHandle(handle_);
  }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Opens path itself, never what a reparse point there leads to. Others may read and write
// but not delete or rename it while the handle is open.
Handle OpenItself(const fs::path& path, DWORD access, DWORD disposition, DWORD flags) {
  return Handle(CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            disposition, flags | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

Handle OpenFolderItself(const fs::path& path) {
  return OpenItself(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
}

DWORD AttributesOf(const Handle& handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle.get(), &info)) return INVALID_FILE_ATTRIBUTES;
  return info.dwFileAttributes;
}

bool IsPlainFolder(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool IsPlainFile(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES &&
         !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                         FILE_ATTRIBUTE_DEVICE));
}

std::string LastErrorText() { return std::strerror(ErrnoOfLastError()); }

bool IsDeviceName(std::string_view component) {
  // The device names count with any extension ("nul.txt" is NUL too), in any case.
  std::string stem(component.substr(0, component.find('.')));
  for (char& c : stem) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  static constexpr std::array<std::string_view, 6> kNames = {"CON", "PRN", "AUX", "NUL",
                                                             "CONIN$", "CONOUT$"};
  for (std::string_view name : kNames) {
    if (stem == name) return true;
  }
  return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) &&
         stem[3] >= '0' && stem[3] <= '9';
}

}  // namespace

std::string SystemComponentReason(std::string_view component) {
  for (char c : component) {
    if (c == ':') return "its name holds a \":\" (a drive or a stream on Windows)";
    if (static_cast<unsigned char>(c) < 0x20 || std::string_view("<>\"|?*").find(c) != std::string_view::npos) {
      return "its name holds a character Windows does not allow in names";
    }
  }
  if (component.back() == '.' || component.back() == ' ') {
    return "a component of its name ends in \".\" or \" \", which Windows drops";
  }
  if (IsDeviceName(component)) return "a component of its name is a Windows device name";
  return {};
}

struct ExtractTarget::HeldFolders {
  std::vector<Handle> handles;
};

ExtractTarget::ExtractTarget(const fs::path& directory) : directory_(directory) {
  DWORD attributes = GetFileAttributesW(directory.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES &&
      (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND)) {
    fs::path parent = directory.parent_path();
    if (parent.empty()) parent = ".";
    std::error_code error;
    fs::create_directories(parent, error);
    std::random_device random;
    for (int attempt = 0; attempt < 100 && staging_.empty(); ++attempt) {
      fs::path candidate = parent / (L"." + directory.filename().wstring() + L".quib-extract-" +
                                     std::to_wstring(random()));
      if (CreateDirectoryW(candidate.c_str(), nullptr)) {
        staging_ = candidate;
      } else if (GetLastError() != ERROR_ALREADY_EXISTS) {
        break;
      }
    }
    if (staging_.empty()) {
      throw ToolError("can't create a folder beside " + Quoted(directory) + ": " + LastErrorText());
    }
    return;
  }
  // The target itself is the user's choice and may be reached through a link; it must be a
  // folder.
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    throw ToolError("can't open " + Quoted(directory) + ": " +
                    (attributes == INVALID_FILE_ATTRIBUTES ? LastErrorText() : "not a folder"));
  }
}

ExtractTarget::~ExtractTarget() {
  // Not committed: the half-built folder goes (remove_all deletes links, never follows them).
  std::error_code error;
  if (!staging_.empty()) fs::remove_all(staging_, error);
}

void ExtractTarget::commit() {
  if (staging_.empty()) return;
  // Without MOVEFILE_REPLACE_EXISTING: a folder that appeared there meanwhile is kept.
  if (!MoveFileExW(staging_.c_str(), directory_.c_str(), 0)) {
    throw ToolError("can't move the unpacked folder to " + Quoted(directory_) + ": " +
                    LastErrorText());
  }
  staging_.clear();
}

std::string ExtractTarget::conflict(const std::string& name) const {
  if (!staging_.empty()) return {};  // a new folder holds nothing yet
  bool directory_entry = !name.empty() && name.back() == '/';
  std::string path = directory_entry ? name.substr(0, name.size() - 1) : name;
  size_t start = 0;
  while (true) {
    size_t slash = path.find('/', start);
    bool last = slash == std::string::npos;
    std::string walked = path.substr(0, last ? path.size() : slash);
    fs::path here = Below(directory_, walked);
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(here.c_str(), GetFileExInfoStandard, &data)) return {};  // new from here
    std::string shown = Quoted(here);
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      return shown + " is a symbolic link or junction";
    }
    bool folder = data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    if ((!last || directory_entry) && !folder) return shown + " is not a folder";
    if (last && !directory_entry && !IsPlainFile(data.dwFileAttributes)) {
      return shown + " is not a regular file";
    }
    if (last) return {};
    start = slash + 1;
  }
}

void ExtractTarget::openDirectories(const std::string& name, size_t end, HeldFolders& held) const {
  const fs::path& root = staging_.empty() ? directory_ : staging_;
  size_t start = 0;
  while (start < end) {
    size_t slash = name.find('/', start);
    if (slash == std::string::npos || slash > end) slash = end;
    fs::path here = Below(root, std::string_view(name).substr(0, slash));
    if (!CreateDirectoryW(here.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      throw ToolError("can't create " + Quoted(here) + ": " + LastErrorText());
    }
    Handle folder = OpenFolderItself(here);
    if (!folder.valid()) throw ToolError("can't open " + Quoted(here) + ": " + LastErrorText());
    if (!IsPlainFolder(AttributesOf(folder))) {
      throw ToolError("can't write below " + Quoted(here) + ": it is not a folder, or it is a "
                      "symbolic link or junction");
    }
    held.handles.push_back(std::move(folder));
    start = slash + 1;
  }
}

void ExtractTarget::write(const std::string& name, const uint8_t* data, size_t size) {
  HeldFolders held;
  if (!name.empty() && name.back() == '/') {
    openDirectories(name, name.size() - 1, held);
    return;
  }
  size_t slash = name.rfind('/');
  if (slash != std::string::npos) openDirectories(name, slash, held);
  fs::path path = Below(staging_.empty() ? directory_ : staging_, name);
  auto fail = [&](const std::string& what) {
    throw ToolError("can't " + what + " " + Quoted(path) + ": " + LastErrorText());
  };
  // Opened as itself and checked before it is emptied: a link planted there is refused, not
  // written through.
  Handle file = OpenItself(path, GENERIC_WRITE | FILE_READ_ATTRIBUTES, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL);
  if (!file.valid()) fail("create");
  if (!IsPlainFile(AttributesOf(file))) {
    throw ToolError("can't write " + Quoted(path) + ": it is a symbolic link or not a regular file");
  }
  if (!SetEndOfFile(file.get())) fail("write");
  size_t done = 0;
  while (done < size) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file.get(), data + done, chunk, &written, nullptr) || written == 0) fail("write");
    done += written;
  }
  if (!FlushFileBuffers(file.get())) fail("write");
}

}  // namespace quib
