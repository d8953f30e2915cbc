// Code pages and conversion: the five Cyrillic code pages, byte-for-byte
// conversion between them, and recode chains with their display forms.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace EncFun {

// One of the letters 'A'..'E' naming a code page.
using TEncCode = char;
inline constexpr TEncCode kWin = 'A';  // Windows-1251, the reference code page
inline constexpr TEncCode kKoi = 'B';  // KOI8-R
inline constexpr TEncCode kDos = 'C';  // code page 866
inline constexpr TEncCode kIso = 'D';  // ISO 8859-5
inline constexpr TEncCode kMac = 'E';  // Mac Cyrillic
inline constexpr int kCodeCount = 5;

// Index 0..4 of a code; codes are always 'A'..'E'.
constexpr int CodeIndex(TEncCode c) { return c - kWin; }
constexpr TEncCode CodeAt(int index) { return static_cast<TEncCode>(kWin + index); }
constexpr bool IsCode(char c) { return c >= kWin && c <= kMac; }

// A chain of (from, to) pairs, two code bytes each; empty means no conversion.
using TRecodeChain = std::string;

// Lower-case names "win", "koi", "dos", "iso", "mac", indexed by CodeIndex.
extern const char* const EncNames[kCodeCount];

// The 128 high bytes of each code page in a common order (letters А..я first).
// Position k stands for the same character in every code page.
extern const std::uint8_t EncAlphabets[kCodeCount][129];

// The 256-byte conversion table from one code page to another, built on first
// use and kept for the program's life. from != to.
const std::uint8_t* RecodeTable(TEncCode from, TEncCode to);

// Converts the zero-terminated src into dst (which may be src), writing one
// zero byte after the converted bytes. from == to copies.
void RecodeBuf(const std::uint8_t* src, std::uint8_t* dst, TEncCode from, TEncCode to);
inline void RecodeBuf(const char* src, char* dst, TEncCode from, TEncCode to) {
  RecodeBuf(reinterpret_cast<const std::uint8_t*>(src), reinterpret_cast<std::uint8_t*>(dst), from, to);
}

// Converts every byte of s, its whole length (zero bytes stay zero), in place.
void RecodeStr(std::string& s, TEncCode from, TEncCode to);

// Applies each pair of the chain in turn; an odd last byte is ignored.
void ApplyChain(std::string& s, const TRecodeChain& chain);

// "koi—>win": the two names joined by the Windows-1251 em dash (0x97) and '>'.
std::string PairText(TEncCode from, TEncCode to);

// Each pair's PairText followed by two spaces; "" for the empty chain.
std::string ChainText(const TRecodeChain& chain);

}  // namespace EncFun
