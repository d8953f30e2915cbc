// The decision rules of the chain search, shared by the fast search and the
// plain one that it is checked against. Internal to the engine.
#pragma once

#include "RunState.h"
#include "Scoring.h"
#include "Search.h"

namespace EncFun::detail {

inline constexpr int kNoCode = -1;

// The three winners of a leaf, each changed only by a strict improvement, so
// that on a tie the earlier code stays.
struct LeafWinners {
  TTextScore score[kCodeCount];
  int deviation = kNoCode;
  int lexicon = kNoCode;
  int words = kNoCode;

  void Add(int c, const TTextScore& s) {
    score[c] = s;
    if (deviation == kNoCode || s.Deviation < score[deviation].Deviation) deviation = c;
    if (lexicon == kNoCode || s.LexiconLetters > score[lexicon].LexiconLetters) lexicon = c;
    if (words == kNoCode ||
        s.LexiconLetters + s.ShapedLetters > score[words].LexiconLetters + score[words].ShapedLetters)
      words = c;
  }

  // The deviation winner passes the grade's limits and is also the words
  // winner (and, with the lexicon on, the lexicon winner with enough letters).
  bool Accepted() const {
    const TTextScore& s = score[deviation];
    const TGradeLimits& limits = DetectOptions.Limits;
    const std::int64_t n = CyrillicCount;
    bool accepted = s.StrayKinds < limits.StrayLimit && deviation == words && s.Deviation < limits.DeviationLimit &&
                    (n - s.LexiconLetters - s.ShapedLetters) * limits.UnshapedDivisor < n;
    if (DetectOptions.UseLexicon && accepted)
      accepted = std::int64_t{score[lexicon].LexiconLetters} * limits.LexiconDivisor > n && lexicon == deviation;
    return accepted;
  }

  // The leaf's answer is always the deviation winner's.
  void Answer(const TRecodeChain& chain, TSearchResult& result) const {
    const TTextScore& s = score[deviation];
    result.Deviation = s.Deviation;
    result.LexiconLetters = s.LexiconLetters;
    result.ShapedLetters = s.ShapedLetters;
    result.Chain = chain;
    if (deviation != CodeIndex(kWin)) {
      result.Chain += CodeAt(deviation);
      result.Chain += kWin;
    }
  }
};

// Whether an inner level takes a child's answer over the one it keeps.
inline bool TakesChild(bool childAccepted, const TSearchResult& child, const TSearchResult& kept) {
  return childAccepted || kept.LexiconLetters == kNoResult || child.LexiconLetters > kept.LexiconLetters ||
         (child.Deviation < kept.Deviation &&
          child.LexiconLetters + child.ShapedLetters >= kept.LexiconLetters + kept.ShapedLetters);
}

// What a search reports and asks while it runs, as the run's host and state
// see it at once. Other kinds of events (a search on a worker thread records
// them for the run's thread to replay) have the same four members.
struct TLiveEvents {
  void Pump() const { RunHost().PumpEvents(); }
  void Leaf(const TRecodeChain& chain, int candidates) const {
    RunHost().ShowChain(chain);
    CandidatesScored += candidates;
  }
  void Offer(const TSearchResult& kept) const { OfferBest(kept.LexiconLetters, kept.Chain, kept.Deviation); }
  bool Searching() const { return EncFun::Searching; }
};

// One inner level of the search: every pair (from, to) in order, to varying
// fastest, skipping pairs that change nothing or repeat the last conversion;
// stops at an acceptance or when the run stops searching. descend(from, to,
// childChain, child) searches one level deeper and returns its accepted flag.
template <class Descend, class Events = TLiveEvents>
bool SearchInnerLevel(const TRecodeChain& chain, int last, Descend descend, TSearchResult& result,
                      const Events& events = {}) {
  bool accepted = false;
  TSearchResult kept;  // empty: Deviation 0, LexiconLetters and ShapedLetters -1
  TSearchResult child;
  TRecodeChain childChain = chain + "  ";
  for (int from = 0; from < kCodeCount; ++from) {
    for (int to = 0; to < kCodeCount; ++to) {
      if (accepted || !events.Searching()) break;
      if (to == from || from == last) continue;
      childChain[chain.size()] = CodeAt(from);
      childChain[chain.size() + 1] = CodeAt(to);
      const bool childAccepted = descend(CodeAt(from), CodeAt(to), childChain, child);
      accepted = childAccepted;
      if (TakesChild(childAccepted, child, kept)) {
        kept = child;
        events.Offer(kept);
      }
    }
  }
  result = kept;
  return accepted;
}

}  // namespace EncFun::detail
