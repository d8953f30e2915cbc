// kvadrelot-cli over many files: keeping going past a bad one, outputs under
// a folder or in place, folders walked, and several threads in input order.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "Batch.h"
#include "CliRunner.h"
#include "CliTestText.h"
#include "CodeNames.h"

using namespace KvCliTest;

namespace {

// The one input that the batch tests expect to be counted as converted. Its decoded form is
// exactly kParagraphUtf8, so written files can be compared byte for byte.
const std::string kGarbled = InCode(ToWin(kParagraphUtf8), EncFun::kKoi);  // koi->win undoes it

// Splits at '\n' and drops the newline itself. Text after the last newline is not returned:
// "a\n\nb" gives "a" and "", so a message counts here once its line is ended.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The condition does the search as well as the test, and the step moves past the newline just
  // found. The loop ends when no newline is left.
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

}  // namespace

// A converted or already readable file counts as 0, one left unchanged as 1 and one that failed as
// 2. The run exits with the largest of these, whatever the order: missing, noise and garbled give
// 2, 1 and 0, so 2.
TEST(CliBatch, KeepsGoingPastABadFileAndExitsWithTheHighestStatus) {
  const TTempFolder folder;
  WriteFile(folder.File("garbled.txt"), kGarbled);
  WriteFile(folder.File("readable.txt"), kParagraphUtf8);
  WriteFile(folder.File("noise.txt"), RandomLetters(60));
  const std::string out = folder.File("out");
  // In the second and third cases the convertible file stands last, behind the bad ones, so the "1
  // converted" in their summaries shows that the run did not stop early.
  const struct {
    std::vector<std::string> Files;
    int Status;
    const char* Summary;
  } cases[] = {
      {{"garbled.txt", "readable.txt"}, 0, "2 files: 1 converted, 1 already readable, 0 left unchanged, 0 failed"},
      {{"noise.txt", "garbled.txt"}, 1, "2 files: 1 converted, 0 already readable, 1 left unchanged, 0 failed"},
      {{"missing.txt", "noise.txt", "garbled.txt"}, 2,
       "3 files: 1 converted, 0 already readable, 1 left unchanged, 1 failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Summary);
    std::vector<std::string> args = {"decode", "-O", out};
    for (const std::string& f : c.Files) args.push_back(folder.File(f));
    const TCliRun run = RunCli(args);
    EXPECT_EQ(run.Status, c.Status) << run.Err;
    // With -O the text goes to files, so standard output must stay empty.
    EXPECT_TRUE(run.Out.empty());
    const std::vector<std::string> err = Lines(run.Err);
    // back() on an empty vector is undefined, so the test stops here if nothing was reported.
    ASSERT_FALSE(err.empty());
    // The summary comes after the messages about single files, hence the last line.
    EXPECT_EQ(err.back(), std::string("kvadrelot-cli: ") + c.Summary);
    // The files after the bad one are written all the same; an absolute
    // input path goes to its name under the folder.
    EXPECT_EQ(ReadFile(out + "/garbled.txt"), kParagraphUtf8);
  }

  // detect reports every file it can read, and the error of the one it cannot.
  const TCliRun detect = RunCli({"detect", "--json", folder.File("garbled.txt"), folder.File("missing.txt"),
                                 folder.File("readable.txt")});
  EXPECT_EQ(detect.Status, 2);
  // One JSON line for each of the two files that can be read. The missing file stands between them
  // and leaves its trace on standard error and in the status.
  EXPECT_EQ(Lines(detect.Out).size(), 2u) << detect.Out;
  EXPECT_NE(detect.Err.find("missing.txt"), std::string::npos) << detect.Err;
}

TEST(CliBatch, InPlaceReplacesEachFileAndKeepsABackup) {
  const TTempFolder folder;
  const std::string a = folder.File("a.txt");
  const std::string b = folder.File("b.txt");
  WriteFile(a, kGarbled);
  WriteFile(b, kParagraphUtf8);
  ASSERT_EQ(::chmod(a.c_str(), 0640), 0);

  TCliRun run = RunCli({"decode", "--in-place", "--backup", a, b});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(ReadFile(a), kParagraphUtf8);
  EXPECT_EQ(ReadFile(a + "~"), kGarbled);
  EXPECT_EQ(ReadFile(b), kParagraphUtf8);  // already readable: byte for byte, and no backup
  struct stat st {};
  ASSERT_EQ(::stat(a.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  // A named suffix.
  WriteFile(a, kGarbled);
  run = RunCli({"decode", "--in-place", "--backup=.orig", a});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(ReadFile(a + ".orig"), kGarbled);
  EXPECT_EQ(ReadFile(a), kParagraphUtf8);
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"a.txt", "a.txt.orig", "a.txt~", "b.txt"}));

  // Without --backup nothing else appears; standard input has no place.
  WriteFile(a, kGarbled);
  EXPECT_EQ(RunCli({"decode", "--in-place", a}).Status, 0);
  EXPECT_EQ(ReadFile(a), kParagraphUtf8);
  EXPECT_EQ(folder.Names().size(), 4u);
  run = RunCli({"decode", "--in-place", "-"}, kGarbled);
  EXPECT_EQ(run.Status, 2);
  EXPECT_TRUE(run.Out.empty());
}

