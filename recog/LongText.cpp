#include "LongText.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "Permutations.h"
#include "TextRules.h"

namespace kvrecog {

namespace {

// Bits of a byte's class, as a reading gives it: a small letter, a capital,
// a sign that stands beside no Russian letter (frames, Serbian letters,
// ¤ ¦ ¶); 0 for the rest: ASCII, and the punctuation Russian puts beside
// words (« » — … № ° ’).
constexpr std::uint8_t kSmallBit = 1, kCapitalBit = 2, kSignBit = 4;

constexpr std::array<std::uint8_t, 256> SignsOf1251() {
  std::array<std::uint8_t, 256> sign{};
  for (int b = 0x80; b < 256; ++b) sign[static_cast<std::size_t>(b)] = kSignBit;
  for (const int b : {0x82, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8B, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x99,
                      0x9B, 0xA0, 0xA7, 0xA9, 0xAB, 0xAD, 0xAE, 0xB0, 0xB1, 0xB5, 0xB7, 0xB9, 0xBB}) {
    sign[static_cast<std::size_t>(b)] = 0;
  }
  return sign;
}

std::uint8_t BitsOf1251(std::uint8_t b) {
  static constexpr std::array<std::uint8_t, 256> signs = SignsOf1251();
  if (IsCyrillic1251(b)) return IsUpper1251(b) ? kCapitalBit : kSmallBit;
  return signs[b];
}

// The class of each input byte once a chain reads it: the chain's tables
// composed; the characters that its last reading keeps (a DOS 866 frame)
// are signs.
std::array<std::uint8_t, 256> BitsRead(const Chain& chain) {
  std::array<std::uint8_t, 256> bits{};
  const std::array<char32_t, 128>* keeps = CharsLastReadingKeeps(chain);
  for (int b = 0; b < 256; ++b) {
    auto read = static_cast<std::uint8_t>(b);
    for (const Step& s : chain) read = StepTable(s)[read];
    bits[static_cast<std::size_t>(b)] = KeptByReading(keeps, read) ? kSignBit : BitsOf1251(read);
  }
  return bits;
}

// What two bytes in a row make: a small letter before a capital, or a sign
// beside a letter, is a fault.
constexpr std::array<std::uint8_t, 64> PairFaults() {
  std::array<std::uint8_t, 64> f{};
  for (unsigned a = 0; a < 8; ++a) {
    for (unsigned b = 0; b < 8; ++b) {
      const bool smallCapital = (a & kSmallBit) != 0 && (b & kCapitalBit) != 0;
      const bool signByLetter = ((a & kSignBit) != 0 && (b & 3) != 0) || ((b & kSignBit) != 0 && (a & 3) != 0);
      f[a << 3 | b] = static_cast<std::uint8_t>(smallCapital || signByLetter ? 1 : 0);
    }
  }
  return f;
}

TextFaults FaultsBy(std::string_view bytes, const std::array<std::uint8_t, 256>& bits) {
  static constexpr std::array<std::uint8_t, 64> faultOf = PairFaults();
  // Each byte by itself and beside the one before: no branch, no state
  // beyond the byte before.
  std::size_t letters = 0, faults = 0;
  unsigned prev = 0;
  for (const char ch : bytes) {
    const unsigned c = bits[static_cast<std::uint8_t>(ch)];
    letters += (c & 3) != 0 ? 1 : 0;
    faults += faultOf[prev << 3 | c];
    prev = c;
  }
  return {letters, faults};
}

}  // namespace

bool TablesOnlyChain(const Chain& chain) {
  return std::all_of(chain.begin(), chain.end(),
                     [](const Step& s) { return s.kind == StepKind::Table || s.kind == StepKind::Standard; });
}

TextFaults FaultsOf(std::string_view bytes, const Chain& chain) { return FaultsBy(bytes, BitsRead(chain)); }

bool GarblesSomewhere(std::string_view bytes, const Chain& chain) {
  constexpr std::size_t kStretch = 4096;
  const std::array<std::uint8_t, 256> bits = BitsRead(chain);
  for (std::size_t at = 0; at < bytes.size();) {
    const std::string_view rest = bytes.substr(at);
    const std::size_t size = ChunkEnd(rest, kStretch);
    if (FaultsBy(rest.substr(0, size), bits).Garbled()) return true;
    at += size;
  }
  return false;
}

std::size_t ChunkEnd(std::string_view text, std::size_t most) {
  if (text.size() <= most) return text.size();
  const std::size_t br = text.rfind('\n', most - 1);
  if (br != std::string_view::npos) return br + 1;
  for (std::size_t i = most; i > 0; --i) {
    if (static_cast<std::uint8_t>(text[i - 1]) < 0x80) return i;
  }
  return most;
}

LongTextReader::LongTextReader(Recogniser& recogniser, Chain chain)
    : recogniser_(recogniser), current_(std::move(chain)) {}

std::size_t CountLineBreaks(std::string_view text) {
  // In runs short enough for a byte counter, which the compiler vectorises.
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.size(), at + 255);
    std::uint8_t run = 0;
    for (; at < end; ++at) run = static_cast<std::uint8_t>(run + (text[at] == '\n' ? 1 : 0));
    count += run;
  }
  return count;
}

