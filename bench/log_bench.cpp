// Writing log lines to the log file: 200,000 distinct lines, and 200,000 identical ones
// (which the log folds into a count).
//
//   build/bench/quib_log_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/engine_config.h"
#include "diag/log.h"

namespace quib {
namespace {

// Runs body with the log going to a fresh file in a temporary folder and stderr silenced.
template <class Body>
void WithLogFile(benchmark::State& state, Body body) {
  char folder[] = "/tmp/quib-log-bench-XXXXXX";
  if (!::mkdtemp(folder)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  std::string path = std::string(folder) + "/log.txt";
  g_config.create_log = true;
  std::FILE* saved = std::freopen("/dev/null", "w", stderr);
  for (auto _ : state) {
    state.PauseTiming();
    std::remove(path.c_str());
    LogSetFile(path);
    state.ResumeTiming();
    body();
    LogSetFile("");  // syncs
  }
  (void)saved;
  std::remove(path.c_str());
  ::rmdir(folder);
}

void BM_DistinctLines(benchmark::State& state) {
  int lines = static_cast<int>(state.range(0));
  WithLogFile(state, [lines] {
    for (int i = 0; i < lines; ++i) LogPrintf("Input: event %d refused: the queue is full", i);
  });
}
BENCHMARK(BM_DistinctLines)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RepeatedLines(benchmark::State& state) {
  int lines = static_cast<int>(state.range(0));
  WithLogFile(state, [lines] {
    for (int i = 0; i < lines; ++i) LogPrintf("Input: event refused: the queue is full");
  });
}
BENCHMARK(BM_RepeatedLines)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace quib

BENCHMARK_MAIN();