// Run again (by cron, by make), --in-place --backup must not lose the
// original: a file whose output is its own bytes is left alone, backup and
// all, and a backup is never replaced, since it may be the only copy.
TEST(CliBatch, InPlaceRunAgainKeepsTheFirstBackup) {
  const TTempFolder folder;
  const std::string a = folder.File("a.txt");
  const std::string noise = folder.File("noise.txt");
  WriteFile(a, kGarbled);
  WriteFile(noise, RandomLetters(60));
  ASSERT_EQ(RunCli({"decode", "--in-place", "--backup", a}).Status, 0);
  struct stat before {};
  ASSERT_EQ(::stat(a.c_str(), &before), 0);

  // Already readable now, and left unchanged: neither is written.
  TCliRun run = RunCli({"decode", "--in-place", "--backup", a, noise});
  EXPECT_EQ(run.Status, 1) << run.Err;
  EXPECT_EQ(ReadFile(a + "~"), kGarbled);
  EXPECT_EQ(ReadFile(noise), RandomLetters(60));
  struct stat after {};
  ASSERT_EQ(::stat(a.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"a.txt", "a.txt~", "noise.txt"}));

  // A file that would change while its backup name is taken is left as it is.
  const std::string again = InCode(ToWin(kParagraphUtf8), EncFun::kDos);
  WriteFile(a, again);
  run = RunCli({"decode", "--in-place", "--backup", a});
  EXPECT_EQ(run.Status, 2) << run.Err;
  EXPECT_EQ(run.Err.find('\n'), run.Err.size() - 1) << run.Err;
  EXPECT_NE(run.Err.find("'" + a + "~'"), std::string::npos) << run.Err;
  EXPECT_EQ(ReadFile(a), again);
  EXPECT_EQ(ReadFile(a + "~"), kGarbled);
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"a.txt", "a.txt~", "noise.txt"}));
}

