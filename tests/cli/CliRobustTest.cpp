// kvadrelot-cli when things go wrong: strict numbers, outputs that cannot be
// written, inputs that cannot be read, links, signals during a write, and
// hostile inputs.
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "CliRunner.h"
#include "CliTestText.h"
#include "Codepages.h"

using namespace KvCliTest;

namespace {

// The decode method that runs the window's detection.
const char* const kClassic = "classic";

void ExpectOneErrorLine(const TCliRun& run, const std::string& mention = {}) {
  EXPECT_EQ(run.Status, 2) << run.Err;
  EXPECT_TRUE(run.Out.empty()) << run.Out;
  ASSERT_FALSE(run.Err.empty());
  EXPECT_EQ(run.Err.find('\n'), run.Err.size() - 1) << "not one line: " << run.Err;
  EXPECT_EQ(run.Err.rfind("kvadrelot-cli: ", 0), 0u) << run.Err;
  if (!mention.empty()) {
    EXPECT_NE(run.Err.find(mention), std::string::npos) << run.Err;
  }
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// A folder on a nearly full disk: a small tmpfs where this process may mount
// one, else an ordinary folder and a limit on the child's file size
// (RLIMIT_FSIZE). Either way a file of more than `room` bytes fails part-way.
class TFullFolder {
 public:
  explicit TFullFolder(std::size_t room) : path_(outer_.File("disk")) {
    ::mkdir(path_.c_str(), 0700);
    const std::string options = "size=" + std::to_string(room);
    mounted_ = ::mount("kvfull", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    if (!mounted_) faults_.FileSizeLimit = static_cast<long long>(room);
  }
  ~TFullFolder() {
    for (const std::string& name : NamesIn(path_)) ::unlink(File(name).c_str());
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    ::rmdir(path_.c_str());
  }
  TFullFolder(const TFullFolder&) = delete;
  TFullFolder& operator=(const TFullFolder&) = delete;
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  std::vector<std::string> Names() const { return NamesIn(path_); }
  const TCliFaults& Faults() const { return faults_; }

 private:
  TTempFolder outer_;
  std::string path_;
  bool mounted_ = false;
  TCliFaults faults_;
};

std::string Koi(const std::string& win) { return InCode(win, EncFun::kKoi); }

// Some megabytes of Russian text in KOI8-R.
std::string LargeKoiText(std::size_t bytes) {
  const std::string paragraph = Koi(ToWin(kParagraphUtf8));
  std::string text;
  while (text.size() < bytes) text += paragraph;
  return text;
}

}  // namespace

// --- numbers and standard output -------------------------------------------

TEST(CliStrictNumbers, OnlyPlainDecimalDigitsAreTaken) {
  for (const char* option : {"--depth", "--grade"}) {
    for (const char* value : {"0x3", " 3", "3 ", "+3", "-0", "3.0", "1e0", "", "٣"}) {
      SCOPED_TRACE(std::string(option) + " '" + value + "'");
      ExpectOneErrorLine(RunCli({"detect", option, value, "-"}, "abc"));
    }
    const TCliRun plain = RunCli({"detect", option, "3", "-"}, "abc");
    EXPECT_EQ(plain.Status, 0) << option << ": " << plain.Err;
  }
  ExpectOneErrorLine(RunCli({"detect", "--depth=0x3", "-"}, "abc"));
}

TEST(CliStrictNumbers, UnknownCommandWithANewlineStaysOneLine) {
  // Found by the argument fuzzer: the word was echoed with its line break.
  ExpectOneErrorLine(RunCli({"\xFC-/\n", "ersio"}), "unknown command");
}

TEST(CliStrictNumbers, AHugeFlagValueIsAnErrorNotAnAbort) {
  // Found by the argument fuzzer: CLI11 threw std::out_of_range from inside
  // its parser and the tool aborted with status 134.
  for (const char* flag : {"--no-lexicon=111111111111111111111111111", "--no-lexicon=-99999999999999999999"}) {
    SCOPED_TRACE(flag);
    ExpectOneErrorLine(RunCli({"decode", flag, "-"}, "abc"), "out of range");
  }
}

TEST(CliStandardOutput, EveryCommandOnAFullDeviceSaysWhy) {
  const std::string message = std::string("cannot write standard output: ") + std::strerror(ENOSPC);
  TCliFaults full;
  full.StdoutPath = "/dev/full";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"--version"}, {"list"}, {"detect", "-"}, {"decode", "-"},
        {"recode", "--from", "koi", "--to", "win"}}) {
    SCOPED_TRACE(args[0]);
    ExpectOneErrorLine(RunCliWith(args, full, "abc"), message);
  }
}

