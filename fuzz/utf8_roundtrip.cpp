// UTF-8 decoding against a plain decoder, re-encoding round trips, and the
// 8-bit code pages to UTF-8 and back.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Codepages.h"
#include "FuzzCheck.h"
#include "Unicode.h"
#include "Utf8.h"

namespace {

// Strict UTF-8 the slow way: the shortest form only, no surrogates, nothing
// past U+10FFFF.
bool PlainDecode(std::string_view s, std::vector<char32_t>& out) {
  // Cleared first, so one vector can serve several calls. A refused text leaves the characters
  // decoded before the fault in it.
  out.clear();
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b0 = static_cast<std::uint8_t>(s[i]);
    int length = 0;
    char32_t c = 0;
    if (b0 < 0x80) {
      length = 1;
      c = b0;
    } else if ((b0 & 0xE0) == 0xC0) {
      length = 2;
      c = b0 & 0x1Fu;
    } else if ((b0 & 0xF0) == 0xE0) {
      length = 3;
      c = b0 & 0x0Fu;
    } else if ((b0 & 0xF8) == 0xF0) {
      length = 4;
      c = b0 & 0x07u;
    } else {
      // Bytes 0x80 to 0xBF are continuations and 0xF8 to 0xFF lead no sequence, so neither may
      // stand here.
      return false;
    }
    // A sequence cut short by the end of the text is refused before its missing bytes are read.
    if (i + static_cast<std::size_t>(length) > s.size()) return false;
    for (int k = 1; k < length; ++k) {
      const auto b = static_cast<std::uint8_t>(s[i + static_cast<std::size_t>(k)]);
      if ((b & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82, then 0x20AC.
      c = (c << 6) | (b & 0x3Fu);
    }
    // Indexed by sequence length: the least character that needs so many bytes. C0 80 has length 2
    // but yields 0, below 0x80, so this overlong form is refused.
    static constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    out.push_back(c);
    i += static_cast<std::size_t>(length);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kvfuzz::PrintInput(data, size);
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  std::vector<char32_t> decoded;
  std::vector<char32_t> expected;
  const bool valid = kvrecog::DecodeUtf8(bytes, decoded);
  // Both decoders must agree on validity for any input. Their outputs are compared further down
  // for valid text alone, because a refusal may leave a partial result.
  KV_FUZZ_CHECK(valid == PlainDecode(bytes, expected));
  bool nonAscii = false;
  if (valid) {
    KV_FUZZ_CHECK(decoded == expected);
    std::string again;
    std::string engineAgain;
    for (const char32_t c : decoded) {
      kvrecog::AppendUtf8(again, c);
      EncFun::AppendUtf8(engineAgain, c);
      nonAscii = nonAscii || c >= 0x80;
    }
    KV_FUZZ_CHECK(again == bytes);
    KV_FUZZ_CHECK(engineAgain == bytes);
  }
  // An invalid text leaves nonAscii false, and pure ASCII is valid UTF-8 for which the answer must
  // still be no.
  KV_FUZZ_CHECK(kvrecog::IsUtf8WithNonAscii(bytes) == (valid && nonAscii));

  // Any bytes read as Windows-1251 come back byte for byte.
  const std::string utf8 = EncFun::Win1251ToUtf8(bytes);
  KV_FUZZ_CHECK(PlainDecode(utf8, decoded));
  KV_FUZZ_CHECK(decoded.size() == size);
  for (std::size_t i = 0; i < size; ++i) {
    KV_FUZZ_CHECK(decoded[i] == EncFun::Win1251ToUnicode(data[i]));
    // The result is an int, so kNoWin1251Byte (-1) can't equal a byte: a character missing from
    // the code page fails here too.
    KV_FUZZ_CHECK(EncFun::UnicodeToWin1251(decoded[i]) == data[i]);
  }

  // Each code page to UTF-8 and back; an undefined byte becomes U+FFFD.
  for (int k = 0; k < EncFun::kCodeCount; ++k) {
    const char code = EncFun::CodeAt(k);
    const std::string text = kvrecog::CodePageToUtf8(bytes, code);
    KV_FUZZ_CHECK(PlainDecode(text, decoded));
    KV_FUZZ_CHECK(decoded.size() == size);
    std::string encoded;
    // The decoded text holds U+FFFD for each undefined byte. The encoder must write '?' there and
    // count it, so its return value has to equal the number of undefined input bytes.
    const int missing = kvrecog::EncodeCodePage(decoded, code, encoded);
    KV_FUZZ_CHECK(encoded.size() == size);
    int undefined = 0;
    for (std::size_t i = 0; i < size; ++i) {
      if (kvrecog::CodePageChar(code, data[i]) == 0) {
        ++undefined;
        KV_FUZZ_CHECK(decoded[i] == 0xFFFD && encoded[i] == '?');
      } else {
        KV_FUZZ_CHECK(static_cast<std::uint8_t>(encoded[i]) == data[i]);
      }
    }
    KV_FUZZ_CHECK(missing == undefined);
  }
  return 0;
}
