// Windows-1251 text as UTF-8, for terminals, JSON and files of today.
#pragma once

#include <string>
#include <string_view>

namespace KvCli {

// The Unicode code point of each Windows-1251 byte. 0x98 has no character
// in Windows-1251; it maps to U+0098 so that no byte is lost.
char32_t Cp1251CodePoint(unsigned char b);

// The whole of `text`, byte by byte, as UTF-8.
std::string Cp1251ToUtf8(std::string_view text);

// A chain's display form with the arrow "—>" (em dash 0x97, '>') written as
// plain "->", still in Windows-1251.
std::string AsciiArrows(std::string_view text);

}  // namespace KvCli
