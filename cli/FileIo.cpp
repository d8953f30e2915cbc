#include "FileIo.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace KvCli {

namespace {

std::string Quoted(const std::string& name) { return "'" + name + "'"; }

std::string Reason(int err) { return std::strerror(err); }

bool WriteAll(int fd, const char* p, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Holds Ctrl+C back while a file is being replaced: a quit in the middle
// would leave the temporary file behind. The signal arrives after the rename.
class SigintBlock {
 public:
  SigintBlock() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~SigintBlock() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SigintBlock(const SigintBlock&) = delete;
  SigintBlock& operator=(const SigintBlock&) = delete;

 private:
  sigset_t old_;
};

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

std::string MiB(std::size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// The temporary file of the output being written, removed when a signal ends
// the process before it was renamed.
char gTempPath[PATH_MAX + 32];
volatile sig_atomic_t gTempActive = 0;
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction gOldActions[3];

void RemoveTempAndQuit(int sig) {
  if (gTempActive) ::unlink(gTempPath);
  ::_exit(128 + sig);
}

void GuardTemp(const std::string& path) {
  if (path.size() >= sizeof gTempPath) return;
  std::memcpy(gTempPath, path.c_str(), path.size() + 1);
  gTempActive = 1;
  struct sigaction action {};
  action.sa_handler = RemoveTempAndQuit;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < 3; ++i) sigaction(kCleanupSignals[i], &action, &gOldActions[i]);
}

void ReleaseTemp() {
  if (!gTempActive) return;
  gTempActive = 0;
  for (std::size_t i = 0; i < 3; ++i) sigaction(kCleanupSignals[i], &gOldActions[i], nullptr);
}

}  // namespace

std::size_t HoldLimit() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  std::size_t limit = pages > 0 && pageSize > 0 ? static_cast<std::size_t>(pages) / 4 * static_cast<std::size_t>(pageSize)
                                                : std::size_t{1} << 30;
  // Under an address-space limit (ulimit -v) a held text and its growth must fit too.
  struct rlimit space {};
  if (::getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY) {
    limit = std::min(limit, static_cast<std::size_t>(space.rlim_cur / 8));
  }
  return limit;
}

TInputStream::~TInputStream() {
  if (fd_ > STDIN_FILENO) ::close(fd_);
}

bool TInputStream::Open(const std::string& name, std::string& error) {
  name_ = name;
  if (name == "-") {
    fd_ = STDIN_FILENO;
    return true;
  }
  fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  int err = errno;
  struct stat st {};
  if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    err = EISDIR;
  }
  if (fd_ < 0) error = "cannot read " + Quoted(name) + ": " + Reason(err);
  return fd_ >= 0;
}

bool TInputStream::Read(std::string& data, std::size_t most, bool& end, std::string& error) {
  end = false;
  const std::size_t start = data.size();
  data.resize(start + most);
  std::size_t got = 0;
  while (got < most) {
    const ssize_t n = ::read(fd_, data.data() + start + got, most - got);
    if (n == 0) {
      end = true;
      break;
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      data.resize(start + got);
      error = (name_ == "-" ? std::string("cannot read standard input") : "cannot read " + Quoted(name_)) + ": " +
              Reason(err);
      return false;
    }
    got += static_cast<std::size_t>(n);
  }
  data.resize(start + got);
  return true;
}

bool ReadInput(const std::string& name, std::string& data, std::string& error) {
  TInputStream input;
  if (!input.Open(name, error)) return false;
  const std::size_t limit = HoldLimit();
  const std::string shown = name == "-" ? "standard input" : Quoted(name);
  const std::string tooLarge = shown + " is too large to hold in memory (over " + MiB(limit) + ")";
  data.clear();
  try {
    bool end = false;
    while (!end) {
      if (!input.Read(data, std::size_t{1} << 20, end, error)) return false;
      if (data.size() > limit) {
        data = std::string();
        error = tooLarge;
        return false;
      }
    }
  } catch (const std::bad_alloc&) {
    data = std::string();
    error = tooLarge;
    return false;
  }
  return true;
}

TOutputStream::~TOutputStream() { Abort(); }

