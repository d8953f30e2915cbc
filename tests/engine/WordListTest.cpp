/*
 * Checks that the word table is in byte order and that LookupWord gives the length of the word at
 * the start of a text, or 0 when it finds none. The tests pass Windows-1251 bytes ending in a
 * space, so a length counts letters. The case mode comes from the global DetectOptions, which must
 * be set before a lookup and stays set after it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "RunState.h"
#include "TestText.h"
#include "WordList.h"

using namespace EncFun;

namespace {

std::int32_t Lookup(const char* utf8, bool caseSensitive) {
  TOptionControls controls;
  controls.CaseSensitive = caseSensitive;
  DetectOptions = MakeDetectOptions(controls);
  const std::string word = testtext::Win(utf8) + " ";
  return LookupWord(testtext::Bytes(word));
}

}  // namespace

TEST(WordList, SortedByUnsignedBytes) {
  for (int i = 1; i < kWordCount; ++i) {
    // Compared as unsigned, since the Russian letters lie above 0x7F and a signed char would sort
    // them before ASCII. The strict comparison also rejects duplicates, which stop at 0 against 0.
    const auto* a = reinterpret_cast<const unsigned char*>(WordList[i - 1]);
    const auto* b = reinterpret_cast<const unsigned char*>(WordList[i]);
    std::size_t k = 0;
    while (a[k] != 0 && a[k] == b[k]) ++k;
    EXPECT_LT(a[k], b[k]) << "entries " << i - 1 << " and " << i;
  }
}

TEST(LookupWord, Examples) {
  struct Case { const char* word; bool caseSensitive; int length; };
  const Case cases[] = {
      {"а", true, 1}, {"А", true, 1}, {"я", false, 1}, {"Я", true, 1},
      {"нетто", true, 0}, {"быстро", true, 0},
      {"при", true, 3}, {"программист", true, 11}, {"были", true, 4}, {"програм", true, 0},
      {"Это", true, 3}, {"Это", false, 3}, {"Нет", true, 3}, {"Нет", false, 3},
      {"НЕТ", false, 3}, {"НЕТ", true, 0},
      {"Этот", true, 4}, {"ЭТОТ", true, 0}, {"Этот", false, 4}, {"ЭТОТ", false, 4},
      {"ещё", true, 0}, {"ещё", false, 0},
      {"бы", true, 2}, {"бывает", true, 6}, {"быть", true, 4}, {"был", true, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(Lookup(c.word, c.caseSensitive), c.length) << c.word << " case " << c.caseSensitive;
}

TEST(LookupWord, EveryEntryIsFoundInBothCaseModes) {
  for (const bool caseSensitive : {true, false}) {
    TOptionControls controls;
    controls.CaseSensitive = caseSensitive;
    DetectOptions = MakeDetectOptions(controls);
    for (int i = 0; i < kWordCount; ++i) {
      std::string word = WordList[i];
      // A final dot marks a stem: the dot is not looked up, and the stem also matches with two
      // more letters after it.
      const bool stem = word.back() == '.';
      if (stem) word.pop_back();
      const auto length = static_cast<std::int32_t>(word.size());
      std::string capital = word;
      // Clearing bit 0x20 turns а (0xE0) into А (0xC0).
      capital[0] = static_cast<char>(capital[0] & ~0x20);
      EXPECT_EQ(LookupWord(testtext::Bytes(word + " ")), length) << i;
      EXPECT_EQ(LookupWord(testtext::Bytes(capital + " ")), length) << i;
      if (stem) {
        EXPECT_EQ(LookupWord(testtext::Bytes(word + "\xE0\xE0 ")), length + 2) << i;
      }
    }
  }
}

// The quotes 0xAB and 0xBB lie above 0x7F as letters do, and touching a word they make the result
// 0 instead of 3.
TEST(LookupWord, NonLetterNeighboursHideTheWord) {
  TOptionControls controls;
  DetectOptions = MakeDetectOptions(controls);
  const std::string quoted = "\xAB" + testtext::Win("это") + "\xBB ";
  const std::string closing = testtext::Win("это") + "\xBB ";
  EXPECT_EQ(LookupWord(testtext::Bytes(quoted)), 0);
  EXPECT_EQ(LookupWord(testtext::Bytes(closing)), 0);
  EXPECT_EQ(LookupWord(testtext::Bytes(" ")), 0);
}
