#include "FrequentWords.h"

#include <algorithm>
#include <cstdint>

#include "RecogData.h"

namespace kvrecog {

std::vector<FrequentWord> BuildFrequentWords() {
  // The list is UTF-8, most frequent first; its words are Cyrillic letters.
  std::array<char16_t, 128> toUnicode{};
  for (std::size_t i = 0; i < 128; ++i) toUnicode[i] = data::kCodePageChars[0][i];
  std::vector<FrequentWord> words;
  const std::string_view list = data::kFallbackWords;
  for (std::size_t start = 0; start < list.size() && words.size() < kFrequentWords;) {
    std::size_t end = list.find(' ', start);
    if (end == std::string_view::npos) end = list.size();
    FrequentWord w{};
    std::size_t n = 0;
    bool fits = true;
    for (std::size_t i = start; i < end && fits;) {
      const auto b0 = static_cast<std::uint8_t>(list[i]);
      char32_t c = b0;
      std::size_t len = 1;
      if (b0 >= 0xC0 && b0 < 0xE0 && i + 1 < end) {
        c = ((b0 & 0x1Fu) << 6) | (static_cast<std::uint8_t>(list[i + 1]) & 0x3Fu);
        len = 2;
      }
      char byte = 0;
      if (c < 0x80) {
        byte = static_cast<char>(c);
      } else {
        const auto* at = std::find(toUnicode.begin(), toUnicode.end(), static_cast<char16_t>(c));
        if (at == toUnicode.end() || len != 2) fits = false;
        byte = static_cast<char>(0x80 + (at - toUnicode.begin()));
      }
      fits = fits && n + 1 < w.size();
      if (fits) w[n++] = byte;
      i += len;
    }
    if (fits && n > 0) words.push_back(w);
    start = end + 1;
  }
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  return words;
}

}  // namespace kvrecog
