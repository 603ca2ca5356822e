// String tables, read through storage line by line as the engine reads a language file.
#include "formats/string_table.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quib::fuzz::MountFiles({{"strings.txt", std::string(quib::fuzz::AsText(data, size))}});
  quib::fuzz::Refusable([&] {
    size_t bytes = 0;
    quib::LoadStringsFile("strings.txt", [&](std::string_view key, std::string_view value) {
      bytes += key.size() + value.size();
    });
    if (bytes > size * 2 + 64) __builtin_trap();  // an escape never makes text longer
  });
  return 0;
}
