// The word forms built from hunspell-ru: that they are found as hunspell finds
// them, and that the recogniser still works when the file is missing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Dictionary.h"
#include "Utf8.h"

#ifdef KV_TEST_HUNSPELL
#include <hunspell.hxx>
#endif

namespace {

using kvrecog::Dictionary;

std::string To1251(const std::string& utf8) {
  std::vector<char32_t> cps;
  kvrecog::DecodeUtf8(utf8, cps);
  std::string out;
  kvrecog::EncodeCodePage(cps, 'A', out);
  return out;
}

std::string ToUtf8(const std::string& win1251) {
  std::string out;
  for (char ch : win1251) kvrecog::AppendUtf8(out, kvrecog::CodePageChar('A', static_cast<std::uint8_t>(ch)));
  return out;
}

#ifdef KV_WORDS_FILE
const Dictionary& Words() {
  static const Dictionary d(KV_WORDS_FILE);
  return d;
}

TEST(WordForms, AreMapped) {
  ASSERT_TRUE(Words().HasWordForms()) << Words().FallbackReason();
  EXPECT_TRUE(Words().FallbackReason().empty());
}

// hunspell's rules: a word as the dictionary writes it, with a capital first
// letter, or in capitals throughout; a proper name needs its capital.
TEST(WordForms, FollowHunspellsRulesOfCase) {
  const struct {
    const char* word;
    bool known;
  } cases[] = {
      {"дом", true},      {"Дом", true},       {"ДОМ", true},      {"дОМ", false},    {"ДоМ", false},
      {"москва", false},  {"Москва", true},    {"МОСКВА", true},   {"МОСКВе", false}, {"ёжиками", true},
      {"ЁЖИКАМИ", true},   {"АвтоВАЗом", true}, {"АВТОВАЗОМ", true}, {"Автовазом", false},
      {"автовазом", false}, {"ЧП", true},      {"чп", false},      {"Чп", false},      {"домм", false},
      {"до", true},       {"д", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Words().Knows(To1251(c.word)), c.known) << c.word;
}

// Every sampled line of the list the trie was built from is found, and on the
// sample, its case variants and near misses hunspell itself gives the same
// answer.
TEST(WordForms, AgreeWithTheirSourceOnASample) {
  std::ifstream list(KV_WORDS_LIST, std::ios::binary);
  ASSERT_TRUE(list) << KV_WORDS_LIST;
#ifdef KV_TEST_HUNSPELL
  Hunspell hunspell(KV_HUNSPELL_RU_DIR "/ru_RU.aff", KV_HUNSPELL_RU_DIR "/ru_RU.dic");
#endif
  std::string line;
  std::size_t lines = 0, checked = 0, disagreements = 0;
  while (std::getline(list, line)) {
    if (lines++ % 53 != 0) continue;
    ASSERT_TRUE(Words().Knows(line)) << ToUtf8(line);
#ifdef KV_TEST_HUNSPELL
    std::string lower = line, upper = line, changed = line;
    for (char& ch : lower) {
      const auto b = static_cast<std::uint8_t>(ch);
      if ((b >= 0xC0 && b <= 0xDF) || b == 0xA8) ch = static_cast<char>(b == 0xA8 ? 0xB8 : b + 0x20);
    }
    for (char& ch : upper) {
      const auto b = static_cast<std::uint8_t>(ch);
      if (b >= 0xE0 || b == 0xB8) ch = static_cast<char>(b == 0xB8 ? 0xA8 : b - 0x20);
    }
    std::string capital = lower;
    capital[0] = upper[0];
    // A letter swapped for its neighbour in the alphabet, mostly a non-word.
    const std::size_t at = lines % changed.size();
    changed[at] = static_cast<char>(changed[at] ^ 1);
    for (const std::string& w : {lower, upper, capital, changed}) {
      ++checked;
      const bool ours = Words().Knows(w);
      if (ours != hunspell.spell(ToUtf8(w))) {
        ++disagreements;
        ADD_FAILURE() << ToUtf8(w) << ": ours " << ours;
        if (disagreements > 20) return;
      }
    }
#endif
  }
  EXPECT_GT(lines, 1000000u);
#ifdef KV_TEST_HUNSPELL
  EXPECT_GT(checked, 80000u);
#else
  GTEST_SKIP() << "built without hunspell: only the list itself was compared";
#endif
}

// Without marisa the build maps the same list, sorted, and searches it by
// halves: every answer must be the trie's, at both ends of the list too.
TEST(WordForms, SortedListAnswersAsTheTrieDoes) {
  const std::string path = ::testing::TempDir() + "/russian-words.sorted";
  {
    std::ifstream list(KV_WORDS_LIST, std::ios::binary);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "kvadrelot-words-sorted 1\n" << list.rdbuf();
    ASSERT_TRUE(out) << path;
  }
  const Dictionary sorted(path);
  ASSERT_TRUE(sorted.HasWordForms()) << sorted.FallbackReason();

  std::ifstream list(KV_WORDS_LIST, std::ios::binary);
  std::string line, first, last;
  std::size_t lines = 0;
  auto same = [&](const std::string& w) { EXPECT_EQ(sorted.Knows(w), Words().Knows(w)) << ToUtf8(w); };
  while (std::getline(list, line)) {
    if (first.empty()) first = line;
    last = line;
    if (lines++ % 97 != 0) continue;
    std::string upper = line, changed = line;
    for (char& ch : upper) {
      const auto b = static_cast<std::uint8_t>(ch);
      if (b >= 0xE0 || b == 0xB8) ch = static_cast<char>(b == 0xB8 ? 0xA8 : b - 0x20);
    }
    changed[lines % changed.size()] = static_cast<char>(changed[lines % changed.size()] ^ 1);
    for (const std::string& w : {line, upper, changed, line + "\xE0", line.substr(0, line.size() - 1)}) same(w);
  }
  ASSERT_GT(lines, 1000000u);
  for (const std::string& w : {first, last, first.substr(0, 1), last + "\xE0", std::string("\x01"), std::string("\xFF\xFF")}) {
    same(w);
  }
  EXPECT_TRUE(sorted.Knows(first));
  EXPECT_TRUE(sorted.Knows(last));
}
#endif  // KV_WORDS_FILE

TEST(Dictionary, FallsBackToTheBuiltInListWithTheReason) {
  const std::string garbage = ::testing::TempDir() + "/not-a-trie.marisa";
  std::ofstream(garbage) << "this is not a trie\n";
  // A sorted list cut short: its last line may be half a word.
  const std::string cut = ::testing::TempDir() + "/cut.sorted";
  std::ofstream(cut) << "kvadrelot-words-sorted 1\n" << To1251("дом\nдома");
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {"", "no word-form file"},
      {"/nonexistent/russian-words.marisa", "no file /nonexistent/russian-words.marisa"},
      {garbage, "not a word-form file"},
      {cut, "not a word-form file"},
  };
  for (const auto& c : cases) {
    const Dictionary d(c.path);
    EXPECT_FALSE(d.HasWordForms()) << c.path;
    EXPECT_NE(d.FallbackReason().find(c.reason), std::string::npos) << d.FallbackReason();
    EXPECT_NE(d.Description().find("built-in word list"), std::string::npos) << d.Description();
    EXPECT_TRUE(d.Knows(To1251("Значение"))) << c.path;
    EXPECT_FALSE(d.Knows(To1251("зНАЧЕНИЕ"))) << c.path;
  }
}

TEST(Dictionary, DefaultPathFollowsTheEnvironment) {
  const char* saved = std::getenv("KVADRELOT_WORDS");
  const std::string keep = saved ? saved : "";
  ::setenv("KVADRELOT_WORDS", "/somewhere/words.marisa", 1);
  EXPECT_EQ(kvrecog::DefaultWordsPath(), "/somewhere/words.marisa");
  if (saved) {
    ::setenv("KVADRELOT_WORDS", keep.c_str(), 1);
  } else {
    ::unsetenv("KVADRELOT_WORDS");
  }
}

}  // namespace
