// Sprite atlas files (the sprite table beside an image).
#include "fuzz_support.h"
#include "render/texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quib::fuzz::Refusable([&] { (void)quib::ParseSpriteAtlas(quib::fuzz::AsText(data, size)); });
  return 0;
}
