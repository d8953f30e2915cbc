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
// prefixes of entries, random letters of both cases, Ё/ё, stray symbols, and
// words longer than any entry (a text without spaces is one such word).
std::string RandomWord(std::mt19937& rng) {
  std::string w;
  switch (rng() % 7) {
    case 6: {
      w = WordList[rng() % kWordCount];
      if (w.back() == '.') w.pop_back();
      const int n = 60 + static_cast<int>(rng() % 200);
      const char letter = static_cast<char>(0xE0 + rng() % 32);
      for (int i = 0; i < n; ++i) w += rng() % 2 == 0 ? letter : static_cast<char>(0xC0 + rng() % 64);
      if (rng() % 3 == 0) w[w.size() - 1 - rng() % 40] = static_cast<char>(0x80 + rng() % 64);
      break;
    }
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

// Logs every call the search makes, pumps included, and can stop the run in
// a given pump as the progress window's Stop button does.
class RecordingHost : public TRunHost {
 public:
  void PumpEvents() override {
    log.push_back("pump");
    if (++pumps == stopInPump) Searching = false;
  }
  void ShowChain(const TRecodeChain& chain) override { log.push_back("chain " + chain); }
  bool BestShown() override { return true; }
  void ShowBest() override {
    log.push_back("best " + BestResult.Chain + " " + std::to_string(BestResult.LexiconLetters) + " " +
                  std::to_string(BestResult.Deviation));
  }
  std::vector<std::string> log;
  std::int64_t pumps = 0;
  std::int64_t stopInPump = -1;  // -1: never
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

// The fast search on one thread and with worker threads against the plain
// one: answers, every host call in order, the offers to BestResult and the
// candidate count, for whole searches and for searches stopped in a pump.
TEST(FastSearch, SameAnswersCallsAndOffersAsThePlainSearch) {
  std::mt19937 rng(13);
  const std::string letter = testtext::Reduced(testtext::Win(testtext::kLetter));
  struct TRun {
    bool Accepted = false;
    TSearchResult Result;
    std::vector<std::string> Log;
    std::int64_t Candidates = 0;
  };
  for (int round = 0; round < 80; ++round) {
    const TOptionControls controls = RandomControls(rng);
    std::string text;
    if (round % 3 == 0) {
      text = letter;  // real Russian, damaged by a random chain
      const int from = static_cast<int>(rng() % 5);
      RecodeStr(text, CodeAt(from), CodeAt((from + 1 + static_cast<int>(rng() % 4)) % 5));
    } else {
      text = RandomReducedText(rng, 1 + static_cast<int>(rng() % 30));
    }
    const int depth = round % 10 == 9 ? 3 : static_cast<int>(rng() % 3);
    // A stop in a random pump of the search (there are more than 20 from
    // depth 1 on), or no stop.
    const std::int64_t stopInPump = rng() % 3 == 0 ? -1 : 1 + static_cast<std::int64_t>(rng() % (depth >= 1 ? 60 : 2));

    const auto search = [&](int threads) {
      RecordingHost host;
      host.stopInPump = stopInPump;
      SetRunHost(&host);
      DetectOptions = MakeDetectOptions(controls);
      CyrillicCount = 0;
      for (char c : text) CyrillicCount += static_cast<unsigned char>(c) >= 0x80 ? 1 : 0;
      ReducedSize = static_cast<std::int64_t>(text.size()) + 1;
      Searching = true;
      BestResult.LexiconLetters = kNoResult;
      CandidatesScored = 0;
      TRun run;
      if (threads == 0) {
        run.Accepted = SearchChainsPlain(testtext::Bytes(text), depth, "", run.Result);
      } else {
        SetSearchThreads(threads);
        run.Accepted = SearchChains(testtext::Bytes(text), depth, "", run.Result);
        SetSearchThreads(0);
      }
      run.Log = host.log;
      run.Candidates = CandidatesScored;
      SetRunHost(nullptr);
      return run;
    };
    const TRun plain = search(0);
    for (const int threads : {1, 2, 3}) {
      const TRun fast = search(threads);
      SCOPED_TRACE(testing::Message() << "round " << round << ", depth " << depth << ", threads " << threads
                                      << ", stop in pump " << stopInPump);
      ASSERT_EQ(fast.Accepted, plain.Accepted);
      ASSERT_EQ(fast.Result.Chain, plain.Result.Chain);
      ASSERT_EQ(fast.Result.Deviation, plain.Result.Deviation);
      ASSERT_EQ(fast.Result.LexiconLetters, plain.Result.LexiconLetters);
      ASSERT_EQ(fast.Result.ShapedLetters, plain.Result.ShapedLetters);
      ASSERT_EQ(fast.Log, plain.Log);
      ASSERT_EQ(fast.Candidates, plain.Candidates);
    }
  }
}
