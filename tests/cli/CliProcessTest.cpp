// kvadrelot-cli as a script sees it: exit status, standard output and error,
// and the files it leaves.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>
#include <thread>

#include "CliRunner.h"
#include "CliTestText.h"
#include "Codepages.h"
#include "Detect.h"
#include "RunState.h"
#include "Search.h"

using namespace KvCliTest;
using nlohmann::json;

namespace {

std::vector<json> JsonLines(const std::string& out) {
  std::vector<json> lines;
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t end = out.find('\n', start);
    EXPECT_NE(end, std::string::npos) << "last line not ended";
    if (end == std::string::npos) break;
    lines.push_back(json::parse(out.substr(start, end - start)));
    start = end + 1;
  }
  return lines;
}

// Total candidates of a run that accepts nothing, for depths 1..7.
std::int64_t CandidatesUpTo(int depth) {
  std::int64_t total = 5;
  std::int64_t level = 80;
  for (int d = 1; d < depth; ++d, level *= 16) total += level;
  return total;
}

void ExpectOneErrorLine(const TCliRun& run) {
  EXPECT_EQ(run.Status, 2);
  EXPECT_TRUE(run.Out.empty()) << run.Out;
  ASSERT_FALSE(run.Err.empty());
  EXPECT_EQ(run.Err.find('\n'), run.Err.size() - 1) << "not one line: " << run.Err;
  EXPECT_EQ(run.Err.rfind("kvadrelot-cli: ", 0), 0u) << run.Err;
}

}  // namespace

// --- decode --------------------------------------------------------------

struct TGarble {
  const char* Name;
  EncFun::TRecodeChain Damage;  // applied to the Windows-1251 text
};

void PrintTo(const TGarble& garble, std::ostream* os) { *os << garble.Name; }

class CliDecode : public testing::TestWithParam<TGarble> {};

TEST_P(CliDecode, RestoresTheTextInEveryOutputEncoding) {
  const std::string win = ToWin(kParagraphUtf8);
  std::string garbled = win;
  EncFun::ApplyChain(garbled, GetParam().Damage);
  if (!GetParam().Damage.empty()) {
    ASSERT_NE(garbled, win);
  }

  const TCliRun utf8 = RunCli({"decode"}, garbled);
  EXPECT_EQ(utf8.Status, 0) << utf8.Err;
  EXPECT_EQ(utf8.Out, kParagraphUtf8);
  EXPECT_EQ(RunCli({"decode", "--to", "utf8", "-"}, garbled).Out, kParagraphUtf8);

  for (int c = 0; c < EncFun::kCodeCount; ++c) {
    const TCliRun run = RunCli({"decode", "--to", EncFun::EncNames[c]}, garbled);
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out, InCode(win, EncFun::CodeAt(c))) << "--to " << EncFun::EncNames[c];
  }
}

INSTANTIATE_TEST_SUITE_P(Garbles, CliDecode,
                         testing::Values(TGarble{"Windows1251", ""}, TGarble{"Koi8r", "AB"}, TGarble{"Dos866", "AC"},
                                         TGarble{"Iso8859_5", "AD"}, TGarble{"MacCyrillic", "AE"},
                                         // read as KOI8-R into Windows-1251, then as DOS into Windows-1251
                                         TGarble{"TwoWrongConversions", "BACA"}),
                         [](const testing::TestParamInfo<TGarble>& p) { return std::string(p.param.Name); });

// --- detect --------------------------------------------------------------

