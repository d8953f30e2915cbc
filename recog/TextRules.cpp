#include "TextRules.h"

#include <algorithm>
#include "FrequentWords.h"
#include "Utf8.h"

namespace kvrecog {

bool IsAsciiLetter(std::uint8_t b) { return (b | 0x20) >= 'a' && (b | 0x20) <= 'z'; }
bool IsRussianLetter(std::uint8_t b) { return b >= 0xC0 || b == 0xA8 || b == 0xB8; }
bool IsUpper1251(std::uint8_t b) {
  return (b >= 0xC0 && b <= 0xDF) || b == 0xA8 || b == 0xB2 || b == 0xAF || b == 0xAA || b == 0xA5;
}
// Letters of Windows-1251 that Ukrainian has and Russian lacks: І і Ї ї Є є Ґ ґ.
bool IsUkrainianOnly(std::uint8_t b) {
  return b == 0xB2 || b == 0xB3 || b == 0xAF || b == 0xBF || b == 0xAA || b == 0xBA || b == 0xA5 || b == 0xB4;
}
// ы ъ э ё and their capitals: Russian letters that Ukrainian lacks.
bool IsRussianOnly(std::uint8_t b) {
  return b == 0xFB || b == 0xDB || b == 0xFA || b == 0xDA || b == 0xFD || b == 0xDD || b == 0xB8 || b == 0xA8;
}

bool IsCyrillic1251(std::uint8_t b) { return IsRussianLetter(b) || IsUkrainianOnly(b); }

// The small letter of a Windows-1251 letter; other bytes as they are.
std::uint8_t Lower1251(std::uint8_t b) {
  if (b >= 0xC0 && b <= 0xDF) return static_cast<std::uint8_t>(b + 0x20);
  switch (b) {
    case 0xA8: return 0xB8;
    case 0xB2: return 0xB3;
    case 0xAF: return 0xBF;
    case 0xAA: return 0xBA;
    case 0xA5: return 0xB4;
    default: return b;
  }
}

std::string Lowered1251(std::string_view text) {
  std::string lower(text);
  for (char& ch : lower) ch = static_cast<char>(Lower1251(static_cast<std::uint8_t>(ch)));
  return lower;
}

// Letter classes of a byte for CasingOf.

std::uint8_t LetterClass(std::uint8_t b) {
  if (!IsCyrillic1251(b)) return kNotLetter;
  return IsUpper1251(b) ? kCapital : kSmall;
}

const std::array<std::uint8_t, 256>& LetterClasses() {
  static const std::array<std::uint8_t, 256> classes = [] {
    std::array<std::uint8_t, 256> t{};
    for (std::size_t b = 0; b < 256; ++b) t[b] = LetterClass(static_cast<std::uint8_t>(b));
    return t;
  }();
  return classes;
}

// The casing of the words of two or more Cyrillic letters of `p`, with the
// class of each byte from `cls`, and how its sentences start. Sentence ends
// are ASCII, the same in every reading of a text.
Casing CasingOf(const std::uint8_t* p, std::size_t n, const std::array<std::uint8_t, 256>& cls) {
  Casing casing;
  bool stop = false;         // after a full stop, ! or ? that ends a word of three or more letters
  bool sentence = false;     // ... and a space: the next word starts a sentence
  std::size_t lastWord = 0;  // letters of the word just before, of either script
  std::size_t capitalised = 0, small = 0;  // words of two letters or more
  std::size_t loneSmall = 0;               // words of one small letter, no abbreviation ("д.")
  std::size_t i = 0;
  while (i < n) {
    const std::uint8_t b = p[i];
    if (cls[b] == kNotLetter) {
      if (IsAsciiLetter(b)) {
        const std::size_t start = i;
        while (i < n && IsAsciiLetter(p[i])) ++i;
        lastWord = i - start;
        stop = sentence = false;
        continue;
      }
      if (b == '.' || b == '!' || b == '?') {
        // "...", "т. д." and "2." go on with the sentence.
        stop = lastWord >= 3 && !(i > 0 && p[i - 1] == '.') && !(i + 1 < n && p[i + 1] == '.');
        sentence = false;
      } else if (b == ' ' || (b >= '\t' && b <= '\r')) {
        sentence = sentence || stop;
      } else if (b == ')' || b == '"' || b == '\'' || b == 0xBB) {
        // A word in brackets or quotes still ends its sentence: `"Вкладки".`
        ++i;
        continue;
      } else if (!sentence) {
        // A comma after the full stop goes on with the sentence: "(прост.), дряпня".
        stop = false;
      }
      lastWord = 0;
      ++i;
      continue;
    }
    const bool firstUpper = cls[b] == kCapital;
    if (sentence && !firstUpper) ++casing.smallStarts;
    stop = sentence = false;
    bool restUpper = true, restLower = true;
    std::size_t length = 1;
    for (++i; i < n && cls[p[i]] != kNotLetter; ++i, ++length) {
      const bool upper = cls[p[i]] == kCapital;
      restUpper = restUpper && upper;
      restLower = restLower && !upper;
    }
    lastWord = length;
    if (length < 2) {
      loneSmall += !firstUpper && !(i < n && (p[i] == '.' || IsAsciiLetter(p[i])));
      continue;
    }
    if (restLower) {
      ++(firstUpper ? capitalised : small);
    } else if (restUpper && firstUpper) {
      ++casing.capitalWords;
    } else {
      ++casing.faults;
    }
  }
  // Among words in capitals, three to each Capitalised one and none in
  // small letters, a Capitalised word is as far out of case as "пРИВЕТ"
  // ("ТАК И Ер ЦВЕТ" for "ТАК И ЕЁ ЦВЕТ"); a list of names and
  // abbreviations ("Новиков МХАТ МГУ") is not such a text.
  if (small == 0 && capitalised > 0 && static_cast<std::size_t>(casing.capitalWords) >= 3 * capitalised) {
    casing.faults += static_cast<int>(capitalised);
  }
  // So is a word of one small letter among words in capitals ("ОДОЛЕТЬ. у
  // ТОМУ ЖЕ" for "одолеть. К тому же"): a text in capitals writes "И", "В"
  // and "С" in capitals too, and abbreviations ("д. 5") end with a full stop.
  if (small == 0 && casing.capitalWords >= 2 && static_cast<std::size_t>(casing.capitalWords) >= 3 * capitalised) {
    casing.faults += static_cast<int>(loneSmall);
  }
  return casing;
}

// Words of two Cyrillic letters or more, as CasingOf counts them.
int CountWords(std::string_view text) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t n = std::min(text.size(), kCasingScan);
  int words = 0;
  for (std::size_t i = 0; i < n;) {
    std::size_t length = 0;
    while (i < n && IsCyrillic1251(p[i])) ++i, ++length;
    words += length >= 2;
    if (length == 0) ++i;
  }
  return words;
}

