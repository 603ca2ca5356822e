// 20 particle emitters of 500 particles each: effect updates per second (simulation only) and
// frames per second drawing all of them through the renderer on the default back end (the
// software device; each frame ends with a one-pixel read-back so that the time counts the
// finished drawing). Prints both, with the particles per second they mean.
//
//   SDL_VIDEODRIVER=offscreen build/bench/quib_particle_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "diag/log.h"
#include "particles/particle.h"
#include "particles/particle_random.h"
#include "platform/window.h"
#include "render/render.h"
#include "render/texture.h"
#include "storage/storage.h"

namespace quib {
namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kEmitters = 20;
constexpr int kParticles = 500;
constexpr float kStep = 1.0f / 60.0f;

// A full pool from the first update (the burst), kept full by the flow; one second of life.
constexpr char kEffect[] =
    "(generator (texture spark) (particle_limit 500) (blending add)\n"
    "  (burst [0 500]) (flow 0 600)\n"
    "  (starting_velocity 0 20 120) (starting_direction 0 0 360) (gravity 10 40)\n"
    "  (radial_acceleration -5 5)\n"
    "  (starting_rotation 0 0 360) (particle_spin 0 90)\n"
    "  (particle_alpha [0 1] [1 0]) (particle_scale [0 0.5] [1 1.5])\n"
    "  (particle_color [0 1 0.8 0.3] [1 0.3 0.4 1]))\n";

// A folder with the effect and a soft 16 x 16 disc as an uncompressed 32-bit TGA, mounted as
// the only storage container.
class BenchFolder {
 public:
  BenchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quib-particles-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
    std::ofstream(path_ + "/effect.txt") << kEffect;
    std::vector<uint8_t> tga(18 + 16 * 16 * 4, 0);
    tga[2] = 2;
    tga[12] = 16;
    tga[14] = 16;
    tga[16] = 32;
    tga[17] = 0x28;  // top row first, 8 alpha bits
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        uint8_t* p = &tga[18 + size_t(y * 16 + x) * 4];
        float dx = x - 7.5f, dy = y - 7.5f;
        float d = dx * dx + dy * dy;
        p[0] = p[1] = p[2] = 255;
        p[3] = d < 64 ? uint8_t(255 - d * 4) : 0;
      }
    }
    std::ofstream(path_ + "/spark.tga", std::ios::binary)
        .write(reinterpret_cast<const char*>(tga.data()), std::streamsize(tga.size()));
    TheStorage().AddFileSystemContainer(path_, false);
  }
  ~BenchFolder() {
    TheStorage().Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

 private:
  std::string path_;
};

bool StartRenderer(std::string& why) {
  DestroyRenderBackend();
  CloseWindow();
  RendererState& r = TheRenderer();
  r = RendererState();
  r.use_opengl = false;  // the default back end
  r.design_width = kWidth;
  r.design_height = kHeight;
  r.back_buffer_width = kWidth;
  r.back_buffer_height = kHeight;
  WindowSettings settings;
  settings.title = "quib particle benchmark";
  settings.client_width = kWidth;
  settings.client_height = kHeight;
  settings.opengl = false;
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

// kEmitters effects on a 5 x 4 grid, run for a second so every pool is full and mixed in age.
std::vector<std::unique_ptr<ParticleEffect>> MakeEffects() {
  SeedParticleRandom(1);
  std::vector<std::unique_ptr<ParticleEffect>> effects;
  for (int i = 0; i < kEmitters; ++i) {
    effects.push_back(LoadParticleEffect("effect.txt"));
    SetEmitterPosition(*effects.back(), 112.0f + float(i % 5) * 200.0f, 100.0f + float(i / 5) * 190.0f);
  }
  for (int frame = 0; frame < 60; ++frame) {
    for (auto& effect : effects) UpdateParticleEffect(*effect, kStep);
  }
  return effects;
}

int LiveParticles(const std::vector<std::unique_ptr<ParticleEffect>>& effects) {
  int live = 0;
  for (const auto& effect : effects) {
    for (const auto& generator : effect->generators) live += generator->liveParticleCount();
  }
  return live;
}

void Finish(benchmark::State& state, std::vector<std::unique_ptr<ParticleEffect>>& effects,
            const char* counter, double per_iteration) {
  state.counters["live_particles"] = LiveParticles(effects);
  state.counters[counter] =
      benchmark::Counter(double(state.iterations()) * per_iteration, benchmark::Counter::kIsRate);
  state.counters["particles_per_second"] = benchmark::Counter(
      double(state.iterations()) * kEmitters * kParticles, benchmark::Counter::kIsRate);
  effects.clear();
  CollectTextures();
  DestroyRenderBackend();
  CloseWindow();
}

// One iteration: every emitter advances one 1/60 s step.
void BM_ParticleUpdate(benchmark::State& state) {
  std::string why;
  if (!StartRenderer(why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  BenchFolder folder;
  auto effects = MakeEffects();
  for (auto _ : state) {
    for (auto& effect : effects) UpdateParticleEffect(*effect, kStep);
  }
  Finish(state, effects, "emitter_updates_per_second", kEmitters);
}

// One iteration: one frame drawing every emitter.
void BM_ParticleDraw(benchmark::State& state) {
  std::string why;
  if (!StartRenderer(why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  BenchFolder folder;
  auto effects = MakeEffects();
  for (auto _ : state) {
    BeginFrameRendering();
    for (const auto& effect : effects) RenderParticleEffect(*effect);
    EndFrameRendering();
    uint8_t pixel[4];
    TheRenderBackend()->readBackBuffer(0, 0, 1, 1, pixel);
    PresentFrame();
  }
  Finish(state, effects, "frames_per_second", 1);
}

BENCHMARK(BM_ParticleUpdate)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ParticleDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quib

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  quib::SetHeadless(true);
  quib::LogSetConsoleSink(nullptr);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  quib::StopVideo();
  benchmark::Shutdown();
  return 0;
}
