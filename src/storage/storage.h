// The engine's virtual file system: an ordered list of containers searched front to back,
// one writable directory container that takes every write, and the base container (the
// working directory, not in the list) that reads the start-up files.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "storage/file_buffer.h"
#include "storage/storage_container.h"

namespace quib {

class FileSystemContainer;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

class Storage {
 public:
  Storage();
  ~Storage();
  Storage(const Storage&) = delete;
  Storage& operator=(const Storage&) = delete;

  // The working directory (made absolute) becomes base_path with the base container, and
  // the user data root is looked up (fatal when there is none).
  void Start();

  // The first container in search order that has name answers. A missing file is fatal
  // with must_exist ("Storage: LoadFile - file not found: %s"), else a null buffer.
  FileBuffer LoadFile(std::string_view name, bool must_exist);
  // The raw file (no descrambling) from the first directory container that has it; fatal
  // "Storage: OpenFileDirectly - file not found: %s" when none has.
  FilePtr OpenFileDirectly(std::string_view name);
  // As OpenFileDirectly, but a null handle instead of the fatal error when no directory
  // container has the file (it may still lie in an archive).
  FilePtr TryOpenFileDirectly(std::string_view name);
  bool Exists(std::string_view name, FileInfo* info = nullptr);
  int SearchAll(std::string_view pattern, SearchResults& results, bool want_files,
                bool want_directories);

  // Mounting: a relative path is taken against the working directory; on success the
  // container joins the end of the search list.
  bool AddFileSystemContainer(std::string_view path, bool make_writable);
  bool AddPackContainer(std::string_view path);
  bool AddZipContainer(std::string_view path);
  bool AddUserContainer(std::string_view sub_path);
  // A container built elsewhere (in memory, by the fuzzers and tools) joins the end of the
  // search list.
  void AddContainer(std::unique_ptr<StorageContainer> container);

  // The writable container's root + name, or name alone when there is none.
  std::string WritablePath(std::string_view name) const;

  FileSystemContainer* writable() const { return writable_; }
  FileSystemContainer* base() const { return base_.get(); }
  const std::string& base_path() const { return base_path_; }
  const std::string& user_root() const { return user_root_; }
  const std::vector<std::unique_ptr<StorageContainer>>& containers() const { return containers_; }

  // Destroys every container, the writable and base ones included.
  void Shutdown();

 private:
  std::vector<std::unique_ptr<StorageContainer>> containers_;
  FileSystemContainer* writable_ = nullptr;
  std::unique_ptr<FileSystemContainer> base_;
  std::string base_path_;
  std::string user_root_;
};

// The process-wide instance used by the engine.
Storage& TheStorage();

}  // namespace quib
