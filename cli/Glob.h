// Shell patterns for file names, where the system has no fnmatch.
#pragma once

#include <string_view>

namespace KvCli {

// Whether `name` matches `glob` as fnmatch(glob, name, 0) says: '*' any run
// of characters, '?' one, "[...]" one of a set with ranges and a leading '!'
// or '^' for "not", '\' takes the next character as it is (a pattern ending
// in a lone '\' matches nothing). Bytes are compared as they are, so a UTF-8
// letter matches itself, not '?' (which takes one byte of it).
bool GlobMatches(std::string_view glob, std::string_view name);

}  // namespace KvCli
