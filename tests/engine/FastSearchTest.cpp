// The fast search scores byte permutations of the reduced text instead of
// converting it. These tests hold it to the plain algorithm on many texts.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "RunState.h"
#include "Search.h"
#include "TestText.h"
#include "TextModel.h"
#include "WordList.h"

using namespace EncFun;

namespace {

// Words of different kinds: list entries (whole and stems) with endings,
// prefixes of entries, random letters of both cases, Ё/ё, stray symbols.
std::string RandomWord(std::mt19937& rng) {
  std::string w;
  switch (rng() % 6) {
    case 0:
    case 1: {
      w = WordList[rng() % kWordCount];
      if (w.back() == '.') w.pop_back();
      if (rng() % 3 == 0) w += static_cast<char>(0xE0 + rng() % 32);
      if (rng() % 4 == 0) w.pop_back();
      if (w.empty()) w = "\xE0";
      break;
    }
    case 2: {
      const int n = 1 + static_cast<int>(rng() % 9);
      for (int i = 0; i < n; ++i) w += static_cast<char>(0xC0 + rng() % 64);
      break;
    }
    default: {
      const int n = 1 + static_cast<int>(rng() % 7);
      for (int i = 0; i < n; ++i) w += static_cast<char>(0x80 + rng() % 128);
    }
  }
  // Change the case of some letters.
  for (char& c : w)
    if (static_cast<unsigned char>(c) >= 0xC0 && rng() % 5 == 0) c = static_cast<char>(c ^ 0x20);
  return w;
}

std::string RandomReducedText(std::mt19937& rng, int words) {
  std::string text;
  for (int i = 0; i < words; ++i) text += RandomWord(rng) + " ";
  return text;
}

TOptionControls RandomControls(std::mt19937& rng) {
  TOptionControls c;
  c.CaseSensitive = rng() % 2 == 0;
  c.UseLexicon = rng() % 4 != 0;
  c.Grade = static_cast<int>(rng() % 5);
  return c;
}

class RecordingHost : public TRunHost {
 public:
  void ShowChain(const TRecodeChain& chain) override { log.push_back("chain " + chain); }
  bool BestShown() override { return true; }
  void ShowBest() override {
    log.push_back("best " + BestResult.Chain + " " + std::to_string(BestResult.LexiconLetters) + " " +
                  std::to_string(BestResult.Deviation));
  }
  std::vector<std::string> log;
};

}  // namespace

TEST(FastLookup, MatchesTheBinarySearchOnManyWords) {
  std::mt19937 rng(11);
  std::uint8_t identity[256];
  for (int b = 0; b < 256; ++b) identity[b] = static_cast<std::uint8_t>(b);
  for (const bool caseSensitive : {true, false}) {
    TOptionControls c;
    c.CaseSensitive = caseSensitive;
    DetectOptions = MakeDetectOptions(c);
    for (int i = 0; i < 200000; ++i) {
      const std::string w = RandomWord(rng);
      const std::string spaced = w + " ";
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(spaced.c_str());
      ASSERT_EQ(detail::LookupWordMapped(bytes, static_cast<std::int32_t>(w.size()), identity), LookupWord(bytes))
          << "case " << caseSensitive << " word " << w;
    }
  }
}

TEST(FastScore, MatchesScoreTextUnderEveryChainPermutation) {
  std::mt19937 rng(12);
  for (int round = 0; round < 300; ++round) {
    DetectOptions = MakeDetectOptions(RandomControls(rng));
    const std::string text = RandomReducedText(rng, 1 + static_cast<int>(rng() % 40));
    detail::TTextModel model;
    detail::BuildTextModel(testtext::Bytes(text), model);
    // A random chain of up to three conversions.
    TRecodeChain chain;
    const int pairs = static_cast<int>(rng() % 4);
    for (int p = 0; p < pairs; ++p) {
      const int from = static_cast<int>(rng() % 5);
      chain += CodeAt(from);
      chain += CodeAt((from + 1 + static_cast<int>(rng() % 4)) % 5);
    }
    std::uint8_t map[256], inverse[256];
    for (int b = 0; b < 256; ++b) {
      std::string one(1, static_cast<char>(b));
      ApplyChain(one, chain);
      map[b] = static_cast<std::uint8_t>(one[0]);
      inverse[map[b]] = static_cast<std::uint8_t>(b);
    }
    std::string converted = text;
    ApplyChain(converted, chain);
    const TTextScore plain = ScoreText(testtext::Bytes(converted));
    const TTextScore fast = detail::ScoreMapped(model, map, inverse);
    ASSERT_EQ(fast.Deviation, plain.Deviation) << round;
    ASSERT_EQ(fast.StrayKinds, plain.StrayKinds) << round;
    ASSERT_EQ(fast.ShapedLetters, plain.ShapedLetters) << round;
    ASSERT_EQ(fast.LexiconLetters, plain.LexiconLetters) << round;
  }
}

TEST(FastSearch, SameAnswersCallsAndOffersAsThePlainSearch) {
  std::mt19937 rng(13);
  const std::string letter = testtext::Reduced(testtext::Win(testtext::kLetter));
  for (int round = 0; round < 60; ++round) {
    const TOptionControls controls = RandomControls(rng);
    std::string text;
    if (round % 3 == 0) {
      text = letter;  // real Russian, damaged by a random chain
      const int from = static_cast<int>(rng() % 5);
      RecodeStr(text, CodeAt(from), CodeAt((from + 1 + static_cast<int>(rng() % 4)) % 5));
    } else {
      text = RandomReducedText(rng, 1 + static_cast<int>(rng() % 30));
    }
    const int depth = static_cast<int>(rng() % 3);

    TSearchResult results[2];
    bool accepted[2];
    std::vector<std::string> logs[2];
    for (int fast = 0; fast < 2; ++fast) {
      RecordingHost host;
      SetRunHost(&host);
      DetectOptions = MakeDetectOptions(controls);
      CyrillicCount = 0;
      for (char c : text) CyrillicCount += static_cast<unsigned char>(c) >= 0x80 ? 1 : 0;
      ReducedSize = static_cast<std::int64_t>(text.size()) + 1;
      Searching = true;
      BestResult.LexiconLetters = kNoResult;
      accepted[fast] = fast ? SearchChains(testtext::Bytes(text), depth, "", results[fast])
                            : SearchChainsPlain(testtext::Bytes(text), depth, "", results[fast]);
      logs[fast] = host.log;
      SetRunHost(nullptr);
    }
    ASSERT_EQ(accepted[1], accepted[0]) << round;
    ASSERT_EQ(results[1].Chain, results[0].Chain) << round;
    ASSERT_EQ(results[1].Deviation, results[0].Deviation) << round;
    ASSERT_EQ(results[1].LexiconLetters, results[0].LexiconLetters) << round;
    ASSERT_EQ(results[1].ShapedLetters, results[0].ShapedLetters) << round;
    ASSERT_EQ(logs[1], logs[0]) << round;
  }
}