LatinWords LatinWordsOf(std::string_view text) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t n = std::min(text.size(), kCasingScan);
  LatinWords words;
  for (std::size_t i = 0; i < n;) {
    const std::size_t start = i;
    bool upper = true;
    while (i < n && IsAsciiLetter(p[i])) upper = upper && p[i] <= 'Z', ++i;
    if (i - start >= 2) ++(upper ? words.capitals : words.others);
    if (i == start) ++i;
  }
  return words;
}

// The Cyrillic letters of a reading, case folded: what tells readings apart.
std::string FoldedLetters(std::string_view output) {
  std::string letters;
  const std::size_t n = std::min(output.size(), kMaxAnalysed);
  for (std::size_t i = 0; i < n; ++i) {
    const auto b = static_cast<std::uint8_t>(output[i]);
    if (IsCyrillic1251(b)) letters.push_back(static_cast<char>(Lower1251(b)));
  }
  return letters;
}

// Whether two readings read some letter differently: readings of one base
// that agree wherever both hold letters ("Учтите" and "“чтите") do not.
bool ReadDifferently(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return FoldedLetters(a) != FoldedLetters(b);
  const std::size_t n = std::min(a.size(), kMaxAnalysed);
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<std::uint8_t>(a[i]);
    const auto y = static_cast<std::uint8_t>(b[i]);
    if (IsCyrillic1251(x) && IsCyrillic1251(y) && Lower1251(x) != Lower1251(y)) return true;
  }
  return false;
}

std::pair<std::size_t, std::size_t> CyrillicWordAt(std::string_view text, std::size_t i) {
  const auto letter = [text](std::size_t k) { return IsCyrillic1251(static_cast<std::uint8_t>(text[k])); };
  std::size_t start = i, end = i + 1;
  while (start > 0 && letter(start - 1)) --start;
  while (end < text.size() && letter(end)) ++end;
  return {start, end};
}

bool NormallyCasedWord(std::string_view word) {
  const auto upper = [](char c) { return IsUpper1251(static_cast<std::uint8_t>(c)); };
  if (word.empty()) return true;
  const std::string_view rest = word.substr(1);
  return std::none_of(rest.begin(), rest.end(), upper) || (upper(word[0]) && std::all_of(rest.begin(), rest.end(), upper));
}

