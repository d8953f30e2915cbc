// Windows-1251 and Unicode: the one table every face of the program uses to
// show the engine's 8-bit text and to take text back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace EncFun {

// The character of a Windows-1251 byte. The table is one to one: 0x98, which
// Windows-1251 leaves undefined, stands for U+0098, so every byte string
// survives a round trip.
char32_t Win1251ToUnicode(std::uint8_t byte);

// The Windows-1251 byte of a character, or kNoWin1251Byte when the code page
// has none.
inline constexpr int kNoWin1251Byte = -1;
int UnicodeToWin1251(char32_t ch);

// A whole Windows-1251 text as UTF-8.
std::string Win1251ToUtf8(std::string_view text);

// Appends one character to a UTF-8 string.
void AppendUtf8(std::string& out, char32_t ch);

}  // namespace EncFun
