/*
 * Tests the Surface helpers: allocation that zero-fills and keeps its array when the size is
 * unchanged, refusal of out-of-range sizes by emptying the surface, clearing, resized and
 * rectangular copies, pixels borrowed from a caller's vector, white pictures built from alpha
 * bytes, and moves. Numbered builds a surface whose bytes record their own coordinates, so a copy
 * test can read any pixel and tell where it came from. PixelAt reads the layout all tests assume:
 * four RGBA bytes a pixel, rows packed one after another.
 */
#include "render/image/surface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace quib {
namespace {

// A w x h surface whose pixel (x, y) is (x, y, 7, 9).
Surface Numbered(int w, int h) {
  // Red and green hold x and y truncated to a byte; blue 7 and alpha 9 are markers that set copied
  // pixels apart from the zero fill outside a source.
  Surface s;
  uint8_t* p = AllocateSurface(s, w, h, true);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x, p += 4) {
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(y);
      p[2] = 7;
      p[3] = 9;
    }
  }
  return s;
}

// The offset is (y * width + x) * 4, widened to size_t before multiplying; for (2, 1) on a width
// of 4 it is (1 * 4 + 2) * 4 = 24.
const uint8_t* PixelAt(const Surface& s, int x, int y) {
  return s.pixels + (static_cast<size_t>(y) * s.width + x) * 4;
}

TEST(SurfaceTest, AllocateZeroFillsAndReusesTheArrayForTheSameSize) {
  Surface s;
  uint8_t* first = AllocateSurface(s, 3, 2, true);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(s.has_alpha);
  EXPECT_TRUE(s.owns_pixels);
  std::vector<uint8_t> zeros(3 * 2 * 4, 0);
  EXPECT_EQ(std::memcmp(s.pixels, zeros.data(), zeros.size()), 0);
  // The array is dirtied so that the second call of the same size is seen to zero it again, not
  // merely hand it back.
  std::memset(first, 0xAB, zeros.size());

  EXPECT_EQ(AllocateSurface(s, 3, 2, false), first);
  EXPECT_FALSE(s.has_alpha);
  EXPECT_EQ(std::memcmp(s.pixels, zeros.data(), zeros.size()), 0);

  // A different size (5 x 1) must still succeed and replace width and height.
  ASSERT_NE(AllocateSurface(s, 5, 1, false), nullptr);
  EXPECT_EQ(s.width, 5);
  EXPECT_EQ(s.height, 1);
}

TEST(SurfaceTest, AllocateRefusesSizesOutOfRange) {
  // Zero and negative sides, a width one past kMaxSurfaceSide and a height of 1 << 30 are all
  // refused; each case starts from a filled 2 x 2 surface to show that a refusal drops the old
  // pixels and size as well.
  const int sizes[][2] = {{0, 4}, {4, 0}, {-1, 4}, {kMaxSurfaceSide + 1, 1}, {1, 1 << 30}};
  for (const auto& size : sizes) {
    Surface s = Numbered(2, 2);
    EXPECT_EQ(AllocateSurface(s, size[0], size[1], true), nullptr);
    EXPECT_EQ(s.pixels, nullptr);
    EXPECT_EQ(s.width, 0);
    EXPECT_EQ(s.height, 0);
  }
}

TEST(SurfaceTest, ClearResetsEveryField) {
  std::vector<uint8_t> shared;
  Surface s;
  // A borrowed 2 x 2 surface grows the vector to 2 * 2 * 4 = 16 bytes; clearing resets owns_pixels
  // to true without touching that vector.
  BorrowSurfaceBuffer(s, 2, 2, shared);
  ClearSurface(s);
  EXPECT_EQ(s.pixels, nullptr);
  EXPECT_EQ(s.width, 0);
  EXPECT_EQ(s.height, 0);
  EXPECT_FALSE(s.has_alpha);
  EXPECT_TRUE(s.owns_pixels);
  EXPECT_EQ(shared.size(), 16u);  // the shared buffer is left alone
}

TEST(SurfaceTest, ResizedCopyKeepsTheOverlapInTheTopLeftCorner) {
  // From the 3 x 2 source, pixel (2, 1) of the 4 x 3 copy keeps (2, 1, 7, 9), while column 3 and
  // row 2 lie outside the source and read as zero.
  const Surface source = Numbered(3, 2);
  auto bigger = CopySurfaceResized(source, 4, 3);
  ASSERT_NE(bigger, nullptr);
  EXPECT_TRUE(bigger->has_alpha);
  EXPECT_EQ(PixelAt(*bigger, 2, 1)[0], 2);
  EXPECT_EQ(PixelAt(*bigger, 2, 1)[1], 1);
  EXPECT_EQ(PixelAt(*bigger, 2, 1)[2], 7);
  EXPECT_EQ(PixelAt(*bigger, 3, 0)[2], 0);  // outside the source: zero
  EXPECT_EQ(PixelAt(*bigger, 0, 2)[3], 0);

  auto smaller = CopySurfaceResized(source, 2, 1);
  ASSERT_NE(smaller, nullptr);
  EXPECT_EQ(PixelAt(*smaller, 1, 0)[0], 1);
  EXPECT_EQ(PixelAt(*smaller, 1, 0)[2], 7);
}

