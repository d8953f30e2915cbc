// Data built by recog/data/build_model.py from Debian's Russian documentation.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvrecog::data {

// Letter-trigram counts: kTrigramEntries pairs (key delta, count), keys
// ascending, key = (a * 43 + b) * 43 + c over the symbols of LetterModel
// (kSymbolCount of them).
extern const std::size_t kTrigramEntries;
extern const std::uint32_t kTrigramPacked[];

// The most frequent training words, lower case, UTF-8, separated by spaces.
extern const char* const kFallbackWords;

// The Unicode character of each byte 0x80..0xFF of the five code pages
// (WIN, KOI, DOS, ISO, MAC), 0 where a code page leaves the byte undefined.
extern const char16_t kCodePageChars[5][128];

}  // namespace kvrecog::data
