// kvadrelot-cli as a script sees it: exit status, standard output and error,
// and the files it leaves.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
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

// Parses output of one JSON value per line. A line that is not JSON makes parse throw, which fails
// the test that called.
std::vector<json> JsonLines(const std::string& out) {
  std::vector<json> lines;
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t end = out.find('\n', start);
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value. The
    // break below then ends the loop, leaving out the unfinished line.
    EXPECT_NE(end, std::string::npos) << "last line not ended";
    if (end == std::string::npos) break;
    lines.push_back(json::parse(out.substr(start, end - start)));
    start = end + 1;
  }
  return lines;
}

// Total candidates of a run that accepts nothing, for depths 1..7.
std::int64_t CandidatesUpTo(int depth) {
  // Depth 1 scores 5 candidates, and each further depth adds 16 times as many as the one before,
  // starting from 80. The totals are 5, 85, 1365 and 21845 for depths 1 to 4, and 89478485 for
  // depth 7.
  std::int64_t total = 5;
  std::int64_t level = 80;
  for (int d = 1; d < depth; ++d, level *= 16) total += level;
  return total;
}

// The form of every failure checked here: status 2, nothing on standard output, and a single line
// on standard error that begins with the tool's name.
void ExpectOneErrorLine(const TCliRun& run) {
  EXPECT_EQ(run.Status, 2);
  EXPECT_TRUE(run.Out.empty()) << run.Out;
  // Leaves this helper but not the test that called it. It must come before the next check, where
  // size() - 1 would wrap round on an empty string.
  ASSERT_FALSE(run.Err.empty());
  // The first newline has to be the last character, which rules out both a second line and a line
  // not ended.
  EXPECT_EQ(run.Err.find('\n'), run.Err.size() - 1) << "not one line: " << run.Err;
  // rfind from position 0 can match nowhere but at the start, so this is a prefix test.
  EXPECT_EQ(run.Err.rfind("kvadrelot-cli: ", 0), 0u) << run.Err;
}

}  // namespace

// --- decode --------------------------------------------------------------

struct TGarble {
  const char* Name;
  // Letters in pairs, source then target, with A to E for win, koi, dos, iso and mac. "AB" turns
  // win into koi, and "BA" undoes it.
  EncFun::TRecodeChain Damage;  // applied to the Windows-1251 text
};

// GoogleTest finds this by the type of the argument and prints the name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const TGarble& garble, std::ostream* os) { *os << garble.Name; }

class CliDecode : public testing::TestWithParam<TGarble> {};

TEST_P(CliDecode, RestoresTheTextInEveryOutputEncoding) {
  const std::string win = ToWin(kParagraphUtf8);
  std::string garbled = win;
  EncFun::ApplyChain(garbled, GetParam().Damage);
  // The chain is empty for plain Windows-1251, where nothing changes. For the others the damage
  // must be real, or decode would be tested on clean text.
  if (!GetParam().Damage.empty()) {
    ASSERT_NE(garbled, win);
  }

  const TCliRun utf8 = RunCli({"decode"}, garbled);
  EXPECT_EQ(utf8.Status, 0) << utf8.Err;
  EXPECT_EQ(utf8.Out, kParagraphUtf8);
  // Naming the encoding and standard input outright must give the same as leaving both to their
  // defaults.
  EXPECT_EQ(RunCli({"decode", "--to", "utf8", "-"}, garbled).Out, kParagraphUtf8);

  // The same index picks the name for the option and the code for the expected bytes, so the two
  // tables must keep the same order.
  for (int c = 0; c < EncFun::kCodeCount; ++c) {
    const TCliRun run = RunCli({"decode", "--to", EncFun::EncNames[c]}, garbled);
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out, InCode(win, EncFun::CodeAt(c))) << "--to " << EncFun::EncNames[c];
  }
}

