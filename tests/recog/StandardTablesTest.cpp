// The standard tables against iconv, and the permutation set against the
// tables it is made of.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "Permutations.h"
#include "Utf8.h"

namespace {

using kvrecog::StandardTable;

TEST(StandardTables, EveryTableIsAPermutationThatKeepsAscii) {
  for (char a = 'A'; a <= 'E'; ++a) {
    for (char b = 'A'; b <= 'E'; ++b) {
      if (a == b) continue;
      const auto& t = StandardTable(a, b);
      std::set<int> images(t.begin(), t.end());
      EXPECT_EQ(images.size(), 256u) << a << b;
      for (int x = 0; x < 128; ++x) EXPECT_EQ(t[static_cast<std::size_t>(x)], x) << a << b;
    }
  }
}

// Python's Mac Cyrillic follows Apple's 1998 revision, where 0xFF is the euro
// sign; iconv keeps the older currency sign ¤ there.
bool KnownRevisionDifference(char a, char b, int x) {
  return (a == 'E' && x == 0xFF) || (b == 'E' && kvrecog::CodePageChar(a, static_cast<std::uint8_t>(x)) == 0xA4);
}

TEST(StandardTables, AgreeWithIconvWhereBothCodePagesHaveTheCharacter) {
  std::ifstream in(std::string(KV_RECOG_TEST_DATA) + "/iconv_pairs.txt");
  ASSERT_TRUE(in.good());
  std::string line;
  int checked = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream row(line);
    char a = 0, b = 0;
    std::string from, to;
    row >> a >> b >> from >> to;
    const int x = std::stoi(from, nullptr, 16);
    const int y = std::stoi(to, nullptr, 16);
    if (KnownRevisionDifference(a, b, x)) continue;
    EXPECT_EQ(StandardTable(a, b)[static_cast<std::size_t>(x)], y) << a << "->" << b << " byte " << from;
    ++checked;
  }
  EXPECT_GT(checked, 1500);
}

TEST(StandardTables, LettersGoWhereTheProgramsOwnTablesSendThem) {
  // А..я and ё exist in all five code pages; both kinds of table agree on them.
  for (char a = 'A'; a <= 'E'; ++a) {
    for (char b = 'A'; b <= 'E'; ++b) {
      if (a == b) continue;
      const std::uint8_t* own = kvrecog::StepTable({kvrecog::StepKind::Table, a, b});
      for (int x = 0x80; x < 0x100; ++x) {
        const char32_t c = kvrecog::CodePageChar(a, static_cast<std::uint8_t>(x));
        // Ё is left out: the own tables pair ISO's Ё their own way.
        const bool letter = (c >= 0x410 && c <= 0x44F) || c == 0x451;
        if (letter) {
          EXPECT_EQ(StandardTable(a, b)[static_cast<std::size_t>(x)], own[x]) << a << b << x;
        }
      }
    }
  }
}

TEST(PermutationSet, EachChainMakesItsPermutationAndNoneRepeats) {
  const auto& set = kvrecog::Permutations();
  ASSERT_FALSE(set.perms.empty());
  EXPECT_EQ(set.lengths[0], 0);
  std::set<kvrecog::HighPermutation> seen;
  for (std::size_t p = 0; p < set.perms.size(); ++p) {
    EXPECT_TRUE(seen.insert(set.perms[p]).second) << p;
    ASSERT_LE(set.lengths[p], 3);
    if (p > 0) {
      EXPECT_GE(set.lengths[p], set.lengths[p - 1]) << "shortest chains first";
    }
    for (int x = 0x80; x < 0x100; ++x) {
      int y = x;
      for (int k = 0; k < set.lengths[p]; ++k) {
        const auto& step = set.chains[p][static_cast<std::size_t>(k)];
        EXPECT_EQ(step.kind, set.chains[p][0].kind) << "one kind of table per chain";
        y = kvrecog::StepTable(step)[y];
      }
      ASSERT_EQ(set.perms[p][static_cast<std::size_t>(x - 0x80)], y) << p;
    }
  }
}

}  // namespace