TEST(CliDetect, JsonLineForEachInputCarriesTheEnginesFigures) {
  const TTempFolder folder;
  const std::string win = ToWin(kParagraphUtf8);
  const std::string koiFile = folder.File("koi.txt");
  WriteFile(koiFile, InCode(win, EncFun::kKoi));
  const std::string dosText = InCode(win, EncFun::kDos);

  const TCliRun run = RunCli({"detect", "--json", koiFile, "-"}, dosText);
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_TRUE(run.Err.empty()) << run.Err;
  const std::vector<json> lines = JsonLines(run.Out);
  ASSERT_EQ(lines.size(), 2u);

  struct TExpect {
    std::string File, Input, Chain, ChainText, Message;
  };
  const TExpect expected[] = {
      {koiFile, InCode(win, EncFun::kKoi), "BA", "koi->win  ", "Преобразование: koi—>win  "},
      {"-", dosText, "CA", "dos->win  ", "Преобразование: dos—>win  "},
  };
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(expected[i].File);
    const json& j = lines[i];
    // The same run in this process, with the tool's default settings.
    std::string text = expected[i].Input;
    EncFun::CandidatesScored = 0;
    EncFun::DetectAndRecode(text);
    const EncFun::TRunReport& report = EncFun::LastRun;

    EXPECT_EQ(j.at("file"), expected[i].File);
    EXPECT_EQ(j.at("chain"), expected[i].Chain);
    EXPECT_EQ(j.at("chain_text"), expected[i].ChainText);
    EXPECT_EQ(j.at("message"), expected[i].Message);
    EXPECT_EQ(j.at("accepted"), report.Accepted);
    // Bit for bit: the printed digits must read back as the same double.
    const double deviation = j.at("deviation").get<double>();
    EXPECT_EQ(std::memcmp(&deviation, &report.Result.Deviation, sizeof deviation), 0)
        << j.at("deviation") << " vs " << report.Result.Deviation;
    EXPECT_EQ(j.at("lexicon"), report.Result.LexiconLetters);
    EXPECT_EQ(j.at("shaped"), report.Result.ShapedLetters);
    EXPECT_EQ(j.at("cyrillic_count"), EncFun::CyrillicCount);
    EXPECT_EQ(j.at("coverage"), report.CoverageText);
    EXPECT_NE(report.CoverageText, "");
    EXPECT_EQ(j.at("candidates"), EncFun::CandidatesScored);
    EXPECT_EQ(j.at("best_chain"), EncFun::BestResult.Chain);
    EXPECT_EQ(j.at("stopped"), false);
  }
}

TEST(CliDetect, TextWithoutRussianLettersIsReportedNotSearched) {
  const TCliRun run = RunCli({"detect", "--json"}, "plain ASCII only\n");
  ASSERT_EQ(run.Status, 0) << run.Err;
  const std::vector<json> lines = JsonLines(run.Out);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].at("message"), "Текст не содержит русских букв");
  EXPECT_EQ(lines[0].at("chain"), "");
  EXPECT_EQ(lines[0].at("accepted"), false);
  EXPECT_EQ(lines[0].at("candidates"), 0);
  EXPECT_EQ(lines[0].at("cyrillic_count"), 0);
  EXPECT_EQ(lines[0].at("coverage"), "");
  EXPECT_EQ(lines[0].at("best_chain"), "");

  EXPECT_EQ(RunCli({"detect"}, "").Out, "-: Текст не содержит русских букв\n");
}

TEST(CliDetect, ReadableReportStartsWithFileAndMessage) {
  const TCliRun run = RunCli({"detect", "-"}, InCode(ToWin(kParagraphUtf8), EncFun::kIso));
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out.rfind("-: Преобразование: iso—>win\n", 0), 0u) << run.Out;
}

TEST(CliDetect, FileNameThatIsNotUtf8StillGivesValidJson) {
  const TTempFolder folder;
  const std::string name = folder.File("\xFF\xFE.txt");
  WriteFile(name, InCode(ToWin(kParagraphUtf8), EncFun::kKoi));
  const TCliRun run = RunCli({"detect", "--json", name});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const std::vector<json> lines = JsonLines(run.Out);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].at("chain"), "BA");
  EXPECT_NE(lines[0].at("file").get<std::string>().find("\xEF\xBF\xBD"), std::string::npos);
}

