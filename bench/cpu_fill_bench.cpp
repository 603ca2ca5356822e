// Fill rate of the software device alone: frames of 26x37 sprites from a padded 32x64 texture at
// fractional positions (bilinear filtering, alpha blending), drawn in calls of 512 quads as the
// renderer batches them, with one and two threads, with and without the fill fast path.
//
//   build/bench/quib_cpu_fill_bench [--benchmark_filter=...]
//
// BM_FillKernel times the fill kernel alone at each SIMD level the processor has.
//
// Counters: pixels_per_second (covered pixels), and frame time as the benchmark's real time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "render/cpu_device/cpu_device.h"

namespace quib::cpu {
namespace {

// Times the software device filling alpha-blended, bilinear-filtered sprites, both through the
// device's indexed draw calls and through the bare row-fill kernel. MakeScene builds one device, a
// texture and a vertex list once, and DrawFrame then replays the whole list each timed iteration
// in calls of kQuadsPerCall quads. The index list holds only one call's worth of quads, and every
// call reuses it, because each call's vertex pointer starts at that call's first quad.
// BM_FillKernel skips the device and feeds FillBilinearRows fixed-point spans directly, once per
// SIMD level.
constexpr int kWidth = 1024, kHeight = 768;
constexpr float kSpriteWidth = 26, kSpriteHeight = 37;
constexpr int kQuadsPerCall = 512;

struct FillScene {
  std::unique_ptr<Device> device;
  std::vector<Vertex> vertices;
  std::vector<uint16_t> indices;
};

// With the translation in row 3, pixel x 0 maps to -1 and x 1024 maps to 1. Y is flipped, so y 0
// maps to 1 and y 768 maps to -1.
Matrix PixelProjection() {
  Matrix m{};
  m.m[0][0] = 2.0f / kWidth;
  m.m[3][0] = -1.0f;
  m.m[1][1] = -2.0f / kHeight;
  m.m[3][1] = 1.0f;
  m.m[2][2] = 1.0f;
  m.m[3][3] = 1.0f;
  return m;
}

FillScene MakeScene(int sprites, int threads, bool fill_fast_path) {
  // Called before Device::Create, so that the thread count is in place when the device is made.
  SetDefaultDeviceThreads(threads);
  FillScene scene;
  PresentParameters pp;
  pp.back_buffer_width = kWidth;
  pp.back_buffer_height = kHeight;
  Device::Create(pp, scene.device);
  Device& d = *scene.device;
  d.setFillFastPath(fill_fast_path);
  d.setTransform(TransformKind::kProjection, PixelProjection());
  d.setRenderState(RenderState::kCullMode, kCullNone);
  d.setRenderState(RenderState::kAlphaBlendEnable, 1);
  d.setRenderState(RenderState::kSrcBlend, kBlendSrcAlpha);
  d.setRenderState(RenderState::kDestBlend, kBlendInvSrcAlpha);
  d.setSamplerState(0, SamplerState::kMagFilter, kFilterLinear);
  d.setSamplerState(0, SamplerState::kAddressU, kAddressClamp);
  d.setSamplerState(0, SamplerState::kAddressV, kAddressClamp);
  std::shared_ptr<Texture> texture;
  d.createTexture(32, 64, Format::kA8R8G8B8, Usage::kNone, Pool::kManaged, texture);
  LockedRect locked;
  // A null rect locks the whole texture. Rows are stepped by locked.pitch rather than 32 * 4,
  // since the pitch may include padding.
  texture->lockRect(nullptr, locked);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 32; ++x) {
      // Alpha ramps up from each edge of the 26x37 area: distance 0 gives 15, 1 gives 75, and 4 or
      // more gives 255 after the cap. Texels in the padding get alpha 0.
      uint32_t alpha = x < 26 && y < 37 ? uint32_t(std::min(255, std::min({x, y, 25 - x, 36 - y}) * 60 + 15)) : 0;
      uint32_t texel = (alpha << 24) | uint32_t(x * 9) << 16 | uint32_t(y * 7) << 8 | 0x40u;
      std::memcpy(locked.bits + y * locked.pitch + x * 4, &texel, 4);
    }
  }
  texture->unlockRect();
  d.setTexture(0, texture);
  std::mt19937 rng(2026);
  std::uniform_real_distribution<float> px(-10, kWidth - 16), py(-10, kHeight - 27);
  for (int i = 0; i < sprites; ++i) {
    const float x = px(rng), y = py(rng);
    // The coordinates reach only the used 26x37 corner of the 32x64 texture: 26/32 = 0.8125 across
    // and 37/64 ≈ 0.578 down.
    const float u1 = kSpriteWidth / 32, v1 = kSpriteHeight / 64;
    // The index is taken modulo 2048, so the first vertex of each 512-quad call is numbered 0. For
    // example, quad 512 has 2048 vertices before it and gets base 0.
    const uint16_t base = uint16_t(scene.vertices.size() % (kQuadsPerCall * 4));
    scene.vertices.push_back({x, y, 0, 0xFFFFFFFFu, 0, 0});
    scene.vertices.push_back({x + kSpriteWidth, y, 0, 0xFFFFFFFFu, u1, 0});
    scene.vertices.push_back({x + kSpriteWidth, y + kSpriteHeight, 0, 0xFFFFFFFFu, u1, v1});
    scene.vertices.push_back({x, y + kSpriteHeight, 0, 0xFFFFFFFFu, 0, v1});
    // Indices are written only for the first 512 quads; later quads repeat the same pattern, so
    // their indices would be duplicates.
    if (scene.indices.size() < size_t(kQuadsPerCall) * 6) {
      scene.indices.insert(scene.indices.end(), {base, uint16_t(base + 1), uint16_t(base + 2), base,
                                                 uint16_t(base + 2), uint16_t(base + 3)});
    }
  }
  return scene;
}

