// TrueType text: composing a new text picture (layout, glyph images, layers) against finding a
// text already in the cache, and the layout alone. DejaVu Sans from fonts-dejavu-core, read through storage.
#include <benchmark/benchmark.h>

#include <string>

#include "base/engine_config.h"
#include "storage/storage.h"
#include "text/true_text.h"
#include "text/true_text_layout.h"

namespace {

constexpr const char* kSentence = "The quick brown fox jumps over the lazy dog, 0123456789 times";

quib::TrueText_Font* BenchFont() {
  static quib::TrueText_Font* font = [] {
    quib::g_config.true_text = true;
    quib::TheStorage().AddFileSystemContainer("/usr/share", false);
    quib::TrueTextInit();
    return quib::GetTrueTextFont("truetype/dejavu/DejaVuSans", 18.0f);
  }();
  return font;
}

// Every text is new: laid out and composed (glyph images are shared after the first round).
void BM_ComposeNewText(benchmark::State& state) {
  quib::TrueText_Font* font = BenchFont();
  long serial = 0;
  for (auto _ : state) {
    const std::string text = std::to_string(serial++) + " " + kSentence;
    benchmark::DoNotOptimize(
        quib::MeasureTrueText(*font, text, static_cast<float>(state.range(0)), 0.0f, 0));
  }
}
BENCHMARK(BM_ComposeNewText)->Arg(0)->Arg(200);

// The layout alone (line breaking and the size), without composing a picture.
void BM_LayoutOnly(benchmark::State& state) {
  quib::TrueText_Font* font = BenchFont();
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        quib::LayoutTrueText(*font, kSentence, static_cast<float>(state.range(0)), 0.0f, 0));
  }
}
BENCHMARK(BM_LayoutOnly)->Arg(0)->Arg(200);

// The same text again: a cache hit.
void BM_CachedText(benchmark::State& state) {
  quib::TrueText_Font* font = BenchFont();
  quib::MeasureTrueText(*font, kSentence, 0.0f, 0.0f, 0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(quib::MeasureTrueText(*font, kSentence, 0.0f, 0.0f, 0));
  }
}
BENCHMARK(BM_CachedText);

}  // namespace

BENCHMARK_MAIN();