// The last argument names the cases. GoogleTest takes letters, digits and underscores there, hence
// "Iso8859_5" without a dash. "BACA" is undone by its pairs reversed and in reverse order: win to
// dos, then win to koi.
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

  // A named file and standard input in one run: their lines must come in the order of the
  // arguments, and "-" stands as the file name of the second.
  const TCliRun run = RunCli({"detect", "--json", koiFile, "-"}, dosText);
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_TRUE(run.Err.empty()) << run.Err;
  const std::vector<json> lines = JsonLines(run.Out);
  ASSERT_EQ(lines.size(), 2u);

  struct TExpect {
    std::string File, Input, Chain, ChainText, Message;
  };
  // The message keeps the long dash of the arrow and ends in two spaces, while the step names use
  // "->" in ASCII. The full chain text has the two spaces as well, added where it is compared.
  const TExpect expected[] = {
      {koiFile, InCode(win, EncFun::kKoi), "BA", "koi->win", "Преобразование: koi—>win  "},
      {"-", dosText, "CA", "dos->win", "Преобразование: dos—>win  "},
  };
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(expected[i].File);
    const json& j = lines[i];
    // The same run in this process, with the tool's default settings.
    std::string text = expected[i].Input;
    // The counter is a global that has to start from zero here, as it does in a fresh process.
    // Otherwise the second input would be compared with the sum of both.
    EncFun::CandidatesScored = 0;
    // Works on the string in place and leaves its figures in globals: LastRun, CyrillicCount,
    // CandidatesScored and BestResult. They must be read before the next pass of the loop runs the
    // search again.
    EncFun::DetectAndRecode(text);
    const EncFun::TRunReport& report = EncFun::LastRun;

    EXPECT_EQ(j.at("file"), expected[i].File);
    EXPECT_EQ(j.at("chain"), expected[i].Chain);
    EXPECT_EQ(j.at("chain_text"), expected[i].ChainText + "  ");
    EXPECT_EQ(j.at("steps"), json::array({expected[i].ChainText}));
    EXPECT_EQ(j.at("message"), expected[i].Message);
    EXPECT_EQ(j.at("accepted"), report.Accepted);
    // Bit for bit: the printed digits must read back as the same double.
    const double deviation = j.at("deviation").get<double>();
    EXPECT_EQ(std::memcmp(&deviation, &report.Result.Deviation, sizeof deviation), 0)
        << j.at("deviation") << " vs " << report.Result.Deviation;
    EXPECT_EQ(j.at("lexicon"), report.Result.LexiconLetters);
    EXPECT_EQ(j.at("shaped"), report.Result.ShapedLetters);
    EXPECT_EQ(j.at("cyrillic_count"), EncFun::CyrillicCount);
    // stoi throws on an empty string, so this is checked first.
    ASSERT_NE(report.CoverageText, "");
    // stoi reads the leading digits and ignores what follows, so a sign after the number does no
    // harm.
    EXPECT_EQ(j.at("coverage"), std::stoi(report.CoverageText)) << report.CoverageText;
    EXPECT_EQ(j.at("candidates"), EncFun::CandidatesScored);
    EXPECT_EQ(j.at("best_chain"), EncFun::BestResult.Chain);
    EXPECT_EQ(j.at("stopped"), false);
  }
}

// With no Russian letters the run ends before any candidate is scored. The fields are still all
// present, with empty, zero or false values, so a script can read them without testing for their
// existence.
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
  // Null and not 0: coverage was never measured, which differs from measuring none.
  EXPECT_TRUE(lines[0].at("coverage").is_null());
  EXPECT_EQ(lines[0].at("best_chain"), "");
  EXPECT_EQ(lines[0].at("steps"), json::array());

  // Empty input takes the same path as text without Russian letters and is not an error.
  EXPECT_EQ(RunCli({"detect"}, "").Out, "-: Текст не содержит русских букв\n");
}

TEST(CliDetect, ReadableReportStartsWithFileAndMessage) {
  const TCliRun run = RunCli({"detect", "-"}, InCode(ToWin(kParagraphUtf8), EncFun::kIso));
  ASSERT_EQ(run.Status, 0) << run.Err;
  // The message ends right at the newline: the readable report leaves off the two trailing spaces
  // that the JSON message keeps.
  EXPECT_EQ(run.Out.rfind("-: Преобразование: iso—>win\n", 0), 0u) << run.Out;
}

// Valid JSON, and the name's bytes in "file_bytes", which only such a name has.
TEST(CliDetect, FileNameThatIsNotUtf8StillGivesValidJson) {
  const TTempFolder folder;
  const std::string name = folder.File("\xFF\xFE.txt");
  const std::string plain = folder.File("plain.txt");
  WriteFile(name, InCode(ToWin(kParagraphUtf8), EncFun::kKoi));
  WriteFile(plain, InCode(ToWin(kParagraphUtf8), EncFun::kKoi));
  const TCliRun run = RunCli({"detect", "--json", name, plain});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const std::vector<json> lines = JsonLines(run.Out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].at("chain"), "BA");
  EXPECT_NE(lines[0].at("file").get<std::string>().find("\xEF\xBF\xBD"), std::string::npos);
  std::string bytes;
  for (const char ch : name) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(ch));
    bytes += hex;
  }
  EXPECT_EQ(lines[0].at("file_bytes"), bytes);
  EXPECT_FALSE(lines[1].contains("file_bytes"));
}

