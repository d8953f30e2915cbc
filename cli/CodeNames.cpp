/*
 * Matches typed encoding names and prints the table of them. One table serves the lookups and the
 * listing, so an alias added to a row is both accepted and shown. Its rows must keep the order of
 * EncFun::EncNames, because one index is used for both.
 */
#include "CodeNames.h"

#include <algorithm>
#include <cstdio>

namespace KvCli {

namespace {

struct TCodeNames {
  const char* Title;
  const char* Aliases[6];  // ends at the first nullptr
};

// Indexed by EncFun::CodeIndex, then UTF-8 last.
constexpr TCodeNames kNames[EncFun::kCodeCount + 1] = {
    {"Windows-1251", {"cp1251", "windows-1251", "win1251", "ms-cyrl", nullptr}},
    {"KOI8-R", {"koi8-r", "koi8r", "koi8", "cskoi8r", nullptr}},
    {"DOS 866", {"cp866", "ibm866", "866", "csibm866", nullptr}},
    {"ISO 8859-5", {"iso-8859-5", "iso8859-5", "iso_8859-5", "cyrillic", "csisolatincyrillic", nullptr}},
    {"Mac Cyrillic", {"maccyrillic", "mac-cyrillic", "x-mac-cyrillic", "cp10007", nullptr}},
    {"UTF-8", {"utf-8", nullptr}},
};

// Changes A to Z only, whatever the locale; other bytes pass unchanged.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return s;
}

// The comparison is exact, so table aliases must be lower case: "CP1251" arrives here as "cp1251"
// and matches.
bool Known(const TCodeNames& names, const std::string& lower) {
  for (const char* alias : names.Aliases) {
    if (alias == nullptr) break;
    if (lower == alias) return true;
  }
  return false;
}

}  // namespace

// `code` is written only on a match and keeps its old value otherwise.
bool CodePageFromName(const std::string& name, EncFun::TEncCode& code) {
  const std::string lower = Lower(name);
  for (int i = 0; i < EncFun::kCodeCount; ++i) {
    if (lower == EncFun::EncNames[i] || Known(kNames[i], lower)) {
      code = EncFun::CodeAt(i);
      return true;
    }
  }
  return false;
}

bool IsUtf8Name(const std::string& name) {
  const std::string lower = Lower(name);
  return lower == "utf8" || Known(kNames[EncFun::kCodeCount], lower);
}

std::string CodeNameList() {
  std::string out;
  for (int i = 0; i <= EncFun::kCodeCount; ++i) {
    char head[40];
    // Pads the columns so that the aliases line up: "win" and "Windows-1251" give 19 characters,
    // well within the 40.
    std::snprintf(head, sizeof head, "%-5s %-13s", i < EncFun::kCodeCount ? EncFun::EncNames[i] : "utf8",
                  kNames[i].Title);
    out += head;
    for (const char* alias : kNames[i].Aliases) {
      if (alias == nullptr) break;
      out += std::string(" ") + alias;
    }
    if (i == EncFun::kCodeCount) out += "  (decode --to, recode --from and --to)";
    out += '\n';
  }
  return out;
}

}  // namespace KvCli
