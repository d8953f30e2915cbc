#include "Utf8.h"

#include <algorithm>
#include <array>
#include <memory>

#include "RecogData.h"

namespace kvrecog {

namespace {

// Windows-1252 from 0x80 (0: undefined); from 0xA0 on it is ISO 8859-1.
constexpr std::array<char16_t, 128> kWesternChars = [] {
  std::array<char16_t, 128> chars{
      0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,
      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A,
      0x0153, 0,      0x017E, 0x0178};
  for (int i = 0x20; i < 128; ++i) chars[static_cast<std::size_t>(i)] = static_cast<char16_t>(0x80 + i);
  return chars;
}();

// IBM PC's code page 437 from 0x80: every byte defined.
constexpr std::array<char16_t, 128> kDosLatinChars{
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The five code pages by their order 'A'..'E', then the Latin ones.
constexpr std::size_t kWesternIndex = 5;
constexpr std::size_t kDosLatinIndex = 6;
constexpr std::size_t kPages = 7;

std::size_t PageIndex(char code) {
  if (code == kWesternPage) return kWesternIndex;
  if (code == kDosLatinPage) return kDosLatinIndex;
  return static_cast<std::size_t>(code - 'A');
}

const char16_t* PageChars(std::size_t page) {
  if (page == kWesternIndex) return kWesternChars.data();
  if (page == kDosLatinIndex) return kDosLatinChars.data();
  return data::kCodePageChars[page];
}

// Reverse maps of the code pages over the Basic Multilingual Plane, built once.
// A byte that a code page leaves undefined is also the C1 control of the
// same number, the character Windows reads it as; in the Western page every
// byte of 0x80..0x9F is, as ISO 8859-1 reads it.
struct ReverseMaps {
  std::array<std::array<std::uint8_t, 65536>, kPages> byteOf{};  // 0: none
  ReverseMaps() {
    for (std::size_t code = 0; code < kPages; ++code) {
      auto& of = byteOf[code];
      const char16_t* chars = PageChars(code);
      for (int i = 0; i < 128; ++i) {
        const char16_t u = chars[i];
        if (u != 0 && of[u] == 0) of[u] = static_cast<std::uint8_t>(0x80 + i);
      }
      for (int i = 0; i < 128; ++i) {
        const auto c1 = static_cast<std::size_t>(0x80 + i);  // the C1 control an undefined byte stands for
        const bool control = chars[i] == 0 || (code == kWesternIndex && i < 0x20);
        if (control && of[c1] == 0) of[c1] = static_cast<std::uint8_t>(c1);
      }
    }
  }
};

const ReverseMaps& Reverse() {
  static const auto maps = std::make_unique<ReverseMaps>();
  return *maps;
}

}  // namespace

namespace {

// The length of the strict UTF-8 sequence that starts at p[i] (lead byte at
// least 0x80), with its code point in `c`; 0 when it is malformed (overlong,
// a surrogate, past U+10FFFF, cut short).
std::size_t SequenceAt(const std::uint8_t* p, std::size_t n, std::size_t i, char32_t& c) {
  const std::uint8_t b = p[i];
  std::size_t extra = 0;
  char32_t min = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    extra = 1; c = b & 0x1Fu; min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    extra = 2; c = b & 0x0Fu; min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    extra = 3; c = b & 0x07u; min = 0x10000;
  } else {
    return 0;
  }
  if (i + extra >= n) return 0;
  for (std::size_t k = 1; k <= extra; ++k) {
    const std::uint8_t t = p[i + k];
    if ((t & 0xC0u) != 0x80u) return 0;
    c = (c << 6) | (t & 0x3Fu);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return extra + 1;
}

// Whether p[i..n) is a sequence that the end of the text cut short: one
// that SequenceAt takes once it goes on. Only the second byte is ever bound
// to a narrower range than 0x80..0xBF, at one end or the other, so going on
// with the lowest or with the highest continuation bytes finds every such
// sequence.
bool CutShortAt(const std::uint8_t* p, std::size_t n, std::size_t i) {
  if (n - i >= 4) return false;
  for (const std::uint8_t fill : {std::uint8_t{0x80}, std::uint8_t{0xBF}}) {
    std::array<std::uint8_t, 4> whole;
    whole.fill(fill);
    std::copy(p + i, p + n, whole.begin());
    char32_t c = 0;
    if (SequenceAt(whole.data(), whole.size(), 0, c) > n - i) return true;
  }
  return false;
}

}  // namespace

bool DecodeUtf8(std::string_view bytes, std::vector<char32_t>& out) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n;) {
    if (p[i] < 0x80) {
      out.push_back(p[i++]);
      continue;
    }
    char32_t c = 0;
    const std::size_t length = SequenceAt(p, n, i, c);
    if (length == 0) return false;
    out.push_back(c);
    i += length;
  }
  return true;
}

