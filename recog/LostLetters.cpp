#include "LostLetters.h"

#include <array>
#include <iterator>
#include <utility>

#include "Dictionary.h"
#include "FrequentWords.h"
#include "LetterModel.h"
#include "TextRules.h"

namespace kvrecog {

namespace {

constexpr std::uint8_t kMarkAfterD0 = 0x80;  // 0xD0 0x80 is U+0400
constexpr std::uint8_t kMarkAfterD1 = 0xB0;  // 0xD1 0xB0 is U+0470

// Windows-1251 bytes. The order matters: a mark not yet chosen reads as the first letter, and
// equal scores keep the earlier one.
constexpr std::array<std::uint8_t, 3> kAfterD0{0xC0, 0xCD, 0xA8};  // А Н Ё
constexpr std::array<std::uint8_t, 3> kAfterD1{0xF1, 0xFD, 0xFF};  // с э я

bool IsAsciiSymbol(std::uint8_t s) { return s == kSpace || s == kAscii; }

const std::uint8_t* LettersOf(char32_t mark, std::size_t& count) {
  count = mark == kLostAfterD0 ? kAfterD0.size() : kAfterD1.size();
  return mark == kLostAfterD0 ? kAfterD0.data() : kAfterD1.data();
}

}  // namespace

// Tries each character the mark may stand for as the second byte of a two-byte sequence. In
// Windows-1251, after lead 0xD0, "Ё" is 0xA8 and gives 0x400 | 0x28 = U+0428 "Ш", while "Џ" is
// 0x8F and gives U+040F, not Russian; "А" and "Н" lie above 0xBF. So 0xA8 is chosen.
int LostInLayerByte(char page, std::uint8_t lead, char32_t mark) {
  if (lead != 0xD0 && lead != 0xD1) return -1;
  static constexpr char32_t kAfterD0Chars[] = {0x0401, 0x040F, 0x0410, 0x041D};  // Ё Џ А Н
  static constexpr char32_t kAfterD1Chars[] = {0x0441, 0x044D, 0x044F};          // с э я
  const char32_t* first = mark == kLostAfterD0 ? std::begin(kAfterD0Chars) : std::begin(kAfterD1Chars);
  const char32_t* last = mark == kLostAfterD0 ? std::end(kAfterD0Chars) : std::end(kAfterD1Chars);
  int chosen = -1;
  for (const char32_t* c = first; c != last; ++c) {
    const int b = CodePageByte(page, *c);
    // Only 0x80..0xBF can continue a sequence; this also passes over characters the page lacks
    // (-1).
    if (b < 0x80 || b > 0xBF) continue;
    const char32_t letter = (static_cast<char32_t>(lead & 0x1F) << 6) | static_cast<char32_t>(b & 0x3F);
    if (!((letter >= 0x0410 && letter <= 0x044F) || letter == 0x0401 || letter == 0x0451)) continue;
    if (chosen >= 0) return -1;
    chosen = b;
  }
  return chosen;
}

// Choices are gathered first and written only once every mark has one, so a failure leaves the
// text untouched. A mark at the very start has no lead byte and fails.
int ChooseLostInLayer(std::vector<char32_t>& text, char page) {
  std::vector<std::pair<std::size_t, char32_t>> chosen;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!IsLostLetter(text[i])) continue;
    const int lead = i == 0 ? -1 : CodePageByte(page, text[i - 1]);
    const int b = lead < 0 ? -1 : LostInLayerByte(page, static_cast<std::uint8_t>(lead), text[i]);
    if (b < 0) return -1;
    chosen.emplace_back(i, PageChar(page, static_cast<std::uint8_t>(b)));
  }
  for (const auto& [at, c] : chosen) text[at] = c;
  return static_cast<int>(chosen.size());
}

std::uint8_t LostLetterMark(std::uint8_t lead) { return lead == 0xD0 ? kMarkAfterD0 : kMarkAfterD1; }

// A lead that ends the text proves nothing here, having no character after it to judge by.
bool DropsLostBytes(const std::vector<char32_t>& text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != 0xD0 && text[i] != 0xD1) continue;
    const char32_t c = text[i + 1];
    const int b = CodePageByte(kWesternPage, c);
    if (c != 0xFFFD && c != '?' && (b < 0 || (b & 0xC0) != 0x80)) return true;
  }
  return false;
}

