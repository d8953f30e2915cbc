// Speed of the engine's hot paths: byte conversion, scoring one candidate,
// and a whole detection run that has to try every chain up to depth 5.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "EncFun.h"
#include "RecodeBytes.h"
#include "Text200.h"
#include "Unicode.h"

namespace {

constexpr std::size_t kRecodeSize = std::size_t{64} << 20;  // 64 MiB

// One source and one destination buffer shared by the conversion and the
// memcpy benchmarks, so that both see the same memory. Bytes 1..255: the
// buffer conversion stops at the first zero.
struct TBigBuffers {
  std::vector<std::uint8_t> Src, Dst;
  TBigBuffers() : Src(kRecodeSize + 1), Dst(kRecodeSize + 1) {
    std::mt19937 gen(7);
    for (std::size_t i = 0; i < kRecodeSize; ++i) Src[i] = static_cast<std::uint8_t>(1 + gen() % 255);
    Src[kRecodeSize] = 0;
  }
};

TBigBuffers& Big() {
  static TBigBuffers buffers;
  return buffers;
}

// The conversion at one implementation level (the argument), so that one run
// shows every level the processor has beside memcpy.
bool ForceLevel(benchmark::State& state) {
  const auto level = static_cast<EncFun::TRecodeLevel>(state.range(0));
  state.SetLabel(EncFun::RecodeLevelName(level));
  if (EncFun::SetRecodeLevel(level)) return true;
  state.SkipWithError("level not supported by this processor");
  return false;
}

void AllLevels(benchmark::internal::Benchmark* b) {
  for (auto level : {EncFun::TRecodeLevel::Scalar, EncFun::TRecodeLevel::Ssse3, EncFun::TRecodeLevel::Avx2,
                     EncFun::TRecodeLevel::Avx512Vbmi})
    b->Arg(static_cast<int>(level));
}

void BM_RecodeBuf64MiB(benchmark::State& state) {
  if (!ForceLevel(state)) return;
  TBigBuffers& b = Big();
  EncFun::RecodeTable(EncFun::kKoi, EncFun::kWin);  // build the table outside the timing
  for (auto _ : state) {
    EncFun::RecodeBuf(b.Src.data(), b.Dst.data(), EncFun::kKoi, EncFun::kWin);
    benchmark::DoNotOptimize(b.Dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kRecodeSize));
}
BENCHMARK(BM_RecodeBuf64MiB)->Apply(AllLevels)->Unit(benchmark::kMillisecond);

void BM_RecodeStr64MiB(benchmark::State& state) {
  if (!ForceLevel(state)) return;
  std::string text(reinterpret_cast<const char*>(Big().Src.data()), kRecodeSize);
  EncFun::TEncCode from = EncFun::kKoi, to = EncFun::kWin;
  for (auto _ : state) {
    EncFun::RecodeStr(text, from, to);  // in place, back and forth
    std::swap(from, to);
    benchmark::DoNotOptimize(text.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kRecodeSize));
}
BENCHMARK(BM_RecodeStr64MiB)->Apply(AllLevels)->Unit(benchmark::kMillisecond);

// Windows-1251 to UTF-8 of the same 64 MiB (half of it high bytes, each two
// or three bytes out); figures count input bytes.
void BM_Win1251ToUtf8_64MiB(benchmark::State& state) {
  const std::string_view text(reinterpret_cast<const char*>(Big().Src.data()), kRecodeSize);
  for (auto _ : state) {
    std::string utf8 = EncFun::Win1251ToUtf8(text);
    benchmark::DoNotOptimize(utf8.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kRecodeSize));
}
BENCHMARK(BM_Win1251ToUtf8_64MiB)->Unit(benchmark::kMillisecond);

// The yardstick for the conversions above: copying the same 64 MiB.
void BM_Memcpy64MiB(benchmark::State& state) {
  TBigBuffers& b = Big();
  for (auto _ : state) {
    std::memcpy(b.Dst.data(), b.Src.data(), kRecodeSize);
    benchmark::DoNotOptimize(b.Dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kRecodeSize));
}
BENCHMARK(BM_Memcpy64MiB)->Unit(benchmark::kMillisecond);

// Scoring one candidate: the reduced text of 200 Russian words, already in
// Windows-1251, with the first-start settings.
void BM_ScoreText200Words(benchmark::State& state) {
  std::string reduced;
  std::int64_t cyrillic = 0, words = 0;
  EncFun::BuildReducedText(KvBench::ToWin1251(KvBench::kText200Utf8), true, reduced, cyrillic, words);
  if (words != 200) {
    state.SkipWithError("the text must have 200 words");
    return;
  }
  EncFun::DetectOptions = EncFun::MakeDetectOptions({});
  EncFun::CyrillicCount = cyrillic;
  EncFun::ReducedSize = cyrillic + words + 1;
  const auto* text = reinterpret_cast<const std::uint8_t*>(reduced.c_str());
  for (auto _ : state) benchmark::DoNotOptimize(EncFun::ScoreText(text));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * EncFun::ReducedSize);
  state.counters["reduced_bytes"] = static_cast<double>(EncFun::ReducedSize);
}
BENCHMARK(BM_ScoreText200Words);

