#include "Platform.h"

#include <fnmatch.h>
#include <sys/ioctl.h>
#include <sys/resource.h>

#include <cstdint>

namespace KvCli::Sys {

void PrepareProcess(int&, char**&) {}

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

std::size_t TerminalColumns(int fd) {
  winsize ws{};
  // A failed call, as on a file or pipe, gives 0: width unknown.
  return ::ioctl(fd, TIOCGWINSZ, &ws) == 0 ? ws.ws_col : 0;
}

std::size_t PhysicalMemory() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  // sysconf gives -1 for an unknown value, which the cast would turn into a huge size, so both are
  // tested first.
  return pages > 0 && pageSize > 0 ? static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize) : 0;
}

std::size_t AddressSpaceLimit() {
  struct rlimit space {};
  if (::getrlimit(RLIMIT_AS, &space) != 0) return 0;
  return space.rlim_cur == RLIM_INFINITY ? SIZE_MAX : static_cast<std::size_t>(space.rlim_cur);
}

bool MatchesGlob(const std::string& glob, const std::string& name) {
  // With no flags, '*' and '?' also match '/' and a leading '.'.
  return ::fnmatch(glob.c_str(), name.c_str(), 0) == 0;
}

std::filesystem::path PathOf(const std::string& utf8) { return utf8; }

std::string Utf8Of(const std::filesystem::path& path) { return path.string(); }

std::string PathKey(const std::string& utf8) { return utf8; }

}  // namespace KvCli::Sys
