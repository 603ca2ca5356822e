// Text layout of the longest text a layout takes (1399 characters) with a font of fixed-width
// glyphs: word wrapping at a 300-pixel box, Asian wrapping of ideographs, and one long line.
// Prints the time per layout and the glyphs laid out per second.
//
//   quib_text_layout_bench [--benchmark_filter=...]   (a tree configured with QUIB_BUILD_BENCH=ON)
#include <benchmark/benchmark.h>

#include <string>

#include "text/text_layout.h"

namespace quib {
namespace {

class FixedWidthFont final : public LayoutGlyphSource {
 public:
  bool findGlyph(char16_t character, int& glyph, float& advance) const override {
    glyph = character;
    advance = character >= 0x3000 ? 20.0f : 9.0f;
    return true;
  }
};

std::u16string Words() {
  std::u16string text;
  const std::u16string words[] = {u"layout", u"of", u"a", u"paragraph,", u"wrapped", u"!"};
  for (size_t i = 0; text.size() < kMaxLayoutCharacters; ++i) text += words[i % 6] + u" ";
  return text.substr(0, kMaxLayoutCharacters);
}

std::u16string Ideographs() {
  std::u16string text;
  for (size_t i = 0; text.size() < kMaxLayoutCharacters; ++i) {
    text.push_back(i % 9 == 8 ? char16_t{0x3002} : static_cast<char16_t>(0x4E10 + i % 40));
  }
  return text;
}

void Run(benchmark::State& state, const std::u16string& text, float box_width, bool asian) {
  const LayoutMetrics metrics{20.0f, 6.0f, 1.0f, 4.0f, 2.0f};
  const FixedWidthFont font;
  LayoutRequest request;
  request.box_width = box_width;
  request.flags = 0x4;  // centred lines
  request.asian_wrapping = asian;
  TextLayout layout;
  for (auto _ : state) {
    ComputeTextLayout(metrics, font, text, request, layout);
    benchmark::DoNotOptimize(layout.glyphs.data());
  }
  state.counters["glyphs/s"] = benchmark::Counter(
      static_cast<double>(layout.glyphs.size()) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
  state.counters["lines"] = layout.lines();
}

void BM_WordWrap(benchmark::State& state) { Run(state, Words(), 300.0f, false); }
void BM_AsianWrap(benchmark::State& state) { Run(state, Ideographs(), 300.0f, true); }
void BM_OneLine(benchmark::State& state) { Run(state, Words(), 0.0f, false); }

BENCHMARK(BM_WordWrap);
BENCHMARK(BM_AsianWrap);
BENCHMARK(BM_OneLine);

}  // namespace
}  // namespace quib

BENCHMARK_MAIN();
