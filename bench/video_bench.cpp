// The main thread's cost of video: converting one decoded picture to RGB (at most one per
// player update), and decoding a whole clip through the frame queue as the player does.
// Prints pictures per second.
//
//   build-bench/quib_video_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/engine_config.h"
#include "video/theora_video_manager.h"
#include "video/yuv_conversion.h"

namespace quib {
namespace {

void BM_ConvertPicture(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  std::vector<uint8_t> luma(static_cast<size_t>(width) * height);
  std::vector<uint8_t> cb(static_cast<size_t>(width / 2) * (height / 2));
  std::vector<uint8_t> cr(cb.size());
  for (size_t i = 0; i < luma.size(); ++i) luma[i] = static_cast<uint8_t>(16 + i % 220);
  for (size_t i = 0; i < cb.size(); ++i) {
    cb[i] = static_cast<uint8_t>(i * 7);
    cr[i] = static_cast<uint8_t>(255 - i * 3);
  }
  YuvPicture picture;
  picture.planes[0] = {luma.data(), width, width, height};
  picture.planes[1] = {cb.data(), width / 2, width / 2, height / 2};
  picture.planes[2] = {cr.data(), width / 2, width / 2, height / 2};
  std::vector<uint8_t> out(static_cast<size_t>(width) * height * 3);
  for (auto _ : state) {
    ConvertYuvToRgb(picture, width, height, out.data(), static_cast<size_t>(width) * 3);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["pictures/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ConvertPicture)->Args({640, 480})->Args({1280, 720})->Args({1920, 1088});

// Every picture of the 2 s, 64 x 64 test clip, decoded and converted as the player does.
void BM_DecodeClip(benchmark::State& state) {
  const std::string path = std::string(QUIB_VIDEO_BENCH_DATA) + "/pattern.ogv";
  g_config.create_log = false;
  TheoraVideoManager manager;
  int64_t pictures = 0;
  for (auto _ : state) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
      state.SkipWithError("pattern.ogv not found");
      return;
    }
    TheoraVideoClip* clip =
        manager.createVideoClip(std::make_unique<TheoraFileSource>(file, "pattern.ogv"));
    while (!clip->endOfStream() || clip->hasFrameReady()) {
      clip->update(clip->frameDuration());
      clip->decodeNextFrame();
      if (clip->getNextFrame()) {
        clip->popFrame();
        ++pictures;
      }
    }
    manager.destroyVideoClip(clip);
  }
  state.counters["pictures/s"] =
      benchmark::Counter(static_cast<double>(pictures), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeClip)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quib

BENCHMARK_MAIN();