// Each setting has to reach the run: the candidates counted, the Cyrillic
// bytes kept and the word coverage show it.
TEST(CliDetect, DetectionOptionsReachTheRun) {
  const std::string noise = RandomLetters(250);
  std::string reduced;
  std::int64_t first200 = 0, words = 0;
  EncFun::BuildReducedText(noise, true, reduced, first200, words);
  ASSERT_EQ(words, 200);
  struct TCase {
    std::vector<std::string> Args;
    const char* Field;
    json Expected;
  };
  const std::string koi = InCode(ToWin(kParagraphUtf8), EncFun::kKoi);
  const TCase cases[] = {
      {{"--grade", "0", "--depth", "1"}, "candidates", CandidatesUpTo(1)},
      {{"--grade", "0", "--depth", "2"}, "candidates", CandidatesUpTo(2)},
      {{"--grade", "0"}, "candidates", CandidatesUpTo(3)},
      {{"--grade", "0", "--depth", "4"}, "candidates", CandidatesUpTo(4)},
      {{"--grade", "0", "--depth", "1"}, "cyrillic_count", first200},
      {{"--grade", "0", "--depth", "1", "--no-limit"}, "cyrillic_count",
       static_cast<std::int64_t>(noise.size()) - 250},
      {{"--grade", "0", "--depth", "1", "--no-limit", "--limit"}, "cyrillic_count", first200},
  };
  for (const TCase& c : cases) {
    std::vector<std::string> args{"detect", "--json"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    const TCliRun run = RunCli(args, noise);
    ASSERT_EQ(run.Status, 0) << run.Err;
    // Not a terminal: no progress line, even though depth 0 failed.
    EXPECT_TRUE(run.Err.empty()) << run.Err;
    const std::vector<json> lines = JsonLines(run.Out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].at("accepted"), false);
    EXPECT_EQ(lines[0].at(c.Field), c.Expected) << testing::PrintToString(c.Args);
  }

  const std::vector<json> withLexicon = JsonLines(RunCli({"detect", "--json"}, koi).Out);
  const std::vector<json> noLexicon = JsonLines(RunCli({"detect", "--json", "--no-lexicon"}, koi).Out);
  ASSERT_EQ(withLexicon.size(), 1u);
  ASSERT_EQ(noLexicon.size(), 1u);
  EXPECT_GT(withLexicon[0].at("lexicon").get<int>(), 0);
  EXPECT_EQ(noLexicon[0].at("lexicon"), 0);
  EXPECT_EQ(noLexicon[0].at("coverage"), "");
  EXPECT_EQ(noLexicon[0].at("chain"), "BA");
}

// Every shipped sample names its garbling; the README's run command uses one.
TEST(CliDetect, SamplesComeBackWithTheirChains) {
  const std::pair<const char*, const char*> samples[] = {
      {"koi8r-letter.txt", "BA"},
      {"dos866-report.txt", "CA"},
      {"iso8859-5-book.txt", "DA"},
      {"mac-cyrillic-conference.txt", "EA"},
      {"two-conversions-recipe.txt", "ACAB"},
  };
  for (const auto& [file, chain] : samples) {
    const TCliRun run = RunCli({"detect", "--json", std::string(KV_SAMPLES_DIR) + "/" + file});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const std::vector<json> lines = JsonLines(run.Out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].at("chain"), chain) << file;
  }
}

// --- recode --------------------------------------------------------------

TEST(CliRecode, EveryByteAsTheEngineConvertsIt) {
  std::string all(256, '\0');
  for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<char>(i);
  const std::pair<const char*, const char*> pairs[] = {{"koi", "dos"}, {"mac", "iso"}, {"win", "win"}};
  for (const auto& [from, to] : pairs) {
    EncFun::TEncCode fromCode = EncFun::kWin, toCode = EncFun::kWin;
    for (int c = 0; c < EncFun::kCodeCount; ++c) {
      if (std::string(EncFun::EncNames[c]) == from) fromCode = EncFun::CodeAt(c);
      if (std::string(EncFun::EncNames[c]) == to) toCode = EncFun::CodeAt(c);
    }
    std::string expected = all;
    EncFun::RecodeStr(expected, fromCode, toCode);
    const TCliRun run = RunCli({"recode", "--from", from, "--to", to}, all);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, expected) << from << " to " << to;
  }
}

