/*
 * Runs the command-line tool as a child process with its standard streams on files or a terminal,
 * and gathers exit status, output and memory use. The run functions open the three descriptors,
 * hand them to one fork-and-exec helper, close their own copies and reap the child. Output goes to
 * files, so a child that prints a lot cannot block on a full pipe while the parent waits. StartCli
 * leaves the child running, and WaitCli must later reap it. TPty stands in for a terminal, with a
 * thread that drains it into a buffer guarded by a lock.
 */
#include "CliRunner.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <iconv.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace KvCliTest {

namespace {

// The pointers lead into `args`, so that vector must outlive the result. Element 0 doubles as the
// path Spawn executes, and the closing null is how execv finds the end.
std::vector<char*> Argv(const std::vector<std::string>& args) {
  static std::string program = KV_CLI_PATH;
  std::vector<char*> argv{program.data()};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// Folds both endings into one number as a shell does: exit 3 gives 3, death by SIGKILL (9) gives
// 137.
int DecodeStatus(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return -1;
}

// Limits of the child: `addressSpace` bytes of address space (0: none) and
// files of at most `fileSizeLimit` bytes (-1: none); `user`: whom it runs as.
pid_t Spawn(const std::vector<std::string>& args, int in, int out, int err, std::size_t addressSpace = 0,
            long long fileSizeLimit = -1, const std::string& user = {}) {
  std::vector<char*> argv = Argv(args);
  // Looked up before fork: the child may only make calls that are safe there.
  const passwd* account = user.empty() ? nullptr : ::getpwnam(user.c_str());
  const uid_t uid = account != nullptr ? account->pw_uid : 0;
  const gid_t gid = account != nullptr ? account->pw_gid : 0;
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Groups go before the user id, since a process that has given up root may no longer change
    // them. Descriptors opened by the parent stay usable after the switch, whatever the files'
    // permissions.
    if (!user.empty() &&
        (account == nullptr || ::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) {
      ::_exit(kCannotSwitchUser);
    }
    if (addressSpace != 0) {
      const rlimit limit{addressSpace, addressSpace};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    if (fileSizeLimit >= 0) {
      // A write past the limit then fails with EFBIG instead of killing.
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
      // Limits and the ignored signal survive execv, so they hold for the tool itself. The child
      // leaves through _exit, which skips the exit handlers and stdio buffers copied from the test
      // process.
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  if (pid < 0) throw std::runtime_error("fork failed");
  return pid;
}

}  // namespace

// The folder holding the input lives until RunCliFrom returns, by which time the child has ended.
TCliRun RunCli(const std::vector<std::string>& args, const std::string& input) {
  const TTempFolder folder;
  WriteFile(folder.File("in"), input);
  return RunCliFrom(args, folder.File("in"));
}

TCliRun RunCliFrom(const std::vector<std::string>& args, const std::string& inputPath, std::size_t addressSpace) {
  const TTempFolder folder;
  const int in = ::open(inputPath.c_str(), O_RDONLY);
  const int out = ::open(folder.File("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = ::open(folder.File("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const pid_t pid = Spawn(args, in, out, err, addressSpace);
  ::close(in);
  ::close(out);
  ::close(err);
  int raw = 0;
  struct rusage usage {};
  ::wait4(pid, &raw, 0, &usage);
  TCliRun run{DecodeStatus(raw), ReadFile(folder.File("out")), ReadFile(folder.File("err"))};
  // Linux reports ru_maxrss in kilobytes; wait4 gives the figure for this child alone.
  run.PeakBytes = static_cast<std::size_t>(usage.ru_maxrss) * 1024;
  return run;
}

TCliRun RunCliWith(const std::vector<std::string>& args, const TCliFaults& faults, const std::string& input) {
  const TTempFolder folder;
  WriteFile(folder.File("in"), input);
  // A caller's own path, such as a device, is not read back: Out then stays empty. FileSizeLimit
  // also covers the collected output files, since the child writes them, but not the input, which
  // the parent writes.
  const std::string outPath = faults.StdoutPath.empty() ? folder.File("out") : faults.StdoutPath;
  const int in = ::open(folder.File("in").c_str(), O_RDONLY);
  const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = ::open(folder.File("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const pid_t pid = Spawn(args, in, out, err, 0, faults.FileSizeLimit, faults.User);
  ::close(in);
  ::close(out);
  ::close(err);
  int raw = 0;
  ::waitpid(pid, &raw, 0);
  return {DecodeStatus(raw), faults.StdoutPath.empty() ? ReadFile(outPath) : std::string(),
          ReadFile(folder.File("err"))};
}

// The caller owns `folder` and must keep it while the child runs. The file names are fixed, so a
// second child started in the same folder would truncate the first one's output.
TCliChild StartCli(const std::vector<std::string>& args, const std::string& folder, int stderrFd) {
  TCliChild child{-1, folder + "/child-out", folder + "/child-err"};
  const int in = ::open("/dev/null", O_RDONLY);
  const int out = ::open(child.OutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = stderrFd >= 0 ? stderrFd : ::open(child.ErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  child.Pid = Spawn(args, in, out, err);
  ::close(in);
  ::close(out);
  // A descriptor passed in still belongs to the caller, for example TPty::Slave().
  if (stderrFd < 0) ::close(err);
  return child;
}

int WaitCli(const TCliChild& child, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int raw = 0;
  // Polls without blocking and tests the deadline only after a failed check, so a child that has
  // already ended is reported even with `seconds` at 0. Success reaps the child, so its pid is
  // good for one call.
  while (::waitpid(child.Pid, &raw, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child.Pid, SIGKILL);
      ::waitpid(child.Pid, &raw, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return DecodeStatus(raw);
}

// Lock guards Screen, which the reader thread appends to and the test thread searches; Grew
// announces each append.
struct TPty::TShared {
  std::mutex Lock;
  std::condition_variable Grew;
  std::string Screen;
  std::thread Reader;
};

TPty::TPty() : shared_(new TShared) {
  // O_NOCTTY keeps the terminal from becoming the test process's controlling terminal.
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) throw std::runtime_error("no pty");
  slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
  if (slave_ < 0) throw std::runtime_error("no pty slave");
  shared_->Reader = std::thread([this] {
    char chunk[4096];
    for (;;) {
      // The blocking read happens outside the lock, so Screen() and WaitFor stay responsive while
      // the terminal is silent.
      const ssize_t n = ::read(master_, chunk, sizeof chunk);
      if (n <= 0) break;  // EIO once every holder of the slave has closed it
      const std::lock_guard<std::mutex> hold(shared_->Lock);
      shared_->Screen.append(chunk, static_cast<std::size_t>(n));
      shared_->Grew.notify_all();
    }
  });
}

TPty::~TPty() {
  Finish();
  ::close(master_);
  delete shared_;
}

// Our slave copy must close first, or the reader would never see the end and the join would hang.
// It also waits for a child still holding the slave. A second call, as from the destructor, does
// no harm: the slave is marked closed and the thread no longer joinable.
std::string TPty::Finish() {
  CloseSlave();
  if (shared_->Reader.joinable()) shared_->Reader.join();
  return Screen();
}

void TPty::CloseSlave() {
  if (slave_ >= 0) ::close(slave_);
  slave_ = -1;
}

// Searches the whole screen at each growth, so text split between two reads is found, and text
// already there returns at once.
bool TPty::WaitFor(const std::string& text, double seconds) {
  std::unique_lock<std::mutex> hold(shared_->Lock);
  return shared_->Grew.wait_for(hold, std::chrono::duration<double>(seconds),
                                [&] { return shared_->Screen.find(text) != std::string::npos; });
}

std::string TPty::Screen() {
  const std::lock_guard<std::mutex> hold(shared_->Lock);
  return shared_->Screen;
}

TTempFolder::TTempFolder() {
  // mkdtemp replaces the six X's in place, so `pattern` then holds the real path.
  std::string pattern = ::testing::TempDir() + "kv-cli-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TTempFolder::~TTempFolder() {
  // With an error code remove_all reports failure instead of throwing, which a destructor must not
  // do.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> TTempFolder::Names() const { return NamesIn(path_); }

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  // A folder that cannot be opened gives an empty list, the same as an empty one.
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream data;
  data << in.rdbuf();
  return data.str();
}

void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string IconvConvert(const std::string& text, const char* from, const char* to) {
  iconv_t cd = ::iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
  // Four output bytes per input byte leave room for growth: Cyrillic letters take one byte in
  // Windows-1251 and two in UTF-8. For 10 bytes the buffer is 44; if iconv leaves 24 unused, the
  // result is cut to 20.
  std::string out(text.size() * 4 + 4, '\0');
  char* inPtr = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  char* outPtr = out.data();
  std::size_t outLeft = out.size();
  const std::size_t done = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  ::iconv_close(cd);
  if (done == static_cast<std::size_t>(-1)) throw std::runtime_error("iconv failed");
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace KvCliTest
