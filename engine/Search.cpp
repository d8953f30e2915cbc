#include "Search.h"

#include "SearchRules.h"
#include "TextModel.h"

namespace EncFun {

TBestResult BestResult;
std::int64_t CandidatesScored = 0;

namespace {

using detail::TTextModel;

// The chain search without converting text: every candidate is the reduced
// text under one byte permutation (the chain's tables composed), and the
// model scores a permutation directly. Calls, events and answers are those of
// SearchChainsPlain, candidate for candidate.
class FastSearch {
 public:
  explicit FastSearch(const TTextModel& model) : model_(model) {}

  // map takes each byte of the reduced text to the byte it has under the
  // chain so far; inverse takes it back.
  bool Run(const std::uint8_t* map, const std::uint8_t* inverse, int depth, const TRecodeChain& chain,
           TSearchResult& result) {
    const int last = chain.empty() ? detail::kNoCode : CodeIndex(chain.back());
    RunHost().PumpEvents();
    std::uint8_t next[256], nextInverse[256];
    for (int b = 0; b < 0x80; ++b) next[b] = nextInverse[b] = static_cast<std::uint8_t>(b);

    if (depth <= 0) {
      RunHost().ShowChain(chain);
      detail::LeafWinners leaf;
      for (int c = 0; c < kCodeCount; ++c) {
        if (c == last) continue;
        if (c == CodeIndex(kWin)) {
          leaf.Add(c, detail::ScoreMapped(model_, map, inverse));
        } else {
          Compose(map, inverse, CodeAt(c), kWin, next, nextInverse);
          leaf.Add(c, detail::ScoreMapped(model_, next, nextInverse));
        }
        ++CandidatesScored;
      }
      leaf.Answer(chain, result);
      return leaf.Accepted();
    }

    return detail::SearchInnerLevel(
        chain, last,
        [&](TEncCode from, TEncCode to, const TRecodeChain& childChain, TSearchResult& child) {
          Compose(map, inverse, from, to, next, nextInverse);
          return Run(next, nextInverse, depth - 1, childChain, child);
        },
        result);
  }

 private:
  // The map followed by one more conversion, and its inverse, for the high half.
  static void Compose(const std::uint8_t* map, const std::uint8_t* inverse, TEncCode from, TEncCode to,
                      std::uint8_t* out, std::uint8_t* outInverse) {
    const std::uint8_t* forward = RecodeTable(from, to);
    const std::uint8_t* backward = RecodeTable(to, from);
    for (int b = 0x80; b < 0x100; ++b) {
      out[b] = forward[map[b]];
      outInverse[b] = inverse[backward[b]];
    }
  }

  const TTextModel& model_;
};

}  // namespace

bool SearchChains(const std::uint8_t* text, int depth, const TRecodeChain& chain, TSearchResult& result) {
  TTextModel model;
  detail::BuildTextModel(text, model);
  std::uint8_t identity[256];
  for (int b = 0; b < 256; ++b) identity[b] = static_cast<std::uint8_t>(b);
  return FastSearch(model).Run(identity, identity, depth, chain, result);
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