void DrawFrame(FillScene& scene) {
  Device& d = *scene.device;
  d.clear(kClearTarget, 0xFF000000u, 1, 0);
  const size_t quads = scene.vertices.size() / 4;
  for (size_t first = 0; first < quads; first += kQuadsPerCall) {
    // For 10,000 sprites this makes 19 calls of 512 quads and a last call of 272. That last call
    // uses only the first 272 * 6 entries of the shared index list.
    const unsigned n = unsigned(std::min<size_t>(kQuadsPerCall, quads - first));
    d.drawIndexedPrimitiveUP(PrimitiveType::kTriangleList, 0, n * 4, n * 2, scene.indices.data(),
                             &scene.vertices[first * 4], sizeof(Vertex));
  }
  d.present();
}

void BM_Fill(benchmark::State& state, bool fill_fast_path) {
  const int sprites = int(state.range(0)), threads = int(state.range(1));
  FillScene scene = MakeScene(sprites, threads, fill_fast_path);
  // This first frame runs outside the timed loop.
  DrawFrame(scene);  // warm-up
  for (auto _ : state) DrawFrame(scene);
  // Counts the full 962 pixels of every sprite, including any part that lies past the target's
  // edge; x can start as low as -10.
  const double pixels = double(sprites) * kSpriteWidth * kSpriteHeight;
  state.counters["pixels_per_second"] =
      benchmark::Counter(pixels * double(state.iterations()), benchmark::Counter::kIsRate);
  // The label reports the SIMD level the device picked for itself.
  state.SetLabel(SimdLevelName(scene.device->simdLevel()));
}

// The fill kernel alone at each SIMD level: the rows of 10,000 unscaled 26x37 sprites at
// fractional positions straight into a target, without the device's set-up, so that the levels
// compare like with like. Levels the processor lacks are skipped.
void BM_FillKernel(benchmark::State& state) {
  const SimdLevel level = SimdLevel(state.range(0));
  if (level > BestSimdLevel()) {
    state.SkipWithError("the processor lacks this level");
    return;
  }
  constexpr int kTextureWidth = 32, kTextureHeight = 64, kSprites = 10000;
  std::vector<uint32_t> texels(size_t(kTextureWidth) * kTextureHeight);
  for (int y = 0; y < kTextureHeight; ++y) {
    for (int x = 0; x < kTextureWidth; ++x) {
      const uint32_t alpha = x < 26 && y < 37 ? uint32_t(std::min(255, std::min({x, y, 25 - x, 36 - y}) * 60 + 15)) : 0;
      texels[size_t(y) * kTextureWidth + size_t(x)] = (alpha << 24) | uint32_t(x * 9) << 16 | uint32_t(y * 7) << 8 | 0x40u;
    }
  }
  std::vector<uint32_t> target(size_t(kWidth) * kHeight, 0xFF000000u);
  std::mt19937 rng(2026);
  std::vector<BilinearSpan> spans(kSprites);
  std::vector<uint32_t*> corners(kSprites);
  for (int i = 0; i < kSprites; ++i) {
    BilinearSpan& span = spans[size_t(i)];
    span.texels = reinterpret_cast<const uint8_t*>(texels.data());
    span.pitch = kTextureWidth * 4;
    span.width = kTextureWidth;
    span.height = kTextureHeight;
    // A pixel centre between -0.5 and 0.5 texels from the sprite's first texel centre.
    span.u = int64_t(rng() % (1u << 24)) - (int64_t(1) << 23);
    span.v = int64_t(rng() % (1u << 24)) - (int64_t(1) << 23);
    // One texel per pixel across the row keeps the sprite unscaled.
    span.du = int64_t(1) << 24;
    // The row stays below 768 - 37 and the column below 1024 - 26, so every 26x37 sprite fits
    // inside the target.
    corners[size_t(i)] = &target[size_t(rng() % (kHeight - 37)) * kWidth + rng() % (kWidth - 26)];
  }
  BilinearRows rows;
  rows.rows = 37;
  rows.dv = int64_t(1) << 24;
  // The pitch is in bytes: 1024 pixels of 4 bytes each.
  rows.dest_pitch = kWidth * 4;
  for (auto _ : state) {
    for (int i = 0; i < kSprites; ++i) FillBilinearRows(spans[size_t(i)], corners[size_t(i)], 26, rows, level);
    // Makes the writes to the target count as observed, so the fill loop is not dropped.
    benchmark::ClobberMemory();
  }
  state.counters["pixels_per_second"] =
      benchmark::Counter(double(kSprites) * 26 * 37 * double(state.iterations()), benchmark::Counter::kIsRate);
  state.SetLabel(SimdLevelName(level));
}

// Registers one run for each level from kScalar to kAvx512. The body skips any level above
// BestSimdLevel.
BENCHMARK(BM_FillKernel)->DenseRange(int(SimdLevel::kScalar), int(SimdLevel::kAvx512))->ArgName("level")
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// ArgsProduct gives two runs, 10,000 sprites on one thread and on two.
BENCHMARK_CAPTURE(BM_Fill, fast_path, true)
    ->ArgsProduct({{10000}, {1, 2}})
    ->ArgNames({"sprites", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Fill, general_path, false)
    ->ArgsProduct({{10000}, {1, 2}})
    ->ArgNames({"sprites", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace quib::cpu

// Supplies main, which parses the --benchmark_filter flags and runs every benchmark registered
// above.
BENCHMARK_MAIN();
