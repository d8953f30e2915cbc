// The POSIX calls kvadrelot-cli makes, on Windows: paths come in UTF-8 and go
// to the wide (UTF-16) functions, descriptors are binary and not inherited.
#include "Platform.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Glob.h"

namespace KvCli::Sys {

namespace {

// Returns an empty string when the conversion fails. The length -1 makes the system count the
// terminating zero too: "ab" gives n = 3, and dropping the last element leaves the two letters, so
// the size is right when strings are joined or compared.
std::wstring Wide(const char* utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  if (n <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide.data(), n);
  wide.pop_back();  // the terminating zero
  return wide;
}

// The reverse of Wide, with the same handling of the terminating zero and of failure.
std::string Utf8(const wchar_t* wide) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string utf8(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), n, nullptr, nullptr);
  utf8.pop_back();
  return utf8;
}

// Sets errno from a Windows error code and returns -1, so that a wrapper can end with `return
// FailWith(...)` and its caller sees an ordinary POSIX failure. A code not listed here becomes
// EIO.
int FailWith(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      errno = ENOENT;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      errno = EACCES;
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      errno = ENOSPC;
      break;
    case ERROR_NOT_SAME_DEVICE:
      errno = EXDEV;
      break;
    default:
      errno = EIO;
  }
  return -1;
}

// The number of names (hard links) of the file open as `handle`.
unsigned long long LinkCount(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  // A count that cannot be read is taken as 1, a file with a single name.
  return GetFileInformationByHandle(handle, &info) ? info.nNumberOfLinks : 1;
}

// The link count comes separately, from LinkCount, because an output with other hard links is
// rewritten in place instead of being replaced. The owner is the same 0 that geteuid and getegid
// give, so comparing them finds no difference.
void Fill(const struct _stat64& raw, unsigned long long links, FileStat* st) {
  st->st_mode = raw.st_mode;
  st->st_size = raw.st_size;
  st->st_nlink = links;
  st->st_uid = 0;
  st->st_gid = 0;
}

// The console handle behind `fd`, or null. GetConsoleMode fails for files and pipes, which is how
// they are told from a console.
HANDLE ConsoleOf(int fd) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
}

// The console's code page before PrepareProcess changed it; 0 while there is nothing to restore.
UINT gOldOutputCodePage = 0;

void RestoreConsole() {
  if (gOldOutputCodePage != 0) SetConsoleOutputCP(gOldOutputCodePage);
}

}  // namespace

// If the command line cannot be split, argc and argv stay as the C runtime gave them.
void PrepareProcess(int& argc, char**& argv) {
  // The arguments in UTF-8, whatever the ANSI code page: file names and
  // --include patterns may hold any character.
  static std::vector<std::string> args;
  // Both vectors are static because argv points into them for the rest of the run. The pointers
  // are taken only after `args` is full: a growing vector moves its strings, and the characters of
  // a short string move with it.
  static std::vector<char*> pointers;
  int count = 0;
  if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
    for (int i = 0; i < count; ++i) args.push_back(Utf8(wide[i]));
    LocalFree(wide);
    for (std::string& arg : args) pointers.push_back(arg.data());
    // argv[argc] must be null, as in any C program.
    pointers.push_back(nullptr);
    argc = count;
    argv = pointers.data();
  }
  // Bytes in, bytes out: no CR LF translation, no end at Ctrl+Z.
  for (const int fd : {0, 1, 2}) _setmode(fd, _O_BINARY);
  // A console shows the UTF-8 the tool writes, and the progress line's
  // escape sequences, for this run.
  if (ConsoleOf(1) != nullptr || ConsoleOf(2) != nullptr) {
    // The code page belongs to the console, which the shell goes on using afterwards, so it is
    // saved before the change and put back at exit.
    gOldOutputCodePage = GetConsoleOutputCP();
    SetConsoleOutputCP(CP_UTF8);
    std::atexit(RestoreConsole);
  }
  if (const HANDLE console = ConsoleOf(2)) {
    DWORD mode = 0;
    GetConsoleMode(console, &mode);
    // The other mode bits are kept. A console that refuses the escape sequences keeps its old
    // mode.
    SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
}

bool IsTerminal(int fd) { return ConsoleOf(fd) != nullptr; }

std::size_t TerminalColumns(int fd) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  const HANDLE console = ConsoleOf(fd);
  if (console == nullptr || !GetConsoleScreenBufferInfo(console, &info)) return 0;
  // The visible window, not the wider scroll buffer. Both edges are inclusive: Left 0 and Right
  // 119 make 120 columns.
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  return columns > 0 ? static_cast<std::size_t>(columns) : 0;
}

std::size_t PhysicalMemory() {
  MEMORYSTATUSEX status{};
  // The call fails unless the structure's size is set first.
  status.dwLength = sizeof status;
  return GlobalMemoryStatusEx(&status) ? static_cast<std::size_t>(status.ullTotalPhys) : 0;
}

std::size_t AddressSpaceLimit() { return SIZE_MAX; }

bool MatchesGlob(const std::string& glob, const std::string& name) { return GlobMatches(glob, name); }

