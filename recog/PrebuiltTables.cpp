// The letter model, the permutations and the standard tables as the build
// made them (kv_bake_tables): linked-in, read-only, ready at start.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

#include "EncFun.h"
#include "FrequentWords.h"
#include "LetterModel.h"
#include "Permutations.h"

static_assert(sizeof(kvrecog::Step) == 3 && std::is_trivially_copyable_v<kvrecog::Step>);
static_assert(sizeof(std::array<kvrecog::Step, 3>) == 9);

extern "C" {
extern const float kv_prebuilt_model[];
extern const float kv_prebuilt_unigram[];
extern const kvrecog::HighPermutation kv_prebuilt_permutations[];
extern const std::uint8_t kv_prebuilt_symbols[];  // 128 rows of one per permutation
extern const std::array<kvrecog::Step, 3> kv_prebuilt_chains[];
extern const std::uint8_t kv_prebuilt_lengths[];
extern const std::array<std::uint8_t, 256> kv_prebuilt_standard[25];
extern const kvrecog::FrequentWord kv_prebuilt_frequent[];
extern const std::uint32_t kv_prebuilt_counts[3];  // symbols of the model, permutations, frequent words
}

namespace kvrecog {

const LetterModel& Model() {
  // The tables were built from this very header; a mismatch means a broken build.
  static const LetterModel model = [] {
    if (kv_prebuilt_counts[0] != static_cast<std::uint32_t>(kSymbolCount)) std::abort();
    return LetterModel(kv_prebuilt_model, kv_prebuilt_unigram);
  }();
  return model;
}

const PermutationSet& Permutations() {
  static const PermutationSet set = [] {
    const std::size_t n = kv_prebuilt_counts[1];
    return PermutationSet{{kv_prebuilt_permutations, n},
                          {kv_prebuilt_symbols, n * 128},
                          {kv_prebuilt_chains, n},
                          {kv_prebuilt_lengths, n}};
  }();
  return set;
}

const std::array<std::uint8_t, 256>& StandardTable(char from, char to) {
  return kv_prebuilt_standard[(from - 'A') * 5 + (to - 'A')];
}

bool IsFrequentWord(std::string_view word) {
  FrequentWord key{};
  if (word.empty() || word.size() >= key.size()) return false;
  std::copy(word.begin(), word.end(), key.begin());
  const FrequentWord* end = kv_prebuilt_frequent + kv_prebuilt_counts[2];
  return std::binary_search(kv_prebuilt_frequent, end, key);
}

const std::uint8_t* StepTable(const Step& step) {
  if (step.kind == StepKind::Table) return EncFun::RecodeTable(step.from, step.to);
  return StandardTable(step.from, step.to).data();
}

}  // namespace kvrecog