// --- errors and output files --------------------------------------------

TEST(CliErrors, BadInputGivesOneLineExitTwoAndNoOutput) {
  const TTempFolder folder;
  const struct {
    std::vector<std::string> Args;
    const char* Names;  // what the line must mention
  } cases[] = {
      {{}, "command"},
      {{"detect", "--bogus"}, "--bogus"},
      {{"transcode"}, "transcode"},
      {{"detect", "--depth", "0"}, "--depth"},
      {{"detect", "--depth", "11"}, "--depth"},
      {{"decode", "--depth", "three"}, "--depth"},
      {{"detect", "--grade", "5"}, "--grade"},
      {{"detect", "--grade", "-1"}, "--grade"},
      {{"decode", "--to", "cp1251"}, "cp1251"},
      {{"recode", "--from", "koi"}, "--to"},
      {{"recode", "--from", "utf8", "--to", "win"}, "utf8"},
      {{"detect", folder.File("missing.txt")}, "missing.txt"},
      {{"detect", folder.Path()}, "directory"},
      // The first file is fine; the report for it must not appear either.
      {{"detect", std::string(KV_SAMPLES_DIR) + "/koi8r-letter.txt", folder.File("gone.txt")}, "gone.txt"},
      {{"decode", folder.File("missing.txt")}, "missing.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Args));
    const TCliRun run = RunCli(c.Args, "\xEF\xF0\xE8\xE2\xE5\xF2");
    ExpectOneErrorLine(run);
    EXPECT_NE(run.Err.find(c.Names), std::string::npos) << run.Err;
  }
}

TEST(CliOutputFile, ReplacesContentKeepsPermissionsLeavesNothingElse) {
  const TTempFolder folder;
  const std::string out = folder.File("out.txt");
  WriteFile(out, "old contents\n");
  ASSERT_EQ(::chmod(out.c_str(), 0640), 0);

  const std::string win = ToWin(kParagraphUtf8);
  const TCliRun decode = RunCli({"decode", "--to", "win", "-o", out}, InCode(win, EncFun::kDos));
  ASSERT_EQ(decode.Status, 0) << decode.Err;
  EXPECT_TRUE(decode.Out.empty());
  EXPECT_EQ(ReadFile(out), win);
  struct stat st {};
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  const TCliRun recode = RunCli({"recode", "--from", "win", "--to", "koi", "--output", folder.File("new.txt")}, win);
  ASSERT_EQ(recode.Status, 0) << recode.Err;
  EXPECT_EQ(ReadFile(folder.File("new.txt")), InCode(win, EncFun::kKoi));
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"new.txt", "out.txt"}));
}

TEST(CliOutputFile, FailureLeavesTheExistingFileIntact) {
  const TTempFolder folder;
  const std::string out = folder.File("keep.txt");
  const std::string before = "must survive\n";
  const std::vector<std::string> failures[] = {
      {"decode", folder.File("missing.txt"), "-o", out},
      {"decode", "--depth", "12", "-o", out},
      {"decode", "--to", "latin1", "-o", out},
      {"recode", "--from", "koi", "--to", "win", folder.Path(), "-o", out},
  };
  for (const auto& args : failures) {
    WriteFile(out, before);
    ExpectOneErrorLine(RunCli(args, "\xD0\xD2\xC9\xD7\xC5\xD4"));
    EXPECT_EQ(ReadFile(out), before) << testing::PrintToString(args);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"keep.txt"});
  }
}

TEST(CliOutputFile, UnwritableTargetsAreReportedInOneLine) {
  const TTempFolder folder;
  ExpectOneErrorLine(RunCli({"recode", "--from", "koi", "--to", "win", "-o", folder.File("no/such/dir.txt")}, "x"));
  ExpectOneErrorLine(RunCli({"recode", "--from", "koi", "--to", "win", "-o", folder.Path()}, "x"));
  EXPECT_TRUE(folder.Names().empty());
  // A device is written in place, never replaced by a renamed file.
  if (::access("/dev/full", W_OK) == 0) {
    ExpectOneErrorLine(RunCli({"recode", "--from", "koi", "--to", "win", "-o", "/dev/full"}, "x"));
    struct stat st {};
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
  }
}

