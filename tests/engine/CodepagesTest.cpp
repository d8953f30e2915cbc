/*
 * Checks the conversion of Cyrillic text between single-byte code pages, from the raw alphabets up
 * to chains of conversions and their display text. Letters are compared with hex strings written
 * out here, so the tables are not their own proof; the other high bytes are covered by round
 * trips, composition and a few fixed pairs. RecodeStr works on a counted string and converts past
 * zero bytes, while RecodeBuf ends at the first zero, so the inputs differ to suit each.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Codepages.h"

using namespace EncFun;

namespace {

// Two digits make one byte: "c0c1" gives 0xC0 0xC1. The i + 1 bound leaves out an unpaired last
// digit.
std::string Hex(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return out;
}

// А..Яа..я in each code page, as a standard converter (Python's codecs) writes them.
const char* const kPublishedLetters[kCodeCount] = {
    "c0c1c2c3c4c5c6c7c8c9cacbcccdcecfd0d1d2d3d4d5d6d7d8d9dadbdcdddedfe0e1e2e3e4e5e6e7e8e9eaebecedeeeff0f1f2f3f4f5f6f7f8f9fafbfcfdfeff",
    "e1e2f7e7e4e5f6fae9eaebecedeeeff0f2f3f4f5e6e8e3fefbfdfff9f8fce0f1c1c2d7c7c4c5d6dac9cacbcccdcecfd0d2d3d4d5c6c8c3dedbdddfd9d8dcc0d1",
    "808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9fa0a1a2a3a4a5a6a7a8a9aaabacadaeafe0e1e2e3e4e5e6e7e8e9eaebecedeeef",
    "b0b1b2b3b4b5b6b7b8b9babbbcbdbebfc0c1c2c3c4c5c6c7c8c9cacbcccdcecfd0d1d2d3d4d5d6d7d8d9dadbdcdddedfe0e1e2e3e4e5e6e7e8e9eaebecedeeef",
    "808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9fe0e1e2e3e4e5e6e7e8e9eaebecedeeeff0f1f2f3f4f5f6f7f8f9fafbfcfdfedf",
};

// Byte 0 comes first, so this string suits only functions that go by length; a zero-terminated
// reader would see it as empty.
std::string AllBytes() {
  std::string s(256, '\0');
  for (int i = 0; i < 256; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>(i);
  return s;
}

}  // namespace

TEST(Alphabets, EachHoldsEveryHighByteOnce) {
  for (int c = 0; c < kCodeCount; ++c) {
    std::vector<int> seen(256, 0);
    for (int k = 0; k < 128; ++k) ++seen[EncAlphabets[c][k]];
    // There are 128 entries and 128 high values, so one hit for each value also rules out
    // duplicates and low bytes.
    for (int b = 0x80; b < 0x100; ++b) EXPECT_EQ(seen[static_cast<std::size_t>(b)], 1) << EncNames[c] << " byte " << b;
    EXPECT_EQ(EncAlphabets[c][128], 0);
  }
}

TEST(Conversion, LettersMatchPublishedCodePagesInEveryDirection) {
  for (int a = 0; a < kCodeCount; ++a)
    for (int b = 0; b < kCodeCount; ++b) {
      std::string s = Hex(kPublishedLetters[a]);
      RecodeStr(s, CodeAt(a), CodeAt(b));
      EXPECT_EQ(s, Hex(kPublishedLetters[b])) << EncNames[a] << " to " << EncNames[b];
    }
}

TEST(Conversion, TablesArePermutationsThatComposeAndInvert) {
  const std::string all = AllBytes();
  for (int a = 0; a < kCodeCount; ++a)
    for (int b = 0; b < kCodeCount; ++b) {
      std::string s = all;
      RecodeStr(s, CodeAt(a), CodeAt(b));
      EXPECT_EQ(s.substr(0, 128), all.substr(0, 128)) << "low half changed";
      std::string back = s;
      RecodeStr(back, CodeAt(b), CodeAt(a));
      EXPECT_EQ(back, all) << EncNames[a] << "<->" << EncNames[b];
      // Going through b must give the same bytes as going straight to c. Tables that merely invert
      // in pairs could still fail this.
      for (int c = 0; c < kCodeCount; ++c) {
        std::string twoSteps = s;
        RecodeStr(twoSteps, CodeAt(b), CodeAt(c));
        std::string direct = all;
        RecodeStr(direct, CodeAt(a), CodeAt(c));
        EXPECT_EQ(twoSteps, direct) << EncNames[a] << "->" << EncNames[b] << "->" << EncNames[c];
      }
    }
}

// Ё and ё lie outside the А..я run, so the letter strings above don't cover them. Windows Ё (0xA8)
// becomes 0xF0 in ISO, and the byte 0xA1 that ISO 8859-5 uses for Ё becomes 0xB6 in Windows. The
// conversion stays reversible, but it pairs these bytes by table position, not by meaning.
TEST(Conversion, YoPairings) {
  struct Case { TEncCode from, to; unsigned char in, out; };
  const Case cases[] = {
      {kWin, kKoi, 0xA8, 0xB3}, {kWin, kDos, 0xA8, 0xF0}, {kWin, kMac, 0xA8, 0xDD},
      {kWin, kIso, 0xA8, 0xF0},  // ISO's own Ё stands elsewhere
      {kIso, kWin, 0xA1, 0xB6},
      {kWin, kKoi, 0xB8, 0xA3}, {kWin, kDos, 0xB8, 0xF1}, {kWin, kIso, 0xB8, 0xF1}, {kWin, kMac, 0xB8, 0xDE},
      {kKoi, kMac, 0xA3, 0xDE},
  };
  for (const Case& c : cases) {
    std::string s(1, static_cast<char>(c.in));
    RecodeStr(s, c.from, c.to);
    EXPECT_EQ(static_cast<unsigned char>(s[0]), c.out) << c.from << c.to << " " << int{c.in};
  }
}

TEST(RecodeBuf, StopsAtZeroAndWritesOneZero) {
  for (const TEncCode from : {kWin, kKoi}) {
    const unsigned char src[] = {0xC0, 'x', 0xE0, 0, 0xC1, 0};
    unsigned char dst[8];
    std::memset(dst, 0x55, sizeof dst);
    RecodeBuf(src, dst, from, kDos);
    // 0xC0 is А in Windows, which DOS writes as 0x80, but ю in KOI8-R, where the table gives the
    // answer.
    const unsigned char want0 = from == kWin ? 0x80 : RecodeTable(kKoi, kDos)[0xC0];
    EXPECT_EQ(dst[0], want0);
    EXPECT_EQ(dst[1], 'x');
    EXPECT_EQ(dst[3], 0);
    EXPECT_EQ(dst[4], 0x55) << "bytes after the zero must stay untouched";
  }
  unsigned char same[] = {0xC0, 0xC1, 0};
  unsigned char out[4] = {1, 1, 1, 1};
  // Equal codes must still copy the text and its zero, and out[3] shows that nothing more is
  // written.
  RecodeBuf(same, out, kKoi, kKoi);
  EXPECT_EQ(out[0], 0xC0);
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(out[3], 1);
  unsigned char empty[] = {0};
  out[0] = 7;
  RecodeBuf(empty, out, kWin, kKoi);
  EXPECT_EQ(out[0], 0);
}

TEST(RecodeBuf, InPlaceEqualsSeparateBuffer) {
  std::string text = "\xCF\xF0\xE8\xE2\xE5\xF2, world";
  std::string separate(text.size() + 1, '\0');
  RecodeBuf(text.c_str(), separate.data(), kWin, kKoi);
  // The separate result is made first because this call overwrites its own source. The closing
  // zero lands on the string's own terminator.
  RecodeBuf(text.c_str(), text.data(), kWin, kKoi);
  EXPECT_EQ(text, separate.substr(0, text.size()));
}

TEST(RecodeStr, ConvertsPastZeroAndLeavesOtherCopiesAlone) {
  // The explicit length keeps the embedded zero; without it the string would end after 0xC0.
  std::string s("\xC0\0\xC1", 3);
  const std::string copy = s;
  RecodeStr(s, kWin, kDos);
  EXPECT_EQ(s, std::string("\x80\0\x81", 3));
  EXPECT_EQ(copy, std::string("\xC0\0\xC1", 3));
  std::string empty;
  RecodeStr(empty, kWin, kKoi);
  EXPECT_TRUE(empty.empty());
}

TEST(Chains, ApplyAndDisplay) {
  std::string s = "\xC0\xC1";  // АБ
  // The literals are split by pair: Windows to KOI8-R, then KOI8-R to DOS, which equals Windows to
  // DOS, so 0xC0 0xC1 gives 0x80 0x81.
  ApplyChain(s, "AB" "BC" "C");  // the odd last byte is ignored
  EXPECT_EQ(s, "\x80\x81");
  std::string unchanged = "\xC0";
  ApplyChain(unchanged, "");
  EXPECT_EQ(unchanged, "\xC0");

  EXPECT_EQ(PairText(kKoi, kWin), "koi\x97>win");
  EXPECT_EQ(ChainText(""), "");
  // Each pair is followed by two spaces, the last one included; PairText alone adds none.
  EXPECT_EQ(ChainText("BA"), "koi\x97>win  ");
  EXPECT_EQ(ChainText("ABCA"), "win\x97>koi  dos\x97>win  ");
}
