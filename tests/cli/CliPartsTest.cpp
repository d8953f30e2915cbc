// The pieces of kvadrelot-cli that a process test cannot pin down well.
#include <gtest/gtest.h>

#include <fnmatch.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>

#include "CliHost.h"
#include "CliRunner.h"
#include "Cp1251.h"
#include "DetectReport.h"
#include "Glob.h"
#include "RunState.h"

using namespace KvCli;

TEST(Cp1251ToUtf8, MatchesTheCLibraryOnEveryDefinedByte) {
  // Starts at 1 because the zero byte is checked separately below, in the middle of a string.
  for (int b = 1; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    // Windows-1251 assigns no character to 0x98, so iconv cannot serve as the reference. The
    // expected bytes are U+0098 in UTF-8.
    if (b == 0x98) {
      EXPECT_EQ(Cp1251ToUtf8(byte), "\xC2\x98") << "unassigned byte keeps its value";
      continue;
    }
    EXPECT_EQ(Cp1251ToUtf8(byte), KvCliTest::IconvConvert(byte, "CP1251", "UTF-8")) << "byte " << b;
  }
  // The length is given because a string built from the bare literal would end at the zero byte.
  EXPECT_EQ(Cp1251ToUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
}

// The Windows build matches --include patterns itself; the C library's
// fnmatch is the reference, on chosen cases and on random ones.
TEST(GlobMatches, AnswersAsFnmatch) {
  // Besides plain wildcards these hold the awkward forms: a bracket never closed, "]" as the first
  // member of a set, a dash at its end, a trailing backslash, and UTF-8 letters of two bytes.
  const char* const patterns[] = {"*.txt", "*", "?", "a*b*c", "*a*", "[ck]*", "[!ck]*", "[^a-c]?", "[a-c-]x",
                                  "[]a]*", "[!]]", "\\*x", "a\\", "[", "[a", "*[", "a[b", "**.t?t", "*.T*T",
                                  "\xD0\x9F*", "?\xD0\x9F", "[\xD0-\xD1]*", ".*", "*a*a*a*b"};
  const char* const names[] = {"", "a", "x", "a.txt", "file.TXT", "koi.txt", "cp.txt", "iso.txt", "abc", "aXbYc",
                               "acb", "]", "*x", "a\\", "[", "[a", "a[b", "-x", "bx", ".hidden", "aaaaaaaab",
                               "aaaaaaaa", "\xD0\x9F\xD1\x80.txt", "x\xD0\x9F"};
  for (const char* glob : patterns) {
    for (const char* name : names) {
      EXPECT_EQ(GlobMatches(glob, name), ::fnmatch(glob, name, 0) == 0) << "'" << glob << "' on '" << name << "'";
    }
  }
  // A fixed seed makes the same 20000 pairs on each run, so a mismatch can be repeated.
  std::mt19937 random(20261217);
  // Few letters and many special characters, so that short strings often meet in a bracket or a
  // wildcard.
  const std::string alphabet = "ab*?[]!-\\.";
  // Draws a string of 0 to `most` characters. `from` must not be empty, since its size is a
  // divisor.
  auto draw = [&](std::size_t most, const std::string& from) {
    std::string s(random() % (most + 1), ' ');
    for (char& ch : s) ch = from[random() % from.size()];
    return s;
  };
  for (int i = 0; i < 20000; ++i) {
    const std::string glob = draw(6, alphabet);
    const std::string name = draw(6, "ab*?[]!-.");
    // ASSERT ends the test at the first mismatch instead of printing thousands.
    ASSERT_EQ(GlobMatches(glob, name), ::fnmatch(glob.c_str(), name.c_str(), 0) == 0)
        << "'" << glob << "' on '" << name << "'";
  }
}

// Byte 0x97 is the long dash of Windows-1251. It becomes '-' when '>' follows, and stays when
// something else or the end of the string does.
TEST(AsciiArrows, ReplacesOnlyTheDashArrow) {
  EXPECT_EQ(AsciiArrows("koi\x97>win  dos\x97>win  "), "koi->win  dos->win  ");
  EXPECT_EQ(AsciiArrows("\x97 \x97"), "\x97 \x97");
  EXPECT_EQ(AsciiArrows("end\x97"), "end\x97");
}

TEST(JsonLine, DeviationReadsBackAsTheSameDouble) {
  const double values[] = {0.0, 0.1, 1.0 / 3.0, 50000000.0, 44717258.537070759, 1e300,
                           std::numeric_limits<double>::denorm_min(), 123456789.12345678};
  for (const double d : values) {
    nlohmann::ordered_json j;
    // A value that looks like the placeholder must not confuse the writer.
    j["file"] = "\x01kv-deviation\x01";
    j["deviation"] = d;
    j["next"] = 1;
    // The search below includes a comma after the number, which holds because ordered_json keeps
    // "next" behind "deviation".
    const std::string line = JsonLine(j);
    ASSERT_EQ(line.back(), '\n');
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    EXPECT_NE(line.find("\"deviation\":" + FormatDouble17(d) + ","), std::string::npos) << line;
    const nlohmann::json back = nlohmann::json::parse(line);
    const double read = back.at("deviation").get<double>();
    // Compares the bits. Seventeen significant digits are enough to bring any finite double back
    // exactly, even the smallest denormal.
    EXPECT_EQ(std::memcmp(&read, &d, sizeof d), 0) << line;
    EXPECT_EQ(back.at("file"), "\x01kv-deviation\x01");
    EXPECT_EQ(back.at("next"), 1);
  }
  EXPECT_EQ(FormatDouble17(0.1), "0.10000000000000001");
}

TEST(Interrupt, FirstCtrlCStopsTheSearchSecondQuits) {
  // The statement runs in a child process, so neither the handler nor the exit touches the test
  // runner. Codes 10 to 13 name the step that went wrong: stopped without a signal, signal not
  // recorded, search not stopped, second signal survived. The expected status is 128 + 2 = 130.
  EXPECT_EXIT(
      {
        InstallInterruptHandler();
        TCliHost host({}, false);
        host.ClearMemo();  // a run starts
        EncFun::Searching = true;
        host.PumpEvents();
        if (!EncFun::Searching || InterruptRequested()) ::_exit(10);
        ::raise(SIGINT);
        if (!InterruptRequested()) ::_exit(11);
        host.PumpEvents();
        if (EncFun::Searching || !host.Stopped()) ::_exit(12);
        ::raise(SIGINT);
        ::_exit(13);
      },
      testing::ExitedWithCode(128 + SIGINT), "");
}