namespace {

// Where the recogniser tells parts apart by the letter model, a line of one
// page can read well enough by another's chain (Windows-1251 read as Mac
// Cyrillic garbles little but its capitals: "Ќо зачем"). A line that its
// part's chain makes faults of, and another part's chain none, goes to
// that part; a line neither makes faults of stays where it was.
void SettleBoundaries(std::string_view chunk, std::vector<Part>& parts) {
  struct Line {
    std::size_t start, end;
    std::size_t part;  // index of its chain in `chains`
  };
  std::vector<Chain> chains;
  std::vector<Line> lines;
  for (const Part& p : parts) {
    auto own = static_cast<std::size_t>(std::find(chains.begin(), chains.end(), p.chain) - chains.begin());
    if (own == chains.size()) chains.push_back(p.chain);
    for (std::size_t i = p.start; i < p.start + p.length;) {
      const std::size_t br = chunk.find('\n', i);
      const std::size_t end = br == std::string_view::npos || br >= p.start + p.length ? p.start + p.length : br + 1;
      lines.push_back({i, end, own});
      i = end;
    }
  }
  for (Line& l : lines) {
    const std::string_view line = chunk.substr(l.start, l.end - l.start);
    if (FaultsOf(line, chains[l.part]).faults == 0) continue;
    for (std::size_t c = 0; c < chains.size(); ++c) {
      if (c != l.part && FaultsOf(line, chains[c]).faults == 0) {
        l.part = c;
        break;
      }
    }
  }
  std::vector<Part> settled;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (!settled.empty() && settled.back().chain == chains[lines[k].part]) {
      settled.back().length = lines[k].end - settled.back().start;
      settled.back().lastLine = k + 1;
    } else {
      settled.push_back({lines[k].start, lines[k].end - lines[k].start, k + 1, k + 1, chains[lines[k].part]});
    }
  }
  parts = std::move(settled);
}

}  // namespace

std::vector<Part> LongTextReader::Next(std::string_view chunk) {
  const std::size_t lines = CountLineBreaks(chunk) + (chunk.empty() || chunk.back() != '\n' ? 1 : 0);
  const auto asIs = [&] { return std::vector<Part>{{0, chunk.size(), 1, lines, current_}}; };
  if (confirmed_ >= 2 || !TablesOnlyChain(current_) || !GarblesSomewhere(chunk, current_)) return asIs();

  const Result result = recogniser_.Recognise(chunk);
  std::vector<Part> parts;
  if (result.verdict == Verdict::Apply && !result.candidates.front().parts.empty()) {
    parts = result.candidates.front().parts;
  } else if (result.verdict != Verdict::NoConfidentConversion) {
    // A reading of the whole chunk, the text as it stands included; only one
    // that garbles it less than the chain before it will do.
    const Chain chain = result.verdict == Verdict::Apply ? result.candidates.front().chain : Chain{};
    if (chain != current_ && TablesOnlyChain(chain) && !FaultsOf(chunk, chain).Garbled()) {
      parts = {{0, chunk.size(), 1, lines, chain}};
    }
  }
  const bool tablesOnly = std::all_of(parts.begin(), parts.end(), [](const Part& p) { return TablesOnlyChain(p.chain); });
  if (parts.empty() || !tablesOnly ||
      std::all_of(parts.begin(), parts.end(), [&](const Part& p) { return p.chain == current_; })) {
    ++confirmed_;
    return asIs();
  }
  SettleBoundaries(chunk, parts);
  confirmed_ = 0;
  switched_ = true;
  current_ = parts.back().chain;
  return parts;
}

}  // namespace kvrecog
