#include "FileIo.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include "Platform.h"
#include "Signals.h"

namespace KvCli {

namespace {

std::string Quoted(const std::string& name) { return "'" + name + "'"; }

std::string Reason(int err) { return std::strerror(err); }

bool WriteAll(int fd, const char* p, std::size_t size) {
  while (size > 0) {
    const ssize_t n = Sys::write(fd, p, size);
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
    const ssize_t n = Sys::read(fd, chunk, sizeof chunk);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.append(chunk, static_cast<std::size_t>(n));
  }
}

mode_t NewFileMode() {
  const mode_t mask = Sys::umask(0);
  Sys::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

std::string MiB(std::size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// How many symbolic links a path may pass through, as the kernel allows.
constexpr int kMaxLinks = 40;

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of(Sys::kPathSeparators);
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

// The file that writing to `path` is meant to change: `path` itself, or what
// its chain of symbolic links ends in, which need not exist yet (a dangling
// link is written through, as an editor does). False with errno set for a
// link loop or an unreadable link.
bool ResolveLinks(const std::string& path, std::string& target) {
  target = path;
  for (int hops = 0;; ++hops) {
    Sys::FileStat st{};
    if (Sys::lstat(target.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISLNK(st.st_mode)) return true;
    if (hops == kMaxLinks) {
      errno = ELOOP;
      return false;
    }
    char link[PATH_MAX];
    const ssize_t n = Sys::readlink(target.c_str(), link, sizeof link - 1);
    if (n < 0) return false;
    const std::string next(link, static_cast<std::size_t>(n));
    target = next.starts_with('/') ? next : FolderOf(target) + "/" + next;
  }
}

bool ReadFd(int fd, std::string& data) {
  return Sys::lseek(fd, 0, SEEK_SET) == 0 && ReadAll(fd, data);
}

bool OverwriteFd(int fd, const std::string& data) {
  return Sys::lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, data.data(), data.size()) &&
         Sys::ftruncate(fd, static_cast<Sys::FileOffset>(data.size())) == 0 && Sys::fsync(fd) == 0;
}

// A file with other hard links, or whose owner this process cannot give to
// a new file, is rewritten where it is, so that the links and the owner stay.
// The old bytes are read first and put back when the new ones do not fit.
bool RewriteInPlace(const std::string& path, const std::string& target, const std::string& data,
                    std::string& error) {
  const int fd = Sys::open(target.c_str(), O_RDWR | O_CLOEXEC);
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
      Sys::close(fd);
      error = "cannot write " + Quoted(path) + ": " + Reason(err) +
              "; its old contents could not be put back either";
      return false;
    }
  }
  if (Sys::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) error = "cannot write " + Quoted(path) + ": " + Reason(err);
  return ok;
}

// Reads up to `size` bytes; fewer only at the end of the file or on an error.
std::size_t ReadUpTo(int fd, char* p, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = Sys::read(fd, p + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

// The output that replaces its input on this thread (decode --in-place).
thread_local const TReplacingInput* tReplacing = nullptr;

// Copies the file `path` to `backup`, which must not exist: an older backup
// is never replaced. A copy, not a hard link: a file with other links is
// rewritten where it is, which would change a linked backup too. Signals
// wait for the copy, so that none leaves half a backup.
bool KeepBackup(const std::string& path, const std::string& backup, std::string& error) {
  namespace fs = std::filesystem;
  const fs::path to = Sys::PathOf(backup);
  std::error_code ec;
  if (fs::exists(fs::symlink_status(to, ec))) {
    error = Quoted(path) + " left as it was: its backup " + Quoted(backup) +
            " exists already, and an older backup is never replaced (remove it, or choose another suffix)";
    return false;
  }
  const TSignalBlock block;
  if (fs::copy_file(Sys::PathOf(path), to, fs::copy_options::none, ec)) return true;
  std::error_code ignored;
  if (ec != std::errc::file_exists) fs::remove(to, ignored);
  error = "cannot keep a backup of " + Quoted(path) + " as " + Quoted(backup) + ": " + ec.message();
  return false;
}

}  // namespace

TReplacingInput::TReplacingInput(std::string path, std::string backup)
    : path_(std::move(path)), backup_(std::move(backup)), outer_(tReplacing) {
  tReplacing = this;
}

TReplacingInput::~TReplacingInput() { tReplacing = outer_; }

namespace {

// Makes room for `needed` bytes in `s`. It grows by doubling, as the
// string's own growth does, but from a start that doubles onto `most`
// rather than past it: a text grown to the limit of what is held takes
// about that limit in memory, not up to twice it (/dev/zero read whole).
void RoomFor(std::string& s, std::size_t needed, std::size_t most) {
  constexpr std::size_t kStart = std::size_t{1} << 20;
  if (s.capacity() >= needed) return;
  std::size_t room = s.capacity();
  if (room < kStart) {
    int shift = 0;
    while ((most >> shift) >= 2 * kStart) ++shift;
    room = ((most - 1) >> shift) + 1;  // doubled `shift` times, `most` or a little more
  }
  while (room < needed) room *= 2;
  s.reserve(room);
}

}  // namespace

std::size_t HoldLimit() {
  const std::size_t memory = Sys::PhysicalMemory();
  std::size_t limit = memory > 0 ? memory / 4 : std::size_t{1} << 30;
  // Under an address-space limit (ulimit -v) a held text and its growth must fit too.
  const std::size_t space = Sys::AddressSpaceLimit();
  if (space > 0 && space != SIZE_MAX) limit = std::min(limit, space / 8);
  return limit;
}

TInputStream::~TInputStream() { Close(); }

void TInputStream::Close() {
  if (fd_ > STDIN_FILENO) Sys::close(fd_);
  fd_ = -1;
}

bool TInputStream::Open(const std::string& name, std::string& error) {
  name_ = name;
  if (name == "-") {
    fd_ = STDIN_FILENO;
    return true;
  }
  fd_ = Sys::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  int err = errno;
  Sys::FileStat st{};
  if (fd_ >= 0 && Sys::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
    Sys::close(fd_);
    fd_ = -1;
    err = EISDIR;
  }
  if (fd_ >= 0 && S_ISREG(st.st_mode) && st.st_size > 0) fileSize_ = static_cast<std::size_t>(st.st_size);
  if (fd_ < 0) error = "cannot read " + Quoted(name) + ": " + Reason(err);
  return fd_ >= 0;
}

bool TInputStream::Read(std::string& data, std::size_t most, bool& end, std::string& error) {
  end = false;
  const std::size_t start = data.size();
  // The room grows as bytes come: a short input does not pay for clearing a
  // whole block it never fills.
  std::size_t room = std::min<std::size_t>(most, 16 << 10);
  data.resize(start + room);
  std::size_t got = 0;
  while (got < most) {
    if (got == room) {
      room = std::min(most, 2 * room);
      data.resize(start + room);
    }
    const ssize_t n = Sys::read(fd_, data.data() + start + got, room - got);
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
  constexpr std::size_t kBlock = std::size_t{1} << 20;
  try {
    // A file's text in one allocation: grown by doubling, a big one would
    // take up to three times its size while it is moved.
    if (input.FileSize() > 0 && input.FileSize() <= limit) data.reserve(input.FileSize() + kBlock);
    bool end = false;
    while (!end) {
      RoomFor(data, data.size() + kBlock, limit + kBlock);
      if (!input.Read(data, kBlock, end, error)) return false;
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
    Sys::FileStat st{};
    const Sys::FileOffset at = Sys::lseek(fd_, 0, SEEK_CUR);
    if (hold_ && Sys::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && at == st.st_size) {
      hold_ = false;
      truncateAt_ = at;
    }
    return true;
  }
  // Write through symbolic links to the file they end in, keeping the links.
  if (!ResolveLinks(path, target_)) return Fail(errno, error);
  Sys::FileStat st{};
  const bool exists = Sys::stat(target_.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return Fail(EISDIR, error);
  if (exists && !S_ISREG(st.st_mode)) {
    // A device or a pipe is written directly: renaming a file over it would
    // replace the device itself.
    fd_ = Sys::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) return Fail(errno, error);
    ownsFd_ = true;
    return true;
  }
  if (exists && tReplacing != nullptr && tReplacing->path_ == path) {
    // Read along with the output, so that Commit knows whether anything changed.
    replacing_ = true;
    backup_ = tReplacing->backup_;
    oldFd_ = Sys::open(target_.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (exists && st.st_nlink > 1) {
    // A new file would break the other links: the whole output is held and
    // written over the old bytes at Commit.
    if (Sys::access(target_.c_str(), W_OK) != 0) return Fail(errno, error);
    inPlace_ = true;
    hold_ = true;
    return true;
  }
  mode_ = exists ? static_cast<unsigned>(st.st_mode & 07777) : NewFileMode();
  const std::string folder = FolderOf(target_);
  const std::size_t slash = target_.find_last_of(Sys::kPathSeparators);
  const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  std::string temp = folder + "/." + base + ".kvtmp.XXXXXX";
  {
    // The name is known to the signal handlers from the moment it exists;
    // temp_ is not changed again until the file is renamed or removed.
    const TSignalBlock block;
    fd_ = Sys::mkostemp(temp.data(), O_CLOEXEC);
    if (fd_ < 0) return Fail(errno, error);
    temp_ = std::move(temp);
    ownsFd_ = true;
    hold_ = false;
    TempFileStarted(temp_.c_str());
  }
  // The owner and group of the old file, where this process may give them;
  // where not, the old file is rewritten in place so that they stay.
  if (exists && (st.st_uid != Sys::geteuid() || st.st_gid != Sys::getegid()) && Sys::fchown(fd_, st.st_uid, st.st_gid) != 0) {
    DropTemp();
    inPlace_ = true;
    hold_ = true;
    return true;
  }
  if (Sys::fchmod(fd_, static_cast<mode_t>(mode_)) != 0) return Fail(errno, error);
  return true;
}

bool TOutputStream::Write(std::string_view data, std::string& error) {
  if (oldFd_ >= 0 && !OldFileGoesOn(data)) CloseOldFile();
  if (hold_) {
    if (held_.size() + data.size() > HoldLimit()) {
      error = "the output is too large to hold in memory (over " + MiB(HoldLimit()) + ")" +
              (inPlace_ ? std::string() : "; write it to a file with -o");
      Abort();
      return false;
    }
    RoomFor(held_, held_.size() + data.size(), HoldLimit());
    held_.append(data);
    return true;
  }
  if (!WriteAll(fd_, data.data(), data.size())) return Fail(errno, error);
  return true;
}

bool TOutputStream::OldFileGoesOn(std::string_view data) {
  char chunk[1 << 16];
  while (!data.empty()) {
    const std::size_t size = std::min(data.size(), sizeof chunk);
    if (ReadUpTo(oldFd_, chunk, size) != size || std::memcmp(chunk, data.data(), size) != 0) return false;
    data.remove_prefix(size);
  }
  return true;
}

void TOutputStream::CloseOldFile() {
  if (oldFd_ >= 0) Sys::close(oldFd_);
  oldFd_ = -1;
}

bool TOutputStream::Commit(std::string& error) {
  truncateAt_ = -1;
  if (replacing_) {
    // The old file is closed first: Windows will not replace an open file.
    char more = 0;
    const bool same = oldFd_ >= 0 && ReadUpTo(oldFd_, &more, 1) == 0;
    CloseOldFile();
    replacing_ = false;
    if (same) {
      Abort();
      return true;
    }
    if (!backup_.empty() && !KeepBackup(path_, backup_, error)) {
      Abort();
      return false;
    }
  }
  if (inPlace_) {
    const std::string held = std::move(held_);
    held_.clear();
    hold_ = false;
    inPlace_ = false;
    return RewriteInPlace(path_, target_, held, error);
  }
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
      if (Sys::close(fd) != 0) return Fail(errno, error);
    }
    return true;
  }
  if (Sys::fsync(fd_) != 0) return Fail(errno, error);
  const int fd = fd_;
  fd_ = -1;
  ownsFd_ = false;
  if (Sys::close(fd) != 0) return Fail(errno, error);
  {
    // Renamed and marked in one step: a signal after the rename finds no
    // temporary file to remove and the new file in place.
    const TSignalBlock block;
    if (Sys::rename(temp_.c_str(), target_.c_str()) != 0) {
      const int err = errno;
      return Fail(err, error);
    }
    TempFileRenamed();
    temp_.clear();
  }
  // Make the rename itself durable. A file system that cannot flush a folder
  // says EINVAL, and a folder this process may not open for reading cannot be
  // flushed; anything else is a real failure.
  const int dir = Sys::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return true;
  const bool ok = Sys::fsync(dir) == 0 || errno == EINVAL;
  const int err = errno;
  Sys::close(dir);
  if (!ok) error = "wrote " + Quoted(path_) + " but could not flush its folder to disk: " + Reason(err);
  return ok;
}

void TOutputStream::DropTemp() {
  if (ownsFd_ && fd_ >= 0) Sys::close(fd_);
  ownsFd_ = false;
  fd_ = -1;
  if (temp_.empty()) return;
  const TSignalBlock block;
  Sys::unlink(temp_.c_str());
  TempFileGone();
  temp_.clear();
}

void TOutputStream::Abort() {
  CloseOldFile();
  replacing_ = false;
  held_ = std::string();
  hold_ = false;
  inPlace_ = false;
  if (truncateAt_ >= 0) {
    [[maybe_unused]] const int cut = Sys::ftruncate(fd_, truncateAt_);
    truncateAt_ = -1;
  }
  DropTemp();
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