bool ChangesUkrainianLettersOnly(std::string_view from, std::string_view to) {
  if (from.size() != to.size()) return false;
  const std::size_t n = std::min(from.size(), kMaxAnalysed);
  const auto* a = reinterpret_cast<const std::uint8_t*>(from.data());
  const auto* b = reinterpret_cast<const std::uint8_t*>(to.data());
  bool changed = false;
  for (std::size_t i = 0; i < n;) {
    if (!IsCyrillic1251(a[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < n && IsCyrillic1251(a[end])) ++end;
    for (std::size_t k = i; end - i >= 2 && k < end; ++k) {
      if (IsCyrillic1251(b[k]) && Lower1251(a[k]) == Lower1251(b[k])) continue;
      if (!IsUkrainianOnly(a[k])) return false;
      changed = true;
    }
    i = end;
  }
  return changed;
}

// Whether the character at i stands alone between spaces or line ends.
bool StandsAlone(std::string_view text, std::size_t i) {
  const auto blank = [&](std::size_t k) {
    return k >= text.size() || text[k] == ' ' || text[k] == '\n' || text[k] == '\r' || text[k] == '\t';
  };
  return (i == 0 || blank(i - 1)) && blank(i + 1);
}

namespace {

// Whether `a` and `b`, of one length, differ somewhere, and only where
// `allowed(i, x, y)` holds for the bytes x of `a` and y of `b`.
template <class Allowed>
bool ApartOnlyWhere(std::string_view a, std::string_view b, Allowed allowed) {
  if (a.size() != b.size() || a == b) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto x = static_cast<std::uint8_t>(a[i]), y = static_cast<std::uint8_t>(b[i]);
    if (x != y && !allowed(i, x, y)) return false;
  }
  return true;
}

// Whether a small Windows-1251 letter is a common Russian word of one
// letter: а в и к о с у я.
bool IsCommonOneLetterWord(std::uint8_t small) {
  return std::string_view("\xE0\xE2\xE8\xEA\xEE\xF1\xF3\xFF").find(static_cast<char>(small)) != std::string_view::npos;
}

// Signs and Serbian letters of 0x80..0x9F that stand alone in no Russian
// text (Mac Cyrillic's and DOS 866's capitals read as Windows-1251: "‚", "џ");
// not "€", which is the euro's.
constexpr std::string_view kAloneInNoText = "\x80\x81\x82\x83\x8A\x8C\x8D\x8E\x8F\x90\x9A\x9C\x9D\x9E\x9F";

bool AloneInNoText(std::uint8_t b) { return kAloneInNoText.find(static_cast<char>(b)) != std::string_view::npos; }

// Whether the character at i of `a` stands where a sentence starts (the
// text's start, or after a full stop, colon, dash or ellipsis) with small
// letters after it: where a one-letter word such as "С" or "И" would stand.
bool StartsSentenceBeforeSmallLetters(std::string_view a, std::size_t i) {
  auto at = [a](std::size_t k) { return static_cast<std::uint8_t>(a[k]); };
  auto blank = [](std::uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  std::size_t k = i;
  while (k > 0 && at(k - 1) == ' ') --k;
  const bool start = k == 0 || std::string_view(".!?:\n\r-\x96\x97\x85").find(a[k - 1]) != std::string_view::npos;
  std::size_t next = i + 1;
  while (next < a.size() && blank(at(next))) ++next;
  return start && next < a.size() && IsRussianLetter(at(next)) && !IsUpper1251(at(next));
}

// Whether the byte at i of `a` starts a word and a full stop follows it, as
// an initial ("Ф." in "-- Ф.Додридж").
bool IsInitialAt(std::string_view a, std::size_t i) {
  const auto before = i > 0 ? static_cast<std::uint8_t>(a[i - 1]) : std::uint8_t{' '};
  return !IsAsciiLetter(before) && before < 0x80 && i + 1 < a.size() && a[i + 1] == '.';
}

}  // namespace

// Whether `b` reads as `a` but for signs standing alone that became letters.
bool OnlyLoneSignsBecomeLetters(std::string_view a, std::string_view b) {
  return ApartOnlyWhere(a, b, [a](std::size_t i, std::uint8_t x, std::uint8_t y) {
    return x >= 0x80 && !IsCyrillic1251(x) && IsCyrillic1251(y) && StandsAlone(a, i);
  });
}

bool LoneSignsBecomeLettersOnly(std::string_view a, std::string_view b) {
  return ApartOnlyWhere(a, b, [a](std::size_t i, std::uint8_t x, std::uint8_t y) {
    return x >= 0x80 && !IsCyrillic1251(x) && IsCyrillic1251(y) && (StandsAlone(a, i) || IsInitialAt(a, i));
  });
}

bool LettersBecomeSignsOnly(std::string_view a, std::string_view b) {
  bool letterLost = false;
  const bool apart = ApartOnlyWhere(a, b, [&](std::size_t, std::uint8_t x, std::uint8_t y) {
    if (IsRussianLetter(x) && !IsRussianLetter(y)) return letterLost = true;
    return !IsCyrillic1251(x) && !IsCyrillic1251(y) && !IsAsciiLetter(x) && !IsAsciiLetter(y);
  });
  return apart && letterLost;
}

bool CapitalBeforeSmallLetters(std::string_view a, std::size_t i, std::uint8_t y) {
  auto at = [a](std::size_t k) { return static_cast<std::uint8_t>(a[k]); };
  const bool wordStart = i == 0 || !(IsAsciiLetter(at(i - 1)) || at(i - 1) >= 0x80);
  const bool beforeSmall = i + 1 < a.size() && IsRussianLetter(at(i + 1)) && !IsUpper1251(at(i + 1));
  return at(i) >= 0x80 && !IsCyrillic1251(at(i)) && IsRussianLetter(y) && IsUpper1251(y) && wordStart && beforeSmall;
}

bool SignsBecomeCapitalsOnly(std::string_view a, std::string_view b) {
  return ApartOnlyWhere(a, b, [a](std::size_t i, std::uint8_t, std::uint8_t y) { return CapitalBeforeSmallLetters(a, i, y); });
}

bool MacCapitalsReadAsSigns(std::string_view a, std::string_view b) {
  // Quotes („ ‘ ’ “ ”), dashes, bullets and ellipses are glued to words in
  // Russian text too; the other signs of 0x80..0x9F and the Serbian letters are not.
  const auto gluedTell = [](std::uint8_t x) {
    return !IsLeadingSign1251(x) && x != 0x84 && !(x >= 0x91 && x <= 0x94);
  };
  bool tell = false;
  const bool apart = ApartOnlyWhere(a, b, [&](std::size_t i, std::uint8_t x, std::uint8_t y) {
    if (x == 0xDF) return y == 0xFF;  // Mac's "я" is Windows-1251's "Я"
    if (x < 0x80 || x > 0x9F || !IsRussianLetter(y) || !IsUpper1251(y)) return false;
    if (CapitalBeforeSmallLetters(a, i, y)) {
      tell = tell || gluedTell(x);
      return true;
    }
    if (StandsAlone(a, i) && IsCommonOneLetterWord(Lower1251(y))) {
      // A euro sign alone follows a price, never the end of a sentence
      // before small letters ("его... € телефон" for "его... И телефон").
      tell = tell || AloneInNoText(x) || (x == 0x88 && StartsSentenceBeforeSmallLetters(a, i));
      return true;
    }
    if (IsInitialAt(a, i)) {
      // "€." ends a price; but no sign before a full stop is followed by
      // another glued before a word, as a name follows its initial ("—.„арвин"
      // for "Ч.Дарвин", "”. ‘тендаль" for "Ф. Стендаль").
      std::size_t name = i + 2;
      if (name < a.size() && a[name] == ' ') ++name;
      const bool beforeName = name < a.size() && name < b.size() &&
                              CapitalBeforeSmallLetters(a, name, static_cast<std::uint8_t>(b[name]));
      tell = tell || (gluedTell(x) && x != 0x88) || beforeName;
      return true;
    }
    return false;
  });
  return apart && tell;
}

bool ApartOnlyAtMacCapitals(std::string_view text, std::string_view x, std::string_view y) {
  if (x.size() != text.size() || y.size() != text.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto t = static_cast<std::uint8_t>(text[i]);
    if (x[i] != y[i] && !((t >= 0x80 && t <= 0x9F) || t == 0xDF)) return false;
  }
  return true;
}

namespace {

// Whether `y` in place of byte `i` of `a`, `x`, swaps the Russian capital
// that starts a word for another.
bool SwapsStartingCapital(std::string_view a, std::size_t i, std::uint8_t x, std::uint8_t y) {
  const bool wordStart = i == 0 || !(IsAsciiLetter(static_cast<std::uint8_t>(a[i - 1])) ||
                                     IsCyrillic1251(static_cast<std::uint8_t>(a[i - 1])));
  return wordStart && IsRussianLetter(x) && IsUpper1251(x) && IsRussianLetter(y) && IsUpper1251(y);
}

}  // namespace

bool StartingCapitalsApartOnly(std::string_view a, std::string_view b) {
  return ApartOnlyWhere(
      a, b, [a](std::size_t i, std::uint8_t x, std::uint8_t y) { return SwapsStartingCapital(a, i, x, y); });
}

bool CapitalsOnlySwapped(std::string_view a, std::string_view b) {
  const auto at = [a](std::size_t k) { return static_cast<std::uint8_t>(a[k]); };
  return ApartOnlyWhere(a, b, [&](std::size_t i, std::uint8_t x, std::uint8_t y) {
    if (!SwapsStartingCapital(a, i, x, y)) return false;
    std::string word(1, static_cast<char>(Lower1251(y)));
    for (std::size_t k = i + 1; k < a.size() && IsRussianLetter(at(k)) && !IsUpper1251(at(k)); ++k) word += a[k];
    return IsFrequentWord(word);
  });
}

bool SignsBecomeOneLetterWordsOnly(std::string_view a, std::string_view b) {
  return ApartOnlyWhere(a, b, [&](std::size_t i, std::uint8_t x, std::uint8_t y) {
    // Double quotes stand alone where a program's message lost what they
    // quoted ("“ липсва"); they are no sign of a letter.
    if (x < 0x80 || IsCyrillic1251(x) || x == 0x84 || x == 0x93 || x == 0x94 || !IsRussianLetter(y) || !IsUpper1251(y) ||
        !StandsAlone(a, i)) {
      return false;
    }
    return IsCommonOneLetterWord(Lower1251(y)) && StartsSentenceBeforeSmallLetters(a, i);
  });
}

bool NoTextSignsBecomeOneLetterWordsOnly(std::string_view a, std::string_view b) {
  if (!SignsBecomeOneLetterWordsOnly(a, b)) return false;
  // Nor does a sentence start with a guillemet, single quote, degree, per
  // mille, copyright or other sign standing alone before small letters:
  // only with a dash, bullet, double quote, ellipsis, № or §.
  static constexpr std::string_view kNeverStarting = "\xAB\xBB\x91\x92\x8B\x9B\xB0\x89\xA9\xAE\xB1\xA4\xA6\xAC\xB5\xB6";
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto x = static_cast<std::uint8_t>(a[i]);
    const bool neverStarting = kNeverStarting.find(a[i]) != std::string_view::npos;
    if (a[i] != b[i] && !AloneInNoText(x) && x != 0x88 && !neverStarting) return false;
  }
  return true;
}

bool LoneSignsReadAsCapitals(std::string_view a, std::string_view b, const std::function<bool(std::size_t)>& keptInA,
                             const std::function<bool(std::size_t)>& keptInB, bool otherCase) {
  // Besides the signs and Serbian letters of 0x80..0x9F: single quotes
  // (‘ ’ ‹ ›), ¤ ¦ ¬ ® µ ¶ and Serbian Ј ј Ѕ ѕ. Not a dash, bullet, double
  // quote, ©, ±, ° or the middle dot, which stand alone in lists, footers,
  // figures ("5 ± 2") and messages that lost what they quoted ("« »").
  static constexpr std::string_view kSigns = "\x91\x92\x8B\x9B\xA4\xA6\xAC\xAE\xB5\xB6\xA3\xBC\xBD\xBE";
  const auto small = [](char c) {
    const auto x = static_cast<std::uint8_t>(c);
    return IsRussianLetter(x) && !IsUpper1251(x);
  };
  int places = 0;
  const bool apart = ApartOnlyWhere(a, b, [&](std::size_t i, std::uint8_t x, std::uint8_t y) {
    if (keptInB(i)) return false;  // no letter of `b`'s reading
    if (otherCase && IsCyrillic1251(x) && IsCyrillic1251(y) && Lower1251(x) == Lower1251(y)) return true;
    const bool noText = AloneInNoText(x) || kSigns.find(static_cast<char>(x)) != std::string_view::npos;
    const bool sign = keptInA(i) || (!IsRussianLetter(x) && noText);
    // A comma may follow: "О, нет", "Э, да".
    const std::size_t next = i + 1 < a.size() && a[i + 1] == ',' ? i + 2 : i + 1;
    const bool blankBefore = i == 0 || a[i - 1] == ' ' || a[i - 1] == '\n';
    const bool blankAfter = next >= a.size() || a[next] == ' ' || a[next] == '\n' || a[next] == '\r';
    if (!sign || !IsRussianLetter(y) || !IsUpper1251(y) || !blankBefore || !blankAfter) return false;
    const bool before = i >= 2 && small(b[i - 2]);
    const bool after = next + 1 < b.size() && small(b[next + 1]);
    return (before || after) && ++places <= 3;
  });
  return apart;
}

bool LoneLetterBecomesWord(std::string_view a, std::string_view b) {
  // Capitals that are words alone: А В И К О С У Я, which start sentences,
  // Й (Ukrainian's "and") and the Western European É that Windows-1251
  // reads as Й (Portuguese's "is"). A small letter alone is as often an
  // abbreviation ("т" for a ton).
  static constexpr std::string_view kWords = "\xC0\xC2\xC8\xC9\xCA\xCE\xD1\xD3\xDF";
  // One byte beyond ASCII, found without reading a long text to its end.
  const auto high = [](char c) { return static_cast<std::uint8_t>(c) >= 0x80; };
  const auto first = std::find_if(a.begin(), a.end(), high);
  if (first == a.end() || std::find_if(first + 1, a.end(), high) != a.end()) return false;
  // Quotes and brackets around a word leave it alone ("\"Я").
  const auto aloneAt = [a](std::size_t k) {
    return k >= a.size() || std::string_view(" \t\n\r\"'()[]").find(a[k]) != std::string_view::npos;
  };
  return ApartOnlyWhere(a, b, [&](std::size_t i, std::uint8_t x, std::uint8_t y) {
    if (!StandsAlone(a, i) && !((i == 0 || aloneAt(i - 1)) && aloneAt(i + 1) && AloneInNoText(x))) return false;
    // Nor are the signs and Serbian letters that DOS 866's and Mac
    // Cyrillic's capitals read as ("‚", "џ"), and "Ґ": the reading gives the
    // capital back.
    if (AloneInNoText(x) || x == 0xA5) return IsCommonOneLetterWord(Lower1251(y));
    // Nor are Belarusian ў, which DOS 866's "в" reads as, and the small
    // letters that abbreviate nothing: ц ш щ ъ ы ь ю.
    static constexpr std::string_view kNoWordsAlone = "\xA2\xF6\xF8\xF9\xFA\xFB\xFC\xFE";
    return ((IsRussianLetter(x) && IsUpper1251(x)) || kNoWordsAlone.find(static_cast<char>(x)) != std::string_view::npos) &&
           kWords.find(static_cast<char>(x)) == std::string_view::npos && IsCommonOneLetterWord(y);
  });
}

bool IsLeadingSign1251(std::uint8_t b) { return b == 0x96 || b == 0x97 || b == 0x95 || b == 0x85; }

// Whether `a` and `b` hold the same letters in the same places and differ
// in signs only, or where a sign standing alone is a letter in the other.
bool SignsOnlyApart(std::string_view a, std::string_view b) {
  return ApartOnlyWhere(a, b, [a](std::size_t i, std::uint8_t x, std::uint8_t y) {
    const bool letterX = IsCyrillic1251(x), letterY = IsCyrillic1251(y);
    return (!letterX && !letterY) || (letterX != letterY && StandsAlone(a, i));
  });
}

// Whether case-folded letters hold two different ones.
bool HasTwoLetters(std::string_view letters) {
  return std::any_of(letters.begin(), letters.end(), [&](char c) { return c != letters.front(); });
}

bool LettersAreOneLetterWordsOnly(std::string_view text) {
  const std::size_t n = std::min(text.size(), kMaxAnalysed);
  for (std::size_t i = 0; i < n; ++i) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    if (IsCyrillic1251(b) && !(StandsAlone(text, i) && IsCommonOneLetterWord(Lower1251(b)))) return false;
  }
  return true;
}

