// Images other than PNG (JPEG, BMP, TGA, GIF, PSD, ...) through stb_image; the file name
// only picks the decoder, stb_image recognises the format by its content.
#include "fuzz_support.h"
#include "render/image/image_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quib::fuzz::Refusable([&] {
    quib::Surface surface;
    quib::DecodeSurface(surface, "fuzz.jpg", data, size);
    quib::ClearSurface(surface);
  });
  return 0;
}
