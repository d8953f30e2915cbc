// Starts kvadrelot-cli as a child process and collects what it leaves.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace KvCliTest {

struct TCliRun {
  int Status = -1;      // exit status, or 128 + signal when killed
  std::string Out;      // standard output
  std::string Err;      // standard error
  std::size_t PeakBytes = 0;  // the child's peak resident memory (RunCliFrom only)
};

// Runs the tool with `args`, feeding `input` on standard input, and waits.
TCliRun RunCli(const std::vector<std::string>& args, const std::string& input = {});
// The same with standard input read from the file `inputPath` and the
// process's address space limited to `addressSpace` bytes (0: no limit).
TCliRun RunCliFrom(const std::vector<std::string>& args, const std::string& inputPath, std::size_t addressSpace = 0);

// Surroundings that fail on purpose, for RunCliWith.
struct TCliFaults {
  std::string StdoutPath;          // standard output goes here (e.g. /dev/full); "" collects it
  long long FileSizeLimit = -1;    // the child's largest file in bytes (RLIMIT_FSIZE); -1: none
  std::string User;                // run as this user, with its group and no other (needs root); "": as we are
};
// The status of a child that could not become TCliFaults::User.
inline constexpr int kCannotSwitchUser = 125;
TCliRun RunCliWith(const std::vector<std::string>& args, const TCliFaults& faults, const std::string& input = {});

// A started child whose standard output and error go to files; for tests
// that signal the tool while it works.
struct TCliChild {
  pid_t Pid = -1;
  std::string OutPath;
  std::string ErrPath;
};
// `stderrFd`: where the child's standard error goes; -1 for ErrPath.
TCliChild StartCli(const std::vector<std::string>& args, const std::string& folder, int stderrFd = -1);
// Waits at most `seconds`; kills the child and returns -1 when it does not end.
int WaitCli(const TCliChild& child, double seconds);

// A pseudo-terminal for the tool's standard error, read on a thread of its own.
class TPty {
 public:
  TPty();   // throws when the system has no pseudo-terminals
  ~TPty();
  TPty(const TPty&) = delete;
  TPty& operator=(const TPty&) = delete;
  int Slave() const { return slave_; }
  void CloseSlave();  // after the child holds it
  // Waits at most `seconds` until `text` has appeared on the terminal.
  bool WaitFor(const std::string& text, double seconds);
  std::string Screen();  // everything read so far
  // Everything the terminal received, once every writer has closed it.
  std::string Finish();

 private:
  int master_ = -1;
  int slave_ = -1;
  struct TShared;
  TShared* shared_;
};

// A fresh empty folder, removed with everything in it when the object dies.
class TTempFolder {
 public:
  TTempFolder();
  ~TTempFolder();
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  std::vector<std::string> Names() const;  // sorted

 private:
  std::string path_;
};

// The names in a folder, sorted, without "." and "..".
std::vector<std::string> NamesIn(const std::string& folder);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& data);

// UTF-8 to Windows-1251 and back through the C library's iconv, a converter
// that owes nothing to ours.
std::string IconvConvert(const std::string& text, const char* from, const char* to);

}  // namespace KvCliTest
