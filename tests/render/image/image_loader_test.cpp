#include "render/image/image_loader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "render/image/png_parser.h"
#include "render/image/stb_parser.h"
#include "storage/storage.h"
#include "support/log_capture.h"

namespace quib {
namespace {

using Pixel = std::array<int, 4>;
const Pixel kRed = {255, 0, 0, 255};
const Pixel kGreen = {0, 255, 0, 255};
const Pixel kBlue = {0, 0, 255, 255};
const Pixel kWhite = {255, 255, 255, 255};

// The fixture folder mounted as the only container.
class ImageLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* data = std::getenv("QUIB_TEST_DATA");
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(TheStorage().AddFileSystemContainer(std::string(data) + "/fixtures", false));
  }
  void TearDown() override { TheStorage().Shutdown(); }

  static Pixel At(const Surface& s, int x, int y) {
    const uint8_t* p = s.pixels + (static_cast<size_t>(y) * s.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
  }
  static std::vector<Pixel> Row(const Surface& s, int y) {
    std::vector<Pixel> row;
    for (int x = 0; x < s.width; ++x) row.push_back(At(s, x, y));
    return row;
  }
};

struct PictureCase {
  const char* file;
  bool has_alpha;
  std::vector<Pixel> row0;
};

TEST_F(ImageLoaderTest, DecodesEveryPngKindToRgba) {
  const PictureCase cases[] = {
      {"grey.png", false, {{0, 0, 0, 255}, {64, 64, 64, 255}, {191, 191, 191, 255}, kWhite}},
      {"grey_alpha.png", true, {{128, 128, 128, 255}, {128, 128, 128, 128}, {128, 128, 128, 0},
                                {128, 128, 128, 64}}},
      // Palette with a transparency chunk: alpha comes from the chunk after expansion.
      {"palette_alpha.png", true, {kRed, kGreen, kBlue, {0, 0, 0, 0}}},
      {"palette_opaque.png", false, {kRed, kGreen, kBlue, kWhite}},
      {"rgba.png", true, {kRed, {0, 255, 0, 128}, {0, 0, 255, 0}, {128, 128, 128, 64}}},
      {"interlaced.png", true, {kRed, {0, 255, 0, 128}, {0, 0, 255, 0}, {128, 128, 128, 64}}},
      // 16-bit samples keep their high byte (0x12C0 -> 0x12).
      {"rgb16.png", false, {kRed, {18, 18, 18, 255}, kBlue, kWhite}},
      // Upper-case extension: stb_image reads it, with the same result as libpng.
      {"picture.PNG", true, {kRed, {0, 255, 0, 128}, {0, 0, 255, 0}, {128, 128, 128, 64}}},
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.file);
    Surface surface;
    LoadSurface(surface, c.file);
    ASSERT_NE(surface.pixels, nullptr);
    EXPECT_EQ(surface.width, 4);
    EXPECT_EQ(surface.height, 2);
    EXPECT_EQ(surface.has_alpha, c.has_alpha);
    EXPECT_TRUE(surface.owns_pixels);
    EXPECT_EQ(Row(surface, 0), c.row0);
  }
}

TEST_F(ImageLoaderTest, GreyRowsComeOutInOrder) {
  Surface surface;
  LoadSurface(surface, "grey.png");
  const std::vector<Pixel> row1 = {
      {255, 255, 255, 255}, {191, 191, 191, 255}, {64, 64, 64, 255}, {0, 0, 0, 255}};
  EXPECT_EQ(Row(surface, 1), row1);
}

TEST_F(ImageLoaderTest, ParserFollowsTheExactLowerCaseExtension) {
  EXPECT_NE(dynamic_cast<PNGParser*>(ImageParserForPath("a/b.png").get()), nullptr);
  for (const char* path : {"a/b.PNG", "b.Png", "b.jpg", "b.png.jpg", "dir.png/file", "png"}) {
    SCOPED_TRACE(path);
    EXPECT_NE(dynamic_cast<STBParser*>(ImageParserForPath(path).get()), nullptr);
  }
}

TEST_F(ImageLoaderTest, JpegAndItsSeparateAlphaImageBothLoad) {
  Surface picture;
  LoadSurface(picture, "photo.jpg");
  ASSERT_EQ(picture.width, 8);
  ASSERT_EQ(picture.height, 8);
  EXPECT_FALSE(picture.has_alpha);
  const Pixel p = At(picture, 3, 4);
  EXPECT_NEAR(p[0], 200, 2);
  EXPECT_NEAR(p[1], 100, 2);
  EXPECT_NEAR(p[2], 50, 2);
  EXPECT_EQ(p[3], 255);

  Surface alpha;
  LoadSurface(alpha, "photo_alpha.png");
  ASSERT_EQ(alpha.width, 8);
  ASSERT_EQ(alpha.height, 8);
  EXPECT_FALSE(alpha.has_alpha);
  EXPECT_EQ(At(alpha, 0, 0), (Pixel{255, 255, 255, 255}));
  EXPECT_EQ(At(alpha, 5, 7), (Pixel{0, 0, 0, 255}));
}

