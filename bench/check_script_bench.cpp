// In-process throughput of the checker on the benchmark script, held in
// memory so that only the checking is measured.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "check_script.h"

namespace {

class CountingSink : public ReportSink {
 public:
  void Clear() override { count = 0; }
  void AddLine(const std::string&) override {}
  void AddFinding(const Finding&) override { ++count; }
  std::int64_t count = 0;
};

std::string& Script() {
  static std::string script = [] {
    const char* path = std::getenv("AHK_BENCH_SCRIPT");
    std::ifstream in(path ? path : "", std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }();
  return script;
}

// state.range(0): the widest marks, in bytes at once (64 is the widest this
// processor has); 0 reads every line through the rules.
void BM_CheckScript(benchmark::State& state) {
  const std::string& script = Script();
  if (script.empty()) {
    state.SkipWithError("set AHK_BENCH_SCRIPT to the script to check");
    return;
  }
  const auto width = static_cast<std::size_t>(state.range(0));
  CountingSink sink;
  for (auto _ : state) {
    MemorySource source(script);
    ScriptReader reader(source);
    if (width > 0) reader.LimitMarkWidth(width);
    benchmark::DoNotOptimize(CheckScript(reader, sink, 4, kAllRules, width == 0));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * script.size());
  state.counters["findings"] = static_cast<double>(sink.count);
}
BENCHMARK(BM_CheckScript)->Arg(64)->Arg(32)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
