/*
 * Implements the storage test helpers. There is a temporary directory made with mkdtemp and
 * removed recursively when destroyed, and there are whole-file read and write helpers on byte
 * vectors. Two RAII guards change state of the whole process, the RLIMIT_FSIZE soft limit and the
 * working directory, and put back the value saved at construction when destroyed. Because that
 * state is global, guards must be destroyed in reverse order of creation, which nested scopes
 * give, for the first saved value to be the one left in place.
 */
#include "storage_test_support.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace quib::test {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp. mkdtemp replaces the XXXXXX in place, which is
  // why the string's own writable buffer is passed.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/quib-storage-XXXXXX";
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  // The canonical form, so that paths compare equal to what the working directory reports.
  path_ = std::filesystem::canonical(pattern).string();
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing, and a directory that can't be
  // removed is left behind silently.
  std::filesystem::remove_all(path_, ignored);
}

Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

void WriteFile(const std::string& path, const Bytes& content) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // trunc keeps a shorter rewrite from leaving the old file's tail behind.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(content.data()),
            static_cast<std::streamsize>(content.size()));
  // The stream state also fails when the open failed, and when a write was cut short, for instance
  // under a FileSizeLimit, so both raise here.
  if (!out) throw std::runtime_error("can't write " + path);
}

void WriteFile(const std::string& path, const std::string& content) {
  WriteFile(path, ToBytes(content));
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("can't read " + path);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadText(const std::string& path) {
  Bytes bytes = ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

bool PathExists(const std::string& path) {
  std::error_code ignored;
  // symlink_status does not follow links, so a dangling link still counts as existing. On error
  // the status is "not found" and the answer is false.
  return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

std::vector<std::string> ListNames(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator gives no fixed order, so the names are sorted to make comparisons stable.
  std::sort(names.begin(), names.end());
  return names;
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
  // Without this the system ends the process when a write passes the limit.
  std::signal(SIGXFSZ, SIG_IGN);
  ::getrlimit(RLIMIT_FSIZE, &saved_);
  // Only the soft limit changes and the hard limit is kept. setrlimit refuses a soft limit above
  // the hard one.
  rlimit limit = saved_;
  limit.rlim_cur = bytes;
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit failed");
}

FileSizeLimit::~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &saved_); }

WorkingDirectory::WorkingDirectory(const std::string& path)
    : saved_(std::filesystem::current_path().string()) {
  std::filesystem::current_path(path);
}

WorkingDirectory::~WorkingDirectory() {
  std::error_code ignored;
  std::filesystem::current_path(saved_, ignored);
}

}  // namespace quib::test