// 200 words of random lower-case letters from a fixed seed: no chain reads
// them as Russian, so a run at grade 0 accepts nothing and scores every
// candidate up to its depth.
std::string Noise200Words() {
  std::mt19937 gen(1);
  std::string text;
  for (int w = 0; w < 200; ++w) {
    const auto length = 3 + gen() % 7;
    for (std::uint32_t i = 0; i < length; ++i) text += static_cast<char>(0xE0 + static_cast<int>(gen() % 32));
    text += ' ';
  }
  return text;
}

class TDepth5Host : public EncFun::TRunHost {
 public:
  EncFun::TOptionControls ReadOptionControls() override {
    EncFun::TOptionControls c;
    c.Depth = 5;
    c.Grade = 0;
    return c;
  }
};

constexpr std::int64_t kDepth5Candidates = 5 + 80 + 1280 + 20480 + 327680;

// The argument is the number of search threads (0: one per processor, 1:
// none). Wall time is the figure that counts; the CPU column sums every
// thread of the process.
void BM_DetectDepth5NoAccept(benchmark::State& state) {
  const std::string noise = Noise200Words();
  TDepth5Host host;
  EncFun::SetSearchThreads(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::string text = noise;
    EncFun::CandidatesScored = 0;
    EncFun::DetectAndRecode(text, host);
    if (EncFun::CandidatesScored != kDepth5Candidates || EncFun::LastRun.Accepted) {
      state.SkipWithError("the run did not score every candidate of depth 5");
      break;
    }
    benchmark::DoNotOptimize(text.data());
  }
  EncFun::SetSearchThreads(0);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kDepth5Candidates);
  state.counters["candidates"] = static_cast<double>(kDepth5Candidates);
}
BENCHMARK(BM_DetectDepth5NoAccept)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// The yardstick for the one above: the same levels searched by the plain
// algorithm (every candidate converted and scored with ScoreText).
void BM_PlainSearchDepth5NoAccept(benchmark::State& state) {
  std::string reduced;
  std::int64_t cyrillic = 0, words = 0;
  EncFun::BuildReducedText(Noise200Words(), true, reduced, cyrillic, words);
  TDepth5Host host;
  EncFun::SetRunHost(&host);
  for (auto _ : state) {
    EncFun::DetectOptions = EncFun::MakeDetectOptions(host.ReadOptionControls());
    EncFun::CyrillicCount = cyrillic;
    EncFun::ReducedSize = cyrillic + words + 1;
    EncFun::Searching = true;
    EncFun::BestResult.LexiconLetters = EncFun::kNoResult;
    EncFun::CandidatesScored = 0;
    bool accepted = false;
    for (int level = 0; level < 5 && !accepted; ++level) {
      EncFun::TSearchResult result;
      accepted = EncFun::SearchChainsPlain(reinterpret_cast<const std::uint8_t*>(reduced.c_str()), level, "", result);
    }
    if (EncFun::CandidatesScored != kDepth5Candidates || accepted) {
      state.SkipWithError("the plain search did not score every candidate of depth 5");
      break;
    }
  }
  EncFun::SetRunHost(nullptr);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kDepth5Candidates);
}
BENCHMARK(BM_PlainSearchDepth5NoAccept)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
