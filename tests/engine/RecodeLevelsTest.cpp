// Every vector level of the byte conversion against the scalar loop: all
// byte values through all ordered pairs, every length up to 200 from every
// start offset within a vector, in place and buffer to buffer, and random
// buffers with zero bytes scattered in them.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Codepages.h"
#include "RecodeBytes.h"
#include "Unicode.h"

using namespace EncFun;

namespace {

constexpr std::uint8_t kUntouched = 0x5A;

// The plain answer for a zero-terminated source: the table up to the first
// zero, one zero, the rest of dst as it was.
std::vector<std::uint8_t> Expected(const std::vector<std::uint8_t>& src, std::size_t start,
                                   const std::vector<std::uint8_t>& dstBefore, std::size_t dstStart,
                                   const std::uint8_t* table) {
  std::vector<std::uint8_t> out = dstBefore;
  std::size_t i = 0;
  for (; src[start + i] != 0; ++i) out[dstStart + i] = table[src[start + i]];
  out[dstStart + i] = 0;
  return out;
}

class RecodeLevels : public testing::TestWithParam<TRecodeLevel> {
 protected:
  void SetUp() override {
    saved_ = RecodeLevel();
    if (!SetRecodeLevel(GetParam())) GTEST_SKIP() << RecodeLevelName(GetParam()) << " not supported here";
  }
  void TearDown() override { SetRecodeLevel(saved_); }

 private:
  TRecodeLevel saved_ = TRecodeLevel::Scalar;
};

std::string LevelName(const testing::TestParamInfo<TRecodeLevel>& info) { return RecodeLevelName(info.param); }

}  // namespace

TEST_P(RecodeLevels, EveryByteThroughEveryPair) {
  for (int a = 0; a < kCodeCount; ++a)
    for (int b = 0; b < kCodeCount; ++b) {
      if (a == b) continue;
      const std::uint8_t* table = RecodeTable(CodeAt(a), CodeAt(b));
      // Every byte value at every position of a vector, lengths past one vector.
      std::vector<std::uint8_t> src(512), dst(512);
      for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(i * 7 + 3);
      RecodeBytes(src.data(), dst.data(), src.size(), table);
      for (std::size_t i = 0; i < src.size(); ++i)
        ASSERT_EQ(dst[i], table[src[i]]) << EncNames[a] << " to " << EncNames[b] << " at " << i;

      // RecodeStr and RecodeBuf through the level in use.
      std::string all(255, '\0');
      for (int i = 0; i < 255; ++i) all[static_cast<std::size_t>(i)] = static_cast<char>(i + 1);
      std::string viaStr = all;
      RecodeStr(viaStr, CodeAt(a), CodeAt(b));
      std::string viaBuf(256, '\x5A');
      RecodeBuf(all.c_str(), viaBuf.data(), CodeAt(a), CodeAt(b));
      for (int i = 0; i < 255; ++i) {
        ASSERT_EQ(static_cast<std::uint8_t>(viaStr[static_cast<std::size_t>(i)]), table[i + 1]);
        ASSERT_EQ(static_cast<std::uint8_t>(viaBuf[static_cast<std::size_t>(i)]), table[i + 1]);
      }
      ASSERT_EQ(viaBuf[255], '\0');
    }
}

TEST_P(RecodeLevels, EveryLengthAndStartInPlaceAndApart) {
  const std::uint8_t* table = RecodeTable(kKoi, kWin);
  std::mt19937 rng(21);
  for (std::size_t length = 0; length <= 200; ++length) {
    for (std::size_t start = 0; start < 64; start += (length < 70 ? 1 : 13)) {
      std::vector<std::uint8_t> src(start + length + 80);
      for (auto& b : src) b = static_cast<std::uint8_t>(1 + rng() % 255);  // no zero inside
      src[start + length] = 0;
      const std::size_t dstStart = (start * 5 + 3) % 64;
      const std::vector<std::uint8_t> dstBefore(dstStart + length + 80, kUntouched);

      std::vector<std::uint8_t> dst = dstBefore;
      ASSERT_EQ(RecodeZeroTerminated(src.data() + start, dst.data() + dstStart, table), length);
      ASSERT_EQ(dst, Expected(src, start, dstBefore, dstStart, table)) << "length " << length << " start " << start;

      std::vector<std::uint8_t> same = src;
      ASSERT_EQ(RecodeZeroTerminated(same.data() + start, same.data() + start, table), length);
      ASSERT_EQ(same, Expected(src, start, src, start, table)) << "in place, length " << length;

      std::vector<std::uint8_t> counted = dstBefore;
      RecodeBytes(src.data() + start, counted.data() + dstStart, length, table);
      for (std::size_t i = 0; i < counted.size(); ++i) {
        const bool inside = i >= dstStart && i < dstStart + length;
        ASSERT_EQ(counted[i], inside ? table[src[start + i - dstStart]] : kUntouched)
            << "counted, length " << length << " start " << start << " at " << i;
      }
    }
  }
}

TEST_P(RecodeLevels, RandomBuffersWithScatteredZeros) {
  std::mt19937 rng(22);
  for (int round = 0; round < 300; ++round) {
    const int a = static_cast<int>(rng() % 5);
    const int b = (a + 1 + static_cast<int>(rng() % 4)) % 5;
    const std::uint8_t* table = RecodeTable(CodeAt(a), CodeAt(b));
    std::vector<std::uint8_t> src(1 + rng() % 5000);
    for (auto& x : src) x = static_cast<std::uint8_t>(rng() % 40 == 0 ? 0 : rng());
    src.back() = 0;
    const std::size_t start = rng() % src.size();
    std::vector<std::uint8_t> dst(src.size(), kUntouched);
    RecodeZeroTerminated(src.data() + start, dst.data() + start, table);
    ASSERT_EQ(dst, Expected(src, start, std::vector<std::uint8_t>(src.size(), kUntouched), start, table)) << round;

    std::vector<std::uint8_t> whole = src;
    RecodeBytes(whole.data(), whole.data(), whole.size(), table);
    for (std::size_t i = 0; i < whole.size(); ++i) ASSERT_EQ(whole[i], table[src[i]]) << round << " at " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(, RecodeLevels,
                         testing::Values(TRecodeLevel::Scalar, TRecodeLevel::Ssse3, TRecodeLevel::Avx2,
                                         TRecodeLevel::Avx512Vbmi),
                         LevelName);

// The UTF-8 output copies runs of ASCII sixteen bytes at a time: runs of every
// length around a vector, at every offset, against the character-by-character
// encoding.
TEST(Win1251ToUtf8, MixedRunsMatchCharacterByCharacter) {
  std::mt19937 rng(23);
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    while (text.size() < 1 + rng() % 120) {
      const std::size_t run = rng() % 40;
      const bool ascii = rng() % 2 == 0;
      for (std::size_t i = 0; i < run; ++i) text += static_cast<char>(ascii ? rng() % 0x80 : 0x80 + rng() % 0x80);
    }
    std::string expected;
    for (const char c : text) AppendUtf8(expected, Win1251ToUnicode(static_cast<std::uint8_t>(c)));
    ASSERT_EQ(Win1251ToUtf8(text), expected) << round;
  }
  EXPECT_EQ(Win1251ToUtf8(""), "");
}