Utf8Counts DecodeUtf8Lenient(std::string_view bytes, std::vector<char32_t>& out) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::size_t n = bytes.size();
  Utf8Counts counts;
  bool inBad = false;
  for (std::size_t i = 0; i < n;) {
    if (p[i] < 0x80) {
      out.push_back(p[i++]);
      inBad = false;
      continue;
    }
    char32_t c = 0;
    if (const std::size_t length = SequenceAt(p, n, i, c); length != 0) {
      out.push_back(c);
      ++counts.multibyte;
      i += length;
      inBad = false;
      continue;
    }
    if (CutShortAt(p, n, i)) {
      counts.cut = n - i;
      for (; i < n; ++i) out.push_back(0xDC00 + p[i]);
      break;
    }
    // One byte at a time: the next may start a valid sequence.
    if (!inBad) ++counts.invalid;
    inBad = true;
    out.push_back(0xDC00 + p[i]);
    ++i;
  }
  return counts;
}

bool LooksLikeUtf16(std::string_view bytes) {
  const std::size_t pairs = std::min<std::size_t>(bytes.size(), 4096) / 2;
  if (pairs < 2) return false;
  std::size_t high[2] = {0, 0};
  for (std::size_t i = 0; i < 2 * pairs; ++i) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    if (b == 0x00 || b == 0x04) ++high[i & 1];
  }
  // Little-endian puts the high byte second, big-endian first.
  for (int p = 0; p < 2; ++p) {
    if (4 * high[p] >= 3 * pairs && 4 * high[1 - p] < pairs) return true;
  }
  return false;
}

bool IsUtf8WithNonAscii(std::string_view bytes) {
  bool high = false;
  for (char ch : bytes) {
    if (static_cast<std::uint8_t>(ch) >= 0x80) {
      high = true;
      break;
    }
  }
  if (!high) return false;
  thread_local std::vector<char32_t> scratch;
  scratch.clear();
  return DecodeUtf8(bytes, scratch);
}

void AppendUtf8(std::string& out, char32_t c) {
  auto put = [&out](char32_t v) { out.push_back(static_cast<char>(static_cast<std::uint8_t>(v))); };
  if (IsEscapedByte(c)) {
    put(c - 0xDC00);
  } else if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0 | (c >> 6));
    put(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    put(0xE0 | (c >> 12));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  } else {
    put(0xF0 | (c >> 18));
    put(0x80 | ((c >> 12) & 0x3F));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  }
}

char32_t PageChar(char code, std::uint8_t b) {
  const char32_t c = CodePageChar(code, b);
  return c != 0 ? c : b;
}

char32_t CodePageChar(char code, std::uint8_t b) {
  if (b < 0x80) return b;
  return PageChars(PageIndex(code))[b - 0x80];
}

int CodePageByte(char code, char32_t c) {
  if (c < 0x80) return static_cast<int>(c);
  if (c > 0xFFFF) return -1;
  const std::uint8_t b = Reverse().byteOf[PageIndex(code)][c];
  return b == 0 ? -1 : b;
}

int EncodeCodePage(const std::vector<char32_t>& text, char code, std::string& out) {
  int missing = 0;
  for (char32_t c : text) {
    int b = CodePageByte(code, c);
    if (b < 0) {
      ++missing;
      b = '?';
    }
    out.push_back(static_cast<char>(static_cast<std::uint8_t>(b)));
  }
  return missing;
}

bool EncodeCodePageWhole(const std::vector<char32_t>& text, char code, std::string& out) {
  out.reserve(out.size() + text.size());
  for (char32_t c : text) {
    const int b = CodePageByte(code, c);
    if (b < 0) return false;
    out.push_back(static_cast<char>(static_cast<std::uint8_t>(b)));
  }
  return true;
}

