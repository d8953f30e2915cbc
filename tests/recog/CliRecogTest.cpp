// kvadrelot-cli with the recogniser: detect's new fields beside the old ones,
// and decode --method best|classic.
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "Utf8.h"

namespace {

using KvCliTest::RunCli;
using nlohmann::json;

const std::string kText = "Учтите, что этот файл будет удалён после перезагрузки системы.";

std::string InCode(const std::string& utf8, char code) {
  std::vector<char32_t> cps;
  kvrecog::DecodeUtf8(utf8, cps);
  std::string out;
  kvrecog::EncodeCodePage(cps, code, out);
  return out;
}

// The UTF-8 of `utf8` read as Windows-1251 and saved as UTF-8: "РЈС‡С‚РёС‚Рµ".
std::string Utf8ReadAsWin(const std::string& utf8) {
  std::string out;
  for (char ch : utf8) kvrecog::AppendUtf8(out, kvrecog::CodePageChar('A', static_cast<std::uint8_t>(ch)));
  return out;
}

TEST(CliRecog, DetectJsonKeepsItsFieldsAndAddsTheSuggestionAfterThem) {
  const auto run = RunCli({"detect", "--json"}, InCode(kText, 'B'));
  ASSERT_EQ(run.Status, 0) << run.Err;
  const json j = json::parse(run.Out);
  // nlohmann::json sorts keys; the order on the line is checked below.
  for (const char* old : {"file", "chain", "chain_text", "accepted", "deviation", "lexicon", "shaped",
                          "cyrillic_count", "coverage", "message", "candidates", "best_chain", "time", "stopped"}) {
    EXPECT_TRUE(j.contains(old)) << old;
  }
  EXPECT_LT(run.Out.find("\"stopped\""), run.Out.find("\"verdict\"")) << "new fields go at the end";
  EXPECT_EQ(j.at("chain"), "BA");

  EXPECT_EQ(j.at("verdict"), "apply");
  const json& s = j.at("suggestion");
  EXPECT_EQ(s.at("chain_text"), "koi->win  ");
  EXPECT_EQ(s.at("steps"), json::array({"koi->win"}));
  EXPECT_EQ(s.at("restored"), 0);
  EXPECT_EQ(s.at("guessed"), 0);
  EXPECT_EQ(s.at("parts"), json::array()) << "one reading for the whole text";
  EXPECT_GT(j.at("margin").get<double>(), 0.0);
  EXPECT_DOUBLE_EQ(s.at("dictionary").get<double>(), 1.0);
  EXPECT_EQ(s.at("preview").get<std::string>().rfind("Учтите, что этот файл", 0), 0u);
  ASSERT_TRUE(j.at("alternatives").is_array());
  for (const json& a : j.at("alternatives")) {
    EXPECT_EQ(a.size(), 8u);
    EXPECT_LE(a.at("score").get<double>(), s.at("score").get<double>());
  }
}

TEST(CliRecog, DetectTextShowsTheSuggestion) {
  const auto run = RunCli({"detect"}, Utf8ReadAsWin(kText));
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Out.find("  recogniser: apply utf-8->win  utf-8->win (score"), std::string::npos) << run.Out;
}

// A short text that the classic search finds but does not pass its checks:
// its line must not read like a refusal of what the recogniser applies.
TEST(CliRecog, ClassicAndRecogniserVerdictsAreNamedApart) {
  const auto run = RunCli({"detect"}, InCode("Привет, как дела?", 'B'));
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Out.find("  classic search: koi->win, below its acceptance checks"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("  recogniser: apply koi->win (score"), std::string::npos) << run.Out;
  EXPECT_EQ(run.Out.find("accepted"), std::string::npos) << run.Out;

  // With nothing to compare, there is no margin: null, not a string or an error.
  const json j = json::parse(RunCli({"detect", "--json"}, "plain ASCII\n").Out);
  EXPECT_TRUE(j.at("margin").is_null()) << j;
}

TEST(CliRecog, DecodeBestUndoesWhatClassicCannot) {
  const std::string garbled = Utf8ReadAsWin(kText);
  const auto best = RunCli({"decode"}, garbled);
  EXPECT_EQ(best.Status, 0) << best.Err;
  EXPECT_EQ(best.Out, kText);
  EXPECT_EQ(RunCli({"decode", "--method", "best", "--to", "win"}, garbled).Out, InCode(kText, 'A'));

  const auto classic = RunCli({"decode", "--method", "classic"}, garbled);
  EXPECT_EQ(classic.Status, 0) << classic.Err;
  EXPECT_NE(classic.Out, kText);
  // Where both can, they agree.
  EXPECT_EQ(RunCli({"decode", "--method", "classic"}, InCode(kText, 'C')).Out, kText);
}

