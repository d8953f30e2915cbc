// What kvadrelot-cli needs of the operating system, in one place. On Linux and
// the other POSIX systems the names below are the system's own calls; the
// Windows build (PlatformWin.cpp) supplies them with the same meaning, taking
// and giving paths in UTF-8, as the rest of the tool keeps them.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include <sys/types.h>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace KvCli::Sys {

// Called first in main(): on Windows it makes `argv` UTF-8 (from the wide
// command line), puts the standard streams into binary mode and lets a
// console show UTF-8 and the progress line's escape sequences. Elsewhere it
// does nothing.
void PrepareProcess(int& argc, char**& argv);

// Whether descriptor `fd` is a terminal (a console on Windows).
bool IsTerminal(int fd);
// The width of the terminal at `fd` in columns; 0 when unknown.
std::size_t TerminalColumns(int fd);
// The machine's memory in bytes, and the limit on this process's address
// space (SIZE_MAX when there is none); 0 when unknown.
std::size_t PhysicalMemory();
std::size_t AddressSpaceLimit();

// Whether the file name `name` matches the shell pattern `glob` (*, ?, [...]),
// as fnmatch with no flags.
bool MatchesGlob(const std::string& glob, const std::string& name);

// A path of the tool's UTF-8 strings and back. On Windows a std::filesystem
// path made from char would be read in the locale's code page instead.
std::filesystem::path PathOf(const std::string& utf8);
std::string Utf8Of(const std::filesystem::path& path);
// A key under which two relative paths of the tool's that name one file
// compare equal: the path itself, and on Windows, whose file names ignore
// letter case, the path in capitals.
std::string PathKey(const std::string& utf8);

// What may end a folder's name in a path.
#ifdef _WIN32
constexpr const char* kPathSeparators = "/\\";
#else
constexpr const char* kPathSeparators = "/";
#endif

#ifndef _WIN32
using ::access;
using ::close;
using ::fchmod;
using ::fchown;
using ::fstat;
using ::fsync;
using ::ftruncate;
using ::getegid;
using ::geteuid;
using ::lseek;
using ::lstat;
using ::mkostemp;
using ::open;
using ::read;
using ::readlink;
using ::rename;
using ::stat;
using ::umask;
using ::unlink;
using ::write;
using FileStat = struct ::stat;
using FileOffset = off_t;
#else
// What the tool reads of a file's status. Windows has no owners the tool can
// give, so uid and gid are 0, as are geteuid() and getegid().
struct FileStat {
  unsigned st_mode = 0;
  unsigned long long st_nlink = 0;
  unsigned st_uid = 0;
  unsigned st_gid = 0;
  long long st_size = 0;
};
using FileOffset = long long;

int open(const char* path, int flags, int mode = 0666);
int close(int fd);
ssize_t read(int fd, void* buffer, std::size_t size);
ssize_t write(int fd, const void* data, std::size_t size);
FileOffset lseek(int fd, FileOffset offset, int whence);
int ftruncate(int fd, FileOffset size);
int fsync(int fd);
int fstat(int fd, FileStat* st);
int stat(const char* path, FileStat* st);
// Windows' links are not followed as POSIX links are: lstat is stat, and
// readlink always fails with EINVAL.
int lstat(const char* path, FileStat* st);
ssize_t readlink(const char* path, char* buffer, std::size_t size);
int mkostemp(char* pattern, int flags);
// Replaces `to` if it exists, as POSIX rename does.
int rename(const char* from, const char* to);
int unlink(const char* path);
int access(const char* path, int mode);
mode_t umask(mode_t mask);
int fchmod(int fd, mode_t mode);
int fchown(int fd, unsigned uid, unsigned gid);
unsigned geteuid();
unsigned getegid();
#endif

}  // namespace KvCli::Sys

#ifdef _WIN32
#ifndef O_CLOEXEC
#define O_CLOEXEC _O_NOINHERIT
#endif
#ifndef O_DIRECTORY
#define O_DIRECTORY 0
#endif
#ifndef S_ISLNK
#define S_ISLNK(mode) false
#endif
#ifndef W_OK
#define W_OK 2
#endif
#ifndef STDIN_FILENO
#define STDIN_FILENO 0
#define STDOUT_FILENO 1
#define STDERR_FILENO 2
#endif
#endif