int Utf8SequenceLength(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool Utf8SecondByteFits(std::uint8_t lead, std::uint8_t b) {
  switch (lead) {
    case 0xE0: return b >= 0xA0 && b <= 0xBF;
    case 0xED: return b >= 0x80 && b <= 0x9F;
    case 0xF0: return b >= 0x90 && b <= 0xBF;
    case 0xF4: return b >= 0x80 && b <= 0x8F;
    default: return (b & 0xC0u) == 0x80u;
  }
}

bool LostByteFill::Fits(std::uint8_t b) const {
  return have_ > 1 ? (b & 0xC0u) == 0x80u : Utf8SecondByteFits(lead_, b);
}

void LostByteFill::Start(int byte) {
  const int length = byte >= 0 ? Utf8SequenceLength(static_cast<std::uint8_t>(byte)) : 0;
  lead_ = static_cast<std::uint8_t>(byte);
  have_ = length > 0 ? 1 : 0;
  need_ = length > 0 ? length - 1 : 0;
}

LostByteFill::Action LostByteFill::Next(char32_t c, int byte) {
  Action action;
  if (need_ > 0) {
    // A reading that dropped such bytes wrote no "?" for them: a "?" after
    // one stood in the text.
    const bool hole = c == 0xFFFD || (c == '?' && dropped_ == 0);
    if (hole && Fits(kLostByte)) {
      ++restored_;
      ++have_;
      --need_;
      action.replaces = true;
      return action;
    }
    if (byte >= 0 && Fits(static_cast<std::uint8_t>(byte))) {
      ++have_;
      --need_;
      return action;
    }
    if (need_ == 1 && Fits(kLostByte)) {
      ++restored_;
      ++dropped_;
      action.lostBefore = true;
    }
  }
  Start(byte);
  return action;
}

namespace {

// Writes character `c`, whose byte is `byte` (-1: none), through `fill`;
// false when it has no byte and stands for no lost one.
bool PutThrough(LostByteFill& fill, char32_t c, int byte, std::string& out) {
  const LostByteFill::Action action = fill.Next(c, byte);
  if (action.lostBefore) out.push_back(static_cast<char>(LostByteFill::kLostByte));
  if (!action.replaces && byte < 0) return false;
  out.push_back(static_cast<char>(action.replaces ? LostByteFill::kLostByte : static_cast<std::uint8_t>(byte)));
  return true;
}

}  // namespace

int FillLostBytes(std::string_view bytes, std::string& out, int* dropped) {
  LostByteFill fill;
  out.clear();
  out.reserve(bytes.size() + 16);
  for (const char ch : bytes) {
    const auto b = static_cast<std::uint8_t>(ch);
    PutThrough(fill, b, b, out);
  }
  if (fill.Finish()) out.push_back(static_cast<char>(LostByteFill::kLostByte));
  if (dropped != nullptr) *dropped = fill.Dropped();
  return fill.Restored();
}

bool LostByteFill::Finish() {
  if (need_ != 1 || dropped_ == 0 || !Fits(kLostByte)) return false;
  ++restored_;
  ++dropped_;
  need_ = 0;
  return true;
}

bool EncodeLayer(const std::vector<char32_t>& text, char code, std::string& out, int& restored) {
  restored = 0;
  if (code != 'A') return EncodeCodePageWhole(text, code, out);
  LostByteFill fill;
  out.reserve(out.size() + text.size());
  for (char32_t c : text) {
    if (!PutThrough(fill, c, CodePageByte(code, c), out)) return false;
  }
  if (fill.Finish()) out.push_back(static_cast<char>(LostByteFill::kLostByte));
  restored = fill.Restored();
  return true;
}

int EncodeCodePageKeeping(const std::vector<char32_t>& text, char code, std::string& out,
                          std::vector<KeptChar>& kept) {
  int missing = 0;
  for (char32_t c : text) {
    int b = CodePageByte(code, c);
    if (b < 0) {
      ++missing;
      kept.push_back({static_cast<std::uint32_t>(out.size()), c});
      b = '?';
    }
    out.push_back(static_cast<char>(static_cast<std::uint8_t>(b)));
  }
  return missing;
}

void ReadEscapedBytesIn(std::vector<char32_t>& text, char code) {
  for (char32_t& c : text) {
    if (!IsEscapedByte(c)) continue;
    c = PageChar(code, static_cast<std::uint8_t>(c - 0xDC00));
  }
}

std::string Win1251ToText(std::string_view bytes, const std::vector<KeptChar>& kept) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2 + 4 * kept.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    if (k < kept.size() && kept[k].at == i) {
      AppendUtf8(out, kept[k++].c);
    } else if (b < 0x80) {
      out.push_back(static_cast<char>(b));
    } else {
      AppendUtf8(out, PageChar('A', b));  // 0x98 is the C1 control of its number
    }
  }
  return out;
}

std::string CodePageToUtf8(std::string_view bytes, char code) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    char32_t c = CodePageChar(code, static_cast<std::uint8_t>(ch));
    AppendUtf8(out, c == 0 ? 0xFFFD : c);
  }
  return out;
}

}  // namespace kvrecog