bool FewCapitalsOnly(std::string_view text) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t n = text.size();
  std::size_t letters = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] < 0x80) continue;
    if (!IsCyrillic1251(p[i]) || !IsUpper1251(p[i]) || ++letters > kAbbreviationLetters) return false;
    // A Latin letter inside the word ("ПТПДyЛФ") makes it no abbreviation.
    if ((i > 0 && IsAsciiLetter(p[i - 1])) || (i + 1 < n && IsAsciiLetter(p[i + 1]))) return false;
  }
  return letters > 0;
}

bool AbbreviationsOnly(std::string_view text) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t n = text.size();
  std::size_t word = 0;
  bool any = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] < 0x80) {
      word = 0;
      continue;
    }
    if (!IsCyrillic1251(p[i]) || !IsUpper1251(p[i]) || ++word > kAbbreviationWordLetters) return false;
    // A Latin letter inside the word makes it no abbreviation, as in FewCapitalsOnly.
    if ((i > 0 && IsAsciiLetter(p[i - 1])) || (i + 1 < n && IsAsciiLetter(p[i + 1]))) return false;
    any = true;
  }
  return any;
}

int KeptInsideWords(std::string_view text, const std::vector<KeptChar>& kept) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  int inside = 0;
  for (std::size_t k = 0; k < kept.size();) {
    const std::size_t first = kept[k].at;
    std::size_t last = first;
    while (k + 1 < kept.size() && kept[k + 1].at == last + 1) last = kept[++k].at;
    ++k;
    if (first > 0 && last + 1 < text.size() && IsRussianLetter(p[first - 1]) && IsRussianLetter(p[last + 1])) ++inside;
  }
  return inside;
}

