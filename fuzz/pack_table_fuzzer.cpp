// Pack archives (".pck"): the table read at mount, then every entry loaded.
#include "fuzz_support.h"
#include "storage/pack_container.h"

// Puts the input in an in-memory file, opens it as a pack, then stats and loads every table entry.
// It traps when a loaded entry's size differs from its table size, and finally runs a wildcard
// search.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quib::fuzz::MemoryFile file(data, size);
  quib::fuzz::Refusable([&] {
    quib::PackContainer pack;
    if (!pack.Open(file.path())) return;
    for (const quib::PackEntry& entry : pack.entries()) {
      quib::FileInfo info;
      pack.Stat(entry.name, info);
      quib::FileBuffer content = pack.loadEntry(entry);
      if (content && content.size != static_cast<size_t>(entry.size)) __builtin_trap();
    }
    quib::SearchResults results;
    pack.Search("*", results, true, true);
  });
  return 0;
}
