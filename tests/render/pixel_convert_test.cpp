// 16-bit pixels and error-diffusion dithering.
#include "render/pixel_convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace quib {
namespace {

// A horizontal grey ramp 0..255, rows identical.
std::vector<uint8_t> GreyRamp(int rows) {
  std::vector<uint8_t> pixels;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < 256; ++x) pixels.insert(pixels.end(), {uint8_t(x), uint8_t(x), uint8_t(x), 255});
  }
  return pixels;
}

// Mean of (stored red level scaled back to bytes - source byte) over the picture.
double MeanRedError(const std::vector<uint16_t>& packed, int rows) {
  double sum = 0;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < 256; ++x) sum += (packed[static_cast<size_t>(y) * 256 + x] >> 11) * 8.0 - x;
  }
  return sum / (rows * 256.0);
}

TEST(PixelConvertTest, GreyRampWithoutDitheringShows32Steps) {
  const std::vector<uint8_t> ramp = GreyRamp(1);
  const std::vector<uint16_t> packed = ConvertTo565(ImageView{ramp.data(), 256, 1, false}, false);
  std::set<int> reds;
  for (uint16_t p : packed) reds.insert(p >> 11);
  EXPECT_EQ(reds.size(), 32u);
  EXPECT_EQ(packed[255], 0xffff);
  EXPECT_EQ(packed[0], 0x0000);
}

TEST(PixelConvertTest, DitheringKeepsTheRampsLocalMeanAndItsEnds) {
  const int rows = 16;
  const std::vector<uint8_t> ramp = GreyRamp(rows);
  const ImageView image{ramp.data(), 256, rows, false};
  const std::vector<uint16_t> dithered = ConvertTo565(image, true);
  // Neighbouring pixels of one grey mix two levels, so there is no step of 8 everywhere:
  // averaged over 8 columns, the stored levels follow the ramp closely.
  for (int block = 0; block < 32; ++block) {
    double sum = 0, source = 0;
    for (int y = 0; y < rows; ++y) {
      for (int x = block * 8; x < block * 8 + 8; ++x) {
        sum += (dithered[static_cast<size_t>(y) * 256 + x] >> 11) * 255.0 / 31;
        source += x;
      }
    }
    EXPECT_NEAR(sum / (rows * 8), source / (rows * 8), 6.0) << "block " << block;
  }
  // Cutting the low bits darkens by 3.5 on average; the diffused error makes up for it.
  EXPECT_NEAR(MeanRedError(ConvertTo565(image, false), rows), -3.5, 1e-9);
  EXPECT_NEAR(MeanRedError(dithered, rows), 0.0, 1.5);
  // The ends keep their values: black stays black, white stays white.
  EXPECT_EQ(dithered[0], 0x0000);
  EXPECT_EQ(dithered[255], 0xffff);
  // The picture itself is not changed.
  EXPECT_EQ(ramp[4 * 100], 100);
}

TEST(PixelConvertTest, FourFourFourFourInBothChannelOrders) {
  const uint8_t pixel[] = {0x12, 0x34, 0x56, 0x78};
  const ImageView image{pixel, 1, 1, true};
  EXPECT_EQ(ConvertTo4444(image, false, Order4444::kRGBA), std::vector<uint16_t>{0x1357});
  EXPECT_EQ(ConvertTo4444(image, false, Order4444::kARGB), std::vector<uint16_t>{0x7135});
  EXPECT_TRUE(ConvertTo565(ImageView{}, true).empty());
}

}  // namespace
}  // namespace quib