bool SameFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower1251(static_cast<std::uint8_t>(a[i])) != Lower1251(static_cast<std::uint8_t>(b[i]))) return false;
  }
  return true;
}

// Characters that no sensible text holds: C1 controls, private use, the
// replacement character and non-characters.
bool IsImplausible(char32_t c) {
  return (c >= 0x80 && c <= 0x9F) || (c >= 0xE000 && c <= 0xF8FF) || c == 0xFFFD || c == 0xFFFE || c == 0xFFFF;
}

namespace {

// Most high bytes stand in words that also hold ASCII letters: café, Müller.
// A high byte standing alone (à, è, «, •) says nothing either way, unless the
// text has nothing else: then many Latin words around it decide. With
// `fewLatinCount`, a word of more than twice as many high bytes as ASCII
// letters counts as no Latin word: a Russian one with a Latin look-alike in
// it ("продyкт" with a Latin y), read in another code page.
template <typename Unit, typename IsHigh, typename IsWordChar>
bool MostlyInLatinWords(const std::vector<Unit>& text, IsHigh isHigh, IsWordChar isWordChar, bool fewLatinCount) {
  std::size_t high = 0, mixed = 0, alone = 0, latinWords = 0, i = 0;
  while (i < text.size()) {
    if (!isWordChar(text[i])) {
      ++i;
      continue;
    }
    std::size_t wordHigh = 0, length = 0;
    for (; i < text.size() && isWordChar(text[i]); ++i, ++length) {
      if (isHigh(text[i])) ++wordHigh;
    }
    const std::size_t ascii = length - wordHigh;
    const bool latin = ascii > 0 && (fewLatinCount || 2 * ascii >= wordHigh);
    if (latin) ++latinWords;
    if (wordHigh == 1 && length == 1) {
      ++alone;
      continue;
    }
    high += wordHigh;
    if (latin) mixed += wordHigh;
  }
  if (high == 0) return alone > 0 && latinWords >= 2 * alone;
  return mixed * 2 > high;
}

}  // namespace