// Each setting has to reach the run: the candidates counted, the Cyrillic
// bytes kept and the word coverage show it.
TEST(CliDetect, DetectionOptionsReachTheRun) {
  const std::string noise = RandomLetters(250);
  std::string reduced;
  std::int64_t first200 = 0, words = 0;
  // Asks the engine itself how many Cyrillic bytes are left when the text is limited, so the
  // expected count is not written out by hand.
  EncFun::BuildReducedText(noise, true, reduced, first200, words);
  // The noise must be longer than the limit of 200 words. If it were not, the runs with and
  // without the limit would give the same count and the cases below would show nothing.
  ASSERT_EQ(words, 200);
  struct TCase {
    std::vector<std::string> Args;
    const char* Field;
    json Expected;
  };
  const std::string koi = InCode(ToWin(kParagraphUtf8), EncFun::kKoi);
  // Nothing in the noise is accepted, so the search goes to its full depth and the count shows
  // which depth was in force: 5, 85, 1365 or 21845. The row without --depth pins the default at 3.
  // The last row shows that a later --limit overrides an earlier --no-limit.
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
    // PrintToString shows the arguments of the row that failed, since the loop sets no trace.
    EXPECT_EQ(lines[0].at(c.Field), c.Expected) << testing::PrintToString(c.Args);
  }

  const std::vector<json> withLexicon = JsonLines(RunCli({"detect", "--json"}, koi).Out);
  const std::vector<json> noLexicon = JsonLines(RunCli({"detect", "--json", "--no-lexicon"}, koi).Out);
  ASSERT_EQ(withLexicon.size(), 1u);
  ASSERT_EQ(noLexicon.size(), 1u);
  EXPECT_GT(withLexicon[0].at("lexicon").get<int>(), 0);
  EXPECT_EQ(noLexicon[0].at("lexicon"), 0);
  // Without the lexicon there are no words to measure, so coverage is null as for text never
  // searched. The chain must be found all the same, from the other measures.
  EXPECT_TRUE(noLexicon[0].at("coverage").is_null());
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
    // Detection runs on the shipped files themselves, so a change to a sample or to the engine
    // that breaks their pairing fails here.
    const TCliRun run = RunCli({"detect", "--json", std::string(KV_SAMPLES_DIR) + "/" + file});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const std::vector<json> lines = JsonLines(run.Out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].at("chain"), chain) << file;
  }
}

// The samples of damage beyond one code page come back whole: a letter read
// as Windows-1252 and saved as UTF-8, as a browser shows it, the listing of
// an archive made on Windows, as unzip shows it, a file in Windows-1251 as
// a console in DOS 866 shows it, and a reply whose quote is in another code
// page.
TEST(CliDecode, SamplesOfDamageBeyondOneCodePageComeBack) {
  const std::pair<const char*, const char*> samples[] = {
      {"utf8-read-as-windows-1252-email.txt", "\nС уважением, Павел\n"},
      {"unzip-names-dos866-as-cp437.txt", "   Отчёт за третий квартал.docx\n"},
      // The console's prompt, correct as it stands, stays so.
      {"windows-1251-shown-by-a-dos-console.txt", "C:\\Документы>type ОТЧЕТ.TXT\nОтчёт о работе склада за декабрь\n"},
      {"windows-1251-shown-by-a-dos-console.txt", "\nс запчастями. Ответственный — кладовщик Ярошенко П. Е.\n"},
      // Not Latin text: a reply in Windows-1251 quoting a letter in KOI8-R.
      {"windows-1251-reply-quoting-a-koi8r-letter.txt",
       "Ольга\n\n-------- Пересылаемое сообщение --------\nУважаемые коллеги!\n"},
  };
  for (const auto& [file, line] : samples) {
    const TCliRun run = RunCli({"decode", std::string(KV_SAMPLES_DIR) + "/" + file});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(run.Out.find(line), std::string::npos) << run.Out.substr(0, 200);
  }
}

// A letter in UTF-8 read as Windows-1251 by a decoder that wrote "�" for the
// byte 0x98, which it left undefined (Python's errors="replace", Java): each
// "И" became "Р�". Saved again in Windows-1251, "�" is "?". Both come back,
// and the user is told how many characters were guessed.
TEST(CliDecode, BytesLostToAStrictReadingArePutBackAndSaidSo) {
  const std::string sample = std::string(KV_SAMPLES_DIR) + "/utf8-read-strictly-as-windows-1251-ticket.txt";
  const TCliRun run = RunCli({"decode", sample});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Out.find("\nИрина Иванова, бухгалтерия\n"), std::string::npos) << run.Out.substr(0, 200);
  EXPECT_EQ(run.Err, "kvadrelot-cli: " + sample + ": 7 characters lost as \"\uFFFD\" or \"?\" put back\n");

  const std::string questions = "Р?РІР°РЅ Р?Р»СЊРёС‡, РІС‹ Р·РґРµСЃСЊ?\n";
  const TCliRun koi = RunCli({"decode", "--to", "koi"}, questions);
  ASSERT_EQ(koi.Status, 0) << koi.Err;
  EXPECT_EQ(koi.Out, IconvConvert("Иван Ильич, вы здесь?\n", "UTF-8", "KOI8-R"));
  EXPECT_EQ(koi.Err, "kvadrelot-cli: 2 characters lost as \"\uFFFD\" or \"?\" put back\n");
}