std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// With '/' between the parts, as the paths the user gives and as on Linux:
// Windows takes either.
std::string Utf8Of(const std::filesystem::path& path) {
  const std::u8string utf8 = path.generic_u8string();
  return std::string(utf8.begin(), utf8.end());
}

std::string PathKey(const std::string& utf8) {
  std::wstring wide = Wide(utf8.c_str());
  CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
  return Utf8(wide.c_str());
}

int open(const char* path, int flags, int mode) {
  return ::_wopen(Wide(path).c_str(), flags | _O_BINARY | _O_NOINHERIT, mode & 0600 ? _S_IREAD | _S_IWRITE : _S_IREAD);
}

int close(int fd) { return ::_close(fd); }

ssize_t read(int fd, void* buffer, std::size_t size) {
  // _read takes an unsigned count and returns an int, so a larger request is cut to INT_MAX; a
  // caller must accept fewer bytes than it asked for.
  return ::_read(fd, buffer, static_cast<unsigned>(size < INT_MAX ? size : INT_MAX));
}

ssize_t write(int fd, const void* data, std::size_t size) {
  // Cut in the same way: of 3 GiB at most 2147483647 bytes go in one call, and the caller has to
  // send the rest.
  return ::_write(fd, data, static_cast<unsigned>(size < INT_MAX ? size : INT_MAX));
}

FileOffset lseek(int fd, FileOffset offset, int whence) { return ::_lseeki64(fd, offset, whence); }

int ftruncate(int fd, FileOffset size) {
  // _chsize_s takes a 64-bit size and returns the error itself, which is turned here into errno
  // and -1.
  const errno_t err = ::_chsize_s(fd, size);
  if (err == 0) return 0;
  errno = err;
  return -1;
}

int fsync(int fd) { return ::_commit(fd); }

int fstat(int fd, FileStat* st) {
  struct _stat64 raw {};
  if (::_fstat64(fd, &raw) != 0) return -1;
  Fill(raw, LinkCount(reinterpret_cast<HANDLE>(_get_osfhandle(fd))), st);
  return 0;
}

int stat(const char* path, FileStat* st) {
  const std::wstring wide = Wide(path);
  struct _stat64 raw {};
  if (::_wstat64(wide.c_str(), &raw) != 0) return -1;
  // Stays 1 when the file cannot be opened below; the status is still good then, so stat succeeds.
  // FILE_FLAG_BACKUP_SEMANTICS is what lets a folder be opened too.
  unsigned long long links = 1;
  // Opening for no access at all reads the link count of a file in use too.
  const HANDLE handle = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    links = LinkCount(handle);
    CloseHandle(handle);
  }
  Fill(raw, links, st);
  return 0;
}

int lstat(const char* path, FileStat* st) { return stat(path, st); }

ssize_t readlink(const char*, char*, std::size_t) {
  // The error POSIX gives for a path that is not a link.
  errno = EINVAL;
  return -1;
}

// Fills the six X's at the end of `pattern` and creates that file. _O_EXCL makes the call fail on
// a name already taken, so no existing file is ever opened. `pattern` is changed only on success.
int mkostemp(char* pattern, int flags) {
  std::string name(pattern);
  if (name.size() < 6 || name.compare(name.size() - 6, 6, "XXXXXX") != 0) {
    errno = EINVAL;
    return -1;
  }
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // Time, process and address are mixed so that runs side by side start from different names.
  std::uint64_t seed = GetTickCount64() ^ (std::uint64_t{GetCurrentProcessId()} << 32) ^
                       reinterpret_cast<std::uintptr_t>(pattern);
  for (int attempt = 0; attempt < 100; ++attempt) {
    for (std::size_t i = name.size() - 6; i < name.size(); ++i) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      // The low bits of such a generator repeat quickly, so the high ones choose the letter. The
      // size less one leaves out the array's terminating zero.
      name[i] = kLetters[(seed >> 33) % (sizeof kLetters - 1)];
    }
    const int fd = ::_wopen(Wide(name.c_str()).c_str(), flags | _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_NOINHERIT,
                            _S_IREAD | _S_IWRITE);
    if (fd >= 0) {
      name.copy(pattern, name.size());
      return fd;
    }
    // Only a taken name is worth another try; a missing folder, say, would fail for each name
    // alike.
    if (errno != EEXIST) return -1;
  }
  // After 100 taken names errno is still EEXIST.
  return -1;
}

int rename(const char* from, const char* to) {
  // Without the flag that allows copying, a move to another volume fails and becomes EXDEV instead
  // of turning into a copy that could stop halfway. Write-through returns only once the move is on
  // disk.
  if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
  return FailWith(GetLastError());
}

int unlink(const char* path) { return ::_wunlink(Wide(path).c_str()); }

int access(const char* path, int mode) { return ::_waccess(Wide(path).c_str(), mode); }

mode_t umask(mode_t mask) { return static_cast<mode_t>(::_umask(mask)); }

// Windows keeps no POSIX permissions and no owner the tool could give.
int fchmod(int, mode_t) { return 0; }
// Reports success, so code that keeps a file's owner runs unchanged here.
int fchown(int, unsigned, unsigned) { return 0; }
unsigned geteuid() { return 0; }
unsigned getegid() { return 0; }

}  // namespace KvCli::Sys