// Appends to `out`, whose last byte tells whether a lead is still waiting. A mark is itself a
// continuation byte, so one lead gets one mark at most. On false, `out` and `lost` hold what was
// done up to the failing character.
bool EncodeWesternMarkingLost(const std::vector<char32_t>& text, std::string& out, int& lost, bool drops) {
  lost = 0;
  out.reserve(out.size() + text.size());
  for (const char32_t c : text) {
    const std::uint8_t last = out.empty() ? std::uint8_t{0} : static_cast<std::uint8_t>(out.back());
    if ((c == 0xFFFD || (c == '?' && !drops)) && (last == 0xD0 || last == 0xD1)) {
      out.push_back(static_cast<char>(LostLetterMark(last)));
      ++lost;
      continue;
    }
    const int b = CodePageByte(kWesternPage, c);
    if (b < 0) return false;
    // "Ñ" before a space comes out as 0xD1 0xB0 0x20. If the next character is itself "Ð" or "Ñ",
    // it becomes the new waiting lead.
    if ((last == 0xD0 || last == 0xD1) && (b & 0xC0) != 0x80) {
      out.push_back(static_cast<char>(LostLetterMark(last)));  // a reader that dropped it
      ++lost;
    }
    out.push_back(static_cast<char>(static_cast<std::uint8_t>(b)));
  }
  // Nor does one end the text: its second byte was dropped too ("ВасÑ").
  const std::uint8_t last = out.empty() ? std::uint8_t{0} : static_cast<std::uint8_t>(out.back());
  if (last == 0xD0 || last == 0xD1) {
    out.push_back(static_cast<char>(LostLetterMark(last)));
    ++lost;
  }
  return true;
}

std::uint8_t LostLetterChooser::SymbolOfItem(int byte) {
  if (byte < 0) return kOtherHigh;
  if (byte >= 0x80) return SymbolOfByte(static_cast<std::uint8_t>(byte));
  const bool space = byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\f' || byte == '\v';
  return space ? kSpace : kAscii;
}

bool LostLetterChooser::InWord(int byte, char32_t c) {
  return byte >= 0 ? IsRussianLetter(static_cast<std::uint8_t>(byte)) : IsLostLetter(c);
}

// Repeated white space or other ASCII collapses into one symbol, so that a long gap does not push
// the letters before it out of the two-symbol memory. High symbols are not collapsed.
void LostLetterChooser::Written(std::uint8_t symbol) {
  if (IsAsciiSymbol(symbol) && symbol == before_[1]) return;
  before_[0] = before_[1];
  before_[1] = symbol;
}

// A word of n letters sums n + 1 terms, the last for the symbol after it. The sums compare without
// averaging because the candidates for one word have equal length.
double LostLetterChooser::Score(const std::string& word, std::uint8_t after) const {
  const LetterModel& model = Model();
  std::uint8_t a = before_[0], b = before_[1];
  double score = 0.0;
  for (const char ch : word) {
    const std::uint8_t c = SymbolOfByte(static_cast<std::uint8_t>(ch));
    score += model.LogProb(a, b, c);
    a = b;
    b = c;
  }
  return score + model.LogProb(a, b, after);
}

