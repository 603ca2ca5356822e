#include "video/yuv_conversion.h"

#include <gtest/gtest.h>

#include <vector>

namespace quib {
namespace {

struct PixelCase {
  int y, u, v;
  int r, g, b;
};

// Expected values worked out from the 13-bit tables (coefficient x 8192 truncated, sum >> 13,
// below 0 gives 0, 2^21 or more gives 255); rounding the real-valued formula would give
// 213/66 for the first row and 242/176 for the second.
TEST(YuvConversionTest, PixelsFollowTheFixedPointTablesBitExactly) {
  const PixelCase cases[] = {
      {100, 60, 200, 212, 65, 0},     {180, 100, 160, 241, 175, 134},
      {128, 128, 128, 130, 130, 130}, {16, 128, 128, 0, 0, 0},
      {235, 128, 128, 254, 254, 254}, {81, 90, 240, 254, 0, 0},
      {255, 0, 255, 255, 225, 19},    {0, 255, 0, 0, 35, 237},
      {17, 129, 127, 0, 1, 3},        {200, 150, 100, 169, 228, 255},
  };
  for (const PixelCase& c : cases) {
    RgbPixel pixel = ConvertYuvPixel(TheYuvTables(), c.y, c.u, c.v);
    EXPECT_EQ(pixel.r, c.r) << c.y << " " << c.u << " " << c.v;
    EXPECT_EQ(pixel.g, c.g) << c.y << " " << c.u << " " << c.v;
    EXPECT_EQ(pixel.b, c.b) << c.y << " " << c.u << " " << c.v;
  }
}

// A 4:2:0 picture inside a larger coded frame stored bottom-up (negative strides): the
// visible part starts at an odd offset, so its chroma columns and rows are shared unevenly.
TEST(YuvConversionTest, HonoursStridesOffsetsAndChromaSubsampling) {
  const int frame_w = 8, frame_h = 6;
  std::vector<uint8_t> luma(frame_w * frame_h), cb(4 * 3), cr(4 * 3);
  for (int y = 0; y < frame_h; ++y) {
    for (int x = 0; x < frame_w; ++x)
      luma[(frame_h - 1 - y) * frame_w + x] = static_cast<uint8_t>(16 + 10 * x + y);
  }
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      cb[(2 - y) * 4 + x] = static_cast<uint8_t>(100 + 20 * x + y);
      cr[(2 - y) * 4 + x] = static_cast<uint8_t>(140 - 10 * x + 5 * y);
    }
  }
  YuvPicture picture;
  picture.planes[0] = {luma.data() + (frame_h - 1) * frame_w, -frame_w, frame_w, frame_h};
  picture.planes[1] = {cb.data() + 2 * 4, -4, 4, 3};
  picture.planes[2] = {cr.data() + 2 * 4, -4, 4, 3};
  picture.picture_x = 1;
  picture.picture_y = 1;
  const int width = 5, height = 4;
  const size_t out_stride = width * 3 + 2;  // padded rows stay untouched
  std::vector<uint8_t> out(out_stride * height, 0xEE);
  ConvertYuvToRgb(picture, width, height, out.data(), out_stride);
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const int fx = column + 1, fy = row + 1;
      RgbPixel expected =
          ConvertYuvPixel(TheYuvTables(), 16 + 10 * fx + fy, 100 + 20 * (fx / 2) + fy / 2,
                          140 - 10 * (fx / 2) + 5 * (fy / 2));
      const uint8_t* got = &out[row * out_stride + column * 3];
      EXPECT_EQ(got[0], expected.r) << row << "," << column;
      EXPECT_EQ(got[1], expected.g) << row << "," << column;
      EXPECT_EQ(got[2], expected.b) << row << "," << column;
    }
    EXPECT_EQ(out[row * out_stride + width * 3], 0xEE);
  }
}

}  // namespace
}  // namespace quib
