/*
 * Runs the whole detection against a scripted host and checks the repaired text, the messages and
 * the order of window calls. A test sets the host's controls and passes text to DetectAndRecode,
 * which rewrites it in place; the outcome is then read from the host and from the global LastRun.
 * Searching is shared with the run: the host clears it to stop the search. Text reduction and time
 * formatting are also tested on their own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Detect.h"
#include "TestText.h"

using namespace EncFun;
using testtext::Win;

namespace {

// A host that records every operation a run makes, in order.
class LogHost : public TRunHost {
 public:
  TOptionControls ReadOptionControls() override { return controls; }
  void DisableMainWindow() override { log.push_back("disable"); }
  void EnableMainWindow() override { log.push_back("enable"); }
  void ShowStatus(const std::string& m) override { status = m; log.push_back("status"); }
  // The two panels only keep their last value and add nothing to the log, so the expected call
  // lists leave them out.
  void SetTimePanel(const std::string& t) override { time = t; }
  void SetCoveragePanel(const std::string& c) override { coverage = c; }
  void PumpEvents() override {
    // Pumps are counted only when a limit is set. With a limit of 1 the first pump passes and the
    // second clears Searching; -1 never stops the run.
    if (stopAfterPumps >= 0 && ++pumps > stopAfterPumps) Searching = false;
  }
  void ClearMemo() override { log.push_back("clear"); }
  void SetBestShown(bool) override { log.push_back("hidebest"); }
  void ShowProgress() override { log.push_back("show"); }
  void CloseProgress() override {
    Searching = false;
    log.push_back("close");
  }

  TOptionControls controls;
  std::vector<std::string> log;
  std::string status, time, coverage;
  int stopAfterPumps = -1;
  int pumps = 0;
};

std::string Sentence() { return Win(testtext::kLetter); }

}  // namespace

TEST(ReducedText, CountsAndLimit) {
  std::string reduced;
  std::int64_t cyrillic = 0, words = 0;
  // The leading dot makes no empty word and the two commas become one space.
  BuildReducedText("." + Win("АБВ") + ",," + Win("ГД") + " ", true, reduced, cyrillic, words);
  EXPECT_EQ(reduced, Win("АБВ ГД "));
  EXPECT_EQ(cyrillic, 5);
  // Five letters and two words, each word with its space, make the seven reduced bytes; the extra
  // one matches how ReducedSize is counted.
  EXPECT_EQ(cyrillic + words + 1, 8);

  // A word cut off by the end of the text still gets its closing space. The outputs start afresh
  // in each call, so nothing of the previous text remains.
  BuildReducedText("x" + Win("Я"), true, reduced, cyrillic, words);  // ends inside a one-byte run
  EXPECT_EQ(reduced, Win("Я "));

  std::string many;
  for (int i = 0; i < 250; ++i) many += Win("слово ");
  // With the limit on, counting stops at 200 words of five letters, hence 1000; with it off, all
  // 250 words are taken.
  BuildReducedText(many, true, reduced, cyrillic, words);
  EXPECT_EQ(words, 200);
  EXPECT_EQ(cyrillic, 1000);
  BuildReducedText(many, false, reduced, cyrillic, words);
  EXPECT_EQ(words, 250);
}

TEST(DetectAndRecode, NoRussianLetters) {
  for (const std::string& text : {std::string(), std::string("plain ASCII\r\n")}) {
    LogHost host;
    std::string s = text;
    DetectAndRecode(s, host);
    EXPECT_EQ(s, text);
    EXPECT_EQ(host.status, kMsgNoRussian);
    EXPECT_TRUE(host.time.empty());
    EXPECT_TRUE(host.coverage.empty());
    // No progress window was shown, yet the close call still comes, and the main window is enabled
    // last.
    EXPECT_EQ(host.log, (std::vector<std::string>{"disable", "clear", "hidebest", "status", "close", "enable"}));
  }
}

TEST(DetectAndRecode, EachCodePageComesBackAtDepthZero) {
  const std::string original = Sentence();
  for (int c = 0; c < kCodeCount; ++c) {
    LogHost host;
    std::string text = original;
    RecodeStr(text, kWin, CodeAt(c));
    DetectAndRecode(text, host);
    EXPECT_EQ(text, original) << EncNames[c];
    EXPECT_TRUE(LastRun.Accepted);
    // Windows text needs no conversion and gets the "none" wording; any other page names its
    // single pair, followed by the two spaces ChainText adds.
    std::string message = std::string(kMsgConversion) + (c == 0 ? kMsgNone : "") +
                          (c == 0 ? std::string() : PairText(CodeAt(c), kWin) + "  ");
    EXPECT_EQ(host.status, message);
    // Holds only while the run takes less than a second, since fractions are dropped.
    EXPECT_EQ(host.time, "0:00:00");
    EXPECT_FALSE(host.coverage.empty());
    EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "show"), 0) << "progress shown for an easy text";
  }
}

TEST(DetectAndRecode, WrongConversionsComeBackDeeper) {
  const std::string original = Sentence();
  struct Case { TRecodeChain damage; };
  // A text written in one code page and converted as if it were in another,
  // then read once more.
  const Case cases[] = {{"AB"}, {"CE"}, {"DB"}, {"EC"}, {"ABCD"}, {"AEBC"}, {"CEAB"}};
  for (const Case& c : cases) {
    std::string text = original;
    // Undoing the damage takes the reversed pairs in reverse order: "ABCD" is repaired by "DCBA".
    // The test compares texts, not chains, because different chains can have the same effect.
    ApplyChain(text, c.damage);
    LogHost host;
    host.controls.Depth = 4;
    DetectAndRecode(text, host);
    EXPECT_EQ(text, original) << "damage " << c.damage << " chain " << LastRun.Result.Chain;
    EXPECT_TRUE(LastRun.Accepted) << c.damage;
  }
}

TEST(DetectAndRecode, DepthOneShowsProgressWithoutDeeperSearch) {
  std::string text = Win("Щъ ыьэ ЪЮЖ ёё");
  LogHost host;
  host.controls.Depth = 1;
  host.controls.Grade = 0;
  CandidatesScored = 0;
  DetectAndRecode(text, host);
  EXPECT_FALSE(LastRun.Accepted);
  // Five candidates are one reading per code page, so nothing beyond the depth-0 search ran,
  // although the progress window was shown.
  EXPECT_EQ(CandidatesScored, 5);
  EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "show"), 1);
  EXPECT_EQ(host.log.back(), "enable");
  EXPECT_EQ(host.log[host.log.size() - 2], "close");
}

TEST(DetectAndRecode, StoppedRunAppliesWhatItHolds) {
  // KOI8-R text, strict grade so depth 0 fails; the user stops the deeper search at once.
  std::string original = Win("Щъ ыьэ ЪЮЖ");
  std::string text = original;
  RecodeStr(text, kWin, kKoi);
  LogHost host;
  host.controls.Grade = 0;
  host.controls.Depth = 5;
  host.stopAfterPumps = 1;  // the depth-0 search pumps once; the next pump stops
  DetectAndRecode(text, host);
  EXPECT_FALSE(LastRun.Accepted);
  EXPECT_EQ(CandidatesScored, 5);  // the deeper search was stopped before its first leaf
  // Rebuilds the damaged input and applies whichever chain the run kept, so the test doesn't
  // depend on which candidate won.
  std::string expected = original;
  RecodeStr(expected, kWin, kKoi);
  ApplyChain(expected, LastRun.Result.Chain);
  EXPECT_EQ(text, expected);
  // The depth-0 result must survive the stop; a run that lost it would leave kNoResult here.
  EXPECT_NE(LastRun.Result.LexiconLetters, kNoResult);
  EXPECT_FALSE(Searching);
}

TEST(DetectAndRecode, CoverageWithoutLexiconStaysEmpty) {
  std::string text = Sentence();
  LogHost host;
  host.controls.UseLexicon = false;
  DetectAndRecode(text, host);
  EXPECT_TRUE(host.coverage.empty());
}

// The input is in milliseconds: 3723999 is 3600000 + 120000 + 3000 + 999, and the last 999 are cut
// off, not rounded up. Hours are not padded.
TEST(FormatElapsed, HoursMinutesSeconds) {
  EXPECT_EQ(FormatElapsed(3000), "0:00:03");
  EXPECT_EQ(FormatElapsed(3723999), "1:02:03");
}
