// UTF-8 and the Unicode characters of the five code pages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvrecog {

// Decodes strict UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF) into code points appended to `out`. Returns false, leaving `out`
// in an unspecified state, on the first malformed sequence.
bool DecodeUtf8(std::string_view bytes, std::vector<char32_t>& out);

// True when `bytes` is strict UTF-8 holding at least one character past ASCII.
bool IsUtf8WithNonAscii(std::string_view bytes);

// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& out, char32_t c);

// The Unicode character of byte `b` in code page `code` ('A'..'E'); bytes
// below 0x80 are ASCII; 0 where the code page leaves the byte undefined.
char32_t CodePageChar(char code, std::uint8_t b);

// The byte of character `c` in code page `code`, or -1 when it has none.
int CodePageByte(char code, char32_t c);

// Encodes code points into a code page. Characters it lacks become '?';
// returns how many did.
int EncodeCodePage(const std::vector<char32_t>& text, char code, std::string& out);

// Bytes of a code page as UTF-8 (undefined bytes become U+FFFD).
std::string CodePageToUtf8(std::string_view bytes, char code);

}  // namespace kvrecog
