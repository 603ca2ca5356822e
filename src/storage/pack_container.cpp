/*
 * Reads a pack archive's table once at mount into a vector of entries, then answers lookups,
 * searches and loads from that vector while the file descriptor stays open. Open stats the file,
 * readTable walks the table through TableReader's buffer and checks each entry against the file's
 * size, and warnIfUnsorted checks the order that findEntry's binary search depends on. Stat,
 * Search and Load all go through entries_. Load and loadEntry read the stored bytes with pread at
 * the entry's offset, and descramble them when readTable saw the marker. The archive is opened
 * read-only.
 */
#include "storage/pack_container.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <new>
#include <optional>

#include "base/posix_compat.h"
#include "diag/log.h"
#include "storage/archive_name_match.h"
#include "storage/scramble.h"

namespace quib {
namespace {

// The header is the reserved word plus the entry count. The smallest table entry is its three
// words with an empty name, 12 bytes.
constexpr uint64_t kHeaderSize = 8;
constexpr uint64_t kEntryHeaderSize = 12;
// This is INT32_MAX, so the size of every kept entry fits FileInfo's int32_t size.
constexpr uint32_t kLargestEntry = static_cast<uint32_t>(std::numeric_limits<int32_t>::max());

// Reads up to size bytes at offset; returns how many were read (fewer only at the end of the
// file or on an error).
size_t ReadAt(int fd, uint8_t* data, size_t size, uint64_t offset) {
  size_t done = 0;
  while (done < size) {
    // pread leaves the descriptor's offset alone. An interrupted call is retried; 0 (end of file)
    // or any other error ends the loop with what was read so far.
    ssize_t n = ::pread(fd, data + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

uint32_t LittleEndian32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Reads the table front to back through a buffer, never past the end of the file.
class TableReader {
 public:
  TableReader(int fd, uint64_t file_size) : fd_(fd), file_size_(file_size) {}

  uint64_t position() const { return position_; }
  uint64_t remaining() const { return file_size_ - position_; }

  // Copies across refills, so a field may straddle two buffer loads. Returns false when the file
  // ends first, leaving target partly filled.
  bool read(void* out, size_t size) {
    auto* target = static_cast<uint8_t*>(out);
    while (size > 0) {
      if (begin_ == end_ && !refill()) return false;
      size_t n = std::min(size, end_ - begin_);
      std::copy_n(buffer_ + begin_, n, target);
      begin_ += n;
      position_ += n;
      target += n;
      size -= n;
    }
    return true;
  }

  bool readWord(uint32_t& value) {
    uint8_t bytes[4];
    if (!read(bytes, sizeof(bytes))) return false;
    value = LittleEndian32(bytes);
    return true;
  }

 private:
  // Called only when the buffer is empty. It asks for at most 64 KiB and never more than
  // file_size_ - position_, so a table that claims more than the file holds fails here instead of
  // reading past the stat'd size. A read error also returns false.
  bool refill() {
    size_t wanted = static_cast<size_t>(std::min<uint64_t>(sizeof(buffer_), remaining()));
    if (wanted == 0) return false;
    size_t got = ReadAt(fd_, buffer_, wanted, position_);
    begin_ = 0;
    end_ = got;
    return got > 0;
  }

  int fd_;
  uint64_t file_size_;
  uint64_t position_ = 0;
  uint8_t buffer_[64 * 1024];
  size_t begin_ = 0;
  size_t end_ = 0;
};

// Names compare as strings of unsigned bytes, the order the packer writes.
bool NameLess(std::string_view a, std::string_view b) { return a.compare(b) < 0; }

// Returns the part after the last "/", e.g. "maps/town.txt" gives "town.txt". A path with no "/"
// is returned whole.
std::string_view LastComponent(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

// fd_ starts at -1, so a container whose Open never ran closes nothing. A descriptor opened by an
// Open that later failed is closed here.
PackContainer::~PackContainer() {
  if (fd_ >= 0) ::close(fd_);
}

bool PackContainer::Open(const std::string& path) {
  // path_ is set first so the reject messages in readTable can name the archive. A missing file
  // and a path that is not a regular file (a directory, say) get the same not-found line.
  path_ = path;
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat file_stat {};
  if (fd_ < 0 || ::fstat(fd_, &file_stat) != 0 || !S_ISREG(file_stat.st_mode)) {
    LogPrintf("Storage: %s not found, skipping pack container.", path.c_str());
    return false;
  }
  // The st_size from fstat bounds every later read of the table and of the entries' data.
  if (!readTable(static_cast<uint64_t>(file_stat.st_size))) return false;
  warnIfUnsorted();
  LogPrintf("Storage: Adding Pack container %s", path.c_str());
  return true;
}

bool PackContainer::readTable(uint64_t file_size) {
  // Any rejection empties entries_, so a half-read table never serves lookups.
  auto reject = [&](const char* why) {
    LogPrintf("Storage: %s is not a pack archive (%s), skipping pack container.", path_.c_str(),
              why);
    entries_.clear();
    return false;
  };
  TableReader table(fd_, file_size);
  uint32_t reserved = 0;
  uint32_t count = 0;
  // TableReader stops at file_size, so a file under 8 bytes fails here. That also keeps the
  // subtraction below from wrapping.
  if (!table.readWord(reserved) || !table.readWord(count)) return reject("no header");
  // Each entry takes at least 12 bytes, so a 100-byte file allows at most (100 - 8) / 12 = 7
  // entries. This caps the reserve below before any entry is read.
  if (count > (file_size - kHeaderSize) / kEntryHeaderSize) {
    return reject("the entry count does not fit the file");
  }
  entries_.reserve(count);
  for (uint32_t index = 0; index < count; ++index) {
    uint32_t name_length = 0;
    PackEntry entry;
    if (!table.readWord(name_length) || !table.readWord(entry.stored_size) ||
        !table.readWord(entry.offset)) {
      return reject("the table runs past the end of the file");
    }
    // Checked against the bytes left before the resize, so a length such as 0xFFFFFFFF never
    // allocates a huge string.
    if (name_length > table.remaining()) return reject("a name runs past the end of the file");
    entry.name.resize(name_length);
    if (!table.read(entry.name.data(), name_length)) return reject("the table can't be read");

    const char* problem = nullptr;
    // A problem here skips only this entry. The table keeps being read, and the kept entries keep
    // their relative order.
    if (name_length == 0) {
      problem = "its name is empty";
    } else if (entry.stored_size > kLargestEntry) {
      problem = "it is 2 GiB or larger";
    } else if (uint64_t{entry.offset} + entry.stored_size > file_size) {
      problem = "its data lies outside the file";
    } else if (entry.stored_size > 1) {
      uint8_t marker[2];
      if (ReadAt(fd_, marker, sizeof(marker), entry.offset) != sizeof(marker)) {
        problem = "its data can't be read";
      } else if (IsScrambled(marker, sizeof(marker))) {
        entry.scrambled = true;
      }
    }
    if (problem) {
      LogPrintf("Storage: Pack %s: entry %u \"%s\" skipped: %s.", path_.c_str(), index,
                entry.name.c_str(), problem);
      continue;
    }
    // stored_size is at most INT32_MAX here, so the cast fits. For example, a scrambled entry
    // stored as 10 bytes loads as 8.
    entry.size = static_cast<int32_t>(entry.stored_size - (entry.scrambled ? 2 : 0));
    entries_.push_back(std::move(entry));
  }
  return true;
}

void PackContainer::warnIfUnsorted() const {
  for (size_t i = 1; i < entries_.size(); ++i) {
    // The comparison is strict, so two equal names also trigger the warning. Only the first
    // out-of-order pair is reported.
    if (!NameLess(entries_[i - 1].name, entries_[i].name)) {
      QUIB_WARNING(
          "Storage: Pack %s: entry names are not in ascending byte order (\"%s\" follows "
          "\"%s\"); some entries will not be found.",
          path_.c_str(), entries_[i].name.c_str(), entries_[i - 1].name.c_str());
      return;
    }
  }
}

const PackEntry* PackContainer::findEntry(std::string_view name) const {
  // lower_bound needs entries_ sorted by NameLess. The first entry not less than name is the only
  // candidate, and the exact comparison rejects a different name that merely sorts there.
  auto it = std::lower_bound(
      entries_.begin(), entries_.end(), name,
      [](const PackEntry& entry, std::string_view key) { return NameLess(entry.name, key); });
  if (it == entries_.end() || it->name != name) return nullptr;
  return &*it;
}

bool PackContainer::Stat(std::string_view name, FileInfo& info) {
  const PackEntry* entry = findEntry(name);
  if (!entry) return false;
  info.size = entry->size;
  return true;
}

int PackContainer::Search(std::string_view pattern, SearchResults& results, bool want_files,
                          bool want_directories) {
  int added = 0;
  // Results are keyed by last component, so "a/x.txt" and "b/x.txt" yield "x.txt" once. added
  // counts only names new to results, which other containers may already have filled.
  auto add = [&](std::string_view path, int32_t size) {
    std::string_view last = LastComponent(path);
    // The archive's root has no name of its own: top-level files give no directory.
    if (last.empty()) return;
    if (results.emplace(std::string(last), FileInfo{size}).second) ++added;
  };
  for (const PackEntry& entry : entries_) {
    if (want_files && ArchiveNameMatches(pattern, entry.name)) add(entry.name, entry.size);
    // The directory is the entry's name up to its last "/". For "a/b/c.txt" the pattern is tried
    // against "a/b", and "b" is added with size -1. Only the immediate parent is considered, so
    // "a" never comes from this entry.
    if (want_directories) {
      size_t slash = entry.name.rfind('/');
      std::string_view directory = slash == std::string::npos
                                       ? std::string_view()
                                       : std::string_view(entry.name).substr(0, slash);
      if (ArchiveNameMatches(pattern, directory)) add(directory, -1);
    }
  }
  return added;
}

FileBuffer PackContainer::Load(std::string_view name) {
  const PackEntry* entry = findEntry(name);
  if (!entry) return {};
  return loadEntry(*entry);
}

FileBuffer PackContainer::loadEntry(const PackEntry& entry) {
  // An entry accepted at mount may still exceed kMaxLoadedFileSize. That is fatal here, before
  // anything is read.
  FileBuffer stored = AllocateLoadedFile(entry.stored_size, "Storage:Pack", entry.name.c_str());
  size_t got = ReadAt(fd_, stored.data.get(), stored.size, entry.offset);
  // The sizes were checked against the file at mount, so a shorter read means the file shrank or
  // the read failed.
  if (got != stored.size) {
    QUIB_ERROR("Storage:Pack: Loading %s - received %d bytes, expected %d", entry.name.c_str(),
               static_cast<int>(got), static_cast<int>(stored.size));
  }
  if (entry.scrambled) {
    // The table was read at mount; if the file changed since, its bytes are returned as read.
    if (std::optional<FileBuffer> plain = Descramble(stored.data.get(), stored.size)) {
      return std::move(*plain);
    }
  }
  // An unscrambled entry comes back as stored, stored_size bytes long.
  return stored;
}

}  // namespace quib
