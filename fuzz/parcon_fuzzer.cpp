// Parcon files (particle effects, bitmap font parameters), read through storage as the
// engine reads them; an include names a file that is not there.
#include "formats/parcon.h"
#include "fuzz_support.h"

namespace {

void ReadAll(const quib::ParconList& list) {
  for (int index = 0; index < static_cast<int>(list.size()); ++index) {
    quib::ParconCursor at{&list, index};
    if (const quib::ParconList* sublist = quib::ParconSublist(at)) {
      ReadAll(*sublist);
      continue;
    }
    (void)quib::ParconText(at);
    if (index + 1 < static_cast<int>(list.size())) {
      quib::ParconCursor next{&list, index};
      (void)quib::ParconNextFloat(next, 0.0f);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quib::fuzz::MountFiles({{"fuzz.txt", std::string(quib::fuzz::AsText(data, size))}});
  quib::fuzz::Refusable([&] {
    quib::ParconReader reader;
    quib::ParconOpenRequired(reader, "fuzz.txt");
    ReadAll(quib::ParconParse(reader));
  });
  return 0;
}