// Right and bottom are exclusive and the rectangle is clipped to the 4 x 3 source: (1, 1, 3, 3)
// gives 2 x 2 from (1, 1), (-5, -5, 2, 1) gives 2 x 1 from (0, 0), and (2, 0, 100, 100) gives 2 x
// 3 from (2, 0).
TEST(SurfaceTest, RectCopyIsLimitedToTheSource) {
  const Surface source = Numbered(4, 3);
  struct Case {
    int left, top, right, bottom;
    int width, height, first_x, first_y;
  };
  const Case cases[] = {
      {1, 1, 3, 3, 2, 2, 1, 1},
      {-5, -5, 2, 1, 2, 1, 0, 0},
      {2, 0, 100, 100, 2, 3, 2, 0},
  };
  for (const Case& c : cases) {
    auto part = CopySurfaceRect(source, c.left, c.top, c.right, c.bottom);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->width, c.width);
    EXPECT_EQ(part->height, c.height);
    EXPECT_EQ(PixelAt(*part, 0, 0)[0], c.first_x);
    EXPECT_EQ(PixelAt(*part, 0, 0)[1], c.first_y);
    // The last pixel holding first + size - 1 shows that the rows were copied in place, not
    // shifted.
    EXPECT_EQ(PixelAt(*part, c.width - 1, c.height - 1)[0], c.first_x + c.width - 1);
    EXPECT_EQ(PixelAt(*part, c.width - 1, c.height - 1)[1], c.first_y + c.height - 1);
  }
  // An empty width, a reversed rectangle and one starting at the source's right edge all leave
  // nothing to copy, so each gives null.
  EXPECT_EQ(CopySurfaceRect(source, 2, 1, 2, 3), nullptr);
  EXPECT_EQ(CopySurfaceRect(source, 3, 1, 1, 3), nullptr);
  EXPECT_EQ(CopySurfaceRect(source, 4, 0, 9, 3), nullptr);
}

TEST(SurfaceTest, BorrowedBufferGrowsButIsNeverFreedByTheSurface) {
  std::vector<uint8_t> shared(8, 0);
  {
    Surface s;
    // The vector grows from 8 to 3 * 2 * 4 = 24 bytes, and the surface writes straight into its
    // data.
    uint8_t* pixels = BorrowSurfaceBuffer(s, 3, 2, shared);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(shared.size(), 24u);
    EXPECT_EQ(pixels, shared.data());
    EXPECT_FALSE(s.owns_pixels);
    EXPECT_TRUE(s.has_alpha);
    pixels[23] = 42;
  }  // destroying the surface leaves the buffer (ASan would see a bad free)
  EXPECT_EQ(shared[23], 42);

  Surface small;
  // A 1 x 1 surface needs only 4 bytes, so the vector keeps its 24.
  BorrowSurfaceBuffer(small, 1, 1, shared);
  EXPECT_EQ(shared.size(), 24u);  // never shrinks
}

TEST(SurfaceTest, FromAlphaMakesWhitePixels) {
  const uint8_t alpha[] = {0, 128, 255, 7};
  Surface s;
  // Alpha bytes are taken in row order, so index i is pixel (i % 2, i / 2) on this width of 2.
  ASSERT_TRUE(SurfaceFromAlpha(s, 2, 2, alpha));
  EXPECT_TRUE(s.has_alpha);
  for (int i = 0; i < 4; ++i) {
    const uint8_t* p = PixelAt(s, i % 2, i / 2);
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 255);
    EXPECT_EQ(p[2], 255);
    EXPECT_EQ(p[3], alpha[i]);
  }
}

TEST(SurfaceTest, MovingHandsThePixelsOver) {
  Surface a = Numbered(2, 2);
  uint8_t* pixels = a.pixels;
  // Moving takes the pointer rather than copying pixels and leaves the source null; move
  // assignment then drops c's own 1 x 1 pixels in favour of b's.
  Surface b(std::move(a));
  EXPECT_EQ(b.pixels, pixels);
  EXPECT_EQ(a.pixels, nullptr);  // NOLINT(bugprone-use-after-move)
  Surface c = Numbered(1, 1);
  c = std::move(b);
  EXPECT_EQ(c.pixels, pixels);
  EXPECT_EQ(c.width, 2);
}

}  // namespace
}  // namespace quib
