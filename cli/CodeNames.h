// The names a code page goes by on the command line: the tool's short names
// ("win", "koi", ...) and the ones iconv and most tools know ("cp1251",
// "koi8-r", "ibm866", ...), matched without regard to letter case.
#pragma once

#include <string>

#include "Codepages.h"

namespace KvCli {

// `name` to its code page; false for UTF-8 and anything unknown.
bool CodePageFromName(const std::string& name, EncFun::TEncCode& code);

// Whether `name` means UTF-8 ("utf8", "utf-8", any case).
bool IsUtf8Name(const std::string& name);

// What `kvadrelot-cli list` prints: one line per encoding, its short name,
// its full name and the other names it is accepted by.
std::string CodeNameList();

}  // namespace KvCli
