// Pictures written into locked texture levels: the B, G, R, A order at the level's pitch, and a
// disposable picture handed back to the system as its rows are copied.
#include "render/d3d9/d3d9_texture_fill.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace quib {
namespace {

struct FreeBytes {
  void operator()(uint8_t* bytes) const { std::free(bytes); }
};

TEST(D3D9TextureFill, DisposablePictureIsHandedBackAndTheTextureIsWhole) {
  // 256 pixels a row: several bands of whole pages, on page boundaries.
  const int width = 256, height = 1200;
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  const size_t bytes = size_t(width) * height * 4;
  for (bool disposable : {false, true}) {
    SCOPED_TRACE(disposable ? "disposable" : "kept");
    std::unique_ptr<uint8_t[], FreeBytes> picture(
        static_cast<uint8_t*>(std::aligned_alloc(page, (bytes + page - 1) / page * page)));
    ASSERT_TRUE(picture);
    auto value = [](size_t i) { return uint8_t(i % 251 + 1); };  // never 0
    for (size_t i = 0; i < bytes; ++i) picture[i] = value(i);

    const int pitch = width * 4 + 16;
    std::vector<uint8_t> level(size_t(pitch) * height);
    TextureUpload upload;
    upload.image = ImageView{picture.get(), width, height, true};
    upload.source_disposable = disposable;
    FillLockedFromImage(upload, cpu::Format::kA8R8G8B8, cpu::LockedRect{pitch, level.data()});

    size_t wrong_texels = 0, kept_bytes = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const size_t i = (size_t(y) * width + x) * 4;
        const uint8_t* texel = &level[size_t(y) * pitch + size_t(x) * 4];
        if (texel[0] != value(i + 2) || texel[1] != value(i + 1) || texel[2] != value(i) ||
            texel[3] != value(i + 3)) {
          ++wrong_texels;
        }
      }
    }
    for (size_t i = 0; i < bytes; ++i) kept_bytes += picture[i] != 0;
    EXPECT_EQ(wrong_texels, 0u);
    // Handed back, every page of the picture reads as zero; kept, it is untouched.
    EXPECT_EQ(kept_bytes, disposable ? 0u : bytes);
  }
}

}  // namespace
}  // namespace quib
