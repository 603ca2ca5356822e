// PNG images through libpng.
#include "fuzz_support.h"
#include "render/image/image_loader.h"

// Decodes each input as a PNG into a surface and then clears it; refused inputs are swallowed.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quib::fuzz::Refusable([&] {
    quib::Surface surface;
    quib::DecodeSurface(surface, "fuzz.png", data, size);
    quib::ClearSurface(surface);
  });
  return 0;
}
