// Shared helpers of the renderer tests: a renderer on the recording back end, a game folder
// mounted in storage, and small image files written on the spot.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "render/recording_backend.h"
#include "render/render.h"

namespace quib::test {

// A fresh renderer state with the recording back end, initialised for the given back buffer
// and design size; everything is torn down again after the test.
class RendererTest : public ::testing::Test {
 protected:
  void TearDown() override;

  // Starts the renderer; backend() is the recording back end afterwards.
  void StartRenderer(BackendKind kind, int back_buffer_width = 1024, int back_buffer_height = 768,
                     int design_width = 1024, int design_height = 768);
  RecordingBackend& backend() { return *backend_; }

  // A vertex as the core handed it over, turned back into design coordinates.
  static RenderVertex DesignVertex(const RenderVertex& prepared, BackendKind kind);

 private:
  RecordingBackend* backend_ = nullptr;
};

// A temporary folder mounted as the only (and writable) storage container.
class GameFolder {
 public:
  GameFolder();
  ~GameFolder();
  GameFolder(const GameFolder&) = delete;
  GameFolder& operator=(const GameFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }
  void writeText(const std::string& relative, const std::string& text) const;
  std::vector<uint8_t> read(const std::string& relative) const;

 private:
  std::string path_;
};

// RGBA pixels, rows top to bottom.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;

  Picture(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4) {}
  uint8_t* at(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// A PNG of the picture with the given channels (1 grey, 2 grey + alpha, 3 RGB, 4 RGBA; grey
// takes the red byte, alpha the alpha byte).
void WritePng(const std::string& path, const Picture& picture, int channels);
// An uncompressed TGA of the picture: 24-bit (alpha dropped) or 32-bit with its alpha.
void WriteTga(const std::string& path, const Picture& picture, bool with_alpha = false);

}  // namespace quib::test