// Inputs of one name from different folders would land on one path under
// -O: the first in input order is written, whatever -j, and each later one
// fails with a line naming it, the first and the output.
TEST(CliBatch, InputsWithOneOutputPathDoNotOverwriteEachOther) {
  const TTempFolder folder;
  const std::string other = Lines(kParagraphUtf8)[1] + "\n";  // readable, and not the first one's text
  for (const char* dir : {"a", "b", "x/in", "y/in"}) std::filesystem::create_directories(folder.File(dir));
  WriteFile(folder.File("a/note.txt"), kGarbled);
  WriteFile(folder.File("b/note.txt"), other);
  WriteFile(folder.File("x/in/note.txt"), kGarbled);
  WriteFile(folder.File("y/in/note.txt"), other);
  WriteFile(folder.File("c.txt"), kGarbled);
  const struct {
    std::vector<std::string> Args;
    const char* Output;
    const char* First;
    const char* Second;
    const char* Summary;
  } cases[] = {
      {{"-j", "1", folder.File("a/note.txt"), folder.File("b/note.txt")}, "note.txt", "a/note.txt", "b/note.txt",
       "2 files: 1 converted, 0 already readable, 0 left unchanged, 1 failed"},
      {{"-j", "4", folder.File("a/note.txt"), folder.File("b/note.txt"), folder.File("c.txt")}, "note.txt",
       "a/note.txt", "b/note.txt", "3 files: 2 converted, 0 already readable, 0 left unchanged, 1 failed"},
      {{"-r", folder.File("x/in"), folder.File("y/in")}, "in/note.txt", "x/in/note.txt", "y/in/note.txt",
       "2 files: 1 converted, 0 already readable, 0 left unchanged, 1 failed"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Summary);
    const std::string out = folder.File("out" + std::to_string(n++));
    std::vector<std::string> args = {"decode", "-O", out};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    const TCliRun run = RunCli(args);
    EXPECT_EQ(run.Status, 2) << run.Err;
    EXPECT_EQ(ReadFile(out + "/" + c.Output), kParagraphUtf8);
    const std::vector<std::string> err = Lines(run.Err);
    ASSERT_EQ(err.size(), 2u) << run.Err;
    for (const std::string& path : {folder.File(c.Second), folder.File(c.First), out + "/" + c.Output})
      EXPECT_NE(err[0].find("'" + path + "'"), std::string::npos) << path << ": " << err[0];
    EXPECT_EQ(err[1], std::string("kvadrelot-cli: ") + c.Summary);
  }
  EXPECT_EQ(ReadFile(folder.File("out1/c.txt")), kParagraphUtf8);
}

// A folder below a walked one that cannot be read is named, and the files
// of the others are still taken. Root reads any folder: as root the tool is
// run as nobody.
TEST(CliBatch, AnUnreadableFolderIsNamedAndTheWalkGoesOn) {
  const TTempFolder folder;
  const std::string tree = folder.File("tree");
  std::filesystem::create_directories(tree + "/ok");
  std::filesystem::create_directories(tree + "/locked");
  WriteFile(tree + "/ok/a.txt", kGarbled);
  WriteFile(tree + "/locked/b.txt", kGarbled);
  const std::string out = folder.File("out");
  std::filesystem::create_directories(out);
  const bool root = ::geteuid() == 0;
  for (const std::string& dir : {folder.Path(), tree, tree + "/ok"}) ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(out.c_str(), 0777), 0);
  ASSERT_EQ(::chmod((tree + "/locked").c_str(), root ? 0700 : 0), 0);
  struct TUnlock {
    std::string Path;
    ~TUnlock() { ::chmod(Path.c_str(), 0700); }  // so that the folder can be removed
  } unlock{tree + "/locked"};
  TCliFaults as;
  if (root) as.User = "nobody";

  const TCliRun detect = RunCliWith({"detect", "--json", "-r", tree}, as);
  if (detect.Status == kCannotSwitchUser) GTEST_SKIP() << "cannot run as nobody";
  EXPECT_EQ(detect.Status, 2) << detect.Err;
  const std::vector<std::string> reports = Lines(detect.Out);
  ASSERT_EQ(reports.size(), 1u) << detect.Out;
  EXPECT_NE(reports[0].find("ok/a.txt"), std::string::npos) << reports[0];
  EXPECT_EQ(detect.Err, "kvadrelot-cli: cannot read folder '" + tree + "/locked': Permission denied\n");

  const TCliRun decode = RunCliWith({"decode", "-r", "-O", out, tree}, as);
  EXPECT_EQ(decode.Status, 2) << decode.Err;
  EXPECT_EQ(ReadFile(out + "/tree/ok/a.txt"), kParagraphUtf8);
  const std::vector<std::string> err = Lines(decode.Err);
  ASSERT_EQ(err.size(), 2u) << decode.Err;
  EXPECT_EQ(err[0], "kvadrelot-cli: cannot read folder '" + tree + "/locked': Permission denied");
  EXPECT_EQ(err[1], "kvadrelot-cli: 2 files: 1 converted, 0 already readable, 0 left unchanged, 1 failed");
}

