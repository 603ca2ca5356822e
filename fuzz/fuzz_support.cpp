/*
 * Gives the fuzzers their in-memory inputs. MountFiles shuts storage down and mounts one
 * MemoryContainer, which answers Stat and Load from a map of names to bytes. MemoryFile copies the
 * bytes into an anonymous memfd, so readers that open a path can reach them through /proc.
 */
#include "fuzz_support.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "storage/storage.h"
#include "storage/storage_container.h"

namespace quib::fuzz {
namespace {

// Files held in memory, matched by their exact name.
class MemoryContainer final : public StorageContainer {
 public:
  explicit MemoryContainer(std::map<std::string, std::string> files) : files_(std::move(files)) {}

  bool Stat(std::string_view name, FileInfo& info) override {
    auto found = files_.find(std::string(name));
    if (found == files_.end()) return false;
    info.size = static_cast<int32_t>(found->second.size());
    return true;
  }

  FileBuffer Load(std::string_view name) override {
    auto found = files_.find(std::string(name));
    if (found == files_.end()) return FileBuffer();
    FileBuffer buffer = FileBuffer::Allocate(found->second.size());
    // An empty file gives a zero-size buffer and no copy is made.
    if (!found->second.empty()) std::memcpy(buffer.data.get(), found->second.data(), buffer.size);
    return buffer;
  }

 private:
  std::map<std::string, std::string> files_;
};

}  // namespace

void MountFiles(std::map<std::string, std::string> files) {
  Storage& storage = TheStorage();
  // Shutting down first means the container from the previous input is gone, so each input sees
  // only its own files.
  storage.Shutdown();
  storage.AddContainer(std::make_unique<MemoryContainer>(std::move(files)));
}

MemoryFile::MemoryFile(const uint8_t* data, size_t size) {
  fd_ = memfd_create("quib-fuzz", MFD_CLOEXEC);
  // Without a descriptor the harness cannot run at all, so it aborts instead of refusing the
  // input.
  if (fd_ < 0) std::abort();
  // write may take fewer bytes than asked, so the loop carries on from where it stopped; a zero or
  // negative result aborts.
  for (size_t done = 0; done < size;) {
    ssize_t written = write(fd_, data + done, size - done);
    if (written <= 0) std::abort();
    done += static_cast<size_t>(written);
  }
  path_ = "/proc/self/fd/" + std::to_string(fd_);
}

// Closing the only descriptor releases the anonymous file, which invalidates path().
MemoryFile::~MemoryFile() { close(fd_); }

}  // namespace quib::fuzz
