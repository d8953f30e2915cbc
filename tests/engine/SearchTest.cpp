#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "RunState.h"
#include "Search.h"
#include "TestText.h"

using namespace EncFun;
using testtext::Bytes;

namespace {

// Records what the search shows and can stop it after a number of pumps.
class RecordingHost : public TRunHost {
 public:
  void PumpEvents() override {
    if (stopAfterPumps >= 0 && ++pumps > stopAfterPumps) Searching = false;
  }
  void ShowChain(const TRecodeChain& chain) override { chains.push_back(chain); }
  bool BestShown() override { return bestShown; }
  void ShowBest() override { ++bestRedraws; }

  int stopAfterPumps = -1;
  int pumps = 0;
  bool bestShown = false;
  int bestRedraws = 0;
  std::vector<TRecodeChain> chains;
};

// Random high bytes: no chain makes Russian of them, so nothing is accepted.
std::string Noise(int words, unsigned seed) {
  std::mt19937 rng(seed);
  std::string text;
  for (int w = 0; w < words; ++w) {
    const int length = 2 + static_cast<int>(rng() % 7);
    for (int i = 0; i < length; ++i) text += static_cast<char>(0x80 + rng() % 128);
    text += ' ';
  }
  return text;
}

void SetUpRun(const std::string& reduced, int grade) {
  TOptionControls controls;
  controls.Grade = grade;
  DetectOptions = MakeDetectOptions(controls);
  CyrillicCount = 0;
  for (char c : reduced) CyrillicCount += static_cast<unsigned char>(c) >= 0x80 ? 1 : 0;
  ReducedSize = static_cast<std::int64_t>(reduced.size()) + 1;
  Searching = true;
  BestResult.LexiconLetters = kNoResult;
  CandidatesScored = 0;
}

class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override { SetRunHost(&host); }
  void TearDown() override { SetRunHost(nullptr); }
  RecordingHost host;
};

}  // namespace

TEST_F(SearchTest, CandidateCountsByDepth) {
  const std::string text = Noise(30, 1);
  const std::int64_t expected[] = {5, 80, 1280, 20480, 327680};
  for (int depth = 0; depth <= 4; ++depth) {
    SetUpRun(text, 0);
    TSearchResult result;
    EXPECT_FALSE(SearchChains(Bytes(text), depth, "", result));
    EXPECT_EQ(CandidatesScored, expected[depth]) << "depth " << depth;
  }
}

TEST_F(SearchTest, ChainsNeverHoldRedundantPairs) {
  const std::string text = Noise(10, 2);
  SetUpRun(text, 0);
  TSearchResult result;
  SearchChains(Bytes(text), 3, "", result);
  ASSERT_EQ(host.chains.size(), 20u * 16u * 16u);
  std::set<TRecodeChain> distinct(host.chains.begin(), host.chains.end());
  EXPECT_EQ(distinct.size(), host.chains.size());
  for (const TRecodeChain& chain : host.chains) {
    ASSERT_EQ(chain.size(), 6u);
    for (std::size_t i = 0; i < chain.size(); i += 2) {
      EXPECT_NE(chain[i], chain[i + 1]) << chain;
      if (i > 0) {
        EXPECT_NE(chain[i], chain[i - 1]) << chain;
      }
    }
  }
  // The result's final reading is never the code the chain ended in.
  if (result.Chain.size() >= 4) {
    EXPECT_NE(result.Chain[result.Chain.size() - 2], result.Chain[result.Chain.size() - 3]);
  }
}

TEST_F(SearchTest, DepthZeroReadsEachCodePage) {
  const std::string win = testtext::Reduced(testtext::Win(testtext::kLetter));
  for (int c = 0; c < kCodeCount; ++c) {
    std::string text = win;
    RecodeStr(text, kWin, CodeAt(c));
    SetUpRun(text, 2);
    TSearchResult result;
    EXPECT_TRUE(SearchChains(Bytes(text), 0, "", result)) << EncNames[c];
    const TRecodeChain want = c == 0 ? TRecodeChain() : TRecodeChain{CodeAt(c), kWin};
    EXPECT_EQ(result.Chain, want);
    EXPECT_GT(result.LexiconLetters, 0);
  }
}

TEST_F(SearchTest, StopLetsTheLeafFinishAndKeepsTheBestChild) {
  const std::string text = Noise(20, 3);
  SetUpRun(text, 0);
  host.stopAfterPumps = 2;  // stops in the pump of the first leaf
  TSearchResult result;
  EXPECT_FALSE(SearchChains(Bytes(text), 2, "", result));
  EXPECT_EQ(CandidatesScored, 4);  // the running leaf scored all its candidates
  EXPECT_NE(result.LexiconLetters, kNoResult);
  EXPECT_EQ(result.Chain.substr(0, 2), "AB");

  SetUpRun(text, 0);
  host.pumps = 0;
  host.stopAfterPumps = 0;  // stopped before the first child
  TSearchResult empty;
  EXPECT_FALSE(SearchChains(Bytes(text), 2, "", empty));
  EXPECT_EQ(empty.LexiconLetters, kNoResult);
  EXPECT_EQ(empty.ShapedLetters, kNoResult);
  EXPECT_TRUE(empty.Chain.empty());
}

TEST_F(SearchTest, OfferBestRules) {
  struct Offer { std::int32_t lexicon; const char* chain; double deviation; bool stored; };
  const Offer offers[] = {
      {-1, "", 0.0, true},      // the first offer after emptying is always stored
      {5, "BA", 100.0, true},   // more lexicon letters, deviation not higher
      {6, "CA", 150.0, false},  // more letters but a higher deviation
      {6, "CA", 100.0, true},   // more letters at an equal deviation
      {6, "DA", 90.0, true},    // same letters, lower deviation, other chain
      {6, "DA", 80.0, false},   // ... but the same chain
      {6, "EA", 90.0, false},   // same letters, equal deviation
      {-1, "", 0.0, false},     // an empty result never beats a real one
  };
  BestResult.LexiconLetters = kNoResult;
  host.bestShown = true;
  int redraws = 0;
  for (const Offer& o : offers) {
    const TBestResult before = BestResult;
    OfferBest(o.lexicon, o.chain, o.deviation);
    if (o.stored) {
      ++redraws;
      EXPECT_EQ(BestResult.Chain, o.chain);
      EXPECT_EQ(BestResult.LexiconLetters, o.lexicon);
      EXPECT_EQ(BestResult.Deviation, o.deviation);
    } else {
      EXPECT_EQ(BestResult.Chain, before.Chain) << o.chain << " " << o.deviation;
      EXPECT_EQ(BestResult.Deviation, before.Deviation);
    }
    EXPECT_EQ(host.bestRedraws, redraws);
  }
}