bool IsWesternEuropean8(std::string_view bytes) {
  std::vector<std::uint8_t> v(bytes.begin(), bytes.end());
  return MostlyInLatinWords(
      v, [](std::uint8_t b) { return b >= 0x80; },
      [](std::uint8_t b) { return b >= 0x80 || IsAsciiLetter(b); }, false);
}

// The same for decoded text, where only Latin letters past ASCII count as
// high, and Cyrillic letters outnumbering them rule it out.
bool IsWesternEuropeanText(const std::vector<char32_t>& text) {
  auto latinHigh = [](char32_t c) { return c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7; };
  std::size_t latin = 0, cyrillic = 0;
  for (char32_t c : text) {
    if (latinHigh(c)) ++latin;
    if (c >= 0x400 && c <= 0x4FF) ++cyrillic;
  }
  if (cyrillic >= latin) return false;
  return MostlyInLatinWords(
      text, latinHigh,
      [&](char32_t c) { return (c < 0x80 && IsAsciiLetter(static_cast<std::uint8_t>(c))) || latinHigh(c); }, true);
}

// Quotes, dashes and the ellipsis of Windows-1251: „ “ ” ‘ ’ « » – — …
bool IsPunctuation1251(std::uint8_t b) {
  return b == 0x84 || b == 0x93 || b == 0x94 || b == 0x91 || b == 0x92 || b == 0xAB || b == 0xBB || b == 0x96 ||
         b == 0x97 || b == 0x85;
}

// The signs that stand around words or alone: those above, № and the bullet •.
bool IsWordSign1251(std::uint8_t b) { return IsPunctuation1251(b) || b == 0xB9 || b == 0x95; }

bool HoldsNoRussianSign(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char ch) {
    const auto b = static_cast<std::uint8_t>(ch);
    return b >= 0x80 && !IsRussianLetter(b) && !IsWordSign1251(b) && b != 0xA0;
  });
}