// Text garbled by iconv as Latin text: Western European, signs of
// Windows-1252's 0x80..0x9F among its letters ("—" is 0x97 in both pages),
// and DOS 866 as code page 437.
TEST(CliDecode, TextReadAsALatinCodePageByIconvComesBack) {
  const std::string signs = "«Кто ходит в гости по утрам — тот поступает мудро…» Ёжик, съешь же этих булок.\n";
  const std::string letters = "Кто ходит в гости по утрам, тот поступает мудро. Ёжик, съешь же этих булок.\n";
  const std::pair<std::string, std::string> cases[] = {
      {IconvConvert(ToWin(signs.c_str()), "CP1252", "UTF-8"), signs},
      {IconvConvert(IconvConvert(letters, "UTF-8", "KOI8-R"), "ISO-8859-1", "UTF-8"), letters},
      {IconvConvert(signs, "ISO-8859-1", "UTF-8"), signs},
      {IconvConvert(IconvConvert(letters, "UTF-8", "CP866"), "CP437", "UTF-8"), letters},
  };
  for (const auto& [input, text] : cases) {
    const TCliRun run = RunCli({"decode"}, input);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, text) << input;
  }
}

// --- recode --------------------------------------------------------------

// Characters, not bytes: recode writes what iconv makes of every byte.
TEST(CliRecode, ConvertsEveryCharacterAsIconvDoes) {
  // All 256 byte values in order, the zero byte and the line ends among them, so input and output
  // must go by length and not stop at a terminator.
  std::string all(256, '\0');
  for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<char>(i);
  // These three code pages define all 256 bytes, so iconv can convert the whole string.
  // Windows-1251 has a gap at 0x98 and is checked on its own below.
  const std::pair<const char*, const char*> sources[] = {{"koi", "KOI8-R"}, {"dos", "CP866"}, {"iso", "ISO-8859-5"}};
  for (const auto& [name, iconvName] : sources) {
    const TCliRun run = RunCli({"recode", "--from", name, "--to", "utf8"}, all);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, IconvConvert(all, iconvName, "UTF-8")) << name;
  }
  // And back from UTF-8: every character the code page holds finds its byte.
  for (const auto& [name, iconvName] : sources) {
    // The input comes from iconv and not from the run above, so an error made the same way in both
    // directions cannot cancel out.
    const TCliRun run = RunCli({"recode", "--from", "utf-8", "--to", name}, IconvConvert(all, iconvName, "UTF-8"));
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, all) << name;
  }
  // Into its own code page every byte stays, even 0x98 that Windows-1251 leaves undefined.
  EXPECT_EQ(RunCli({"recode", "--from", "win", "--to", "win"}, all).Out, all);

  const std::string win = ToWin(kParagraphUtf8);
  // Takes all ordered pairs of code pages, including from one to itself, where the text must come
  // back unchanged.
  for (int from = 0; from < EncFun::kCodeCount; ++from) {
    for (int to = 0; to < EncFun::kCodeCount; ++to) {
      const TCliRun run = RunCli({"recode", "--from", EncFun::EncNames[from], "--to", EncFun::EncNames[to]},
                                 InCode(win, EncFun::CodeAt(from)));
      EXPECT_EQ(run.Status, 0) << run.Err;
      EXPECT_EQ(run.Out, InCode(win, EncFun::CodeAt(to))) << EncFun::EncNames[from] << " to " << EncFun::EncNames[to];
    }
  }
}

// --- code page output -----------------------------------------------------

// A character the output code page lacks stops decode and recode with one line
// that names it and where it stands, and nothing is written; --lossy writes
// '?' and says how many.
TEST(CliCodePageOutput, MissingCharacterStopsOrBecomesAQuestionMark) {
  const std::string paragraph = kParagraphUtf8;
  const struct {
    const char* Name;
    std::vector<std::string> Args;
    std::string Input;
    const char* Names;      // what the error line must say
    std::string LossyUtf8;  // --lossy output, in UTF-8 before it is put in the code page
    EncFun::TEncCode Code;
    const char* Count;  // what --lossy says on standard error
  } cases[] = {
      {"decode", {"decode", "--to", "koi"}, paragraph + "Caf\u00e9 \u2713 5\n", "U+00E9 'é' at line 4, column 4 has no place in KOI8-R",
       paragraph + "Caf? ? 5\n", EncFun::kKoi, "2 characters"},
      {"decode drops the byte-order mark", {"decode", "--to", "win"}, "\xEF\xBB\xBF" + paragraph + "😊",
       "U+1F60A '😊' at line 4, column 1 has no place in Windows-1251", paragraph + "?", EncFun::kWin, "1 character"},
      {"recode", {"recode", "--from", "win", "--to", "koi"}, ToWin("один\nдва №"),
       "U+2116 '№' at line 2, column 5 has no place in KOI8-R", "один\nдва ?", EncFun::kKoi, "1 character"},
      {"byte that is not UTF-8", {"decode", "--to", "dos"}, paragraph + "\xFF", "byte 0xFF, which is not UTF-8, at line 4, column 1",
       paragraph + "?", EncFun::kDos, "1 character"},
  };
  const TTempFolder folder;
  const std::string out = folder.File("keep.txt");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TCliRun run = RunCli(c.Args, c.Input);
    ExpectOneErrorLine(run);
    EXPECT_NE(run.Err.find(c.Names), std::string::npos) << run.Err;

    // Written afresh for each case, so that damage done in one cannot pass for the result of the
    // next.
    WriteFile(out, "must survive\n");
    std::vector<std::string> toFile = c.Args;
    toFile.insert(toFile.end(), {"-o", out});
    ExpectOneErrorLine(RunCli(toFile, c.Input));
    EXPECT_EQ(ReadFile(out), "must survive\n");
    // No other name in the folder means that the output begun before the error was removed too.
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"keep.txt"});

    std::vector<std::string> lossy = c.Args;
    lossy.push_back("--lossy");
    const TCliRun replaced = RunCli(lossy, c.Input);
    EXPECT_EQ(replaced.Status, 0) << replaced.Err;
    // The expected text passes through Windows-1251 on its way to the target, so LossyUtf8 may
    // hold no character that Windows-1251 lacks. The '?' is ASCII and has the same byte in all of
    // them.
    EXPECT_EQ(replaced.Out, InCode(ToWin(c.LossyUtf8.c_str()), c.Code));
    EXPECT_NE(replaced.Err.find(c.Count), std::string::npos) << replaced.Err;
  }
}