TEST(CliBatch, WalksFoldersKeepingRelativePathsUnderTheOutputFolder) {
  const TTempFolder folder;
  const std::filesystem::path in = folder.File("in");
  std::filesystem::create_directories(in / "deep" / "er");
  WriteFile((in / "top.txt").string(), kGarbled);
  WriteFile((in / "deep" / "er" / "low.txt").string(), kGarbled);
  // Garbled like the other two, so that nothing but the --include pattern can keep it out of the
  // output.
  WriteFile((in / "deep" / "skip.md").string(), kGarbled);
  const std::string out = folder.File("out");

  // Without -r a folder is an error of its own, and the rest go on.
  TCliRun run = RunCli({"decode", "-O", out, in.string()});
  EXPECT_EQ(run.Status, 2);
  // The message must point to the option that would have let the folder in.
  EXPECT_NE(run.Err.find("-r"), std::string::npos) << run.Err;

  run = RunCli({"decode", "-r", "--include", "*.txt", "-O", out, in.string()});
  EXPECT_EQ(run.Status, 0) << run.Err;
  // The name of the folder given is kept as the first part: in/top.txt goes to out/in/top.txt, and
  // deeper folders are created below it as needed.
  EXPECT_EQ(ReadFile(out + "/in/top.txt"), kParagraphUtf8);
  EXPECT_EQ(ReadFile(out + "/in/deep/er/low.txt"), kParagraphUtf8);
  EXPECT_FALSE(std::filesystem::exists(out + "/in/deep/skip.md"));
  // A file that the pattern leaves out is not counted at all, not even as left unchanged: the
  // total is 2, not 3.
  EXPECT_NE(run.Err.find("2 files: 2 converted"), std::string::npos) << run.Err;
}

TEST(CliBatch, ThreadsGiveTheResultsAndMessagesOfOneThreadInInputOrder) {
  const TTempFolder folder;
  std::vector<std::string> args = {"decode", "-O", folder.File("out")};
  for (int i = 0; i < 24; ++i) {
    // Adding 100 keeps all numbers at three digits, f100 to f123, so that the order of the names
    // as strings is also the input order. The check at the end relies on this.
    const std::string name = folder.File("f" + std::to_string(100 + i) + ".txt");
    // Every third file is missing, every fifth left unchanged: both report.
    if (i % 3 != 0) WriteFile(name, i % 5 == 0 ? RandomLetters(40, static_cast<std::uint32_t>(i)) : kGarbled);
    // The name is passed whether or not the file was written. Of the 24, eight are missing (0, 3
    // and so on to 21) and three are noise (5, 10 and 20); 15 divides by both and is missing.
    args.push_back(name);
  }
  std::vector<std::string> serial = args;
  // The option goes in right after the command word, at index 1.
  serial.insert(serial.begin() + 1, {"-j", "1"});
  std::vector<std::string> parallel = args;
  parallel.insert(parallel.begin() + 1, {"-j", "4"});
  const TCliRun one = RunCli(serial);
  const TCliRun four = RunCli(parallel);
  EXPECT_EQ(one.Status, 2);
  EXPECT_EQ(four.Status, one.Status);
  // Compares standard error as a whole, so the order of the messages and the summary must agree
  // too, not just their number.
  EXPECT_EQ(four.Err, one.Err);
  const std::vector<std::string> lines = Lines(four.Err);
  ASSERT_GT(lines.size(), 8u);
  // Each message names its file; the names come in the order given.
  std::string last;
  // Stops before the last line, the summary, which names no file.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    const std::size_t at = lines[i].find("/f1");
    ASSERT_NE(at, std::string::npos) << lines[i];
    // Eight characters from the slash, such as "/f100.tx", are enough to hold the whole number.
    const std::string name = lines[i].substr(at, 8);
    // Strictly less, so a file reported twice fails as well as one out of order. The empty string
    // that `last` starts with sorts before any name.
    EXPECT_LT(last, name) << four.Err;
    last = name;
  }
  // Steps over 1, 4, 7 and so on to 22, none of which is a multiple of three, so all these inputs
  // exist. Of them 10 is noise: a file left unchanged is still copied to the output folder as it
  // was.
  for (int i = 1; i < 24; i += 3) {
    EXPECT_EQ(ReadFile(folder.File("out/f" + std::to_string(100 + i) + ".txt")),
              i % 5 == 0 ? RandomLetters(40, static_cast<std::uint32_t>(i)) : std::string(kParagraphUtf8));
  }
}

