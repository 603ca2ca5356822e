// ZIP archives (".pak"): the central directory walked through libzip with the engine's
// password, then every entry loaded and checked.
#include "fuzz_support.h"
#include "quib/build_settings.h"
#include "storage/zip_container.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quib::fuzz::MemoryFile file(data, size);
  quib::fuzz::Refusable([&] {
    quib::ZipContainer zip;
    if (!zip.Open(file.path(), quib::build_settings::kZipPassword)) return;
    for (const quib::ZipEntry& entry : zip.entries()) {
      quib::fuzz::Refusable([&] {
        quib::FileInfo info;
        zip.Stat(entry.name, info);
        (void)zip.loadEntry(entry);
      });
    }
    quib::SearchResults results;
    zip.Search("*", results, true, true);
  });
  return 0;
}