// --- big inputs -------------------------------------------------------------

// `text` `times` times over.
std::string Times(const std::string& text, std::size_t times) {
  std::string out;
  // Reserves the full size at once, so that megabytes are not copied again as the string grows.
  out.reserve(text.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

// Inputs of several blocks: cut anywhere, a character split between blocks,
// and a long ASCII start before the part the recogniser reads.
TEST(CliBigInput, DecodeConvertsTheWholeInputBlockByBlock) {
  const std::string paragraph = kParagraphUtf8;
  const std::string win = ToWin(kParagraphUtf8);
  // Each byte of the UTF-8 text is taken for a Windows-1251 character and written as UTF-8 again.
  // The byte 0x98 has no character there, so the paragraph must not hold a letter such as "И",
  // which is 0xD0 0x98.
  const std::string utf8AsWin = IconvConvert(paragraph, "CP1251", "UTF-8");  // UTF-8 read as Windows-1251
  // 39 bytes a line, 80000 lines: some 3 MB without a single Russian letter, which decode has to
  // pass through before it meets anything to recognise.
  const std::string ascii = Times("plain log line before the Russian part\n", 80000);
  const std::size_t n = 5000;  // some 5 MB of Windows-1251
  const struct {
    const char* Name;
    std::string Input;
    std::string Expected;  // UTF-8
  } cases[] = {
      {"KOI8-R", Times(InCode(win, EncFun::kKoi), n), Times(paragraph, n)},
      {"UTF-8 read as Windows-1251", Times(utf8AsWin, n / 4), Times(paragraph, n / 4)},
      {"ASCII first", ascii + Times(InCode(win, EncFun::kDos), n), ascii + Times(paragraph, n)},
      {"readable UTF-8", Times(paragraph, n / 2), Times(paragraph, n / 2)},
  };
  const TTempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TCliRun run = RunCli({"decode"}, c.Input);
    EXPECT_EQ(run.Status, 0) << run.Err;
    // EXPECT_TRUE on a comparison, and sizes in the message, because EXPECT_EQ would print
    // megabytes of text on failure.
    EXPECT_TRUE(run.Out == c.Expected) << "sizes " << run.Out.size() << " and " << c.Expected.size();
    const TCliRun toFile = RunCli({"decode", "--to", "win", "-o", folder.File("out.txt")}, c.Input);
    EXPECT_EQ(toFile.Status, 0) << toFile.Err;
    EXPECT_TRUE(ReadFile(folder.File("out.txt")) == IconvConvert(c.Expected, "UTF-8", "CP1251"));
  }
  // A character found after megabytes were written: standard output is cut back.
  const TCliRun late = RunCli({"decode", "--to", "koi"}, Times(paragraph, n / 2) + "Café\n");
  // The helper also demands empty standard output, so what was written before the bad character
  // must be gone again.
  ExpectOneErrorLine(late);
  EXPECT_NE(late.Err.find("'é' at line 7501, column 4"), std::string::npos) << late.Err;
}

// Commands that hold the whole input say so when it cannot be held, instead
// of dying on an allocation: here under an address-space limit.
TEST(CliBigInput, EndlessInputGivesAClearError) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer needs the address space it reserves";
#else
  constexpr std::size_t kSpace = std::size_t{1} << 30;
  const std::vector<std::string> commands[] = {
      {"detect", "-"},
      {"decode", "--method", "classic"},
      // A device cannot be taken back: a code page output is held for it.
      {"decode", "--to", "koi", "-o", "/dev/null"},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(testing::PrintToString(args));
    const TCliRun run = RunCliFrom(args, "/dev/zero", kSpace);
    ExpectOneErrorLine(run);
    EXPECT_NE(run.Err.find("too large to hold in memory"), std::string::npos) << run.Err;
    // The limit is an eighth of the address space; the text read grew to
    // it and no further (it doubled past it, to twice as much).
    EXPECT_LT(run.PeakBytes, kSpace / 8 + kSpace / 16) << "peak resident memory";
  }
#endif
}

// --- readable text ------------------------------------------------------------