// --- outputs that cannot be written ----------------------------------------

TEST(CliWriteFaults, AFullDiskLeavesTheOldOutputAndNoTemporaryFile) {
  const std::string input = LargeKoiText(512 * 1024);
  struct TCase {
    const char* Name;
    std::vector<std::string> Args;  // the output's name is added
  };
  const TCase cases[] = {
      {"decode best", {"decode"}},
      {"decode classic", {"decode", "--method", kClassic, "--to", "win"}},
      {"recode", {"recode", "--from", "koi", "--to", "win"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TFullFolder disk(64 * 1024);
    const std::string old = "the old output\n";
    WriteFile(disk.File("out.txt"), old);
    std::vector<std::string> args = c.Args;
    args.insert(args.end(), {"-", "-o", disk.File("out.txt")});
    ExpectOneErrorLine(RunCliWith(args, disk.Faults(), input), "cannot write '" + disk.File("out.txt") + "'");
    EXPECT_EQ(ReadFile(disk.File("out.txt")), old);
    EXPECT_EQ(disk.Names(), std::vector<std::string>{"out.txt"});
  }
}

TEST(CliWriteFaults, OutputOverItsOwnInputKeepsTheInputWhenTheDiskIsFull) {
  const TFullFolder disk(64 * 1024);
  // Fits once, not twice: the temporary copy cannot be finished.
  const std::string input = LargeKoiText(40 * 1024);
  WriteFile(disk.File("letter.txt"), input);
  ExpectOneErrorLine(RunCliWith({"recode", "--from", "koi", "--to", "win", disk.File("letter.txt"), "-o",
                                 disk.File("letter.txt")},
                                disk.Faults()));
  EXPECT_EQ(ReadFile(disk.File("letter.txt")), input);
  EXPECT_EQ(disk.Names(), std::vector<std::string>{"letter.txt"});
}

// --- inputs that cannot be read --------------------------------------------

TEST(CliReadFaults, EachGivesOneLineNamingTheFileAndWritesNothing) {
  const TTempFolder folder;
  WriteFile(folder.File("locked.txt"), "abc");
  ::chmod(folder.File("locked.txt").c_str(), 0);
  const bool root = ::geteuid() == 0;  // root reads a file without permissions
  struct TCase {
    const char* Name;
    std::string Path;
    const char* Reason;
  };
  const TCase cases[] = {
      {"vanished", folder.File("gone.txt"), "No such file or directory"},
      {"a directory", folder.Path(), "Is a directory"},
      // Opens, then fails to read: a read error after a successful open.
      {"read error", "/proc/self/mem", "Input/output error"},
      {"not readable", folder.File("locked.txt"), root ? "" : "Permission denied"},
  };
  for (const TCase& c : cases) {
    if (std::string(c.Reason).empty()) continue;
    SCOPED_TRACE(c.Name);
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"detect"}, {"decode"}, {"decode", "--method", kClassic},
          {"recode", "--from", "koi", "--to", "win"}}) {
      std::vector<std::string> args = command;
      args.insert(args.end(), {c.Path, "-o", folder.File("out.txt")});
      if (command[0] == "detect") args.resize(2);
      const TCliRun run = RunCli(args);
      // The file's name and the reason, in whichever words the command uses
      // ("cannot read 'x': Is a directory", "'x' is a directory").
      ExpectOneErrorLine(run, "'" + c.Path + "'");
      std::string lower = run.Err, reason = c.Reason;
      for (std::string* s : {&lower, &reason})
        for (char& ch : *s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      EXPECT_NE(lower.find(reason), std::string::npos) << run.Err;
      EXPECT_FALSE(Exists(folder.File("out.txt")));
    }
  }
}

// --- links and owners ------------------------------------------------------

