/*
 * Opens an archive for the tool by its first four bytes: a ZIP local-header or end-record
 * signature selects ZipReader, anything else PackReader, and both wrap the engine's containers.
 * Each reader turns its container's entry table into ArchiveItem records whose position is the
 * index into that table, and load() uses that position to fetch the entry back, so an item is only
 * good for the reader that listed it. Failure to open becomes a ToolError naming the quoted path.
 */
#include "archive_reader.h"

#include <fstream>

#include "file_io.h"
#include "storage/pack_container.h"
#include "storage/zip_container.h"
#include "tool_error.h"

namespace quib {
namespace {

class PackReader : public ArchiveReader {
 public:
  explicit PackReader(const std::filesystem::path& path) {
    if (!pack_.Open(Utf8Path(path))) throw ToolError(Quoted(path) + " can't be read as a pack");
  }

  std::vector<ArchiveItem> items() const override {
    std::vector<ArchiveItem> list;
    const std::vector<PackEntry>& entries = pack_.entries();
    for (size_t i = 0; i < entries.size(); ++i) {
      // Pack entries never count as directories; only a scrambled entry gets a note.
      list.push_back({entries[i].name, static_cast<uint64_t>(entries[i].size), false,
                      entries[i].scrambled ? "scrambled" : "", i});
    }
    return list;
  }

  FileBuffer load(const ArchiveItem& item) override {
    // at() throws std::out_of_range for a position outside this reader's table.
    return pack_.loadEntry(pack_.entries().at(item.position));
  }

 private:
  PackContainer pack_;
};

class ZipReader : public ArchiveReader {
 public:
  ZipReader(const std::filesystem::path& path, const std::string& password) {
    if (!zip_.Open(Utf8Path(path), password)) {
      throw ToolError(Quoted(path) + " can't be read as a ZIP archive");
    }
    // The table is copied once so that items() and load() index the same list.
    entries_ = zip_.entries();
  }

  std::vector<ArchiveItem> items() const override {
    std::vector<ArchiveItem> list;
    for (size_t i = 0; i < entries_.size(); ++i) {
      const ZipEntry& entry = entries_[i];
      // The emptiness check comes first because back() on an empty string is undefined.
      bool directory = !entry.name.empty() && entry.name.back() == '/';
      list.push_back({entry.name, entry.size, directory, entry.encrypted ? "encrypted" : "", i});
    }
    return list;
  }

  FileBuffer load(const ArchiveItem& item) override {
    return zip_.loadEntry(entries_.at(item.position));
  }

 private:
  ZipContainer zip_;
  std::vector<ZipEntry> entries_;
};

bool HasZipSignature(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  char signature[4] = {};
  // A file shorter than four bytes can't be a ZIP archive and is opened as a pack.
  if (!file.read(signature, sizeof(signature))) return false;
  // A local file header, or the end record of an archive without entries.
  return signature[0] == 'P' && signature[1] == 'K' &&
         ((signature[2] == 3 && signature[3] == 4) || (signature[2] == 5 && signature[3] == 6));
}

}  // namespace

std::unique_ptr<ArchiveReader> OpenArchiveReader(const std::filesystem::path& path,
                                                 const std::string& zip_password) {
  std::error_code error;
  // The error_code overload keeps a missing or inaccessible path from throwing filesystem_error;
  // it just reads as not a file.
  if (!std::filesystem::is_regular_file(path, error)) {
    throw ToolError(Quoted(path) + " is not a file");
  }
  if (HasZipSignature(path)) return std::make_unique<ZipReader>(path, zip_password);
  return std::make_unique<PackReader>(path);
}

}  // namespace quib