bool TOutputStream::Fail(int err, std::string& error) {
  error = "cannot write " + (path_.empty() || path_ == "-" ? std::string("standard output") : Quoted(path_)) + ": " +
          Reason(err);
  Abort();
  return false;
}

bool TOutputStream::Open(const std::string& path, bool holdAll, std::string& error) {
  path_ = path;
  hold_ = holdAll;
  if (path.empty() || path == "-") {
    fd_ = STDOUT_FILENO;
    // Standard output sent to the end of a regular file can be cut back
    // instead of held.
    struct stat st {};
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (hold_ && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && at == st.st_size) {
      hold_ = false;
      truncateAt_ = at;
    }
    return true;
  }
  // Write through a symbolic link to the file it names, keeping the link.
  target_ = path;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr) target_ = resolved;
  }
  const bool exists = ::stat(target_.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return Fail(EISDIR, error);
  if (exists && !S_ISREG(st.st_mode)) {
    // A device or a pipe is written directly: renaming a file over it would
    // replace the device itself.
    fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) return Fail(errno, error);
    ownsFd_ = true;
    return true;
  }
  mode_ = exists ? static_cast<unsigned>(st.st_mode & 07777) : NewFileMode();
  const std::size_t slash = target_.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : target_.substr(0, slash));
  const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  std::string temp = folder + "/." + base + ".kvtmp.XXXXXX";
  {
    const SigintBlock block;
    fd_ = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd_ < 0) return Fail(errno, error);
    temp_ = temp;
    ownsFd_ = true;
    hold_ = false;
    GuardTemp(temp_);
  }
  if (::fchmod(fd_, static_cast<mode_t>(mode_)) != 0) return Fail(errno, error);
  return true;
}

bool TOutputStream::Write(std::string_view data, std::string& error) {
  if (hold_) {
    if (held_.size() + data.size() > HoldLimit()) {
      error = "the output is too large to hold in memory (over " + MiB(HoldLimit()) + "); write it to a file with -o";
      Abort();
      return false;
    }
    held_.append(data);
    return true;
  }
  if (!WriteAll(fd_, data.data(), data.size())) return Fail(errno, error);
  return true;
}

bool TOutputStream::Commit(std::string& error) {
  truncateAt_ = -1;
  if (hold_) {
    hold_ = false;
    const std::string held = std::move(held_);
    held_.clear();
    if (!Write(held, error)) return false;
  }
  if (temp_.empty()) {
    if (ownsFd_) {
      ownsFd_ = false;
      const int fd = fd_;
      fd_ = -1;
      if (::close(fd) != 0) return Fail(errno, error);
    }
    return true;
  }
  if (::fsync(fd_) != 0) return Fail(errno, error);
  const int fd = fd_;
  fd_ = -1;
  ownsFd_ = false;
  if (::close(fd) != 0) return Fail(errno, error);
  {
    const SigintBlock block;
    if (::rename(temp_.c_str(), target_.c_str()) != 0) return Fail(errno, error);
    temp_.clear();
    ReleaseTemp();
  }
  // Make the rename itself durable.
  const std::size_t slash = target_.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : target_.substr(0, slash));
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

void TOutputStream::Abort() {
  held_ = std::string();
  hold_ = false;
  if (truncateAt_ >= 0) {
    [[maybe_unused]] const int cut = ::ftruncate(fd_, truncateAt_);
    truncateAt_ = -1;
  }
  if (ownsFd_ && fd_ >= 0) ::close(fd_);
  ownsFd_ = false;
  fd_ = -1;
  if (!temp_.empty()) {
    const SigintBlock block;
    ::unlink(temp_.c_str());
    temp_.clear();
    ReleaseTemp();
  }
}

bool WriteFileAtomically(const std::string& path, const std::string& data, std::string& error) {
  TOutputStream out;
  return out.Open(path, false, error) && out.Write(data, error) && out.Commit(error);
}

bool WriteStdout(const std::string& data, std::string& error) {
  if (!WriteAll(STDOUT_FILENO, data.data(), data.size())) {
    error = "cannot write standard output: " + Reason(errno);
    return false;
  }
  return true;
}

}  // namespace KvCli
