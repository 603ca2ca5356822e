// N alpha-blended 32x32 sprites from one texture at 1024x768, drawn through the whole renderer
// (DrawImage, batching, the back end, present) with each back end in one run. Prints sprites
// per second for both and their ratio.
//
//   SDL_VIDEODRIVER=offscreen build/bench/quib_sprite_bench [--benchmark_filter=...]
//
// The OpenGL back end runs on whatever driver the offscreen video driver finds (Mesa's
// llvmpipe here); each of its frames ends with a one-pixel read-back so that the time counts
// the finished drawing, as the software device's does.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "diag/log.h"
#include "platform/window.h"
#include "render/render.h"
#include "render/cpu_device/cpu_device.h"
#include "render/render_backend.h"
#include "render/texture.h"

namespace quib {
namespace {

constexpr int kWidth = 1024, kHeight = 768, kSpriteSize = 32;

struct SpriteScene {
  Texture* texture = nullptr;
  std::vector<std::pair<float, float>> positions;
};

// Starts the renderer on one back end; false (with the reason) when it cannot be made here.
bool StartRenderer(bool opengl, std::string& why) {
  DestroyRenderBackend();
  CloseWindow();
  RendererState& r = TheRenderer();
  r = RendererState();
  r.use_opengl = opengl;
  r.design_width = kWidth;
  r.design_height = kHeight;
  r.back_buffer_width = kWidth;
  r.back_buffer_height = kHeight;
  WindowSettings settings;
  settings.title = "quib sprite benchmark";
  settings.client_width = kWidth;
  settings.client_height = kHeight;
  settings.opengl = opengl;
  if (!OpenWindow(settings, why)) return false;
  try {
    InitRenderer();
  } catch (const ErrorException&) {
    why = "the back end cannot start here";
    return false;
  }
  AllocateBatchLayers(1);
  return true;
}

SpriteScene MakeScene(int sprites) {
  SpriteScene scene;
  scene.texture = CreateBlankTexture(kSpriteSize, kSpriteSize, 0, 0, true, false, false, false, false);
  std::vector<uint8_t> pixels(kSpriteSize * kSpriteSize * 4);
  for (int y = 0; y < kSpriteSize; ++y) {
    for (int x = 0; x < kSpriteSize; ++x) {
      uint8_t* p = &pixels[size_t(y * kSpriteSize + x) * 4];
      int dx = x - 16, dy = y - 16;
      p[0] = uint8_t(x * 8), p[1] = uint8_t(y * 8), p[2] = 200;
      p[3] = uint8_t(dx * dx + dy * dy < 256 ? 255 - (dx * dx + dy * dy) : 0);  // a soft disc
    }
  }
  UpdateTextureRegion(scene.texture, pixels.data(), 0, 0, kSpriteSize, kSpriteSize, RegionFormat::kRGBA);
  std::mt19937 rng(12345);
  for (int i = 0; i < sprites; ++i) {
    scene.positions.emplace_back(float(rng() % (kWidth - kSpriteSize)), float(rng() % (kHeight - kSpriteSize)));
  }
  return scene;
}

void DrawFrame(const SpriteScene& scene) {
  BeginFrameRendering();
  for (const auto& [x, y] : scene.positions) {
    DrawImage(x, y, 0, kSpriteSize, kSpriteSize, 0, 0, 1, 1, scene.texture, 0, 1, 1, 1, nullptr, 0, 0, 0, 0, 0, 0);
  }
  EndFrameRendering();
  uint8_t pixel[4];
  TheRenderBackend()->readBackBuffer(0, 0, 1, 1, pixel);
  PresentFrame();
}

// threads: the software device's thread count (0: its default).
void BM_Sprites(benchmark::State& state, bool opengl, int threads) {
  cpu::SetDefaultDeviceThreads(threads);
  std::string why;
  if (!StartRenderer(opengl, why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  SpriteScene scene = MakeScene(int(state.range(0)));
  DrawFrame(scene);  // warm-up
  for (auto _ : state) DrawFrame(scene);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["sprites_per_second"] =
      benchmark::Counter(double(state.iterations() * state.range(0)), benchmark::Counter::kIsRate);
  ReleaseTexture(scene.texture);
  CollectTextures();
  DestroyRenderBackend();
  CloseWindow();
}

BENCHMARK_CAPTURE(BM_Sprites, d3d9, false, 0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Sprites, d3d9_one_thread, false, 1)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Sprites, opengl, true, 0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Collects sprites per second by back end and count for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      auto it = run.counters.find("sprites_per_second");
      if (it != run.counters.end()) rates_[run.benchmark_name()] = it->second.value;
    }
  }
  void printSummary() const {
    for (const char* n : {"1000", "10000"}) {
      auto d3d = rates_.find(std::string("BM_Sprites/d3d9/") + n + "/real_time");
      auto gl = rates_.find(std::string("BM_Sprites/opengl/") + n + "/real_time");
      std::printf("N = %s: software device %.0f sprites/s, OpenGL %.0f sprites/s", n,
                  d3d != rates_.end() ? d3d->second : 0.0, gl != rates_.end() ? gl->second : 0.0);
      if (d3d != rates_.end() && gl != rates_.end() && gl->second > 0) {
        std::printf(", ratio %.2f", d3d->second / gl->second);
      }
      std::printf("\n");
    }
  }

 private:
  std::map<std::string, double> rates_;
};

}  // namespace
}  // namespace quib

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  quib::SetHeadless(true);
  quib::LogSetConsoleSink(nullptr);
  benchmark::Initialize(&argc, argv);
  quib::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printSummary();
  quib::StopVideo();
  benchmark::Shutdown();
  return 0;
}