TEST(CliOutputLinks, DanglingLinksAreWrittenThroughAndLoopsRefused) {
  const TTempFolder folder;
  const std::string win = ToWin(kParagraphUtf8);
  const std::string koi = Koi(win);
  ::mkdir(folder.File("sub").c_str(), 0700);
  // Relative to the link's own folder, as the system reads it.
  ASSERT_EQ(::symlink("sub/target.txt", folder.File("dangling").c_str()), 0);
  ASSERT_EQ(::symlink("dangling", folder.File("chain").c_str()), 0);
  ASSERT_EQ(::symlink("loop-b", folder.File("loop-a").c_str()), 0);
  ASSERT_EQ(::symlink("loop-a", folder.File("loop-b").c_str()), 0);

  const TCliRun through = RunCli({"recode", "--from", "koi", "--to", "win", "-", "-o", folder.File("chain")}, koi);
  EXPECT_EQ(through.Status, 0) << through.Err;
  EXPECT_EQ(ReadFile(folder.File("sub/target.txt")), win);
  char link[64] = {};
  ASSERT_GT(::readlink(folder.File("chain").c_str(), link, sizeof link - 1), 0) << "the link was replaced";
  EXPECT_STREQ(link, "dangling");

  const TCliRun loop = RunCli({"recode", "--from", "koi", "--to", "win", "-", "-o", folder.File("loop-a")}, koi);
  ExpectOneErrorLine(loop, "Too many levels of symbolic links");
  ASSERT_GT(::readlink(folder.File("loop-a").c_str(), link, sizeof link - 1), 0);
  ::unlink(folder.File("sub/target.txt").c_str());
  ::rmdir(folder.File("sub").c_str());
}