namespace {

// A run of characters that Windows-1251 lacks alone: signs, no word.
bool LackedOnly(std::string_view run) {
  return std::all_of(run.begin(), run.end(), [](char ch) { return static_cast<std::uint8_t>(ch) == kLacked1251; });
}

// а е и о у ю я і ї є: the vowels of Ukrainian, small letters.
bool IsUkrainianVowel(std::uint8_t b) {
  return std::string_view("\xE0\xE5\xE8\xEE\xF3\xFE\xFF\xB3\xBF\xBA").find(static_cast<char>(b)) != std::string_view::npos;
}

// Words that Ukrainian uses all the time and Russian never writes, though
// they hold none of Ukrainian's own letters: що, якщо, щоб, щоби, цю, цей,
// ця, це, цього, цих, його, йому, вона, воно, вони, або, також, лише, вже,
// можна, дуже, тобто, бути, було, який, яка, яке, якого.
bool IsUkrainianWord(std::string_view folded) {
  static constexpr std::string_view kWords[] = {
      "\xf9\xee", "\xff\xea\xf9\xee", "\xf9\xee\xe1", "\xf9\xee\xe1\xe8", "\xf6\xfe", "\xf6\xe5\xe9",
      "\xf6\xff", "\xf6\xe5", "\xf6\xfc\xee\xe3\xee", "\xf6\xe8\xf5", "\xe9\xee\xe3\xee", "\xe9\xee\xec\xf3",
      "\xe2\xee\xed\xe0", "\xe2\xee\xed\xee", "\xe2\xee\xed\xe8", "\xe0\xe1\xee", "\xf2\xe0\xea\xee\xe6",
      "\xeb\xe8\xf8\xe5", "\xe2\xe6\xe5", "\xec\xee\xe6\xed\xe0", "\xe4\xf3\xe6\xe5", "\xf2\xee\xe1\xf2\xee",
      "\xe1\xf3\xf2\xe8", "\xe1\xf3\xeb\xee", "\xff\xea\xe8\xe9", "\xff\xea\xe0", "\xff\xea\xe5",
      "\xff\xea\xee\xe3\xee"};
  return std::find(std::begin(kWords), std::end(kWords), folded) != std::end(kWords);
}

// Units of bytes, cased as they are: кБ, КіБ, МіБ, ГіБ, ТіБ.
bool IsUnitOfBytes(std::string_view word) {
  if (word == "\xEA\xC1") return true;
  return word.size() == 3 && word[1] == '\xB3' && word[2] == '\xC1' &&
         std::string_view("\xCA\xCC\xC3\xD2").find(word[0]) != std::string_view::npos;
}

}  // namespace

// Nearly every word is written in the Ukrainian alphabet and normally cased
// (or is a unit of bytes), a tenth of the words hold і ї є ґ (Ґ not in a word
// in capitals) or are common words that only Ukrainian has, and none holds
// ы ъ э ё. Signs around a word (« » — № • …) are no part of it, a sign alone
// is no word, and the apostrophe ’ belongs to the word it stands in
// (пам’ять, об’єкт).
bool IsUkrainian1251(std::string_view bytes) {
  std::size_t words = 0, clean = 0, marked = 0, i = 0;
  std::string folded;
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  constexpr std::uint8_t kApostrophe = 0x92;
  while (i < bytes.size()) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < bytes.size() && p[end] >= 0x80) ++end;
    std::size_t start = i;
    i = end;
    while (start < end && IsWordSign1251(p[start])) ++start;
    while (end > start && IsWordSign1251(p[end - 1])) --end;
    if (start == end || LackedOnly(bytes.substr(start, end - start))) continue;
    bool letters = true, ukr = false;
    bool restUpper = true, restLower = true;
    folded.clear();
    for (std::size_t k = start; k < end; ++k) {
      if (IsRussianOnly(p[k])) return false;
      folded.push_back(static_cast<char>(Lower1251(p[k])));
      if (p[k] == kApostrophe && k > start && k + 1 < end) continue;
      letters = letters && IsCyrillic1251(p[k]);
      // Ґ is Ukrainian's rarest letter, the more so in a word in capitals,
      // and text read in the wrong code page holds it often there
      // ("ҐЕБОЛЬШОЙ" for "НЕБОЛЬШОЙ").
      const bool inCapitals = k + 1 < end && IsUpper1251(p[k + 1]);
      ukr = ukr || (IsUkrainianOnly(p[k]) && !(p[k] == 0xA5 && inCapitals));
      // Ukrainian writes ь after consonants only: "ьїї" and "аьмєнин" are no
      // words; nor are ґ and ї alone, nor does a word start with ї before
      // another vowel ("Їаленз" for "Каленз").
      const std::uint8_t low = Lower1251(p[k]);
      if (low == 0xFC && (k == start || IsUkrainianVowel(Lower1251(p[k - 1])))) letters = false;
      if ((low == 0xB4 || low == 0xBF) && end - start == 1) letters = false;
      const std::uint8_t next = k + 1 < end ? Lower1251(p[k + 1]) : std::uint8_t{0};
      if (low == 0xBF && k == start && next != 0xBF && IsUkrainianVowel(next)) letters = false;
      if (k > start) {
        restUpper = restUpper && IsUpper1251(p[k]);
        restLower = restLower && !IsUpper1251(p[k]);
      }
    }
    ++words;
    const bool unit = IsUnitOfBytes(bytes.substr(start, end - start));
    if (letters && (restLower || (restUpper && IsUpper1251(p[start])) || unit)) {
      ++clean;
      if (ukr || IsUkrainianWord(folded)) ++marked;
    }
  }
  return words > 0 && clean * 10 >= words * 9 && marked * 10 >= words;
}

bool ReadsAllOverAsOtherLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  std::size_t letters = 0, changed = 0;
  std::string folded;
  for (std::size_t i = 0; i <= a.size(); ++i) {
    const std::uint8_t x = i < a.size() ? static_cast<std::uint8_t>(a[i]) : std::uint8_t{0};
    if (!IsCyrillic1251(x)) {
      if (IsUkrainianWord(folded)) return false;
      folded.clear();
      continue;
    }
    const auto y = static_cast<std::uint8_t>(b[i]);
    if (!IsUpper1251(x) && IsCyrillic1251(y) && IsUpper1251(y)) return false;
    folded.push_back(static_cast<char>(Lower1251(x)));
    ++letters;
    if (!IsCyrillic1251(y) || Lower1251(x) != Lower1251(y)) ++changed;
  }
  return 2 * changed > letters;
}

// а е и о у ъ ю я: the vowels of Bulgarian, small letters.
bool IsVowel1251(std::uint8_t b) {
  return b == 0xE0 || b == 0xE5 || b == 0xE8 || b == 0xEE || b == 0xF3 || b == 0xFA || b == 0xFE || b == 0xFF;
}

// Words of two or more letters that Bulgarian uses all the time and Russian
// never writes alone: се, че, ще, са, които, това, тази, този, тези.
bool IsBulgarianWord(std::string_view folded) {
  static constexpr std::string_view kWords[] = {
      "\xf1\xe5", "\xf7\xe5", "\xf9\xe5", "\xf1\xe0", "\xea\xee\xe8\xf2\xee",
      "\xf2\xee\xe2\xe0", "\xf2\xe0\xe7\xe8", "\xf2\xee\xe7\xe8", "\xf2\xe5\xe7\xe8"};
  return std::find(std::begin(kWords), std::end(kWords), folded) != std::end(kWords);
}

// Nearly every word is written in the Russian alphabet and normally cased,
// most not in capitals, none holds ы э ё (nor a Ukrainian letter), and one
// word in forty or more holds ъ before another letter (със, към, -ът) or is
// a word that only Bulgarian has (е, се, че, това). Russian writes ъ inside
// a word once in hundreds of words, and its ы э ё rule the rest out.
bool IsBulgarian1251(std::string_view bytes) {
  std::size_t words = 0, clean = 0, capitals = 0, marked = 0, letterCount = 0, vowels = 0, i = 0;
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::string folded;
  while (i < bytes.size()) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    // Signs around a word („файл“, —, •, №) are no part of it, nor one alone.
    while (i < bytes.size() && IsWordSign1251(p[i])) ++i;
    if (i == bytes.size() || p[i] < 0x80) continue;
    const std::size_t start = i;
    bool letters = true, hardSign = false;
    bool restUpper = true, restLower = true;
    folded.clear();
    std::size_t end = i;
    while (end < bytes.size() && p[end] >= 0x80) ++end;
    while (end > i && IsWordSign1251(p[end - 1])) --end;
    if (LackedOnly(bytes.substr(start, end - start))) {
      i = end;
      continue;
    }
    for (; i < end; ++i) {
      if (IsRussianOnly(p[i]) && Lower1251(p[i]) != 0xFA) return false;
      if (IsUkrainianOnly(p[i])) return false;
      letters = letters && IsRussianLetter(p[i]);
      ++letterCount;
      if (IsVowel1251(Lower1251(p[i]))) ++vowels;
      folded.push_back(static_cast<char>(Lower1251(p[i])));
      hardSign = hardSign || (p[i] == 0xFA && i + 1 < bytes.size() && p[i + 1] >= 0xC0);
      if (i > start) {
        restUpper = restUpper && IsUpper1251(p[i]);
        restLower = restLower && !IsUpper1251(p[i]);
      }
    }
    // "е" is a word only with a space or sign on both sides, not a letter of
    // a word that ASCII splits.
    const bool alone = (start == 0 || p[start - 1] == ' ') && (i == bytes.size() || !IsAsciiLetter(p[i]));
    ++words;
    if (!letters) continue;
    const bool inCapitals = i - start >= 2 && restUpper && IsUpper1251(p[start]);
    if (restLower || inCapitals) ++clean;
    if (inCapitals) ++capitals;
    if (restLower && (hardSign || (alone && (folded == "\xe5" || IsBulgarianWord(folded))))) ++marked;
  }
  // Capitals of KOI8-R read as Windows-1251 look much the same (З as ъ), but
  // their vowels are mostly consonants: Bulgarian has two vowels in five letters.
  return words > 0 && clean * 10 >= words * 9 && capitals * 2 <= words && marked > 0 && marked * 40 >= words &&
         vowels * 10 >= letterCount * 3;
}

bool HasFramesOf(std::string_view bytes, char code) {
  const std::size_t n = std::min(bytes.size(), kMaxAnalysed);
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  constexpr std::size_t kRun = 5;
  for (std::size_t i = 0, run = 0; i < n; ++i) {
    run = i > 0 && p[i] == p[i - 1] ? run + 1 : 1;
    if (run == kRun && p[i] >= 0x80 && IsLayoutChar(CodePageChar(code, p[i]))) return true;
  }
  return false;
}

}  // namespace kvrecog
