#include "Search.h"

#include <memory>

#include "RunState.h"
#include "Scoring.h"

namespace EncFun {

TBestResult BestResult;
std::int64_t CandidatesScored = 0;

namespace {

constexpr int kNone = -1;  // no code chosen yet

// The acceptance test of a leaf: the deviation winner d passes the grade's
// limits and is also the words winner (and, with the lexicon on, the lexicon
// winner with enough word-list letters).
bool AcceptLeaf(const TTextScore (&score)[kCodeCount], int d, int lexiconWinner, int wordsWinner) {
  const TTextScore& s = score[d];
  const TGradeLimits& limits = DetectOptions.Limits;
  const std::int64_t n = CyrillicCount;
  bool accepted = s.StrayKinds < limits.StrayLimit && d == wordsWinner && s.Deviation < limits.DeviationLimit &&
                  (n - s.LexiconLetters - s.ShapedLetters) * limits.UnshapedDivisor < n;
  if (DetectOptions.UseLexicon && accepted)
    accepted = std::int64_t{score[lexiconWinner].LexiconLetters} * limits.LexiconDivisor > n && lexiconWinner == d;
  return accepted;
}

bool SearchLeaf(const std::uint8_t* text, const TRecodeChain& chain, int last, std::uint8_t* buffer,
                TSearchResult& result) {
  RunHost().ShowChain(chain);
  TTextScore score[kCodeCount];
  int devWinner = kNone, lexWinner = kNone, wordsWinner = kNone;
  for (int c = 0; c < kCodeCount; ++c) {
    if (c == last) continue;
    RecodeBuf(text, buffer, CodeAt(c), kWin);
    score[c] = ScoreText(buffer);
    ++CandidatesScored;
    // Strict improvements only: on a tie the earlier code stays.
    if (devWinner == kNone || score[c].Deviation < score[devWinner].Deviation) devWinner = c;
    if (lexWinner == kNone || score[c].LexiconLetters > score[lexWinner].LexiconLetters) lexWinner = c;
    if (wordsWinner == kNone || score[c].LexiconLetters + score[c].ShapedLetters >
                                    score[wordsWinner].LexiconLetters + score[wordsWinner].ShapedLetters)
      wordsWinner = c;
  }
  const bool accepted = AcceptLeaf(score, devWinner, lexWinner, wordsWinner);
  const TTextScore& s = score[devWinner];
  result.Deviation = s.Deviation;
  result.LexiconLetters = s.LexiconLetters;
  result.ShapedLetters = s.ShapedLetters;
  result.Chain = chain;
  if (devWinner != CodeIndex(kWin)) {
    result.Chain += CodeAt(devWinner);
    result.Chain += kWin;
  }
  return accepted;
}

// Whether an inner level takes a child's answer over the one it keeps.
bool TakesChild(bool childAccepted, const TSearchResult& child, const TSearchResult& kept) {
  return childAccepted || kept.LexiconLetters == kNoResult || child.LexiconLetters > kept.LexiconLetters ||
         (child.Deviation < kept.Deviation &&
          child.LexiconLetters + child.ShapedLetters >= kept.LexiconLetters + kept.ShapedLetters);
}

}  // namespace

bool SearchChains(const std::uint8_t* text, int depth, const TRecodeChain& chain, TSearchResult& result) {
  const int last = chain.empty() ? kNone : CodeIndex(chain.back());
  RunHost().PumpEvents();
  bool accepted = false;
  const auto size = static_cast<std::size_t>(ReducedSize > 0 ? ReducedSize : 1);
  const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[size]);

  if (depth <= 0) return SearchLeaf(text, chain, last, buffer.get(), result);

  TSearchResult kept;  // empty: Deviation 0, LexiconLetters and ShapedLetters -1
  TSearchResult child;
  TRecodeChain childChain = chain;
  childChain.resize(chain.size() + 2);
  for (int from = 0; from < kCodeCount && !accepted && Searching; ++from) {
    for (int to = 0; to < kCodeCount; ++to) {
      if (accepted || !Searching) break;
      if (to == from || from == last) continue;
      RecodeBuf(text, buffer.get(), CodeAt(from), CodeAt(to));
      childChain[chain.size()] = CodeAt(from);
      childChain[chain.size() + 1] = CodeAt(to);
      const bool childAccepted = SearchChains(buffer.get(), depth - 1, childChain, child);
      accepted = childAccepted;
      if (TakesChild(childAccepted, child, kept)) {
        kept = child;
        OfferBest(kept.LexiconLetters, kept.Chain, kept.Deviation);
      }
    }
  }
  result = kept;
  return accepted;
}

void OfferBest(std::int32_t lexiconLetters, const TRecodeChain& chain, double deviation) {
  const bool store =
      BestResult.LexiconLetters == kNoResult ||
      (deviation <= BestResult.Deviation && lexiconLetters > BestResult.LexiconLetters) ||
      (deviation < BestResult.Deviation && lexiconLetters >= BestResult.LexiconLetters && chain != BestResult.Chain);
  if (!store) return;
  BestResult.Deviation = deviation;
  BestResult.LexiconLetters = lexiconLetters;
  BestResult.Chain = chain;
  if (RunHost().BestShown()) RunHost().ShowBest();
}

}  // namespace EncFun