void LostLetterChooser::ChooseWord(std::string& word, const std::vector<char32_t>& marks, std::uint8_t after) const {
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < marks.size(); ++i) {
    if (marks[i] != 0) at.push_back(i);
  }
  if (at.empty()) return;
  // A mark not yet chosen reads as its first letter.
  for (const std::size_t i : at) {
    std::size_t n = 0;
    word[i] = static_cast<char>(LettersOf(marks[i], n)[0]);
  }
  // Six marks of three letters make 729 combinations at most; beyond that, marks are settled left
  // to right, three scores each, later ones still reading as their first letter. The dictionary is
  // not asked here.
  if (at.size() > kLostMarksTried) {
    for (const std::size_t i : at) {
      std::size_t n = 0;
      const std::uint8_t* letters = LettersOf(marks[i], n);
      double best = 0.0;
      std::uint8_t chosen = letters[0];
      for (std::size_t k = 0; k < n; ++k) {
        word[i] = static_cast<char>(letters[k]);
        const double score = Score(word, after);
        // Log-probabilities are not above zero, so the first letter must be taken outright or none
        // would beat the initial 0.0.
        if (k == 0 || score > best) {
          best = score;
          chosen = letters[k];
        }
      }
      word[i] = static_cast<char>(chosen);
    }
    return;
  }
  // Every combination, the first one counting up from all first letters.
  std::vector<std::size_t> digit(at.size(), 0);
  std::string bestWord = word;
  double bestScore = 0.0;
  int bestRank = 0;
  bool first = true;
  for (;;) {
    for (std::size_t d = 0; d < at.size(); ++d) {
      std::size_t n = 0;
      word[at[d]] = static_cast<char>(LettersOf(marks[at[d]], n)[digit[d]]);
    }
    // Of the words the dictionary knows, a common one before a rare one
    // ("эта", not "ста"; "см", not "ям"); the model ranks the rest.
    const bool known = words_ != nullptr && words_->Knows(word);
    // Without a dictionary every word ranks 0 and the model alone decides.
    const int rank = known ? (IsFrequentWord(Lowered1251(word)) ? 2 : 1) : 0;
    const double score = Score(word, after);
    if (first || rank > bestRank || (rank == bestRank && score > bestScore)) {
      bestWord = word;
      bestScore = score;
      bestRank = rank;
      first = false;
    }
    // Counts up like an odometer, the first mark turning fastest: for two marks (0,0), (1,0),
    // (2,0), (0,1) and so on. A carry past the last digit means all were tried.
    std::size_t d = 0;
    for (; d < at.size(); ++d) {
      std::size_t n = 0;
      LettersOf(marks[at[d]], n);
      if (++digit[d] < n) break;
      digit[d] = 0;
    }
    if (d == at.size()) break;
  }
  word = bestWord;
}

// `kept` must be sorted with one entry per position, since `k` moves on only when its entry
// matches `i`. Letters replace bytes one for one, so the positions of the remaining entries stay
// valid.
int ResolveLostLetters(std::string& bytes, std::vector<KeptChar>& kept, const Dictionary* words) {
  LostLetterChooser chooser(words);
  std::vector<KeptChar> left;
  left.reserve(kept.size());
  std::string word;
  std::vector<char32_t> marks;
  int resolved = 0;
  std::size_t k = 0;
  auto keptAt = [&](std::size_t i) { return k < kept.size() && kept[k].at == i; };
  for (std::size_t i = 0; i < bytes.size();) {
    // A word: its letters and marks, up to the cut.
    const std::size_t start = i;
    word.clear();
    marks.clear();
    while (i < bytes.size() && word.size() < kLostWordLetters) {
      const bool isKept = keptAt(i);
      const char32_t c = isKept ? kept[k].c : 0;
      if (!LostLetterChooser::InWord(isKept ? -1 : static_cast<std::uint8_t>(bytes[i]), c)) break;
      word.push_back(bytes[i]);
      marks.push_back(isKept ? c : 0);
      if (isKept) ++k;
      ++i;
    }
    if (!word.empty()) {
      // A run of exactly kLostWordLetters counts as cut too, even if it ends there.
      const bool cut = word.size() == kLostWordLetters;
      std::uint8_t after = kSpace;
      if (!cut && i < bytes.size()) {
        after = keptAt(i) ? kOtherHigh : LostLetterChooser::SymbolOfItem(static_cast<std::uint8_t>(bytes[i]));
      }
      chooser.ChooseWord(word, marks, after);
      for (std::size_t j = 0; j < word.size(); ++j) {
        bytes[start + j] = word[j];
        if (marks[j] != 0) ++resolved;
        // Fed only after the choice, so the next word is judged by the chosen letters, not the
        // marks.
        chooser.Written(SymbolOfByte(static_cast<std::uint8_t>(word[j])));
      }
      continue;
    }
    // Anything else, as it stands.
    if (keptAt(i)) {
      // Marks always join a word above, so only other kept characters reach this.
      left.push_back(kept[k++]);
      chooser.Written(kOtherHigh);
    } else {
      chooser.Written(LostLetterChooser::SymbolOfItem(static_cast<std::uint8_t>(bytes[i])));
    }
    ++i;
  }
  kept = std::move(left);
  return resolved;
}

}  // namespace kvrecog
