// The scene render fixture: a Lua state with the engine's classes (SceneTest), a renderer on
// the recording back end and a game folder with a small sprite sheet ("sheet.png": frames f0
// to f9 of 8 x 8 and a 64 x 16 "wide" sprite; "plain.png" 32 x 32).
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "render/texture.h"
#include "render_test_support.h"
#include "scene/game_class.h"
#include "scene_test_support.h"
#include "script/luna.h"

namespace quib::test {

// The renderer fixture of the render tests, used as a member.
class RendererHarness : public RendererTest {
 public:
  using RendererTest::backend;
  using RendererTest::DesignVertex;
  using RendererTest::StartRenderer;
  void Stop() { RendererTest::TearDown(); }
  void TestBody() override {}
};

class SceneRenderTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    folder_ = std::make_unique<GameFolder>();
    Picture sheet(128, 16);
    WritePng(*folder_ / "sheet.png", sheet, 4);
    // Ten 8 x 8 frames f0 .. f9 (hotspot 4, 4) and a 64 x 16 "wide" sprite.
    std::string atlas;
    for (int i = 0; i < 10; ++i) {
      atlas += "f" + std::to_string(i) + " " + std::to_string(i * 8) + " 0 8 8 4 4\n";
    }
    atlas += "wide 64 0 64 16 32 8\n";
    folder_->writeText("sheet.txt", atlas);
    WritePng(*folder_ / "plain.png", Picture(32, 32), 4);
    renderer_.StartRenderer(BackendKind::kD3D9);
    AllocateBatchLayers();
  }
  void TearDown() override {
    SceneTest::TearDown();  // the Lua state first: it owns the scene and its textures
    renderer_.Stop();
    folder_.reset();
  }

  RecordingBackend& backend() { return renderer_.backend(); }
  // Renders the scene s and flushes the batches, recording only that.
  void RenderScene() {
    backend().clearRecording();
    Run("s:render()");
    FlushBatches(kAllBatchLayers);
  }
  size_t CallIndex(const std::string& call) const {
    const auto& calls = renderer_backend().calls;
    return static_cast<size_t>(std::find(calls.begin(), calls.end(), call) - calls.begin());
  }
  const RecordingBackend& renderer_backend() const {
    return const_cast<RendererHarness&>(renderer_).backend();
  }
  template <class T>
  T* Global(const char* name) {
    lua_getglobal(state_, name);
    T* object = dynamic_cast<T*>(LuaToObject(state_, -1));
    lua_pop(state_, 1);
    return object;
  }

  RendererHarness renderer_;
  std::unique_ptr<GameFolder> folder_;
};

// x of the first vertex of each quad of a draw, in design pixels.
inline std::vector<int> QuadLefts(const RecordedDraw& draw) {
  std::vector<int> lefts;
  for (size_t i = 0; i + 3 < draw.vertices.size(); i += 4) {
    RenderVertex v = RendererHarness::DesignVertex(draw.vertices[i], BackendKind::kD3D9);
    lefts.push_back(static_cast<int>(std::lround(v.x)));
  }
  return lefts;
}

}  // namespace quib::test