// The classic search applies its best chain even below its own checks, as
// the window does: decode says so. UTF-8 it reads as its text, and changes
// it only by a chain that passes them.
TEST(CliRecog, ClassicSaysWhenItAppliesAChainBelowItsChecksAndKeepsUtf8) {
  const auto guess = RunCli({"decode", "--method", "classic"}, InCode("Привет, мир!\n", 'A'));
  EXPECT_EQ(guess.Status, 0);
  EXPECT_NE(guess.Err.find(" applied, though it is below the classic search's acceptance checks"), std::string::npos)
      << guess.Err;
  for (const std::string text : {"Уважаемый Иван Петрович!\n", "Café «Au lait» ≈ 25 °C ✓ 😊 Привет\n"}) {
    const auto run = RunCli({"decode", "--method", "classic"}, text);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, text);
    EXPECT_EQ(run.Err, "") << "nothing applied, nothing to say";
  }
}

TEST(CliRecog, DecodeWithoutConfidentConversionWritesTheInputAndExitsWithOne) {
  const std::string inputs[] = {
      "M\xFCller und die Stra\xDF" "e",  // cp1252
      InCode("мир\n", 'B'),              // too short to tell KOI8-R from the rest
  };
  for (const std::string& input : inputs) {
    const auto run = RunCli({"decode"}, input);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, input);
    // One line that names the best alternative.
    EXPECT_EQ(run.Err.find('\n'), run.Err.size() - 1) << run.Err;
    EXPECT_NE(run.Err.find("no confident conversion"), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("best alternative: "), std::string::npos) << run.Err;
  }
}

// A letter that quotes one in KOI8-R: each part comes back by its own
// chain, in UTF-8 and in a code page, and detect says which lines are which.
TEST(CliRecog, DecodeConvertsLinesInDifferentCodePagesPartByPart) {
  const std::string own = "Эта строка написана правильно в кодировке Windows, её трогать нельзя.\n";
  const std::string quoted =
      "А эта строка пришла из почты в старой кодировке и выглядит как мусор.\n"
      "Четвёртая строка тоже в старой кодировке, её нужно исправить.\n";
  const std::string input = InCode(own, 'A') + InCode(quoted, 'B');
  const auto utf8 = RunCli({"decode"}, input);
  EXPECT_EQ(utf8.Status, 0) << utf8.Err;
  EXPECT_EQ(utf8.Out, own + quoted);
  EXPECT_EQ(RunCli({"decode", "--to", "koi"}, input).Out, InCode(own + quoted, 'B'));

  const auto detect = RunCli({"detect", "--json"}, input);
  const json parts = json::parse(detect.Out).at("suggestion").at("parts");
  ASSERT_EQ(parts.size(), 2u) << detect.Out;
  EXPECT_EQ(parts[0].at("first_line"), 1);
  EXPECT_EQ(parts[0].at("steps"), json::array());
  EXPECT_EQ(parts[1].at("first_line"), 2);
  EXPECT_EQ(parts[1].at("last_line"), 3);
  EXPECT_EQ(parts[1].at("steps"), json::array({"koi->win"}));
  EXPECT_NE(RunCli({"detect"}, input).Out.find("apply in parts: line 1 as it stands; lines 2-3 koi->win"),
            std::string::npos);

  // Past what is read before deciding, the last part's reading goes on,
  // checked as it goes, and the user hears which lines were read how.
  std::string longer = input, longerText = own + quoted;
  std::size_t lines = 3;
  while (longer.size() <= (64u << 10)) {
    longer += InCode(own, 'A');
    longerText += own;
    ++lines;
  }
  const auto read = RunCli({"decode"}, longer);
  EXPECT_EQ(read.Status, 0) << read.Err;
  EXPECT_EQ(read.Out, longerText);
  EXPECT_NE(read.Err.find("line 1 as it stands; lines 2-3 koi->win; lines 4-" + std::to_string(lines) +
                          " as they stand"),
            std::string::npos)
      << read.Err;
  EXPECT_EQ(json::parse(RunCli({"detect", "--json"}, longer).Out).at("verdict"), "apply");

  // UTF-8 lines damaged otherwise than the rest are read so only up to
  // that size: the rest could be damaged either way.
  std::string utf8Longer = own + Utf8ReadAsWin(quoted);
  while (utf8Longer.size() <= (64u << 10)) utf8Longer += own;
  const auto tooLong = RunCli({"decode"}, utf8Longer);
  EXPECT_EQ(tooLong.Status, 1) << tooLong.Err;
  EXPECT_EQ(tooLong.Out, utf8Longer);
  EXPECT_NE(tooLong.Err.find("part by part only up to 64 KiB"), std::string::npos) << tooLong.Err;
  // detect says what decode does.
  const json report = json::parse(RunCli({"detect", "--json"}, utf8Longer).Out);
  EXPECT_EQ(report.at("verdict"), "no confident conversion") << report.dump();
  EXPECT_NE(RunCli({"detect"}, utf8Longer).Out.find("part by part only up to 64 KiB"), std::string::npos);
}