TEST_F(ImageLoaderTest, LoadingReplacesWhatTheSurfaceHeld) {
  Surface surface;
  LoadSurface(surface, "photo.jpg");
  LoadSurface(surface, "rgba.png");
  EXPECT_EQ(surface.width, 4);
  EXPECT_EQ(surface.height, 2);
  EXPECT_TRUE(surface.has_alpha);
}

struct FatalCase {
  const char* file;
  const char* message;
};

TEST_F(ImageLoaderTest, UndecodableFilesAreFatalWithTheirMessage) {
  const FatalCase cases[] = {
      {"grey.jpg", "Invalid image - must be 24 bit or 24 bit + alpha."},
      {"corrupt.png", "Problems loading PNG image."},
      {"truncated.png", "Problems loading PNG image."},
      // Not a picture stb_image knows: the file ends in the stb_image failure text.
      {"make_fixtures.sh",
       "Problems loading image.\nIf this is a progressive JPEG, then they're not supported."},
  };
  for (const FatalCase& c : cases) {
    SCOPED_TRACE(c.file);
    LogCapture log;
    Surface surface;
    EXPECT_THROW(LoadSurface(surface, c.file), ErrorException);
    EXPECT_TRUE(log.contains(c.message)) << log.text();
    EXPECT_EQ(surface.pixels, nullptr);
  }
}

TEST_F(ImageLoaderTest, GreyAlphaPngReadByStbIsFatal) {
  // The same grey + alpha file under an upper-case name goes to stb_image, which refuses
  // two-channel pictures.
  FileBuffer file = TheStorage().LoadFile("grey_alpha.png", true);
  LogCapture log;
  Surface surface;
  EXPECT_THROW(DecodeSurface(surface, "grey_alpha.PNG", file.data.get(), file.size),
               ErrorException);
  EXPECT_TRUE(log.contains("Invalid image - must be 24 bit or 24 bit + alpha.")) << log.text();
}

TEST_F(ImageLoaderTest, PngReaderStopsAtEveryCutAndNeverReadsPastTheEnd) {
  // Every prefix of a valid file that stops before the image data is complete, each in a
  // buffer of exactly its size (so ASan sees any read beyond it), is refused cleanly. (Only
  // the 12-byte end chunk may be missing: the picture is whole without it.)
  FileBuffer whole = TheStorage().LoadFile("rgba.png", true);
  const size_t image_end = whole.size - 12;
  for (size_t cut = 0; cut < image_end; cut += 3) {
    SCOPED_TRACE(cut);
    std::vector<uint8_t> prefix(whole.data.get(), whole.data.get() + cut);
    LogCapture log;
    Surface surface;
    EXPECT_THROW(PNGParser().parse(prefix.empty() ? nullptr : prefix.data(), prefix.size()),
                 ErrorException);
    EXPECT_TRUE(log.contains("Problems loading PNG image.")) << log.text();
  }
}