TEST(CliOutputLinks, HardLinksAndTheOwnerAreKept) {
  const TTempFolder folder;
  const std::string win = ToWin(kParagraphUtf8);
  WriteFile(folder.File("out.txt"), "old");
  ASSERT_EQ(::link(folder.File("out.txt").c_str(), folder.File("other-name.txt").c_str()), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(folder.File("out.txt").c_str(), 4321, 4321), 0);
  }
  ::chmod(folder.File("out.txt").c_str(), 0640);

  const TCliRun run = RunCli({"recode", "--from", "koi", "--to", "win", "-", "-o", folder.File("out.txt")}, Koi(win));
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(ReadFile(folder.File("other-name.txt")), win) << "the hard link was broken";
  struct stat st {};
  ASSERT_EQ(::stat(folder.File("out.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_nlink, 2u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, 4321u);
  }

  // A single link owned by someone else: root gives the new file that owner.
  if (root) {
    ::unlink(folder.File("other-name.txt").c_str());
    ASSERT_EQ(RunCli({"recode", "--from", "win", "--to", "koi", "-", "-o", folder.File("out.txt")}, win).Status, 0);
    ASSERT_EQ(::stat(folder.File("out.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4321u);
    EXPECT_EQ(ReadFile(folder.File("out.txt")), Koi(win));
  }
}

// --- signals during a write ------------------------------------------------

// Signals sent at moments spread over a whole run: each run leaves either the
// old file, or the new one whole and a status that says it is done; never a
// temporary file, and never 130 after the old file was replaced.
TEST(CliSignals, ASignalDuringTheWriteLeavesTheOldFileAndNoTemporaryFile) {
  const TTempFolder folder;
  const std::string input = LargeKoiText(24 << 20);
  WriteFile(folder.File("in.txt"), input);
  std::string expected = input;
  EncFun::RecodeStr(expected, EncFun::kKoi, EncFun::kWin);
  const std::vector<std::string> args{"recode", "--from", "koi", "--to", "win", folder.File("in.txt"), "-o",
                                      folder.File("out.txt")};

  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(WaitCli(StartCli(args, folder.Path()), 120), 0);
  const auto whole = std::chrono::steady_clock::now() - start;

  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    int keptOld = 0;
    for (int step = 1; step <= 8; ++step) {
      SCOPED_TRACE(std::to_string(sig) + " at step " + std::to_string(step));
      WriteFile(folder.File("out.txt"), "old");
      const TCliChild child = StartCli(args, folder.Path());
      std::this_thread::sleep_for(whole * step / 8);
      ::kill(child.Pid, sig);
      const int status = WaitCli(child, 120);
      const std::string out = ReadFile(folder.File("out.txt"));
      if (status == 0) {
        EXPECT_EQ(out.size(), expected.size());
        EXPECT_TRUE(out == expected);
      } else {
        EXPECT_EQ(status, 128 + sig);
        EXPECT_EQ(out, "old") << "the old file was replaced, yet the status says interrupted";
        ++keptOld;
      }
      EXPECT_EQ(NamesIn(folder.Path()),
                (std::vector<std::string>{"child-err", "child-out", "in.txt", "out.txt"}));
    }
    EXPECT_GT(keptOld, 0) << "no signal came before the end";
  }
}

TEST(CliSignals, AStoppedSearchIsReportedAndHasAStatusOfItsOwn) {
  const TTempFolder folder;
  WriteFile(folder.File("noise.txt"), RandomLetters(200));
  WriteFile(folder.File("out.txt"), "old");
  // Standard error is a file, not a terminal. Depth 7 searches for minutes.
  const TCliChild child = StartCli({"decode", "--method", kClassic, "--grade", "0", "--depth", "7", "--to", "win",
                                    folder.File("noise.txt"), "-o", folder.File("out.txt")},
                                   folder.Path());
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ASSERT_EQ(::kill(child.Pid, SIGINT), 0);
  EXPECT_EQ(WaitCli(child, 60), 3);
  const std::string err = ReadFile(child.ErrPath);
  EXPECT_NE(err.find("search stopped by Ctrl+C"), std::string::npos) << err;
  // The result held is written, as the window applies it.
  EXPECT_EQ(ReadFile(folder.File("out.txt")).size(), RandomLetters(200).size());
}

// --- hostile inputs --------------------------------------------------------

TEST(CliHostileInputs, EveryCommandCopesAndRecodeRoundTrips) {
  std::string everyByte;
  for (int b = 0; b < 256; ++b) everyByte += static_cast<char>(b);
  const std::string win = ToWin(kParagraphUtf8);
  struct TCase {
    const char* Name;
    std::string Text;
  };
  const TCase cases[] = {
      {"one long line", std::string(4 << 20, '\xE0') + Koi(win)},
      {"NUL bytes", std::string("\0\0", 2) + Koi(win) + std::string(1000, '\0') + Koi(win)},
      {"only NUL bytes", std::string(100000, '\0')},
      {"one repeated letter", std::string(1 << 20, '\xC1')},
      {"one repeated ASCII byte", std::string(1 << 20, 'a')},
      {"every byte", everyByte},
      {"overlong UTF-8", "\xC0\xAF \xE0\x80\xAF \xF0\x80\x80\xAF " + std::string(kParagraphUtf8)},
      {"UTF-8 surrogates", "\xED\xA0\x80\xED\xBF\xBF " + std::string(kParagraphUtf8)},
      {"UTF-8 past U+10FFFF", "\xF4\x90\x80\x80 \xF8\x88\x80\x80\x80 " + std::string(kParagraphUtf8)},
      {"truncated UTF-8", std::string(kParagraphUtf8) + "\xD0"},
      {"lone continuation bytes", "\x80\xBF " + std::string(kParagraphUtf8)},
      {"bytes never in UTF-8", "\xFE\xFF\xC0\xC1\xF5 " + std::string(kParagraphUtf8)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TCliRun detect = RunCli({"detect", "--json", "-"}, c.Text);
    EXPECT_EQ(detect.Status, 0) << detect.Err;
    EXPECT_TRUE(nlohmann::json::accept(detect.Out)) << detect.Out;

    const TCliRun best = RunCli({"decode", "--to", "win", "-"}, c.Text);
    EXPECT_TRUE(best.Status == 0 || best.Status == 1 || best.Status == 2) << best.Err;
    if (best.Status == 1) {
      EXPECT_TRUE(best.Out == c.Text) << "an unconvertible text must come back unchanged";
    }
    if (best.Status == 2) {
      // A byte the chosen reading cannot convert is named, and nothing written.
      EXPECT_NE(best.Err.find("has no place in Windows-1251"), std::string::npos) << best.Err;
      EXPECT_TRUE(best.Out.empty());
    }

    const TCliRun classic = RunCli({"decode", "--method", kClassic, "--to", "win", "-"}, c.Text);
    EXPECT_EQ(classic.Status, 0) << classic.Err;
    EXPECT_EQ(classic.Out.size(), c.Text.size());

    // A character DOS 866 lacks stops the recode with one line and writes
    // nothing; whatever was written must come back byte for byte.
    const TCliRun there = RunCli({"recode", "--from", "mac", "--to", "dos", "-"}, c.Text);
    if (there.Status == 2) {
      EXPECT_NE(there.Err.find("has no place in DOS 866"), std::string::npos) << there.Err;
      EXPECT_TRUE(there.Out.empty());
      continue;
    }
    ASSERT_EQ(there.Status, 0) << there.Err;
    const TCliRun back = RunCli({"recode", "--from", "dos", "--to", "mac", "-"}, there.Out);
    EXPECT_TRUE(back.Out == c.Text);
  }
}