TEST(CliHelp, HelpAndVersionGoToStandardOutput) {
  const TCliRun help = RunCli({"--help"});
  EXPECT_EQ(help.Status, 0);
  for (const char* word : {"detect", "decode", "recode"}) EXPECT_NE(help.Out.find(word), std::string::npos) << word;
  const TCliRun detectHelp = RunCli({"detect", "--help"});
  EXPECT_EQ(detectHelp.Status, 0);
  for (const char* word : {"--depth", "--grade", "--no-case-sensitive", "--no-lexicon", "--no-limit", "--json"})
    EXPECT_NE(detectHelp.Out.find(word), std::string::npos) << word;
  const TCliRun version = RunCli({"--version"});
  EXPECT_EQ(version.Status, 0);
  EXPECT_EQ(version.Out, std::string("kvadrelot-cli ") + KV_VERSION + "\n");
}

// --- Ctrl+C and the progress line ---------------------------------------

TEST(CliInterrupt, CtrlCStopsTheSearchAndReportsTheResultHeld) {
  const TTempFolder folder;
  WriteFile(folder.File("noise.txt"), RandomLetters(200));
  // Depth 7 would score some 89 million candidates: minutes, not seconds.
  TPty pty;
  const TCliChild child = StartCli({"detect", "--json", "--grade", "0", "--depth", "7", folder.File("noise.txt")},
                                   folder.Path(), pty.Slave());
  pty.CloseSlave();
  // The progress line shows that the deeper search, and so the handler, runs.
  ASSERT_TRUE(pty.WaitFor("Trying ", 60)) << pty.Screen();
  ASSERT_EQ(::kill(child.Pid, SIGINT), 0);
  const int status = WaitCli(child, 30);
  ASSERT_EQ(status, 3) << pty.Screen();
  EXPECT_NE(pty.Screen().find("search stopped by Ctrl+C"), std::string::npos) << pty.Screen();
  const std::vector<json> lines = JsonLines(ReadFile(child.OutPath));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].at("stopped"), true);
  EXPECT_EQ(lines[0].at("accepted"), false);
  EXPECT_LT(lines[0].at("candidates").get<std::int64_t>(), CandidatesUpTo(7));
  EXPECT_EQ(lines[0].at("chain").get<std::string>().size() % 2, 0u);
  EXPECT_NE(lines[0].at("lexicon"), -1) << "the depth-0 result is always held";
}

TEST(CliProgress, ChainLineOnATerminalRedrawsAtMostEvery50ms) {
  const TTempFolder folder;
  WriteFile(folder.File("noise.txt"), RandomLetters(200));
  TPty pty;
  const auto start = std::chrono::steady_clock::now();
  const TCliChild child =
      StartCli({"detect", "--json", "--grade", "0", "--depth", "4", folder.File("noise.txt")}, folder.Path(), pty.Slave());
  pty.CloseSlave();
  const int status = WaitCli(child, 120);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(status, 0);
  const std::string screen = pty.Finish();

  std::size_t redraws = 0;
  for (std::size_t at = screen.find("\r\x1b[KTrying "); at != std::string::npos;
       at = screen.find("\r\x1b[KTrying ", at + 1))
    ++redraws;
  const auto periods = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 50;
  EXPECT_GE(redraws, 1u) << screen;
  EXPECT_LE(static_cast<long long>(redraws), periods + 1);
  EXPECT_NE(screen.find("->"), std::string::npos) << screen;
  // The line is wiped at the end, leaving the terminal clean.
  ASSERT_GE(screen.size(), 4u);
  EXPECT_EQ(screen.substr(screen.size() - 4), "\r\x1b[K");
}