TEST(CliCodeNames, TheNamesOfIconvAndOurOwnNameTheSameCodePage) {
  const struct {
    const char* Name;
    EncFun::TEncCode Code;
  } known[] = {
      {"win", EncFun::kWin},         {"cp1251", EncFun::kWin},      {"Windows-1251", EncFun::kWin},
      {"koi", EncFun::kKoi},         {"KOI8-R", EncFun::kKoi},      {"dos", EncFun::kDos},
      {"cp866", EncFun::kDos},       {"IBM866", EncFun::kDos},      {"iso", EncFun::kIso},
      {"iso-8859-5", EncFun::kIso},  {"ISO_8859-5", EncFun::kIso},  {"mac", EncFun::kMac},
      {"maccyrillic", EncFun::kMac}, {"x-mac-cyrillic", EncFun::kMac},
  };
  for (const auto& k : known) {
    EncFun::TEncCode code = 0;
    EXPECT_TRUE(KvCli::CodePageFromName(k.Name, code)) << k.Name;
    EXPECT_EQ(code, k.Code) << k.Name;
    EXPECT_FALSE(KvCli::IsUtf8Name(k.Name)) << k.Name;
  }
  // Near misses: neighbouring code pages, an empty name, and a trailing space, which is not
  // trimmed. UTF-8 is no code page here and has a check of its own.
  for (const char* other : {"utf-8", "UTF8", "cp1252", "koi8-u", "", "cp1251 "}) {
    EncFun::TEncCode code = 0;
    EXPECT_FALSE(KvCli::CodePageFromName(other, code)) << other;
  }
  EXPECT_TRUE(KvCli::IsUtf8Name("UTF-8"));

  // Every name that list shows is taken by recode, which converts as iconv does.
  const TCliRun list = RunCli({"list"});
  ASSERT_EQ(list.Status, 0);
  EXPECT_NE(list.Out.find("koi8-r"), std::string::npos);
  const std::string text = ToWin(kParagraphUtf8);
  const TCliRun recode = RunCli({"recode", "--from", "cp1251", "--to", "IBM866"}, text);
  EXPECT_EQ(recode.Status, 0) << recode.Err;
  // The reference goes straight from UTF-8 to CP866 while the tool started from Windows-1251. They
  // agree only if the characters are converted, not the bytes carried over.
  EXPECT_EQ(recode.Out, IconvConvert(kParagraphUtf8, "UTF-8", "CP866"));
}

// A relative path is tidied and kept. One that is absolute or climbs above its start is cut to the
// file name, as "a/../../x.txt" becomes "x.txt", so joining it to the output folder cannot lead
// outside. "." and ".." leave nothing to add.
TEST(CliBatch, OutputPathsStayBelowTheOutputFolder) {
  const struct {
    const char* Input;
    const char* Relative;
  } cases[] = {
      {"a/b.txt", "a/b.txt"}, {"./a//b.txt", "a/b.txt"}, {"/abs/x.txt", "x.txt"},
      {"../up/x.txt", "x.txt"}, {"a/../../x.txt", "x.txt"}, {".", ""}, {"..", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(KvCli::RelativeOutputPath(c.Input), c.Relative) << c.Input;
}