// What is readable already comes back byte for byte, whatever it holds.
TEST(CliDecode, ReadableUtf8ComesBackByteForByte) {
  const std::string paragraph = kParagraphUtf8;
  // A byte-order mark, characters outside all the code pages, a stray 0xFF and a lone lead byte
  // 0xD0 at the end. In UTF-8 output none of these may be dropped, replaced or repaired, and none
  // makes the text count as garbled.
  const std::string cases[] = {
      paragraph,
      "\xEF\xBB\xBF" + paragraph,
      paragraph + "Café «Au lait» ≈ 25 °C ✓ 😊 Łódź Straße\n",
      paragraph + "\xFF stray byte\n",
      paragraph.substr(0, paragraph.size() - 3) + "\xD0",  // a file cut inside a character
  };
  for (const std::string& input : cases) {
    const TCliRun run = RunCli({"decode"}, input);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, input);
  }
}

// A text of many blocks, cut at an odd size, to a file and to standard output.
TEST(CliRecode, InputOfManyBlocksComesOutWhole) {
  const TTempFolder folder;
  const std::string win = ToWin(kParagraphUtf8);
  std::string text;
  while (text.size() < (std::size_t{3} << 20) + 7) text += InCode(win, EncFun::kKoi);
  // Cuts the text to 3145735 bytes, seven past 3 MiB, so that the last block is a short one.
  text.resize((std::size_t{3} << 20) + 7);
  std::string expected = text;
  // Recodes the whole string in one call, as the reference for the tool's work in blocks. One byte
  // becomes one byte, so the length does not change.
  EncFun::RecodeStr(expected, EncFun::kKoi, EncFun::kMac);
  const std::string in = folder.File("in.txt");
  WriteFile(in, text);

  const TCliRun toStdout = RunCli({"recode", "--from", "koi", "--to", "mac", in}, "");
  ASSERT_EQ(toStdout.Status, 0) << toStdout.Err;
  EXPECT_TRUE(toStdout.Out == expected) << "standard output differs";

  // The same conversion by the other way in and out: standard input to a named file, where the
  // first run went from a named file to standard output.
  const TCliRun fromStdin = RunCli({"recode", "--from", "koi", "--to", "mac", "-o", folder.File("out.txt")}, text);
  ASSERT_EQ(fromStdin.Status, 0) << fromStdin.Err;
  EXPECT_TRUE(ReadFile(folder.File("out.txt")) == expected) << "file differs";
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"in.txt", "out.txt"}));
}

// --- errors and output files --------------------------------------------

TEST(CliErrors, BadInputGivesOneLineExitTwoAndNoOutput) {
  const TTempFolder folder;
  // Bounds are tried just outside the range: 0 and 11 for --depth, -1 and 5 for --grade. A missing
  // option is reported by its own name, so recode without a target must mention "--to".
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
      {{"decode", "--to", "cp1252"}, "cp1252"},
      {{"recode", "--from", "koi"}, "--to"},
      {{"recode", "--from", "utf16", "--to", "win"}, "utf16"},
      {{"detect", folder.File("missing.txt")}, "missing.txt"},
      {{"detect", folder.Path()}, "directory"},
      {{"decode", folder.File("missing.txt")}, "missing.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Args));
    // The bytes are "привет" in Windows-1251: real text to work on, so a run that overlooked the
    // bad argument would have something to write and be caught by the check for empty output.
    const TCliRun run = RunCli(c.Args, "\xEF\xF0\xE8\xE2\xE5\xF2");
    ExpectOneErrorLine(run);
    EXPECT_NE(run.Err.find(c.Names), std::string::npos) << run.Err;
  }
}

TEST(CliOutputFile, ReplacesContentKeepsPermissionsLeavesNothingElse) {
  const TTempFolder folder;
  const std::string out = folder.File("out.txt");
  WriteFile(out, "old contents\n");
  // A mode set by hand, so that keeping it can be told from what the umask would give a new file.
  ASSERT_EQ(::chmod(out.c_str(), 0640), 0);

  const std::string win = ToWin(kParagraphUtf8);
  const TCliRun decode = RunCli({"decode", "--to", "win", "-o", out}, InCode(win, EncFun::kDos));
  ASSERT_EQ(decode.Status, 0) << decode.Err;
  EXPECT_TRUE(decode.Out.empty());
  EXPECT_EQ(ReadFile(out), win);
  struct stat st {};
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  // The mask takes in the set-id and sticky bits as well, which must not appear on the new file
  // either.
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  const TCliRun recode = RunCli({"recode", "--from", "win", "--to", "koi", "--output", folder.File("new.txt")}, win);
  ASSERT_EQ(recode.Status, 0) << recode.Err;
  EXPECT_EQ(ReadFile(folder.File("new.txt")), InCode(win, EncFun::kKoi));
  // Exact names: a temporary file left over from either run would show up here.
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"new.txt", "out.txt"}));
}

