// Conversion between every ordered pair of the five code pages, against the
// plain reference: a byte's position in one alphabet is the same character's
// position in the other. The first input byte picks the pair, the rest is text.
#include <cstdint>
#include <string>

#include "Codepages.h"
#include "FuzzCheck.h"
#include "Permutations.h"
#include "Utf8.h"

namespace {

std::uint8_t ReferenceByte(std::uint8_t b, EncFun::TEncCode from, EncFun::TEncCode to) {
  if (b < 0x80 || from == to) return b;
  const std::uint8_t* a = EncFun::EncAlphabets[EncFun::CodeIndex(from)];
  for (int k = 0; k < 128; ++k)
    if (a[k] == b) return EncFun::EncAlphabets[EncFun::CodeIndex(to)][k];
  std::abort();  // every alphabet holds all 128 high bytes
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kvfuzz::PrintInput(data, size);
  if (size == 0) return 0;
  const EncFun::TEncCode from = EncFun::CodeAt(data[0] % 5);
  const EncFun::TEncCode to = EncFun::CodeAt(data[0] / 5 % 5);
  const std::string original(reinterpret_cast<const char*>(data) + 1, size - 1);

  // Whole-string conversion, zero bytes included.
  std::string s = original;
  EncFun::RecodeStr(s, from, to);
  KV_FUZZ_CHECK(s.size() == original.size());
  for (std::size_t i = 0; i < s.size(); ++i)
    KV_FUZZ_CHECK(static_cast<std::uint8_t>(s[i]) ==
                  ReferenceByte(static_cast<std::uint8_t>(original[i]), from, to));

  // The inverse conversion is the identity.
  std::string back = s;
  EncFun::RecodeStr(back, to, from);
  KV_FUZZ_CHECK(back == original);

  // The zero-terminated form stops at the first zero, also in place.
  std::string buf = original;
  EncFun::RecodeBuf(buf.data(), buf.data(), from, to);
  const std::size_t zero = original.find('\0');
  const std::size_t converted = zero == std::string::npos ? original.size() : zero;
  KV_FUZZ_CHECK(buf.compare(0, converted, s, 0, converted) == 0);
  KV_FUZZ_CHECK(buf.c_str()[converted] == '\0');

  // A chain is its pairs applied in turn.
  const EncFun::TRecodeChain chain{from, to, to, from, from, to};
  std::string chained = original;
  EncFun::ApplyChain(chained, chain);
  KV_FUZZ_CHECK(chained == s);

  // The standard tables: a byte whose character both code pages hold goes to
  // that character's byte, and the table stays a permutation.
  if (from != to) {
    const auto& standard = kvrecog::StandardTable(from, to);
    for (const char c : original) {
      const auto b = static_cast<std::uint8_t>(c);
      const char32_t ch = kvrecog::CodePageChar(from, b);
      // Bytes a code page leaves undefined stand for the C1 controls of
      // their numbers; the table places those as it must to stay a permutation.
      const bool defined = ch != 0 && !(ch >= 0x80 && ch < 0xA0);
      const int expected = defined ? kvrecog::CodePageByte(to, ch) : -1;
      if (expected >= 0) KV_FUZZ_CHECK(standard[b] == expected);
      if (b < 0x80) KV_FUZZ_CHECK(standard[b] == b);
    }
  }
  return 0;
}
