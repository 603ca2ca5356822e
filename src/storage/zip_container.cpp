/*
 * Reads game files from a ZIP archive through libzip. Open only checks that the archive opens and
 * logs entries too large to use, then keeps the path and password; every later call reopens the
 * archive read-only and discards it before returning. Lookups take the first entry in directory
 * order whose name ArchiveNameMatches accepts, passing over entries above the int32 limit. Load
 * then reads that entry into a buffer of its recorded size and treats any mismatch as fatal.
 */
#include "storage/zip_container.h"

#include <zip.h>

#include <limits>
#include <memory>
#include <new>
#include <optional>

#include "diag/log.h"
#include "storage/archive_name_match.h"

namespace quib {
namespace {

// 2147483647 bytes; anything larger can't be given as the int32_t size FileInfo holds.
constexpr uint64_t kLargestEntry = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());

struct ArchiveCloser {
  // Discarding writes nothing back to the archive.
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using EntryPtr = std::unique_ptr<zip_file_t, EntryCloser>;

// On failure why says libzip's reason and missing whether the file is simply not there.
ArchivePtr OpenArchive(const std::string& path, std::string* why = nullptr,
                       bool* missing = nullptr) {
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
  // Only ZIP_ER_NOENT sets missing, so Open can log an absent file differently from an unreadable
  // one.
  if (missing) *missing = !archive && code == ZIP_ER_NOENT;
  if (!archive && why) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    *why = zip_error_strerror(&error);
    zip_error_fini(&error);
  }
  return ArchivePtr(archive);
}

// Entry index of the archive as an entry record; nothing when libzip can't describe it.
std::optional<ZipEntry> DescribeEntry(zip_t* archive, zip_uint64_t index) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive, index, 0, &stat) != 0) return std::nullopt;
  // Entries without a name or size are left out of every walk.
  if (!(stat.valid & ZIP_STAT_NAME) || !(stat.valid & ZIP_STAT_SIZE)) return std::nullopt;
  ZipEntry entry;
  entry.index = index;
  entry.name = stat.name;
  entry.size = stat.size;
  // An entry counts as encrypted only when libzip reports a method other than none.
  entry.encrypted = (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) &&
                    stat.encryption_method != ZIP_EM_NONE;
  return entry;
}

// Visits the entries in directory order until visit returns false.
template <typename Visit>
void WalkEntries(zip_t* archive, Visit visit) {
  // A negative count from libzip means no iterations.
  zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t index = 0; index < count; ++index) {
    std::optional<ZipEntry> entry = DescribeEntry(archive, static_cast<zip_uint64_t>(index));
    // An entry libzip can't describe is skipped without ending the walk.
    if (entry && !visit(*entry)) return;
  }
}

