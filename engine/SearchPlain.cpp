#include <memory>

#include "SearchRules.h"

namespace EncFun {

// The search exactly as the algorithm reads: every candidate converted into
// the call's buffer and scored byte by byte. The fast search in Search.cpp
// must give the same answers; tests and benchmarks compare the two.
bool SearchChainsPlain(const std::uint8_t* text, int depth, const TRecodeChain& chain, TSearchResult& result) {
  const int last = chain.empty() ? detail::kNoCode : CodeIndex(chain.back());
  RunHost().PumpEvents();
  bool accepted = false;
  const auto size = static_cast<std::size_t>(ReducedSize > 0 ? ReducedSize : 1);
  const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[size]);

  if (depth <= 0) {
    RunHost().ShowChain(chain);
    detail::LeafWinners leaf;
    for (int c = 0; c < kCodeCount; ++c) {
      if (c == last) continue;
      RecodeBuf(text, buffer.get(), CodeAt(c), kWin);
      leaf.Add(c, ScoreText(buffer.get()));
      ++CandidatesScored;
    }
    leaf.Answer(chain, result);
    return leaf.Accepted();
  }

  TSearchResult kept;
  TSearchResult child;
  TRecodeChain childChain = chain + "  ";
  for (int from = 0; from < kCodeCount; ++from) {
    for (int to = 0; to < kCodeCount; ++to) {
      if (accepted || !Searching) break;
      if (to == from || from == last) continue;
      RecodeBuf(text, buffer.get(), CodeAt(from), CodeAt(to));
      childChain[chain.size()] = CodeAt(from);
      childChain[chain.size() + 1] = CodeAt(to);
      const bool childAccepted = SearchChainsPlain(buffer.get(), depth - 1, childChain, child);
      accepted = childAccepted;
      if (detail::TakesChild(childAccepted, child, kept)) {
        kept = child;
        OfferBest(kept.LexiconLetters, kept.Chain, kept.Deviation);
      }
    }
  }
  result = kept;
  return accepted;
}

}  // namespace EncFun
