#include "FileIo.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "Signals.h"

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


// How many symbolic links a path may pass through, as the kernel allows.
constexpr int kMaxLinks = 40;

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

// The file that writing to `path` is meant to change: `path` itself, or what
// its chain of symbolic links ends in, which need not exist yet (a dangling
// link is written through, as an editor does). False with errno set for a
// link loop or an unreadable link.
bool ResolveLinks(const std::string& path, std::string& target) {
  target = path;
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISLNK(st.st_mode)) return true;
    if (hops == kMaxLinks) {
      errno = ELOOP;
      return false;
    }
    char link[PATH_MAX];
    const ssize_t n = ::readlink(target.c_str(), link, sizeof link - 1);
    if (n < 0) return false;
    const std::string next(link, static_cast<std::size_t>(n));
    target = next.starts_with('/') ? next : FolderOf(target) + "/" + next;
  }
}

bool ReadFd(int fd, std::string& data) {
  return ::lseek(fd, 0, SEEK_SET) == 0 && ReadAll(fd, data);
}

bool OverwriteFd(int fd, const std::string& data) {
  return ::lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, data.data(), data.size()) &&
         ::ftruncate(fd, static_cast<off_t>(data.size())) == 0 && ::fsync(fd) == 0;
}

// A file with other hard links, or whose owner this process cannot give to
// a new file, is rewritten where it is, so that the links and the owner stay.
// The old bytes are read first and put back when the new ones do not fit.
bool RewriteInPlace(const std::string& path, const std::string& target, const std::string& data,
                    std::string& error) {
  const int fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot write " + Quoted(path) + ": " + Reason(errno);
    return false;
  }
  std::string old;
  bool ok = ReadFd(fd, old);
  int err = errno;
  if (ok && !OverwriteFd(fd, data)) {
    ok = false;
    err = errno;
    if (!OverwriteFd(fd, old)) {
      ::close(fd);
      error = "cannot write " + Quoted(path) + ": " + Reason(err) +
              "; its old contents could not be put back either";
      return false;
    }
  }
  if (::close(fd) != 0 && ok) {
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
  std::string target;
  if (!ResolveLinks(path, target)) {
    error = "cannot write " + Quoted(path) + ": " + Reason(errno);
    return false;
  }
  struct stat st {};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    error = "cannot write " + Quoted(path) + ": " + Reason(EISDIR);
    return false;
  }
  if (exists && !S_ISREG(st.st_mode)) return WriteInPlace(path, target, data, error);
  if (exists && st.st_nlink > 1) return RewriteInPlace(path, target, data, error);
  const mode_t mode = exists ? static_cast<mode_t>(st.st_mode & 07777) : NewFileMode();

  const std::string folder = FolderOf(target);
  const std::size_t slash = target.rfind('/');
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temp = folder + "/." + base + ".kvtmp.XXXXXX";

  int fd;
  {
    // The name is known to the signal handlers from the moment it exists.
    const TSignalBlock block;
    fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd >= 0) TempFileStarted(temp.c_str());
  }
  if (fd < 0) {
    error = "cannot write " + Quoted(path) + ": " + Reason(errno);
    return false;
  }
  const auto removeTemp = [&temp] {
    const TSignalBlock block;
    ::unlink(temp.c_str());
    TempFileGone();
  };
  // The owner and group of the old file, where this process may give them.
  if (exists && (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) &&
      ::fchown(fd, st.st_uid, st.st_gid) != 0) {
    ::close(fd);
    removeTemp();
    return RewriteInPlace(path, target, data, error);
  }
  bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, data.data(), data.size()) && ::fsync(fd) == 0;
  int err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok) {
    // Renamed and marked in one step: a signal after the rename finds no
    // temporary file to remove and the new file in place.
    const TSignalBlock block;
    if (::rename(temp.c_str(), target.c_str()) == 0) {
      TempFileRenamed();
    } else {
      ok = false;
      err = errno;
    }
  }
  if (!ok) {
    removeTemp();
    error = "cannot write " + Quoted(path) + ": " + Reason(err);
    return false;
  }
  // Make the rename itself durable. A file system that cannot flush a folder
  // says EINVAL; anything else is a real failure.
  // A folder this process may not open for reading cannot be flushed.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return true;
  ok = ::fsync(dir) == 0 || errno == EINVAL;
  err = errno;
  ::close(dir);
  if (!ok) error = "wrote " + Quoted(path) + " but could not flush its folder to disk: " + Reason(err);
  return ok;
}

bool WriteStdout(const std::string& data, std::string& error) {
  if (!WriteAll(STDOUT_FILENO, data.data(), data.size())) {
    error = "cannot write standard output: " + Reason(errno);
    return false;
  }
  return true;
}

}  // namespace KvCli