std::string_view LastComponent(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view DirectoryPart(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

// Lookups: the first entry in directory order that the name, taken as a pattern, accepts.
// Entries too large for the engine are passed over.
std::optional<ZipEntry> FindFirstAccepted(const std::string& path, std::string_view name) {
  std::string why;
  ArchivePtr archive = OpenArchive(path, &why);
  if (!archive) {
    LogPrintf("Storage: ZIP %s can't be opened any more: %s", path.c_str(), why.c_str());
    return std::nullopt;
  }
  std::optional<ZipEntry> found;
  WalkEntries(archive.get(), [&](const ZipEntry& entry) {
    // Returning true moves on to the next entry; returning false stops at the first accepted one.
    if (entry.size > kLargestEntry || !ArchiveNameMatches(name, entry.name)) return true;
    found = entry;
    return false;
  });
  return found;
}

[[noreturn]] void FailRead(const char* name, const char* why) {
  LogPrintf("Storage:Zip: %s: %s", name, why);
  QUIB_ERROR("Storage:Zip: Can't read from file %s", name);
}

}  // namespace

bool ZipContainer::Open(const std::string& path, const std::string& password) {
  std::string why;
  bool missing = false;
  ArchivePtr archive = OpenArchive(path, &why, &missing);
  if (!archive && missing) {
    LogPrintf("Storage: %s not found, skipping ZIP container.", path.c_str());
    return false;
  }
  if (!archive) {
    LogPrintf("Storage: %s exists but can't be read as a ZIP archive (%s), skipping ZIP "
              "container.", path.c_str(), why.c_str());
    return false;
  }
  // The walk only logs oversize entries; Open still succeeds.
  WalkEntries(archive.get(), [&](const ZipEntry& entry) {
    if (entry.size > kLargestEntry) {
      LogPrintf("Storage: ZIP %s: entry \"%s\" is 2 GiB or larger and is ignored.", path.c_str(),
                entry.name.c_str());
    }
    return true;
  });
  // path_ and password_ change only when the archive opened, so a failed Open keeps the earlier
  // values.
  path_ = path;
  password_ = password;
  LogPrintf("Storage: Adding ZIP container %s", path.c_str());
  return true;
}

std::vector<ZipEntry> ZipContainer::entries() const {
  std::vector<ZipEntry> list;
  std::string why;
  ArchivePtr archive = OpenArchive(path_, &why);
  if (!archive) {
    LogPrintf("Storage: ZIP %s can't be opened any more: %s", path_.c_str(), why.c_str());
    return list;
  }
  WalkEntries(archive.get(), [&](const ZipEntry& entry) {
    list.push_back(entry);
    return true;
  });
  return list;
}

bool ZipContainer::Stat(std::string_view name, FileInfo& info) {
  std::optional<ZipEntry> entry = FindFirstAccepted(path_, name);
  if (!entry) return false;
  // The cast fits because FindFirstAccepted never returns an entry above kLargestEntry.
  info.size = static_cast<int32_t>(entry->size);
  return true;
}

int ZipContainer::Search(std::string_view pattern, SearchResults& results, bool want_files,
                         bool want_directories) {
  int added = 0;
  // The directory being listed may have an entry of its own ("sounds/" for "sounds/*"); it
  // is not one of its own subdirectories.
  std::string_view listed_directory = DirectoryPart(pattern);
  // entries() opens the archive once more and returns an empty list, after logging, when it can't.
  for (const ZipEntry& entry : entries()) {
    if (entry.size > kLargestEntry || !ArchiveNameMatches(pattern, entry.name)) continue;
    std::string_view name = entry.name;
    int32_t size = static_cast<int32_t>(entry.size);
    if (!name.empty() && name.back() == '/') {
      if (!want_directories) continue;
      name.remove_suffix(1);
      if (name == listed_directory) continue;
      size = -1;
    } else if (!want_files) {
      continue;
    }
    std::string_view last = LastComponent(name);
    // A name whose last component is empty, such as "x//" trimmed to "x/", is dropped.
    if (last.empty()) continue;
    // emplace leaves an existing name unchanged, so the first entry or earlier result wins and
    // only new names are counted.
    if (results.emplace(std::string(last), FileInfo{size}).second) ++added;
  }
  return added;
}

FileBuffer ZipContainer::Load(std::string_view name) {
  std::optional<ZipEntry> entry = FindFirstAccepted(path_, name);
  // Both Stat and Load open the archive for the lookup; Load opens it again in loadEntry.
  if (!entry) return {};
  return loadEntry(*entry);
}

FileBuffer ZipContainer::loadEntry(const ZipEntry& entry) const {
  const char* name = entry.name.c_str();
  // The recorded size is checked before anything is opened or allocated.
  FileBuffer buffer = AllocateLoadedFile(entry.size, "Storage:Zip", name);
  std::string why;
  ArchivePtr archive = OpenArchive(path_, &why);
  if (!archive) {
    LogPrintf("Storage:Zip: %s: %s", path_.c_str(), why.c_str());
    QUIB_ERROR("Storage:Zip: Can't open file %s", name);
  }
  // libzip refuses an entry of a compression or encryption method it does not know only after
  // building part of its reader, which it then fails to free: such an entry is refused here.
  zip_stat_t stat;
  zip_stat_init(&stat);
  // When the stat fails, these method checks are skipped and zip_fopen_index_encrypted decides.
  if (zip_stat_index(archive.get(), entry.index, 0, &stat) == 0) {
    if ((stat.valid & ZIP_STAT_COMP_METHOD) &&
        !zip_compression_method_supported(static_cast<zip_int32_t>(stat.comp_method), 0)) {
      LogPrintf("Storage:Zip: %s: compression method %u not supported", name, stat.comp_method);
      QUIB_ERROR("Storage:Zip: Can't open file %s", name);
    }
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) &&
        !zip_encryption_method_supported(stat.encryption_method, 0)) {
      LogPrintf("Storage:Zip: %s: encryption method %u not supported", name,
                stat.encryption_method);
      QUIB_ERROR("Storage:Zip: Can't open file %s", name);
    }
  }
  // An empty password_ is passed as no password at all.
  EntryPtr file(zip_fopen_index_encrypted(archive.get(), entry.index, 0,
                                          password_.empty() ? nullptr : password_.c_str()));
  if (!file) {
    LogPrintf("Storage:Zip: %s: %s", name, zip_strerror(archive.get()));
    QUIB_ERROR("Storage:Zip: Can't open file %s", name);
  }

  size_t done = 0;
  // Reads until the recorded size is filled. An error or an early end of data is fatal.
  while (done < buffer.size) {
    zip_int64_t n = zip_fread(file.get(), buffer.data.get() + done, buffer.size - done);
    if (n < 0) FailRead(name, zip_file_strerror(file.get()));
    if (n == 0) FailRead(name, "the entry is shorter than its recorded size");
    done += static_cast<size_t>(n);
  }
  // Reading on to the end is what makes libzip compare the CRC and the recorded size.
  uint8_t extra;
  // A single extra byte must come back as 0; any byte left over means the entry is longer than
  // recorded.
  zip_int64_t tail = zip_fread(file.get(), &extra, 1);
  if (tail < 0) FailRead(name, zip_file_strerror(file.get()));
  if (tail > 0) FailRead(name, "the entry is longer than its recorded size");
  // release hands the handle over so EntryPtr does not close it a second time; a nonzero result
  // from the close is fatal.
  if (zip_fclose(file.release()) != 0) FailRead(name, "the entry did not close cleanly");
  return buffer;
}

}  // namespace quib
