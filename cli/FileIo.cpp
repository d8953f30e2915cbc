#include "FileIo.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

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

bool ReadAll(int fd, std::string& data) {
  data.clear();
  char chunk[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.append(chunk, static_cast<std::size_t>(n));
  }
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

}  // namespace

bool ReadInput(const std::string& name, std::string& data, std::string& error) {
  if (name == "-") {
    if (!ReadAll(STDIN_FILENO, data)) {
      error = "cannot read standard input: " + Reason(errno);
      return false;
    }
    return true;
  }
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot read " + Quoted(name) + ": " + Reason(errno);
    return false;
  }
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0;
  int err = errno;
  if (ok && S_ISDIR(st.st_mode)) {
    ok = false;
    err = EISDIR;
  }
  if (ok) {
    ok = ReadAll(fd, data);
    err = errno;
  }
  ::close(fd);
  if (!ok) error = "cannot read " + Quoted(name) + ": " + Reason(err);
  return ok;
}

namespace {

// An output file that appears whole or not at all: the bytes go to a
// temporary file in the same folder, which is flushed to disk and then
// renamed over the path. A device or a pipe is written directly.
class TAtomicOutput {
 public:
  explicit TAtomicOutput(const std::string& path) : path_(path) {}
  ~TAtomicOutput() { Abort(); }
  TAtomicOutput(const TAtomicOutput&) = delete;
  TAtomicOutput& operator=(const TAtomicOutput&) = delete;

  bool Open(std::string& error) {
    // Write through a symbolic link to the file it names, keeping the link.
    target_ = path_;
    struct stat st {};
    if (::lstat(path_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      char resolved[PATH_MAX];
      if (::realpath(path_.c_str(), resolved) != nullptr) target_ = resolved;
    }
    const bool exists = ::stat(target_.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return Failed(EISDIR, error);
    if (exists && !S_ISREG(st.st_mode)) {
      // Renaming a file over a device would replace the device itself.
      fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
      return fd_ >= 0 || Failed(errno, error);
    }
    const mode_t mode = exists ? static_cast<mode_t>(st.st_mode & 07777) : NewFileMode();
    const std::size_t slash = target_.rfind('/');
    folder_ = slash == std::string::npos ? "." : (slash == 0 ? "/" : target_.substr(0, slash));
    const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    temp_ = folder_ + "/." + base + ".kvtmp.XXXXXX";
    block_.emplace();
    fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);
    if (fd_ < 0) {
      temp_.clear();
      return Failed(errno, error);
    }
    return ::fchmod(fd_, mode) == 0 || Failed(errno, error);
  }

  bool Write(const char* p, std::size_t size, std::string& error) {
    return WriteAll(fd_, p, size) || Failed(errno, error);
  }

  // Whether Ctrl+C waits while the temporary file exists.
  bool InterruptPending() const {
    sigset_t pending;
    return block_ && ::sigpending(&pending) == 0 && sigismember(&pending, SIGINT) == 1;
  }

  bool Commit(std::string& error) {
    if (!temp_.empty() && ::fsync(fd_) != 0) return Failed(errno, error);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return Failed(errno, error);
    if (temp_.empty()) return true;
    if (::rename(temp_.c_str(), target_.c_str()) != 0) return Failed(errno, error);
    temp_.clear();
    // Make the rename itself durable.
    const int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
    block_.reset();
    return true;
  }

 private:
  bool Failed(int err, std::string& error) {
    error = "cannot write " + Quoted(path_) + ": " + Reason(err);
    Abort();
    return false;
  }

  void Abort() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    block_.reset();
  }

  std::string path_, target_, folder_, temp_;
  int fd_ = -1;
  std::optional<SigintBlock> block_;  // while a temporary file exists
};

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::string& data, std::string& error) {
  TAtomicOutput out(path);
  return out.Open(error) && out.Write(data.data(), data.size(), error) && out.Commit(error);
}

bool StreamThrough(const std::string& input, const std::string& output,
                   const std::function<void(char*, std::size_t)>& convert, std::string& error) {
  int in = STDIN_FILENO;
  if (input != "-") {
    in = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (in >= 0 && ::fstat(in, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(in);
      in = -1;
      errno = EISDIR;
    }
    if (in < 0) {
      error = "cannot read " + Quoted(input) + ": " + Reason(errno);
      return false;
    }
  }
  const bool toStdout = output.empty() || output == "-";
  std::optional<TAtomicOutput> file;
  bool ok = true;
  if (!toStdout) {
    file.emplace(output);
    ok = file->Open(error);
  }
  // One block in memory, whatever the size of the input.
  constexpr std::size_t kBlock = std::size_t{1} << 18;
  const std::unique_ptr<char[]> block(new char[kBlock]);
  while (ok) {
    if (file && file->InterruptPending()) break;  // dropped below; the signal then ends the program
    const ssize_t n = ::read(in, block.get(), kBlock);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      error = "cannot read " + (input == "-" ? std::string("standard input") : Quoted(input)) + ": " + Reason(errno);
      ok = false;
      break;
    }
    const auto size = static_cast<std::size_t>(n);
    convert(block.get(), size);
    if (toStdout) {
      ok = WriteAll(STDOUT_FILENO, block.get(), size);
      if (!ok) error = "cannot write standard output: " + Reason(errno);
    } else {
      ok = file->Write(block.get(), size, error);
    }
  }
  if (in != STDIN_FILENO) ::close(in);
  if (file && file->InterruptPending()) {
    file.reset();  // the temporary file goes before Ctrl+C ends the program
    error = "interrupted";
    return false;
  }
  // On a read error the partly written file is dropped with its temporary.
  return ok && (toStdout || file->Commit(error));
}

bool WriteStdout(const std::string& data, std::string& error) {
  if (!WriteAll(STDOUT_FILENO, data.data(), data.size())) {
    error = "cannot write standard output: " + Reason(errno);
    return false;
  }
  return true;
}

}  // namespace KvCli