TEST(CliOutputFile, FailureLeavesTheExistingFileIntact) {
  const TTempFolder folder;
  const std::string out = folder.File("keep.txt");
  const std::string before = "must survive\n";
  // One failure from each stage: an input that does not exist, an option out of range, an unknown
  // encoding, and an input that opens as a folder. In each of them -o already names a file that
  // holds something.
  const std::vector<std::string> failures[] = {
      {"decode", folder.File("missing.txt"), "-o", out},
      {"decode", "--depth", "12", "-o", out},
      {"decode", "--to", "latin1", "-o", out},
      {"recode", "--from", "koi", "--to", "win", folder.Path(), "-o", out},
  };
  for (const auto& args : failures) {
    WriteFile(out, before);
    // The bytes are "привет" in KOI8-R, so there is convertible text at hand if a run goes on when
    // it should have stopped.
    ExpectOneErrorLine(RunCli(args, "\xD0\xD2\xC9\xD7\xC5\xD4"));
    EXPECT_EQ(ReadFile(out), before) << testing::PrintToString(args);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"keep.txt"});
  }
}

TEST(CliOutputFile, UnwritableTargetsAreReportedInOneLine) {
  const TTempFolder folder;
  // Folders missing on the way to the output file are not created for -o, and the empty listing
  // below confirms it.
  ExpectOneErrorLine(RunCli({"recode", "--from", "koi", "--to", "win", "-o", folder.File("no/such/dir.txt")}, "x"));
  ExpectOneErrorLine(RunCli({"recode", "--from", "koi", "--to", "win", "-o", folder.Path()}, "x"));
  EXPECT_TRUE(folder.Names().empty());
  // A device is written in place, never replaced by a renamed file.
  if (::access("/dev/full", W_OK) == 0) {
    // /dev/full accepts being opened and fails each write for lack of space. With a single byte
    // the failure may first show when buffers are flushed, so the tool has to check that step too.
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
  // The expected number is the same constant that this test was built with, so a new version needs
  // no edit here.
  EXPECT_EQ(version.Out, std::string("kvadrelot-cli ") + KV_VERSION + "\n");
}

// The exit statuses a script may meet: --help, the man page and the README
// must name the same ones.
TEST(CliHelp, HelpManPageAndReadmeListTheSameExitStatuses) {
  // --help: "    3  Ctrl+C stopped ..." after "Exit status:".
  std::set<int> help;
  const std::string out = RunCli({"--help"}).Out;
  std::istringstream helpLines(out.substr(out.find("Exit status:")));
  for (std::string line; std::getline(helpLines, line);) {
    int status = 0;
    char space = 0;
    if (std::sscanf(line.c_str(), " %d%c", &status, &space) == 2 && space == ' ') help.insert(status);
  }
  // The man page: ".TP" then ".B 3" under ".SH EXIT STATUS".
  std::set<int> man;
  std::istringstream manLines(ReadFile(KV_MAN_PAGE));
  bool inSection = false;
  for (std::string line, previous; std::getline(manLines, line); previous = line) {
    if (line.rfind(".SH", 0) == 0) inSection = line == ".SH EXIT STATUS";
    int status = 0;
    if (inSection && previous == ".TP" && std::sscanf(line.c_str(), ".B %d", &status) == 1) man.insert(status);
  }
  // The README: "| 3 | Ctrl+C stopped ..." rows of the table after "Exit status:".
  std::set<int> readme;
  const std::string text = ReadFile(KV_README);
  std::istringstream readmeLines(text.substr(std::min(text.find("\nExit status:"), text.size())));
  bool inTable = false;
  for (std::string line; std::getline(readmeLines, line);) {
    if (inTable && line.rfind('|', 0) != 0) break;
    inTable = line.rfind('|', 0) == 0;
    int status = 0;
    if (std::sscanf(line.c_str(), "| %d |", &status) == 1) readme.insert(status);
  }
  EXPECT_EQ(help, (std::set<int>{0, 1, 2, 3, 130}));
  EXPECT_EQ(man, help);
  EXPECT_EQ(readme, help);
}

// --- Ctrl+C and the progress line ---------------------------------------

TEST(CliInterrupt, CtrlCStopsTheSearchAndReportsTheResultHeld) {
  const TTempFolder folder;
  WriteFile(folder.File("noise.txt"), RandomLetters(200));
  // Depth 7 would score some 89 million candidates: minutes, not seconds.
  TPty pty;
  // Standard error goes to a pseudo-terminal, because the progress line is drawn on a terminal and
  // not into a file or pipe. The report goes to a file, read after the tool has ended.
  const TCliChild child = StartCli({"detect", "--json", "--grade", "0", "--depth", "7", folder.File("noise.txt")},
                                   folder.Path(), pty.Slave());
  // The child has its own copy of this end. While the parent holds one too, the reader would not
  // see the terminal close when the tool exits.
  pty.CloseSlave();
  // The progress line shows that the deeper search, and so the handler, runs.
  ASSERT_TRUE(pty.WaitFor("Trying ", 60)) << pty.Screen();
  // Sent once: the first signal asks the search to stop and report, while a second would end the
  // process at once, without a report.
  ASSERT_EQ(::kill(child.Pid, SIGINT), 0);
  const int status = WaitCli(child, 30);
  // Status 3 is kept for a search stopped by the user, apart from errors, which give 2.
  ASSERT_EQ(status, 3) << pty.Screen();
  // The reader thread may not have drained the pty yet when the tool has ended.
  EXPECT_TRUE(pty.WaitFor("search stopped by Ctrl+C", 10)) << pty.Screen();
  const std::vector<json> lines = JsonLines(ReadFile(child.OutPath));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].at("stopped"), true);
  EXPECT_EQ(lines[0].at("accepted"), false);
  // Fewer than the 89478485 candidates of a full run, so the search did end early.
  EXPECT_LT(lines[0].at("candidates").get<std::int64_t>(), CandidatesUpTo(7));
  // A chain is made of pairs of letters, so an odd length would mean a step cut in half. An empty
  // chain passes.
  EXPECT_EQ(lines[0].at("chain").get<std::string>().size() % 2, 0u);
  EXPECT_NE(lines[0].at("lexicon"), -1) << "the depth-0 result is always held";
}

