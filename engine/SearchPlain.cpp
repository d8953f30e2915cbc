#include <memory>

#include "SearchRules.h"

namespace EncFun {

// The search exactly as the algorithm reads: every candidate converted into
// the call's buffer and scored byte by byte. The fast search in Search.cpp
// must give the same answers; tests and benchmarks compare the two.
bool SearchChainsPlain(const std::uint8_t* text, int depth, const TRecodeChain& chain, TSearchResult& result) {
  const int last = chain.empty() ? detail::kNoCode : CodeIndex(chain.back());
  RunHost().PumpEvents();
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

  return detail::SearchInnerLevel(
      chain, last,
      [&](TEncCode from, TEncCode to, const TRecodeChain& childChain, TSearchResult& child) {
        RecodeBuf(text, buffer.get(), from, to);
        return SearchChainsPlain(buffer.get(), depth - 1, childChain, child);
      },
      result);
}

}  // namespace EncFun
