/*
 * Checks that a screenshot from the OpenGL renderer holds the letter-boxed game area pixel for
 * pixel. Before each test the fixture mounts a fresh temporary directory as writable storage, and
 * it deletes that directory afterwards. The test draws four boxes and saves one BMP under
 * screenshots. An external Python script decodes the BMP, and each decoded row is compared with
 * the same row of the read-back buffer.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "opengl_test_support.h"
#include "render/render.h"
#include "storage/storage.h"

namespace quib::test {
namespace {

// A fresh writable directory for the screenshots.
class OpenGLScreenshotTest : public OpenGLRenderTest {
 protected:
  void SetUp() override {
    OpenGLRenderTest::SetUp();
    if (IsSkipped()) return;
    std::string pattern = (std::filesystem::temp_directory_path() / "quib_gl_XXXXXX").string();
    // mkdtemp replaces the XXXXXX inside pattern's own buffer, so pattern then names the directory
    // it created.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
    ASSERT_TRUE(TheStorage().AddFileSystemContainer(directory_.string(), true));
  }
  void TearDown() override {
    OpenGLRenderTest::TearDown();
    TheStorage().Shutdown();
    if (!directory_.empty()) std::filesystem::remove_all(directory_);
  }

  std::filesystem::path directory_;
};

// The reader's output: a header line, then one line of hexadecimal R, G, B per row.
std::vector<std::string> ReadWithPython(const std::filesystem::path& bmp) {
  const char* data = std::getenv("QUIB_TEST_DATA");
  const std::string command = std::string(QUIB_PYTHON3) + " '" + data + "/read_bmp.py' '" +
                              bmp.string() + "' 2>&1";
  // stderr is merged into the pipe, so a failing script's message becomes lines[0], which the size
  // assertion prints. pclose closes the pipe on every return.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::vector<std::string> lines;
  if (!pipe) return lines;
  char buffer[4096];
  std::string text;
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) text.append(buffer, got);
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// Each channel becomes two lowercase hex digits, so a pixel takes six characters and pixel x
// starts at offset x * 6; a pure red pixel gives "ff0000".
std::string HexRow(const BackBuffer& back, int left, int y, int width) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (int x = left; x < left + width; ++x) {
    for (int channel : back.at(x, y)) {
      hex += kDigits[channel >> 4];
      hex += kDigits[channel & 15];
    }
  }
  return hex;
}

TEST_F(OpenGLScreenshotTest, ScreenshotReadByAnIndependentReaderMatchesTheGameArea) {
  const float red[3] = {1, 0, 0};
  const float green[3] = {0, 1, 0};
  const float blue[3] = {0, 0, 1};
  const float grey[3] = {0.5f, 0.5f, 0.5f};
  // With no blending, each box's colour is written unchanged, so exact bytes can be compared.
  SetBlendMode(BlendMode::kNone);
  DrawBox(0, 0, 0, 8, 8, 0, 1, 1, red);
  DrawBox(kDesignWidth - 8, 0, 0, 8, 8, 0, 1, 1, green);
  DrawBox(0, kDesignHeight - 8, 0, 8, 8, 0, 1, 1, blue);
  DrawBox(20, 15, 0, 10, 3, 0, 1, 1, grey);
  ASSERT_TRUE(TakeScreenshot());
  const BackBuffer back = ReadBack();

  std::vector<std::filesystem::path> shots;
  for (const auto& entry : std::filesystem::directory_iterator(directory_ / "screenshots")) {
    shots.push_back(entry.path());
  }
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].extension(), ".bmp");

  const std::vector<std::string> lines = ReadWithPython(shots[0]);
  ASSERT_EQ(lines.size(), static_cast<size_t>(kDesignHeight + 1))
      << (lines.empty() ? "" : lines[0]);
  EXPECT_EQ(lines[0], "64 48 32 0");
  // The letter-boxed game area only: the window's margins are left out.
  for (int y = 0; y < kDesignHeight; ++y) {
    // Row y of the file is compared with back-buffer columns 16 to 79, the 64 design pixels that
    // follow the 16-pixel left margin.
    EXPECT_EQ(lines[y + 1], HexRow(back, kGameLeft, y, kDesignWidth)) << "row " << y;
  }
  // And what was drawn is where it was drawn.
  EXPECT_EQ(lines[1].substr(0, 6), "ff0000");
  EXPECT_EQ(lines[1].substr((kDesignWidth - 1) * 6, 6), "00ff00");
  EXPECT_EQ(lines[kDesignHeight].substr(0, 6), "0000ff");
  // Column 8 lies just right of the 8-wide red box, so it keeps the cleared black.
  EXPECT_EQ(lines[1].substr(8 * 6, 6), "000000");
}

}  // namespace
}  // namespace quib::test
