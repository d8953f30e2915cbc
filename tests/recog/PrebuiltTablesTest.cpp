// The tables the program links in are exactly what the letter model's and the
// permutations' own code builds from the current sources.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "LetterModel.h"
#include "Permutations.h"

namespace {

TEST(PrebuiltTables, ModelIsTheOneTheCountsGive) {
  const kvrecog::LetterModel built;
  const kvrecog::LetterModel& linked = kvrecog::Model();
  const std::size_t n = kvrecog::kSymbolCount;
  EXPECT_EQ(std::memcmp(built.Table(), linked.Table(), n * n * n * sizeof(float)), 0);
  EXPECT_EQ(std::memcmp(built.Unigrams(), linked.Unigrams(), n * sizeof(float)), 0);
}

TEST(PrebuiltTables, PermutationsAndStandardTablesAreTheOnesTheirCodeBuilds) {
  const kvrecog::PermutationStore store = kvrecog::BuildPermutations();
  const kvrecog::PermutationSet built = store.View();
  const kvrecog::PermutationSet& linked = kvrecog::Permutations();
  ASSERT_EQ(built.perms.size(), linked.perms.size());
  for (std::size_t p = 0; p < built.perms.size(); ++p) {
    ASSERT_EQ(built.perms[p], linked.perms[p]) << p;
    ASSERT_EQ(built.lengths[p], linked.lengths[p]) << p;
    ASSERT_EQ(built.chains[p], linked.chains[p]) << p;
  }
  // A permutation is its chain's step tables applied in turn (the casing of
  // a reading is worked out that way).
  for (std::size_t p = 0; p < linked.perms.size(); ++p) {
    for (std::size_t b = 0; b < 128; ++b) {
      auto image = static_cast<std::uint8_t>(0x80 + b);
      for (int k = 0; k < linked.lengths[p]; ++k) image = kvrecog::StepTable(linked.chains[p][static_cast<std::size_t>(k)])[image];
      ASSERT_EQ(image, linked.perms[p][b]) << p << ' ' << b;
    }
  }
  ASSERT_EQ(built.symbolsByByte.size(), linked.symbolsByByte.size());
  EXPECT_TRUE(std::equal(built.symbolsByByte.begin(), built.symbolsByByte.end(), linked.symbolsByByte.begin()));
  for (std::size_t p = 0; p < built.perms.size(); p += 97) {
    for (std::size_t b = 0; b < 128; ++b) {
      ASSERT_EQ(built.SymbolsOf(b)[p], kvrecog::SymbolOfByte(built.perms[p][b])) << p << ' ' << b;
    }
  }
  for (char a = 'A'; a <= 'E'; ++a) {
    for (char b = 'A'; b <= 'E'; ++b) {
      if (a != b) {
        EXPECT_EQ(kvrecog::StandardTable(a, b), kvrecog::BuildStandardTable(a, b)) << a << b;
      }
    }
  }
}

}  // namespace
