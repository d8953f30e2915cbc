#include "FileIo.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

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

// A device or a pipe is written directly: renaming a file over it would
// replace the device itself.
bool WriteInPlace(const std::string& path, const std::string& target, const std::string& data, std::string& error) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
  bool ok = fd >= 0 && WriteAll(fd, data.data(), data.size());
  int err = errno;
  if (fd >= 0 && ::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) error = "cannot write " + Quoted(path) + ": " + Reason(err);
  return ok;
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

bool WriteFileAtomically(const std::string& path, const std::string& data, std::string& error) {
  // Write through a symbolic link to the file it names, keeping the link.
  std::string target = path;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr) target = resolved;
  }
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    error = "cannot write " + Quoted(path) + ": " + Reason(EISDIR);
    return false;
  }
  if (exists && !S_ISREG(st.st_mode)) return WriteInPlace(path, target, data, error);
  const mode_t mode = exists ? static_cast<mode_t>(st.st_mode & 07777) : NewFileMode();

  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temp = folder + "/." + base + ".kvtmp.XXXXXX";

  const SigintBlock block;
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    error = "cannot write " + Quoted(path) + ": " + Reason(errno);
    return false;
  }
  bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, data.data(), data.size()) && ::fsync(fd) == 0;
  int err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    error = "cannot write " + Quoted(path) + ": " + Reason(err);
    return false;
  }
  // Make the rename itself durable.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

bool WriteStdout(const std::string& data, std::string& error) {
  if (!WriteAll(STDOUT_FILENO, data.data(), data.size())) {
    error = "cannot write standard output: " + Reason(errno);
    return false;
  }
  return true;
}

}  // namespace KvCli
