// Texts longer than the recogniser reads at once, whose code page changes
// past their head: files put together.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LongText.h"
#include "Recog.h"
#include "Utf8.h"

namespace {

using kvrecog::Chain;
using kvrecog::Step;
using kvrecog::StepKind;

const char* const kSentences[] = {
    "Объявление: завтра в девять утра в большом зале состоится общее собрание.",
    "Просим всех сотрудников явиться вовремя и взять с собой отчёты за квартал.",
    "Если вы не можете прийти, сообщите об этом секретарю до конца дня.",
    "Въезд на стоянку с понедельника закрыт: идёт ремонт, ждите новостей.",
    "Столовая работает как обычно, а буфет на третьем этаже временно закрыт.",
    "Я прошу прощения за неудобства и благодарю вас за терпение.",
    "Щедрый июльский дождь съел остатки жары, и город вздохнул свободно.",
    "Ответственный за проведение собрания Иван Петрович Сидоров, комната 214.",
};

// `count` lines of the sentences above, from the `first`, in UTF-8.
std::string Lines(std::size_t first, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += std::string(kSentences[(first + i) % std::size(kSentences)]) + "\n";
  return out;
}

std::string InCode(const std::string& utf8, char code) {
  std::vector<char32_t> cps;
  kvrecog::DecodeUtf8(utf8, cps);
  std::string out;
  EXPECT_EQ(kvrecog::EncodeCodePage(cps, code, out), 0);
  return out;
}

// Bytes of `code` read as Windows-1251 text: "koi—>win", or none for Windows-1251 itself.
Chain Reading(char code) { return code == 'A' ? Chain{} : Chain{Step{StepKind::Table, code, 'A'}}; }

kvrecog::Recogniser& Shared() {
  static kvrecog::Recogniser r;
  return r;
}

}  // namespace

TEST(LongText, FaultsTellEveryWrongReadingFromTheRightOne) {
  const std::string text = Lines(0, 16);
  for (const char written : {'A', 'B', 'C', 'D', 'E'}) {
    const std::string bytes = InCode(text, written);
    for (const char read : {'A', 'B', 'C', 'D', 'E'}) {
      const kvrecog::TextFaults f = kvrecog::FaultsOf(bytes, Reading(read));
      EXPECT_EQ(f.Garbled(), written != read) << written << " read as " << read << ": " << f.faults << " faults in "
                                              << f.letters << " letters";
    }
  }
}

TEST(LongText, ChunksEndAfterALineOrAnAsciiByte) {
  EXPECT_EQ(kvrecog::ChunkEnd("short", 64), 5u);
  EXPECT_EQ(kvrecog::ChunkEnd("one\ntwo\nthree", 10), 8u);
  EXPECT_EQ(kvrecog::ChunkEnd("\xC0\xC1 \xC2\xC3\xC4\xC5", 6), 3u);
  EXPECT_EQ(kvrecog::ChunkEnd("\xC0\xC1\xC2\xC3\xC4\xC5", 4), 4u);
  EXPECT_EQ(kvrecog::CountLineBreaks(std::string(1000, '\n') + "x\n"), 1001u);
}

// The head decides the reading of the whole; a stretch past it in another
// code page is read by its own, and the head's reading resumes after it.
TEST(LongText, ATextThatChangesCodePagePastItsHeadComesBackWhole) {
  struct Case {
    char head, other;
  } const cases[] = {{'B', 'A'}, {'A', 'B'}, {'C', 'D'}, {'E', 'B'}, {'E', 'A'}, {'A', 'E'}};
  for (const Case& c : cases) {
    std::string text = Lines(0, 1100);  // some 80 KiB: more than the recogniser reads in parts
    const std::string other = Lines(3, 40), after = Lines(5, 30);
    const std::string input = InCode(text, c.head) + InCode(other, c.other) + InCode(after, c.head);
    const kvrecog::Result r = Shared().Recognise(input);
    ASSERT_EQ(r.verdict, kvrecog::Verdict::Apply) << c.head << c.other << " " << r.reason;
    EXPECT_EQ(r.candidates.front().text, text + other + after) << c.head << c.other;
    ASSERT_EQ(r.candidates.front().parts.size(), 3u) << c.head << c.other;
    EXPECT_EQ(r.candidates.front().parts[1].chain, Reading(c.other));
    EXPECT_EQ(r.candidates.front().parts[1].firstLine, 1101u);
    EXPECT_EQ(r.candidates.front().parts[1].lastLine, 1140u);
  }
  // A long text in one code page is read as one.
  const kvrecog::Result one = Shared().Recognise(InCode(Lines(0, 2000), 'B'));
  EXPECT_TRUE(one.candidates.front().parts.empty());
  EXPECT_EQ(one.candidates.front().text, Lines(0, 2000));
}