// The time limit stops a deep search the way Ctrl+C does, for detect and for
// decode with the classic method.
TEST(CliTimeLimit, StopsTheSearchAndUsesTheResultHeld) {
  const TTempFolder folder;
  const std::string noise = RandomLetters(200);
  const TCliRun detect = RunCli({"detect", "--json", "--grade", "0", "--depth", "7", "--time-limit", "0.3"}, noise);
  ASSERT_EQ(detect.Status, 0) << detect.Err;
  const std::vector<json> lines = JsonLines(detect.Out);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].at("stopped"), true);
  EXPECT_EQ(lines[0].at("accepted"), false);
  EXPECT_LT(lines[0].at("candidates").get<std::int64_t>(), CandidatesUpTo(7));

  const TCliRun decode = RunCli(
      {"decode", "--method", "classic", "--to", "win", "--grade", "0", "--depth", "7", "--time-limit", "0.3"}, noise);
  ASSERT_EQ(decode.Status, 0) << decode.Err;
  EXPECT_EQ(decode.Out.size(), noise.size()) << "a chain held at the stop, applied byte for byte";
}

TEST(CliTimeLimit, ABadValueSaysWhatIsWanted) {
  const struct {
    const char* Value;
    const char* Message;
  } cases[] = {
      {"0", "must be more than 0 seconds"},
      {"-2", "must be more than 0 seconds"},
      {"soon", "'soon' is not a number of seconds"},
      {"nan", "'nan' is not a number of seconds"},
      {"inf", "must be at most 1000000000 seconds"},
      {"1e400", "must be at most 1000000000 seconds"},
  };
  for (const auto& c : cases) {
    for (const char* command : {"detect", "decode"}) {
      SCOPED_TRACE(std::string(command) + " --time-limit " + c.Value);
      const TCliRun run = RunCli({command, "--time-limit", c.Value}, "abc");
      ExpectOneErrorLine(run);
      EXPECT_EQ(run.Err, std::string("kvadrelot-cli: --time-limit: ") + c.Message + "\n");
    }
  }
  EXPECT_EQ(RunCli({"detect", "--time-limit", "0.5"}, "abc").Status, 0);
}

TEST(CliProgress, ChainLineOnATerminalRedrawsAtMostEvery50ms) {
  const TTempFolder folder;
  WriteFile(folder.File("noise.txt"), RandomLetters(200));
  TPty pty;
  // Taken before the tool starts, and the end after it has been waited for, so the measured time
  // is never shorter than the tool's own run. A shorter one would make the upper bound below too
  // strict.
  const auto start = std::chrono::steady_clock::now();
  const TCliChild child =
      StartCli({"detect", "--json", "--grade", "0", "--depth", "4", folder.File("noise.txt")}, folder.Path(), pty.Slave());
  pty.CloseSlave();
  const int status = WaitCli(child, 120);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(status, 0);
  // The search is over, so the whole screen output can be collected before anything is counted.
  const std::string screen = pty.Finish();

  std::size_t redraws = 0;
  // A redraw is a return to the start of the line, an erase to its end, and the new text. Matching
  // all three leaves out the final wipe, which has no text after it.
  for (std::size_t at = screen.find("\r\x1b[KTrying "); at != std::string::npos;
       at = screen.find("\r\x1b[KTrying ", at + 1))
    ++redraws;
  const auto periods = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 50;
  EXPECT_GE(redraws, 1u) << screen;
  // One more than the full periods, because the first redraw need not wait: 1020 ms hold 20
  // periods of 50 ms and allow 21 redraws. There is no tighter lower bound than one, as a fast
  // machine may finish soon.
  EXPECT_LE(static_cast<long long>(redraws), periods + 1);
  // The arrows are drawn in ASCII here, without the long dash, which a terminal may not show.
  EXPECT_NE(screen.find("->"), std::string::npos) << screen;
  // The line is wiped at the end, leaving the terminal clean.
  ASSERT_GE(screen.size(), 4u);
  // The last four bytes must be the return and the erase sequence, with no text after them.
  EXPECT_EQ(screen.substr(screen.size() - 4), "\r\x1b[K");
}
