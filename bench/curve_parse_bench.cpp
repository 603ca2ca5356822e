// Parsing interpolation curves of many keys (Interpolator::setCurve): keys written in time
// order, in reverse order and in shuffled order, 1,000 to 400,000 keys. Parsing is meant to
// grow as n log n.
//
//   build/bench/quib_curve_parse_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "scene/interpolator.h"

namespace quib {
namespace {

enum Order { kAscending, kDescending, kShuffled };

std::string CurveText(int keys, Order order) {
  std::vector<int> times(static_cast<size_t>(keys));
  std::iota(times.begin(), times.end(), 0);
  if (order == kDescending) std::reverse(times.begin(), times.end());
  if (order == kShuffled) std::shuffle(times.begin(), times.end(), std::mt19937(7));
  std::string text;
  for (int time : times) text += std::to_string(time) + "=" + std::to_string(time % 97) + " ";
  return text;
}

void BM_ParseCurve(benchmark::State& state) {
  std::string text =
      CurveText(static_cast<int>(state.range(0)), static_cast<Order>(state.range(1)));
  Interpolator interpolator;
  for (auto _ : state) {
    interpolator.setCurve(text);
    benchmark::DoNotOptimize(interpolator.value());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseCurve)
    ->ArgsProduct({{1000, 10000, 100000, 400000}, {kAscending, kDescending, kShuffled}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quib

BENCHMARK_MAIN();
