// The Windows-1251 table against the C library's iconv, and the way back.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "Cp1251.h"

namespace {

// The character iconv gives for one Windows-1251 byte, or -1 when it has none.
int IconvChar(unsigned char byte) {
  iconv_t cd = iconv_open("UTF-32LE", "WINDOWS-1251");
  if (cd == reinterpret_cast<iconv_t>(-1)) return -2;
  char in[1] = {static_cast<char>(byte)};
  char out[8] = {};
  char* pin = in;
  char* pout = out;
  size_t inLeft = 1, outLeft = sizeof out;
  const size_t rc = iconv(cd, &pin, &inLeft, &pout, &outLeft);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1) || outLeft != 4) return -1;
  return static_cast<unsigned char>(out[0]) | static_cast<unsigned char>(out[1]) << 8 |
         static_cast<unsigned char>(out[2]) << 16;
}

std::string AllBytes() {
  std::string s;
  for (int b = 0; b < 256; ++b) s.push_back(static_cast<char>(b));
  return s;
}

}  // namespace

TEST(Cp1251, EveryByteMatchesIconvAnd0x98IsU0098) {
  ASSERT_NE(IconvChar('A'), -2) << "iconv has no WINDOWS-1251";
  const QString text = Win1251ToQString(AllBytes());
  ASSERT_EQ(text.size(), 256);
  for (int b = 0; b < 256; ++b) {
    const int expected = b == 0x98 ? 0x98 : IconvChar(static_cast<unsigned char>(b));
    EXPECT_EQ(text[b].unicode(), expected) << "byte 0x" << std::hex << b;
  }
}

TEST(Cp1251, EveryByteSurvivesTheRoundTrip) {
  EXPECT_EQ(QStringToWin1251(Win1251ToQString(AllBytes())), AllBytes());
}

TEST(Cp1251, CharactersOutsideTheCodePageBecomeOneQuestionMarkEach) {
  // é and ☺ are not in the code page; 😀 is two UTF-16 units but one character.
  const QString text = QString::fromUtf8("Ёж\u00E9\u263A \U0001F600!");
  EXPECT_EQ(QStringToWin1251(text), std::string("\xA8\xE6??\x20?!"));
}