TEST_F(ImageLoaderTest, OversizedPngHeaderIsRefusedBeforeAllocating) {
  // A valid header that claims 100000 x 1 pixels; the rest of the file is irrelevant.
  FileBuffer whole = TheStorage().LoadFile("rgba.png", true);
  std::vector<uint8_t> bytes(whole.data.get(), whole.data.get() + whole.size);
  bytes[16] = 0x00;
  bytes[17] = 0x01;
  bytes[18] = 0x86;
  bytes[19] = 0xA0;  // width 100000
  const uLong crc = crc32(0, bytes.data() + 12, 17);  // "IHDR" and its 13 bytes
  for (int i = 0; i < 4; ++i) bytes[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
  LogCapture log;
  EXPECT_THROW(PNGParser().parse(bytes.data(), bytes.size()), ErrorException);
  EXPECT_TRUE(log.contains("Problems loading PNG image.")) << log.text();
}

TEST_F(ImageLoaderTest, OversizedBmpHeaderIsRefusedBeforeDecoding) {
  // A 24-bit BMP header that claims 20000 x 1 pixels with no pixel data behind it.
  std::vector<uint8_t> bmp(54, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(2, 54);
  put32(10, 54);
  put32(14, 40);
  put32(18, 20000);
  put32(22, 1);
  bmp[26] = 1;
  bmp[28] = 24;
  LogCapture log;
  EXPECT_THROW(STBParser().parse(bmp.data(), bmp.size()), ErrorException);
  EXPECT_TRUE(log.contains("out of range")) << log.text();
}

// A PNG chunk: length, type, data and CRC, as the file stores it. declared_length stands in
// for the real length when it is not zero (a chunk that claims more than follows).
std::vector<uint8_t> PngChunk(const char* type, const std::vector<uint8_t>& data,
                              uint32_t declared_length = 0) {
  std::vector<uint8_t> chunk;
  uint32_t length = declared_length ? declared_length : static_cast<uint32_t>(data.size());
  for (int i = 3; i >= 0; --i) chunk.push_back(static_cast<uint8_t>(length >> (8 * i)));
  chunk.insert(chunk.end(), type, type + 4);
  chunk.insert(chunk.end(), data.begin(), data.end());
  uLong crc = crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
  for (int i = 3; i >= 0; --i) chunk.push_back(static_cast<uint8_t>(crc >> (8 * i)));
  return chunk;
}

// The signature and an IHDR of width x height, 8-bit RGBA.
std::vector<uint8_t> PngHeader(uint32_t width, uint32_t height) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  for (uint32_t v : {width, height}) {
    for (int i = 3; i >= 0; --i) ihdr.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  std::vector<uint8_t> chunk = PngChunk("IHDR", ihdr);
  png.insert(png.end(), chunk.begin(), chunk.end());
  return png;
}

// A header followed by a (broken) image data chunk, so that the decoder gets past the chunks
// before the picture and checks the size.
std::vector<uint8_t> PngWithData(uint32_t width, uint32_t height) {
  std::vector<uint8_t> png = PngHeader(width, height);
  std::vector<uint8_t> idat = PngChunk("IDAT", {0x78, 0x9C, 0x03, 0x00});
  png.insert(png.end(), idat.begin(), idat.end());
  return png;
}

// A 57-byte file whose text (or unknown) chunk declares up to 2 GiB: the chunk is skipped as
// it streams by, never allocated, and the file is refused for ending early.
TEST_F(ImageLoaderTest, PngChunkDeclaringMoreThanTheFileHoldsIsNeverAllocated) {
  const std::pair<const char*, uint32_t> chunks[] = {
      {"tEXt", 1u << 30}, {"zTXt", 0x7FFFFFFFu}, {"iCCP", 1u << 30}, {"prIv", 1u << 30}};
  for (const auto& [type, declared] : chunks) {
    SCOPED_TRACE(type);
    std::vector<uint8_t> bytes = PngHeader(1, 1);
    std::vector<uint8_t> chunk = PngChunk(type, std::vector<uint8_t>(16, 'a'), declared);
    bytes.insert(bytes.end(), chunk.begin(), chunk.end() - 4);  // no room for its CRC
    ASSERT_EQ(bytes.size(), 57u);
    LogCapture log;
    EXPECT_THROW(PNGParser().parse(bytes.data(), bytes.size()), ErrorException);
    EXPECT_TRUE(log.contains("Problems loading PNG image.")) << log.text();
    EXPECT_FALSE(log.contains("refused to allocate")) << log.text();
  }
}

// The same through stb_image (a ".PNG" name), where an image data chunk is gathered into a
// buffer grown by the length it declares: such a chunk is refused before stb_image sees it.
TEST_F(ImageLoaderTest, StbRefusesPngChunksRunningPastTheEndBeforeDecoding) {
  for (const uint32_t declared : {1u << 30, 0x7FFFFFF0u, 17u}) {
    SCOPED_TRACE(declared);
    std::vector<uint8_t> bytes = PngHeader(4, 2);
    std::vector<uint8_t> chunk = PngChunk("IDAT", std::vector<uint8_t>(16, 'a'), declared);
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    LogCapture log;
    Surface surface;
    EXPECT_THROW(DecodeSurface(surface, "big.PNG", bytes.data(), bytes.size()), ErrorException);
    EXPECT_TRUE(log.contains("a PNG chunk runs past the end of the file")) << log.text();
  }
}

// Sides within the limit, pixels past it: refused from the header, before the picture is
// allocated, by both decoders.
TEST_F(ImageLoaderTest, ImagesOfMorePixelsThanTheLimitAreRefusedFromTheirHeader) {
  for (auto [width, height] : {std::pair{16384u, 16384u}, std::pair{8193u, 8192u},
                               std::pair{16384u, 4097u}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    std::vector<uint8_t> bytes = PngWithData(width, height);
    LogCapture log;
    EXPECT_THROW(PNGParser().parse(bytes.data(), bytes.size()), ErrorException);
    EXPECT_TRUE(log.contains("more pixels than an image may have")) << log.text();
  }
  // At the limit the header passes (the missing data then ends the decoding).
  std::vector<uint8_t> at_limit = PngWithData(16384, 4096);
  LogCapture log;
  EXPECT_THROW(PNGParser().parse(at_limit.data(), at_limit.size()), ErrorException);
  EXPECT_FALSE(log.contains("more pixels than an image may have")) << log.text();

  std::vector<uint8_t> bmp(54, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(2, 54);
  put32(10, 54);
  put32(14, 40);
  put32(18, 9000);
  put32(22, 9000);
  bmp[26] = 1;
  bmp[28] = 24;
  LogCapture bmp_log;
  EXPECT_THROW(STBParser().parse(bmp.data(), bmp.size()), ErrorException);
  EXPECT_TRUE(bmp_log.contains("image size 9000x9000 out of range")) << bmp_log.text();
}

TEST_F(ImageLoaderTest, MissingFileIsReportedByStorage) {
  LogCapture log;
  Surface surface;
  EXPECT_THROW(LoadSurface(surface, "nothing_here.png"), ErrorException);
  EXPECT_TRUE(log.contains("nothing_here.png")) << log.text();
}

}  // namespace
}  // namespace quib