// Past what is read before deciding, a file put together from others
// changes code page: decode reads that stretch by its own chain as it goes,
// says so, and counts lines across the change.
TEST(CliRecog, DecodeReadsAStretchInAnotherCodePagePastTheHeadByItsOwnChain) {
  const std::string head = "Объявление: завтра в девять утра в большом зале состоится общее собрание.\n"
                           "Просим всех сотрудников явиться вовремя и взять с собой отчёты за квартал.\n";
  const std::string other = "Въезд на стоянку с понедельника закрыт: идёт ремонт, ждите новостей.\n"
                            "Столовая работает как обычно, а буфет на третьем этаже временно закрыт.\n";
  std::string text;
  std::size_t lines = 0;
  while (lines * InCode(head, 'B').size() / 2 < (100u << 10)) {  // more than is read before deciding
    text += head;
    lines += 2;
  }
  std::string input = InCode(text, 'B');
  for (int i = 0; i < 20; ++i) input += InCode(other, 'A');
  input += InCode(head, 'B');
  std::string whole = text;
  for (int i = 0; i < 20; ++i) whole += other;
  whole += head;

  const auto decoded = RunCli({"decode"}, input);
  EXPECT_EQ(decoded.Status, 0) << decoded.Err;
  EXPECT_EQ(decoded.Out, whole);
  const std::string told = "read part by part: lines 1-" + std::to_string(lines) + " koi->win; lines " +
                           std::to_string(lines + 1) + "-" + std::to_string(lines + 40) + " as they stand; lines " +
                           std::to_string(lines + 41) + "-" + std::to_string(lines + 42) + " koi->win";
  EXPECT_NE(decoded.Err.find(told), std::string::npos) << decoded.Err;
  EXPECT_EQ(RunCli({"decode", "--to", "dos"}, input).Out, InCode(whole, 'C'));

  // "№" has no place in KOI8-R: the line that holds it is counted from the
  // start of the file, not of the stretch.
  std::string withSign = input;
  const std::size_t at = withSign.size() - InCode(head, 'B').size() - InCode(other, 'A').size();
  withSign.insert(at, InCode("Пропуск № 5 действует до пятницы.\n", 'A'));
  const auto failed = RunCli({"decode", "--to", "koi"}, withSign);
  EXPECT_EQ(failed.Status, 2);
  EXPECT_TRUE(failed.Out.empty());
  EXPECT_NE(failed.Err.find("at line " + std::to_string(lines + 39) + ", column 9"), std::string::npos) << failed.Err;
}

TEST(CliRecog, UnknownMethodIsAnError) {
  const auto run = RunCli({"decode", "--method", "fast"}, "x");
  EXPECT_EQ(run.Status, 2);
  EXPECT_NE(run.Err.find("--method"), std::string::npos) << run.Err;
}

// The word forms are found beside the program in the build tree; without them
// the tool still restores text and --version says what it uses instead.
TEST(CliRecog, WithoutTheWordFormsVersionSaysSoAndDecodeStillWorks) {
  const char* saved = std::getenv("KVADRELOT_WORDS");
  const std::string keep = saved ? saved : "";
  ::unsetenv("KVADRELOT_WORDS");
  const auto found = RunCli({"--version"});
  EXPECT_EQ(found.Status, 0);
  EXPECT_EQ(found.Out.find("dictionary:"), std::string::npos) << found.Out;

  ::setenv("KVADRELOT_WORDS", "/nonexistent/russian-words.marisa", 1);
  const auto missing = RunCli({"--version"});
  const auto decoded = RunCli({"decode"}, InCode(kText, 'B'));
  if (saved) {
    ::setenv("KVADRELOT_WORDS", keep.c_str(), 1);
  } else {
    ::unsetenv("KVADRELOT_WORDS");
  }
  EXPECT_EQ(missing.Status, 0);
  EXPECT_NE(missing.Out.find("dictionary: built-in word list"), std::string::npos) << missing.Out;
  EXPECT_NE(missing.Out.find("no file /nonexistent/russian-words.marisa"), std::string::npos) << missing.Out;
  EXPECT_EQ(decoded.Status, 0) << decoded.Err;
  EXPECT_EQ(decoded.Out, kText);
}

}  // namespace
