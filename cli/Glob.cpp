#include "Glob.h"

namespace KvCli {

namespace {

// Matches the bracket expression at glob[at] ('[' included) against `ch`.
// Sets `end` past its ']'; false when there is no ']' (then '[' is a plain
// character).
bool InSet(std::string_view glob, std::size_t at, unsigned char ch, bool& matched, std::size_t& end) {
  std::size_t i = at + 1;
  const bool negate = i < glob.size() && (glob[i] == '!' || glob[i] == '^');
  if (negate) ++i;
  bool found = false;
  for (bool first = true; i < glob.size(); first = false) {
    if (glob[i] == ']' && !first) {
      matched = found != negate;
      end = i + 1;
      return true;
    }
    if (glob[i] == '\\' && i + 1 < glob.size()) ++i;
    const auto low = static_cast<unsigned char>(glob[i]);
    unsigned char high = low;
    if (i + 2 < glob.size() && glob[i + 1] == '-' && glob[i + 2] != ']') {
      i += 2;
      if (glob[i] == '\\' && i + 1 < glob.size()) ++i;
      high = static_cast<unsigned char>(glob[i]);
    }
    found = found || (low <= ch && ch <= high);
    ++i;
  }
  return false;
}

}  // namespace

bool GlobMatches(std::string_view glob, std::string_view name) {
  // A pattern that ends in a '\' with nothing to take matches nothing.
  for (std::size_t i = 0; i < glob.size(); ++i) {
    if (glob[i] == '\\' && ++i == glob.size()) return false;
  }
  // The last '*' seen and where in `name` it next tries: a failed match takes
  // one more character into that star, which is enough for patterns without
  // backtracking into earlier stars.
  std::size_t g = 0, n = 0, starG = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    bool step = false;
    std::size_t next = g + 1;
    if (g < glob.size()) {
      const char c = glob[g];
      if (c == '*') {
        starG = g++;
        starN = n;
        continue;
      }
      if (c == '?') {
        step = true;
      } else if (c == '[') {
        bool matched = false;
        if (InSet(glob, g, static_cast<unsigned char>(name[n]), matched, next)) {
          step = matched;
        } else {
          step = name[n] == '[';
        }
      } else if (c == '\\' && g + 1 < glob.size()) {
        step = name[n] == glob[g + 1];
        next = g + 2;
      } else {
        step = name[n] == c;
      }
    }
    if (step) {
      g = next;
      ++n;
    } else if (starG != std::string_view::npos) {
      g = starG + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (g < glob.size() && glob[g] == '*') ++g;
  return g == glob.size();
}

}  // namespace KvCli
