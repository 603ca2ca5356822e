// qstore documents (the configuration file, TrueType descriptors): parsed, then every value
// read back through the getters.
#include "formats/qstore.h"
#include "fuzz_support.h"

namespace {

void ReadAll(const quib::QStoreNode& node) {
  for (const auto& [key, value] : node.values()) {
    int number = 0;
    bool flag = false;
    node.GetInt(key, number);
    node.GetBool(key, flag);
    (void)node.GetFloatOr(key, 0.0f);
  }
  for (const auto& [key, child] : node.children()) ReadAll(*child);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quib::fuzz::Refusable([&] {
    auto document = quib::Parse("fuzz.txt", quib::fuzz::AsText(data, size));
    ReadAll(document->root());
  });
  return 0;
}
