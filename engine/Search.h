// The search over chains of wrong conversions, and the best candidate so far.
#pragma once

#include <cstdint>

#include "Codepages.h"

namespace EncFun {

// What one SearchChains call gives back. LexiconLetters == kNoResult marks the
// empty result (no candidate chosen).
inline constexpr std::int32_t kNoResult = -1;

struct TSearchResult {
  double Deviation = 0.0;
  std::int32_t LexiconLetters = kNoResult;
  std::int32_t ShapedLetters = kNoResult;
  TRecodeChain Chain;  // full chain, final (c, 'A') pair included
};

struct TBestResult {
  double Deviation = 0.0;
  std::int32_t LexiconLetters = kNoResult;  // kNoResult: the holder is empty
  TRecodeChain Chain;
};

extern TBestResult BestResult;

// Number of candidates scored in the current or last detection run (a
// statistic for tools and benchmarks; the search itself never reads it).
extern std::int64_t CandidatesScored;

// Searches chains of `depth` further pairs below `chain` over the reduced
// text `text` (zero-terminated, ReducedSize bytes with its zero). Returns the
// accepted flag; fills result. Reads DetectOptions, CyrillicCount,
// ReducedSize and Searching; reports through RunHost().
bool SearchChains(const std::uint8_t* text, int depth, const TRecodeChain& chain, TSearchResult& result);

// How many worker threads SearchChains uses for the branches below the first
// pairs: 0 (the default) one per processor, and only for searches of depth 3
// or more; 1 none; n >= 2 that many at every depth from 1 on (for tests and
// benchmarks). Answers and reported calls are the same with any setting.
void SetSearchThreads(int threads);

// The same search done the plain way: each candidate converted into a buffer
// and scored with ScoreText. Slower; kept to check the fast search against.
bool SearchChainsPlain(const std::uint8_t* text, int depth, const TRecodeChain& chain, TSearchResult& result);

// Offers a candidate to BestResult; stores it when it is better.
void OfferBest(std::int32_t lexiconLetters, const TRecodeChain& chain, double deviation);

}  // namespace EncFun
