// The first sums the recogniser makes for every permutation, eight rows at
// a time and one at a time: the sums written out directly.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "LetterModel.h"
#include "Permutations.h"
#include "RowSums.h"

namespace {

struct Sums {
  std::vector<std::uint32_t> hashes;
  std::vector<float> unigram;
  bool operator==(const Sums&) const = default;
};

TEST(RowSums, AreTheSumsWrittenOut) {
  const kvrecog::PermutationSet& set = kvrecog::Permutations();
  const float* logUnigram = kvrecog::Model().Unigrams();
  std::mt19937 rng(5);
  // A few permutations and all of them; row counts below, at and past a
  // group of eight.
  for (const std::size_t count : std::vector<std::size_t>{0, 1, 7, 8, 13, 64, set.perms.size()}) {
    for (const std::size_t rowCount : std::vector<std::size_t>{0, 1, 7, 8, 9, 17, 128}) {
      std::vector<const std::uint8_t*> rows(rowCount);
      std::vector<float> weights(rowCount);
      for (std::size_t r = 0; r < rowCount; ++r) {
        rows[r] = set.SymbolsOf(rowCount == 128 ? r : rng() % 128);
        weights[r] = static_cast<float>(1 + rng() % 40);
      }
      Sums expected{std::vector<std::uint32_t>(count, kvrecog::kRowHashStart), std::vector<float>(count, 0.0f)};
      for (std::size_t p = 0; p < count; ++p) {
        for (std::size_t r = 0; r < rowCount; ++r) {
          const std::uint8_t symbol = rows[r][p];
          expected.hashes[p] = (expected.hashes[p] ^ symbol) * 16777619u;
          expected.unigram[p] += weights[r] * logUnigram[symbol];
        }
      }
      Sums got{std::vector<std::uint32_t>(count, kvrecog::kRowHashStart), std::vector<float>(count, 0.0f)};
      kvrecog::AddSymbolRows(rows.data(), weights.data(), rowCount, logUnigram, got.hashes.data(), got.unigram.data(),
                             count);
      EXPECT_TRUE(got == expected) << count << " permutations, " << rowCount << " rows";
      // Rows added in two calls sum as in one.
      Sums split{std::vector<std::uint32_t>(count, kvrecog::kRowHashStart), std::vector<float>(count, 0.0f)};
      const std::size_t half = rowCount / 2;
      kvrecog::AddSymbolRows(rows.data(), weights.data(), half, logUnigram, split.hashes.data(), split.unigram.data(),
                             count);
      kvrecog::AddSymbolRows(rows.data() + half, weights.data() + half, rowCount - half, logUnigram,
                             split.hashes.data(), split.unigram.data(), count);
      EXPECT_TRUE(split == expected) << count << " permutations, " << rowCount << " rows in two calls";
    }
  }
}

}  // namespace
