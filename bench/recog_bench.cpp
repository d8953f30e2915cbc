// Speed of the recogniser: one call on a 200-word text, as a window would make
// it after every detection. Each repetition times one call, so the median and
// the 95th percentile below are those of single calls.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Recog.h"
#include "Text200.h"
#include "Utf8.h"

namespace {

kvrecog::Recogniser& Shared() {
  static kvrecog::Recogniser r;
  return r;
}

std::string InCode(char code) {
  std::vector<char32_t> cps;
  kvrecog::DecodeUtf8(KvBench::kText200Utf8, cps);
  std::string out;
  kvrecog::EncodeCodePage(cps, code, out);
  return out;
}

double Percentile(const std::vector<double>& v, double p) {
  std::vector<double> s = v;
  std::sort(s.begin(), s.end());
  const auto at = static_cast<std::size_t>(p * static_cast<double>(s.size() - 1) + 0.5);
  return s[std::min(at, s.size() - 1)];
}

void Run(benchmark::State& state, const std::string& text) {
  kvrecog::Recogniser& r = Shared();
  (void)r.Recognise(text);  // first call sizes the working storage
  for (auto _ : state) {
    kvrecog::Result result = r.Recognise(text);
    benchmark::DoNotOptimize(result);
  }
  state.counters["permutations"] = static_cast<double>(kvrecog::Permutations().perms.size());
}

void BM_Best200WordsKoi8r(benchmark::State& state) { Run(state, InCode('B')); }
void BM_Best200WordsWindows1251(benchmark::State& state) { Run(state, InCode('A')); }
void BM_Best200WordsUtf8ReadAsWindows1251(benchmark::State& state) {
  std::string text;
  for (char ch : InCode('A')) {
    kvrecog::AppendUtf8(text, kvrecog::CodePageChar('A', static_cast<std::uint8_t>(ch)));
  }
  // The UTF-8 of the text read as Windows-1251 and saved as UTF-8 again.
  std::string twice;
  for (char ch : text) kvrecog::AppendUtf8(twice, kvrecog::CodePageChar('A', static_cast<std::uint8_t>(ch)));
  Run(state, twice);
}

void Configure(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)
      ->Iterations(1)
      ->Repetitions(200)
      ->ReportAggregatesOnly(true)
      ->ComputeStatistics("p95", [](const std::vector<double>& v) { return Percentile(v, 0.95); })
      ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
}

BENCHMARK(BM_Best200WordsKoi8r)->Apply(Configure);
BENCHMARK(BM_Best200WordsWindows1251)->Apply(Configure);
BENCHMARK(BM_Best200WordsUtf8ReadAsWindows1251)->Apply(Configure);

}  // namespace

BENCHMARK_MAIN();
