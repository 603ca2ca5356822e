/*
 * Builds a pack archive in one pass through AtomicOutput. First it writes zeros where the header
 * and entry table will go, then each file's bytes (scrambled when selected). Last it writes the
 * table over those zeros and commits. Every size and offset is stored as a 32-bit word, so the
 * whole archive must end below 4 GiB. The two selections decide, name by name, whether a file is
 * scrambled or, when it already begins with the 00 0F marker, kept as it is.
 */
#include "pack_writer.h"

#include <limits>

#include "file_io.h"
#include "storage/scramble.h"
#include "tool_error.h"

namespace quib {
namespace {

// The header is two words: a reserved zero and the entry count.
constexpr uint64_t kHeaderSize = 8;
// Each entry is three words (name length, size, offset) followed by the name bytes, with no
// terminator.
constexpr uint64_t kEntryHeaderSize = 12;
constexpr uint64_t kLargestOffset = std::numeric_limits<uint32_t>::max();

// Writes the low 32 bits little-endian, so 0x01020304 becomes 04 03 02 01.
void PutWord(std::vector<uint8_t>& out, uint64_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

struct StoredEntry {
  uint32_t size = 0;
  uint32_t offset = 0;
};

}  // namespace

PackSummary WritePack(const std::vector<SourceFile>& files, ScrambleSelection& scramble,
                      ScrambleSelection& keep_scrambled, const std::filesystem::path& output) {
  uint64_t table_size = kHeaderSize;
  // For example, names "a.lua" and "b/c.png" give 8 + (12 + 5) + (12 + 7) = 44 bytes.
  for (const SourceFile& file : files) table_size += kEntryHeaderSize + file.name.size();
  // This is checked before the output is created, so a table that can't fit writes nothing.
  if (table_size > kLargestOffset) throw ToolError("too many files for one pack archive");

  AtomicOutput archive(output);
  // The table's size depends on the names only: the data goes after room left for it, and
  // the table is written once every offset is known.
  std::vector<uint8_t> placeholder(static_cast<size_t>(table_size), 0);
  archive.write(placeholder.data(), placeholder.size());

  PackSummary summary;
  std::vector<StoredEntry> stored(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    const SourceFile& file = files[i];
    std::vector<uint8_t> content = ReadWholeFile(file.path);
    const bool scrambled = scramble.selects(file.name);
    const bool keep = keep_scrambled.selects(file.name);
    if (scrambled && keep) {
      throw ToolError(Quoted(file.path) + " is selected by both --scramble and --keep-scrambled");
    }
    const bool marked = IsScrambled(content.data(), content.size());
    if (marked && !scrambled && !keep) {
      throw ToolError(Quoted(file.path) +
                      " begins with the bytes 00 0F, which the engine takes for a scrambled "
                      "file and descrambles on load. Use --scramble \"" + file.name +
                      "\" to store it so that it reads back exactly as it is, or "
                      "--keep-scrambled \"" + file.name +
                      "\" if it was scrambled on purpose and the engine is to descramble it.");
    }
    // Counted as scrambled even though the bytes are stored unchanged, because the engine
    // descrambles the file on load.
    if (marked && keep) ++summary.scrambled;
    FileBuffer scrambled_copy;
    const uint8_t* data = content.data();
    size_t size = content.size();
    if (scrambled) {
      if (size > kLargestFile - 2) {
        throw ToolError(Quoted(file.path) + " is too large to be scrambled (2 GiB or more)");
      }
      scrambled_copy = Scramble(content.data(), content.size());
      data = scrambled_copy.data.get();
      size = scrambled_copy.size;
      ++summary.scrambled;
    }
    // The sum is computed in 64 bits, so the check itself can't overflow.
    if (archive.size() + size > kLargestOffset) {
      throw ToolError("the archive would be 4 GiB or larger; split the data into several packs");
    }
    // Writes go in sequence, so the current archive size is where this file's data begins.
    stored[i] = {static_cast<uint32_t>(size), static_cast<uint32_t>(archive.size())};
    archive.write(data, size);
  }

  std::vector<uint8_t> table;
  table.reserve(static_cast<size_t>(table_size));
  PutWord(table, 0);  // reserved
  PutWord(table, files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    PutWord(table, files[i].name.size());
    PutWord(table, stored[i].size);
    PutWord(table, stored[i].offset);
    table.insert(table.end(), files[i].name.begin(), files[i].name.end());
  }
  // The table is exactly table_size bytes, so it overwrites the zero placeholder and nothing else.
  archive.writeAt(0, table.data(), table.size());
  summary.files = files.size();
  // The size is read before commit, which closes the output.
  summary.bytes = archive.size();
  archive.commit();
  return summary;
}

}  // namespace quib
