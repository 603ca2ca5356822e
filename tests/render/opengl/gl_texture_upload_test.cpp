/*
 * Tests the helpers that turn RGBA image bytes into what a GL texture upload needs: internal
 * format, pixel format, type, a byte count and a data pointer. Pictures with alpha go up as 8-bit
 * RGBA or as 4-4-4-4 words, and opaque ones as 3-byte RGB or as 5-6-5 words. A null pixel pointer
 * asks for a blank texture and gets a zero-filled buffer of the same size. The result's data
 * points either into its own bytes or words vectors or straight at the caller's pixels, which must
 * then stay alive for the upload.
 */
#include "render/opengl/gl_texture_upload.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace quib {
namespace {

struct FormatCase {
  bool has_alpha;
  bool sixteen_bit;
  GLint internal_format;
  GLenum format;
  GLenum type;
  // For 2 x 2 pixels: 4 * 4 = 16 bytes for RGBA, 4 * 3 = 12 for RGB, and 4 * 2 = 8 for either
  // 16-bit packing.
  size_t bytes;  // for the 2 x 2 picture
};

TEST(GLTextureUploadTest, EachPictureKindGetsItsFormats) {
  const FormatCase cases[] = {
      {true, false, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 16},
      {false, false, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 12},
      {true, true, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 8},
      {false, true, GL_RGB5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 8},
  };
  const std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40};
  for (const FormatCase &c : cases) {
    SCOPED_TRACE(testing::Message() << "alpha " << c.has_alpha << " 16-bit " << c.sixteen_bit);
    // Each format runs twice, once with real pixels and once with null for a blank texture, and
    // both must give the same formats and size.
    for (const uint8_t *pixels : {rgba.data(), static_cast<const uint8_t *>(nullptr)}) {
      const GLTexturePixels out =
          PrepareTexturePixels(ImageView{pixels, 2, 2, c.has_alpha}, c.sixteen_bit, false);
      EXPECT_EQ(out.internal_format, c.internal_format);
      EXPECT_EQ(out.format, c.format);
      EXPECT_EQ(out.type, c.type);
      EXPECT_EQ(out.byteCount, c.bytes);
      ASSERT_NE(out.data, nullptr);
      if (!pixels) {  // blank textures start zero-filled
        const std::vector<uint8_t> zeros(c.bytes, 0);
        EXPECT_EQ(std::memcmp(out.data, zeros.data(), c.bytes), 0);
      }
    }
  }
}

TEST(GLTextureUploadTest, OpaquePicturesAreRepackedToThreeBytes) {
  const std::vector<uint8_t> rgba = {1, 2, 3, 255, 4, 5, 6, 255};
  const GLTexturePixels out =
      PrepareTexturePixels(ImageView{rgba.data(), 2, 1, false}, false, false);
  // The alpha bytes (255) are dropped, leaving three bytes a pixel in the result's own vector.
  const std::vector<uint8_t> expected = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(out.bytes, expected);
  EXPECT_EQ(out.data, out.bytes.data());
}

TEST(GLTextureUploadTest, PicturesWithAlphaAreUploadedWithoutACopy) {
  const std::vector<uint8_t> rgba(16, 7);
  const GLTexturePixels out =
      PrepareTexturePixels(ImageView{rgba.data(), 2, 2, true}, false, false);
  // No conversion is needed, so data is the caller's pointer, not a copy.
  EXPECT_EQ(out.data, rgba.data());
}

TEST(GLTextureUploadTest, SixteenBitPixelsPutRedInTheTopBits) {
  const std::vector<uint8_t> red = {255, 0, 0, 255};
  const GLTexturePixels with_alpha =
      PrepareTexturePixels(ImageView{red.data(), 1, 1, true}, true, false);
  ASSERT_EQ(with_alpha.words.size(), 1u);
  // In 4-4-4-4, red 255 keeps its top nibble 0xF in the highest bits and alpha 255 gives 0xF in
  // the lowest, so 0xF00F; in 5-6-5, red 31 fills the top five bits, so 0xF800.
  EXPECT_EQ(with_alpha.words[0], 0xF00F);
  const GLTexturePixels opaque =
      PrepareTexturePixels(ImageView{red.data(), 1, 1, false}, true, false);
  ASSERT_EQ(opaque.words.size(), 1u);
  EXPECT_EQ(opaque.words[0], 0xF800);
}

TEST(GLTextureUploadTest, RegionFormats) {
  const uint8_t alpha[] = {0, 200};
  // kAlpha expands each byte to a white RGBA pixel, 8 bytes for 2 pixels; kRGB uploads the
  // caller's 3 bytes directly.
  const GLTexturePixels white = PrepareRegionPixels(alpha, 2, 1, RegionFormat::kAlpha);
  const std::vector<uint8_t> expected = {255, 255, 255, 0, 255, 255, 255, 200};
  EXPECT_EQ(white.bytes, expected);
  EXPECT_EQ(white.format, static_cast<GLenum>(GL_RGBA));
  const uint8_t rgb[] = {1, 2, 3};
  const GLTexturePixels direct = PrepareRegionPixels(rgb, 1, 1, RegionFormat::kRGB);
  EXPECT_EQ(direct.format, static_cast<GLenum>(GL_RGB));
  EXPECT_EQ(direct.data, rgb);
  EXPECT_EQ(direct.byteCount, 3u);
}

}  // namespace
}  // namespace quib
