/*
 * Forwards Windows-1251 conversion to EncFun and shortens arrows on the single-byte text itself.
 */
#include "Cp1251.h"

#include "Unicode.h"

namespace KvCli {

char32_t Cp1251CodePoint(unsigned char b) { return EncFun::Win1251ToUnicode(b); }

std::string Cp1251ToUtf8(std::string_view text) { return EncFun::Win1251ToUtf8(text); }

std::string AsciiArrows(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only the dash is replaced here; the next pass copies the '>'. A 0x97 at the end or before
    // another byte stays as it is.
    if (text[i] == '\x97' && i + 1 < text.size() && text[i + 1] == '>') {
      out += '-';
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace KvCli
