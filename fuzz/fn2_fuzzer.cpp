// TrueType font descriptors (fonts/NAME.fn2), read through storage as the text renderer reads
// them.
#include "fuzz_support.h"
#include "text/true_text_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quib::fuzz::MountFiles({{"fonts/fuzz.fn2", std::string(quib::fuzz::AsText(data, size))}});
  quib::fuzz::Refusable([&] { (void)quib::ReadFontDescriptor("fuzz", 24.0f); });
  return 0;
}
