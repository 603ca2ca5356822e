// BMP files and screenshots of the letter-boxed game area.
#include <cstring>
#include <string>
#include <vector>

#include "diag/log.h"
#include "render/image/surface.h"
#include "render/render.h"
#include "render_test_support.h"
#include "support/log_capture.h"

namespace quib::test {
namespace {

// Assembles four bytes at `at` least significant first, as BMP headers store them. The top byte is
// cast to uint32_t before the 24-bit shift so that the shift does not push into the sign bit of a
// promoted int.
uint32_t Read32(const std::vector<uint8_t>& bytes, size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}
uint16_t Read16(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

class ScreenshotTest : public RendererTest {
 protected:
  GameFolder folder_;
};

TEST_F(ScreenshotTest, SavesTheGameAreaBottomUpAsA32BitBmp) {
  // A 1280 x 1024 back buffer with a 1024 x 768 design size gives scale min(1280/1024, 1024/768) =
  // 1.25. The game area is therefore 768 * 1.25 = 960 rows high and starts (1024 - 960) / 2 = 32
  // rows down.
  StartRenderer(BackendKind::kD3D9, 1280, 1024, 1024, 768);
  LogCapture log;
  ASSERT_TRUE(TakeScreenshot());
  // Only the letter-boxed band is read back, in back-buffer pixels, while the log below reports
  // the same area in design pixels.
  EXPECT_EQ(backend().callsStartingWith("readBackBuffer"),
            std::vector<std::string>{"readBackBuffer 0 32 1280 960"});
  EXPECT_TRUE(log.contains(
      "TakeScreenshot: \"screenshots/screen000.bmp\", srcRect={0, 0, 1024, 768}, "
      "destSize={1024, 768}"));
  const std::vector<uint8_t> file = folder_.read("screenshots/screen000.bmp");
  // At 4 bytes a pixel every row is 5120 bytes, already a multiple of four, so the pixel data has
  // no row padding.
  const size_t pixels = 1280u * 960u * 4u;
  ASSERT_EQ(file.size(), 54 + pixels);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  // The header holds the total size, a data offset of 54 (the 14-byte file header plus the 40-byte
  // info header), and then the info header's own size.
  EXPECT_EQ(Read32(file, 2), 54 + pixels);
  EXPECT_EQ(Read32(file, 10), 54u);
  EXPECT_EQ(Read32(file, 14), 40u);
  EXPECT_EQ(Read32(file, 18), 1280u);
  // A positive height marks the rows as stored bottom-up.
  EXPECT_EQ(Read32(file, 22), 960u);
  EXPECT_EQ(Read16(file, 26), 1);
  EXPECT_EQ(Read16(file, 28), 32);
  EXPECT_EQ(Read32(file, 34), pixels);
  // The first stored row is the game area's bottom row (back-buffer row 32 + 959).
  EXPECT_EQ(Read32(file, 54), RecordingBackend::BackBufferPixel(0, 991));
  EXPECT_EQ(Read32(file, 54 + 4 * 5), RecordingBackend::BackBufferPixel(5, 991));
  // The last stored pixel is the game area's top-right one: column 1279 of back-buffer row 32.
  EXPECT_EQ(Read32(file, file.size() - 4), RecordingBackend::BackBufferPixel(1279, 32));

  // A second capture takes the next free number instead of overwriting screen000.
  ASSERT_TRUE(TakeScreenshot());
  EXPECT_FALSE(folder_.read("screenshots/screen001.bmp").empty());
}

TEST_F(ScreenshotTest, AnEmptyGameAreaFailsWithoutReadingOrWriting) {
  StartRenderer(BackendKind::kD3D9, 1280, 1024, 1024, 768);
  // Minimised: the window has no client area.
  TheRenderer().back_buffer_width = 0;
  TheRenderer().back_buffer_height = 0;
  // With a zero back buffer the mapped game area is empty, and the capture must give up before it
  // reads back or writes anything.
  ComputeViewMapping();
  EXPECT_FALSE(TakeScreenshot());
  EXPECT_TRUE(backend().callsStartingWith("readBackBuffer").empty());
  EXPECT_TRUE(folder_.read("screenshots/screen000.bmp").empty());
}

TEST_F(ScreenshotTest, AFailedReadBackSavesNothing) {
  StartRenderer(BackendKind::kD3D9);
  backend().fail_read_back = true;
  EXPECT_FALSE(TakeScreenshot());
  EXPECT_TRUE(folder_.read("screenshots/screen000.bmp").empty());
}

TEST_F(ScreenshotTest, BmpNamesGetTheirExtensionAndStayInTheWritableFolder) {
  Surface surface;
  ASSERT_NE(AllocateSurface(surface, 2, 3, true), nullptr);
  std::memset(surface.pixels, 0xab, surface.byteCount());
  ASSERT_TRUE(SaveSurfaceAsBMP(surface, "shot"));
  // The 24 pixel bytes are 2 x 3 x 4.
  EXPECT_EQ(folder_.read("shot.bmp").size(), 54u + 24u);
  // Only a dot in the last path component makes an extension.
  ASSERT_TRUE(SaveSurfaceAsBMP(surface, "dir.v2/shot"));
  EXPECT_EQ(folder_.read("dir.v2/shot.bmp").size(), 54u + 24u);
  // The extension check accepts upper case.
  EXPECT_TRUE(SaveSurfaceAsBMP(surface, "upper.BMP"));
  // A name that climbs out of the writable folder is refused.
  EXPECT_FALSE(SaveSurfaceAsBMP(surface, "../outside.bmp"));
  EXPECT_FALSE(SaveSurfaceAsBMP(Surface{}, "empty.bmp"));
  LogCapture log;
  EXPECT_THROW(SaveSurfaceAsBMP(surface, "shot.png"), ErrorException);
  EXPECT_TRUE(log.contains("WARNING: SaveSurfaceAsBMP(shot.png) - wrong file extension!"));
}

}  // namespace
}  // namespace quib::test
