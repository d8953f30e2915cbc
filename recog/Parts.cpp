// Texts whose lines are in different code pages. One reading of such a text
// garbles the lines of the other code page; read part by part, each stretch
// of lines by the chain that reads it, the whole text comes back.
#include <algorithm>
#include <cctype>
#include <functional>
#include <limits>
#include <optional>

#include "LetterModel.h"
#include "LongText.h"
#include "Recog.h"
#include "TextRules.h"
#include "Utf8.h"

namespace kvrecog {

namespace {

// Texts up to this size are read in parts: what kvadrelot-cli reads of a
// file before it decides.
constexpr std::size_t kMaxPartsText = 64 << 10;
// A line with fewer letters (or, garbled, bytes beyond ASCII) says too
// little of its code page alone.
constexpr int kLineLetters = 16;
// Fewer than that tell a line garbled where the reading makes frames or
// signs of its page glued to letters ("╥╒рс╪╪" for "версии").
constexpr int kFewLetters = 4;
// Below this average log-probability per symbol, by the letter model, a line
// is garbled: Russian reads at about -2.5, a text in a wrong code page at -5
// and lower.
constexpr double kGarbledAverage = -4.2;
// Runs of lines read alone at most, each a recognition of its own (a log of
// 64 stretches in two code pages takes some 50 ms); a text of more, lines
// alternating, is left to the reading of the whole.
constexpr std::size_t kMaxRuns = 64;

// Whether a line of Mac Cyrillic without its capitals reads so in
// Windows-1251: its "я" and "ё" are Windows-1251's "Я" and "Ю", which follow
// small letters inside words ("слиЯние", "повЮл"), and it holds no byte of
// Windows-1251's own "я" or "ё" (Mac Cyrillic's "€" and "ј").
bool MacSmallLettersAsCapitals(std::string_view line) {
  bool told = false;
  for (std::size_t k = 0; k < line.size(); ++k) {
    const auto b = static_cast<std::uint8_t>(line[k]);
    if (b == 0xFF || b == 0xB8) return false;
    if ((b == 0xDF || b == 0xDE) && k > 0) {
      const auto before = static_cast<std::uint8_t>(line[k - 1]);
      told = told || (IsRussianLetter(before) && !IsUpper1251(before));
    }
  }
  return told;
}

struct Line {
  std::size_t start = 0;
  std::size_t end = 0;  // past its line break
  int letters = 0;      // Russian letters of the whole text's reading
  double average = 0.0;
  std::ptrdiff_t high = 0;  // bytes beyond ASCII
};

// Bytes beyond ASCII in a text.
std::ptrdiff_t HighBytesIn(std::string_view text) {
  return std::count_if(text.begin(), text.end(), [](char ch) { return static_cast<std::uint8_t>(ch) >= 0x80; });
}

// Whether a reading (`read`, of the same length as `line`) keeps byte `k` of
// the line as a character that Windows-1251 lacks, which it writes "?".
bool KeptAt(std::string_view line, std::string_view read, std::size_t k) {
  return read[k] == '?' && static_cast<std::uint8_t>(line[k]) >= 0x80;
}

// Whether a line as a reading reads it (`read`, "?" for the characters it
// keeps beside the text that Windows-1251 lacks) glues to letters what no
// word holds: such a character beside a Cyrillic letter, or a sign between
// two Russian letters; with `otherLetters`, also a Serbian, Macedonian or
// Belarusian letter between two Russian ones ("уўКБКЛ"), which a reading
// that converts the text may make, though text as it stands may be written
// so.
bool GluesInsideWords(std::string_view line, std::string_view read, bool otherLetters) {
  const auto kept = [&](std::size_t k) { return KeptAt(line, read, k); };
  // The Serbian, Macedonian and Belarusian letters of 0x80..0xBF.
  constexpr std::string_view kOtherLetters = "\x80\x81\x83\x8A\x8C\x8D\x8E\x8F\x90\x9A\x9C\x9D\x9E\x9F\xA1\xA2\xA3\xBC\xBD\xBE";
  const auto other = [&](std::size_t k) { return kOtherLetters.find(read[k]) != std::string_view::npos; };
  const auto letter = [&](std::size_t k) { return IsCyrillic1251(static_cast<std::uint8_t>(read[k])) || other(k); };
  // Between two Russian letters, a word holds no sign of Windows-1251
  // ("рАЮФАЩ‹ИД") but dashes, apostrophes and the soft hyphen; a no-break
  // space or an ellipsis may join two words.
  constexpr std::string_view kInsideWords = "\x85\x92\x96\x97\xA0\xAD";
  const auto russian = [&](std::size_t k) { return IsRussianLetter(static_cast<std::uint8_t>(read[k])); };
  for (std::size_t k = 0; k < read.size(); ++k) {
    if (kept(k) && ((k > 0 && letter(k - 1)) || (k + 1 < read.size() && letter(k + 1)))) return true;
    const auto b = static_cast<std::uint8_t>(read[k]);
    const bool foreign = letter(k) ? otherLetters && other(k) : kInsideWords.find(read[k]) == std::string_view::npos;
    if (b >= 0x80 && b < 0xC0 && foreign && k > 0 && k + 1 < read.size() && russian(k - 1) && russian(k + 1)) {
      return true;
    }
  }
  return false;
}

// Whether a line as it stands holds a word whose case is swapped: a small
// letter, then capitals only ("тБЪТЕЫБЕФ": KOI8-R read as Windows-1251
// swaps case). Firms and units are cased otherwise ("СибГУ", "ГиБ").
bool HoldsSwappedCase(std::string_view line) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(line.data());
  for (std::size_t i = 0; i < line.size();) {
    if (!IsRussianLetter(p[i])) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    bool restCapitals = true;
    while (i < line.size() && IsRussianLetter(p[i])) {
      if (i > start && !IsUpper1251(p[i])) restCapitals = false;
      ++i;
    }
    if (i - start >= 3 && !IsUpper1251(p[start]) && restCapitals) return true;
  }
  return false;
}

// Whether `holds(line, high)` is true of some line of a text, `high` the
// line's bytes beyond ASCII.
template <class Holds>
bool AnyLine(std::string_view bytes, Holds holds) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t br = bytes.find('\n', i);
    const std::size_t end = br == std::string_view::npos ? bytes.size() : br + 1;
    const std::string_view line = bytes.substr(i, end - i);
    if (holds(line, HighBytesIn(line))) return true;
    i = end;
  }
  return false;
}

// Whether a line of a text as it stands may be one that too few letters
// leave the letter model to judge but that shows garble all the same: a
// sign between letters, or a word in swapped case.
bool MayHoldFewLetterLines(std::string_view bytes) {
  return AnyLine(bytes, [](std::string_view line, std::ptrdiff_t high) {
    return high >= kFewLetters && (HoldsSwappedCase(line) || GluesInsideWords(line, line, false));
  });
}

int RussianLettersIn(std::string_view text) {
  return static_cast<int>(
      std::count_if(text.begin(), text.end(), [](char ch) { return IsRussianLetter(static_cast<std::uint8_t>(ch)); }));
}

// The letter model's average per symbol of a Windows-1251 text, and its letters.
double AverageOf(std::string_view text, int& letters, std::vector<std::uint8_t>& symbols) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  letters = RussianLettersIn(text);
  symbols.clear();
  AppendSymbols(p, text.size(), symbols);
  const LetterModel& model = Model();
  double sum = 0.0;
  for (std::size_t i = 2; i < symbols.size(); ++i) sum += model.LogProb(symbols[i - 2], symbols[i - 1], symbols[i]);
  return symbols.size() > 2 ? sum / static_cast<double>(symbols.size() - 2) : 0.0;
}

enum class LineKind { Short, Readable, Garbled };

// Whether a line with enough letters to tell reads as garble as it stands.
bool HoldsGarbledLine(std::string_view bytes) {
  std::vector<std::uint8_t> symbols;
  int letters = 0;
  return AnyLine(bytes, [&](std::string_view line, std::ptrdiff_t high) {
    return high >= kLineLetters && AverageOf(line, letters, symbols) < kGarbledAverage;
  });
}

// Mac Cyrillic read as Windows-1251 by the program's own table.
const Chain kMacReading{{StepKind::Table, 'E', 'A'}};

// What a line of UTF-8 must read better by, in the letter model's average
// per symbol, as it stands than by the chain applied to the whole, to be
// no line of the damage the chain undoes (Russian reads at about -2.5,
// damage at -5 and lower); and what a reading part by part of UTF-8 must
// lead that of the whole by.
constexpr double kClearlyBetterAverage = 0.5;
constexpr double kPartsLead = 5.0;
// Below this share of known letters the best reading of a whole text is
// doubtful enough to read its lines one by one.
constexpr double kDoubtfulDictionary = 0.8;
// What reading them so must gain in that share.
constexpr double kLineByLineGain = 0.2;

// Whether a chain of tables reads Windows-1251's small letters as they
// are but for a few ("я"), as Mac Cyrillic, which shares them, does.
bool ReadsAsMacDoes(const Chain& chain) {
  if (!TablesOnlyChain(chain) || chain.empty()) return false;
  std::string small, read;
  for (int b = 0xE0; b < 0xFF; ++b) small.push_back(static_cast<char>(b));
  read = small;
  for (const Step& s : chain) {
    const std::uint8_t* t = StepTable(s);
    for (char& ch : read) ch = static_cast<char>(t[static_cast<std::uint8_t>(ch)]);
  }
  std::size_t same = 0;
  for (std::size_t k = 0; k < small.size(); ++k) {
    if (small[k] == read[k]) ++same;
  }
  return same + 3 >= small.size();
}

// Adds a part to a reading part by part: its reading and text, and its
// steps (`conversions` counts those of every part).
void AddPart(Candidate& parts, Part part, const std::string& out, const std::string& text, int& conversions) {
  if (!ReadsAsItStands(part.chain)) {
    parts.conversions = std::max(parts.conversions, static_cast<int>(part.chain.size()));
    conversions += static_cast<int>(part.chain.size());
  }
  parts.output += out;
  parts.text += text;
  parts.parts.push_back(std::move(part));
}

// Adds a part of 8-bit text, read by table steps, to a reading part by
// part; the reading's chain is that of the part with the most letters
// converted (`mostLetters`).
void AddBytePart(Candidate& parts, Part part, std::string_view bytes, std::size_t& mostLetters, int& conversions) {
  const std::string_view piece = bytes.substr(part.start, part.length);
  std::string out, text;
  ApplyChain(piece, part.chain, out);
  if (part.chain.empty()) {
    // Of 8-bit text, a part as it stands is Windows-1251, as every reading is.
    text = Win1251ToText(piece, {});
  } else {
    ApplyChainText(piece, part.chain, text);
    const auto letters = static_cast<std::size_t>(RussianLettersIn(out));
    if (letters > mostLetters || parts.chain.empty()) {
      mostLetters = letters;
      parts.chain = part.chain;
    }
  }
  AddPart(parts, std::move(part), out, text, conversions);
}

// Whether UTF-8 holds a C1 control (U+0080..U+009F), which only a byte of
// another page read as ISO 8859-1 makes.
bool HoldsC1Controls(std::string_view line) {
  for (std::size_t k = 0; k + 1 < line.size(); ++k) {
    if (static_cast<std::uint8_t>(line[k]) == 0xC2 && (static_cast<std::uint8_t>(line[k + 1]) & 0xE0) == 0x80) return true;
  }
  return false;
}

// Whether a line of UTF-8 is a frame: box drawing and blocks, among
// ASCII signs and digits, and no UTF-8 read as DOS 866 or KOI8-R, which
// looks so ("┬╜ ╨╛╨╜" for "½ он"): written in those pages, a frame
// makes no UTF-8.
bool FramesOnly(std::string_view line) {
  std::vector<char32_t> chars;
  DecodeUtf8Lenient(line, chars);
  const bool frames = std::all_of(chars.begin(), chars.end(), [](char32_t c) {
    return (c < 0x80 && std::isalpha(static_cast<int>(c)) == 0) || (c >= 0x2500 && c <= 0x259F);
  });
  if (!frames) return false;
  for (const char page : {'C', 'B'}) {
    std::string layer;
    std::vector<char32_t> undone;
    int restored = 0;
    if (!EncodeLayer(chars, page, layer, restored)) continue;
    const Utf8Counts counts = DecodeUtf8Lenient(layer, undone);
    if (counts.invalid == 0 && counts.multibyte > 0) return false;
  }
  return true;
}

// Whether a line of UTF-8 is UTF-8 read as one of the code pages that
// damage shows in ("–Ю—В–Њ" for "Отоб": Mac Cyrillic) and saved so: its
// characters written in that page make valid UTF-8 of five sequences or
// more, which no line of Russian in that page makes by chance.
bool IsMojibakeLine(std::string_view line) {
  std::vector<char32_t> chars;
  DecodeUtf8Lenient(line, chars);
  for (const char page : {'A', 'E', 'B', 'C'}) {
    std::string layer;
    std::vector<char32_t> undone;
    int restored = 0;
    if (!EncodeLayer(chars, page, layer, restored)) continue;
    const Utf8Counts counts = DecodeUtf8Lenient(layer, undone);
    if (counts.invalid == 0 && counts.multibyte >= 5) return true;
  }
  return false;
}

// Whether a line of UTF-8 holds a rule: five like box-drawing characters in
// a row ("─────"), which no capitals shown as frames make.
bool HoldsRule(std::string_view line) {
  std::vector<char32_t> chars;
  DecodeUtf8Lenient(line, chars);
  std::size_t run = 0;
  for (std::size_t k = 0; k < chars.size(); ++k) {
    run = k > 0 && chars[k] == chars[k - 1] ? run + 1 : 1;
    if (run == 5 && chars[k] >= 0x2500 && chars[k] <= 0x257F) return true;
  }
  return false;
}

// Puts a reading part by part first, as the reading applied. A reading of
// the whole that reads alike is the same reading.
void PutFirst(Candidate parts, double margin, Result& result) {
  std::erase_if(result.candidates, [&](const Candidate& c) { return c.output == parts.output; });
  result.candidates.insert(result.candidates.begin(), std::move(parts));
  if (result.candidates.size() > kMaxCandidates) result.candidates.pop_back();
  result.verdict = Verdict::Apply;
  result.reason.clear();
  result.margin = margin;
}

// The lines of a text and what each tells of its code page, by how a
// reading of the whole reads it.
struct LineSurvey {
  std::vector<Line> lines;
  std::vector<LineKind> kinds;
  std::vector<bool> fewLetters;  // garbled only for what the reading glues to letters (GluesInsideWords)
  bool anyReadable = false;
  bool anyGarbled = false;
  bool garbledByLetters = false;  // some line garbled otherwise than by what is glued to letters
};

// Tells each line of `bytes` readable, garbled or short by `read`, the
// reading of the whole by `whole` (empty: as the text stands). Lines are
// not told Mac Cyrillic when read one by one (`eachLine`); with
// `keptTells`, a line of few letters is garbled where the reading glues
// signs inside its words.
LineSurvey SurveyLines(std::string_view bytes, std::string_view read, const Chain& whole, bool eachLine,
                       bool keptTells, double minLetterAverage) {
  LineSurvey s;
  std::vector<std::uint8_t> symbols;
  std::vector<bool> macOnly;  // told Mac Cyrillic by its signs, though reading neither well nor as garble
  bool garbledByAverage = false;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t br = bytes.find('\n', i);
    const std::size_t end = br == std::string_view::npos ? bytes.size() : br + 1;
    Line line{i, end, 0, 0.0, 0};
    const std::string_view lineBytes = bytes.substr(i, end - i);
    const std::string_view lineRead = read.substr(i, end - i);
    line.average = AverageOf(lineRead, line.letters, symbols);
    // A garbled line reads many of its letters as signs: its bytes beyond
    // ASCII count, not the letters of its reading.
    line.high = HighBytesIn(lineBytes);
    LineKind kind = LineKind::Short;
    bool lowMac = false;
    if (line.high >= kLineLetters && line.average < kGarbledAverage) {
      kind = LineKind::Garbled;
      garbledByAverage = true;
    } else if (line.letters >= kLineLetters) {
      const bool readable = line.average >= minLetterAverage;
      if (readable) kind = LineKind::Readable;
      // Mac Cyrillic shares Windows-1251's small letters: a line of it
      // among Windows-1251 ones reads well but for its capitals, which are
      // signs there ("‘ообщаем", "Ћн"), bytes 0x80..0x9F. Those signs tell
      // it; where they tell nothing, its small letters do
      // (MacSmallLettersAsCapitals). A line that they make read neither
      // well nor as garble ("вероЯтности •€2.ЋЃђ.Џ•(—исло") may be told so
      // too where it holds such signs (below).
      const bool signs = std::any_of(lineBytes.begin(), lineBytes.end(), [](char ch) {
        return static_cast<std::uint8_t>(ch) >= 0x80 && static_cast<std::uint8_t>(ch) < 0xA0;
      });
      std::string macRead;
      const bool mac = whole.empty() && !eachLine &&
                       (((readable || signs) && MacSmallLettersAsCapitals(lineBytes)) ||
                        (signs && ApplyChain(lineBytes, kMacReading, macRead) && MacCapitalsReadAsSigns(lineRead, macRead)));
      if (mac && readable) kind = LineKind::Garbled;
      lowMac = mac && !readable;
    }
    macOnly.push_back(lowMac);
    const bool few = keptTells && kind == LineKind::Short && line.high >= kFewLetters &&
                     (GluesInsideWords(lineBytes, lineRead, !whole.empty()) ||
                      (whole.empty() && HoldsSwappedCase(lineRead)));
    if (few) kind = LineKind::Garbled;
    s.fewLetters.push_back(few);
    s.anyReadable = s.anyReadable || kind == LineKind::Readable;
    s.anyGarbled = s.anyGarbled || kind == LineKind::Garbled;
    s.garbledByLetters = s.garbledByLetters || (kind == LineKind::Garbled && !few);
    s.lines.push_back(line);
    s.kinds.push_back(kind);
    i = end;
  }
  // Beside lines garbled otherwise, such a line is told from them no better
  // than a short line is: it goes with its neighbours.
  for (std::size_t k = 0; k < s.lines.size() && !garbledByAverage; ++k) {
    if (!macOnly[k]) continue;
    s.kinds[k] = LineKind::Garbled;
    s.anyGarbled = s.garbledByLetters = true;
  }
  return s;
}

// Runs of lines of one kind, with the short lines between them, as their
// first and last lines; read one by one (`eachLine`), every line told is a
// run of its own.
std::vector<std::pair<std::size_t, std::size_t>> RunsOf(const LineSurvey& s, bool eachLine) {
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  for (std::size_t a = 0; a < s.lines.size();) {
    if (s.kinds[a] == LineKind::Short) {
      ++a;
      continue;
    }
    // A line that only what is glued to letters tells garbled is a run of its
    // own: it may be the last line of the other code page's stretch.
    std::size_t b = a;  // the run's last line of its kind
    for (std::size_t k = a + 1; !eachLine && !s.fewLetters[a] && k < s.lines.size() &&
                                ((s.kinds[k] == s.kinds[a] && !s.fewLetters[k]) || s.kinds[k] == LineKind::Short);
         ++k) {
      if (s.kinds[k] == s.kinds[a]) b = k;
    }
    runs.emplace_back(a, b);
    a = b + 1;
  }
  return runs;
}

// Gives the short lines outside the runs the chain of a run beside them
// where that reads them no worse than `standing` reads them (or, `trusted`,
// than the whole's reading did) and keeps none of their characters: the
// greeting before a quoted letter, a signature or a rule of dashes after
// it. Where one code page's stretch ends its last line may be as short as
// the other's first, so a line between two runs takes the chain of the run
// after it where that makes more letters of known words (`knownLetters` of
// a reading).
void JoinShortLines(std::string_view bytes, const LineSurvey& s, const std::vector<bool>& inRun, const Chain& standing,
                    bool trusted, const std::function<int(Candidate&)>& knownLetters, std::vector<Chain>& chains) {
  std::vector<std::uint8_t> symbols;
  auto averageBy = [&](const Chain& chain, const Line& line) {
    std::string out;
    int letters = 0;
    if (!ApplyChain(bytes.substr(line.start, line.end - line.start), chain, out)) return -1e9;
    return AverageOf(out, letters, symbols);
  };
  auto runBeside = [&](std::size_t k, bool after) -> std::optional<std::size_t> {
    if (after) {
      for (std::size_t j = k + 1; j < s.lines.size(); ++j) {
        if (inRun[j]) return j;
      }
    } else {
      for (std::size_t j = k; j-- > 0;) {
        if (inRun[j]) return j;
      }
    }
    return std::nullopt;
  };
  // Letters of known words by a chain; -1 where it keeps a character of the
  // line that Windows-1251 lacks ("?"), which no short line is read into.
  auto knownBy = [&](const Chain& chain, const Line& line) {
    Candidate c;
    const std::string_view lineBytes = bytes.substr(line.start, line.end - line.start);
    if (!ApplyChain(lineBytes, chain, c.output) || c.output.size() != lineBytes.size()) return -1;
    for (std::size_t i = 0; i < lineBytes.size(); ++i) {
      if (KeptAt(lineBytes, c.output, i)) return -1;
    }
    return knownLetters(c);
  };
  for (std::size_t k = 0; k < s.lines.size(); ++k) {
    if (inRun[k] || s.kinds[k] != LineKind::Short) continue;
    const double now = trusted ? s.lines[k].average : averageBy(standing, s.lines[k]);
    int known = -1;  // by the chain taken; -1: none taken
    for (const bool after : {false, true}) {
      const std::optional<std::size_t> j = runBeside(k, after);
      if (!j || chains[*j] == standing || averageBy(chains[*j], s.lines[k]) < now) continue;
      const int knownNow = knownBy(chains[*j], s.lines[k]);
      if (knownNow > known) {
        known = knownNow;
        chains[k] = chains[*j];
      }
    }
  }
}

// Whether the words show a reading part by part, `parts`, better than the
// best reading of the whole. It may know no smaller share of its words,
// unless the share falls only because garbled lines became words: no loss
// to a reading that knows no fewer of them, reads as Russian and scores
// clearly higher (signs glued to letters, "ўаҐ¬Ґ­Ё. Ѓ«" for "времени. Бл",
// make few words to know). Read line by line (`eachLine`), where lines in
// one code page read alone can only come out worse than read together, it
// must know clearly more of them, in share or in known letters of all that
// either reading makes words of. Nor (`secondGuesses`: the reading of the
// whole was applied, and was not trusted to read the lines it finds no
// better reading for) does one win that scores no higher: lines of one
// code page that tell nothing read alike either way, and a word that a
// line reads otherwise as it stands may be as unknown as the whole's.
bool PartsShowBetter(const Candidate& parts, const Candidate& wholeBest, bool eachLine, bool secondGuesses,
                     double minDictionary) {
  const double known = wholeBest.dictionary;
  const bool knowsNoFewer = parts.knownLetters >= wholeBest.knownLetters && parts.dictionary >= minDictionary &&
                            parts.score >= wholeBest.score + kPartsLead;
  const double knownGain = static_cast<double>(parts.knownLetters - wholeBest.knownLetters) /
                           std::max({1, parts.wordLetters, wholeBest.wordLetters});
  const bool knowsMore = knowsNoFewer && knownGain >= kLineByLineGain;
  if (parts.dictionary < known && !(eachLine ? knowsMore : knowsNoFewer)) return false;
  if (eachLine && ((parts.dictionary < known + kLineByLineGain && !knowsMore) || parts.dictionary < minDictionary)) {
    return false;
  }
  return !(secondGuesses && parts.score <= wholeBest.score);
}

}  // namespace

void Recogniser::ReadInParts(std::string_view bytes, Result& result) {
  if (bytes.size() > kMaxPartsText || result.candidates.empty()) return;
  if (std::count(bytes.begin(), bytes.end(), '\n') == 0) return;
  if (result.utf8Input) {
    // UTF-8 whose lines are damaged otherwise, or not at all: a console
    // that shows a file in another code page below a correct prompt, a
    // reply that quotes a letter garbled as mojibake.
    // A text left as it is for want of a clear reading of the whole is so
    // read too: a frame makes "UTF-8 read as KOI8-R" no reading of it.
    const bool asItStands =
        result.verdict != Verdict::Apply || ReadsAsItStands(result.candidates.front().chain);
    Utf8PartsBy(bytes, asItStands ? Chain{} : result.candidates.front().chain, result);
    return;
  }
  if (result.verdict == Verdict::Apply) {
    const Chain& applied = result.candidates.front().chain;
    if (PartsBy(bytes, applied, PartsMode::Trusted, result)) return;
    // Read as Mac Cyrillic (or by a chain that reads much as it does),
    // Windows-1251 lines read well but for their capitals; as they stand,
    // the Mac lines show theirs as signs, or their "я" as "Я".
    if (ReadsAsMacDoes(applied) && PartsBy(bytes, {}, PartsMode::Untrusted, result)) return;
  } else if (PartsBy(bytes, {}, PartsMode::Trusted, result)) {
    return;
  } else {
    // Nothing reads the whole text, nor do its lines as they stand (KOI8-R
    // quoting DOS 866): the best reading tells the lines of one code page
    // from the other's.
    const auto best = std::find_if(result.candidates.begin(), result.candidates.end(),
                                   [](const Candidate& c) { return !c.chain.empty() && TablesOnlyChain(c.chain); });
    if (best != result.candidates.end() && PartsBy(bytes, Chain(best->chain), PartsMode::Untrusted, result)) return;
  }
  // Two code pages that the best reading reads both half well (DOS 866's
  // capitals are Mac Cyrillic's): where its words are doubtful, each line
  // is read alone.
  // So is each line of a text left as it stands where a line of it reads as
  // garble: its share of known letters leaves out the words that garble
  // makes none of.
  if ((result.candidates.front().dictionary < kDoubtfulDictionary ||
       (result.verdict != Verdict::Apply && HoldsGarbledLine(bytes))) &&
      PartsBy(bytes, {}, PartsMode::EachLine, result)) {
    return;
  }
  // Last, lines with too few letters for the model that a reading applied
  // to the whole garbles all the same: it makes frames or signs of their
  // page, which it keeps beside the text, of letters ("╥╒рс╪╪: A
  // libreoffice-base" for "версии: A libreoffice-base"), or signs between
  // letters ("CAP_CHOWN рАЮФАЩ‹ИД" for "CAP_CHOWN Позволяет"). Its output,
  // "?" for the characters kept, tells at once whether any line may be such.
  const Candidate& applied = result.candidates.front();
  if (result.verdict == Verdict::Apply && applied.output.size() == bytes.size() &&
      GluesInsideWords(bytes, applied.output, true)) {
    PartsBy(bytes, Chain(applied.chain), PartsMode::Trusted, result, true);
  } else if (result.verdict != Verdict::Apply && MayHoldFewLetterLines(bytes)) {
    // So are they in a text left as it stands, where they also show as
    // words in swapped case ("CAP_KILL тБЪТЕЫБЕФ" for "CAP_KILL Разрешает").
    PartsBy(bytes, {}, PartsMode::Trusted, result, true);
  }
}

bool Recogniser::PartsBy(std::string_view bytes, const Chain& whole, PartsMode mode, Result& result, bool keptTells) {
  const bool trusted = mode == PartsMode::Trusted;
  const bool eachLine = mode == PartsMode::EachLine;
  if (!TablesOnlyChain(whole)) return false;  // byte for byte, so that its lines are the text's lines
  std::string read;
  if (!ApplyChain(bytes, whole, read) || read.size() != bytes.size()) return false;

  LineSurvey survey = SurveyLines(bytes, read, whole, eachLine, keptTells, settings_.minLetterAverage);
  std::vector<Line>& lines = survey.lines;
  std::vector<LineKind>& kinds = survey.kinds;
  if (eachLine) {
    // Every line with enough to tell is a run of its own.
    std::size_t told = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
      const bool enough = lines[k].high >= kLineLetters;
      kinds[k] = enough ? LineKind::Readable : LineKind::Short;
      told += enough ? 1 : 0;
    }
    if (told < 2) return false;
  } else if (!survey.anyReadable || !survey.anyGarbled) {
    return false;
  }

  // Each run read alone: a run of garbled lines by the chain that reads it
  // as Russian, or else as it stands, for the whole text's reading only
  // garbles it; a run of readable lines by its own reading too, which the
  // garbled lines may have bent (a chain of three steps that reads one
  // capital otherwise), or else by the whole text's when that was applied.
  const std::vector<std::pair<std::size_t, std::size_t>> runs = RunsOf(survey, eachLine);
  if (runs.size() > kMaxRuns) return false;
  // What a line outside the runs reads by.
  const Chain standing = trusted ? whole : Chain{};
  std::vector<Chain> chains(lines.size(), standing);
  std::vector<bool> inRun(lines.size(), false);
  std::vector<std::uint8_t> symbols;
  double margin = std::numeric_limits<double>::infinity();
  for (const auto& [a, b] : runs) {
    // Where only what is glued to letters tells lines garbled, the reading of
    // the whole has bent no readable line that it glues nothing inside: those
    // keep it ("не изменѓющие", a sign inside a word, is read alone).
    const std::string_view run = bytes.substr(lines[a].start, lines[b].end - lines[a].start);
    if (trusted && !survey.garbledByLetters && kinds[a] == LineKind::Readable &&
        !GluesInsideWords(run, std::string_view(read).substr(lines[a].start, run.size()), true)) {
      for (std::size_t k = a; k <= b; ++k) {
        chains[k] = whole;
        inRun[k] = true;
      }
      continue;
    }
    inPart_ = true;
    const Result alone = RecogniseWhole(run);
    inPart_ = false;
    Chain chain = trusted && kinds[a] == LineKind::Readable ? whole : Chain{};
    if (alone.verdict == Verdict::AlreadyReadable) chain.clear();
    if (alone.verdict == Verdict::Apply && TablesOnlyChain(alone.candidates.front().chain)) {
      // Its reading must read as Russian; a run that the reading of the
      // whole garbles need only read as no garble where its own recognition
      // applies a chain to it (names and terms read worse: "Ческе-Будеёвице
      // Лодзинское воеводство"), cases its words as words are, and glues
      // no character it keeps to letters ("ШхъёяшЁ Жхэ∙шэр эх" is no name).
      const Candidate& own = alone.candidates.front();
      bool garbled = own.casingFaults == 0 && !GluesInsideWords(run, own.output, true);
      for (std::size_t k = a; k <= b; ++k) {
        if (lines[k].high >= kLineLetters && lines[k].average >= kGarbledAverage) garbled = false;
      }
      int letters = 0;
      const double average = AverageOf(own.output, letters, symbols);
      if (average >= settings_.minLetterAverage || (garbled && average >= kGarbledAverage)) {
        chain = own.chain;
        margin = std::min(margin, alone.margin);
      }
    }
    // Lines that only what is glued to letters told garbled, and that say too
    // little to be read alone, go with their neighbours as short lines do.
    bool onlyFew = true;
    for (std::size_t k = a; k <= b; ++k) onlyFew = onlyFew && (kinds[k] == LineKind::Short || survey.fewLetters[k]);
    if (onlyFew && chain.empty() && alone.verdict == Verdict::NoConfidentConversion) {
      for (std::size_t k = a; k <= b; ++k) kinds[k] = LineKind::Short;
      continue;
    }
    for (std::size_t k = a; k <= b; ++k) {
      chains[k] = chain;
      inRun[k] = true;
    }
  }
  JoinShortLines(bytes, survey, inRun, standing, trusted,
                 [this](Candidate& c) {
                   CheckWords(c);
                   return c.knownLetters;
                 },
                 chains);
  // Nothing but the standing reading, or nothing but the text as it stands,
  // is no reading part by part.
  if (std::all_of(chains.begin(), chains.end(), [&](const Chain& c) { return c == standing; }) ||
      std::all_of(chains.begin(), chains.end(), [](const Chain& c) { return c.empty(); })) {
    return false;
  }

  Candidate parts;
  std::size_t mostLetters = 0;
  int conversions = 0;  // the steps of every part
  for (std::size_t k = 0; k < lines.size();) {
    std::size_t m = k;
    while (m + 1 < lines.size() && chains[m + 1] == chains[k]) ++m;
    AddBytePart(parts, {lines[k].start, lines[m].end - lines[k].start, k + 1, m + 1, chains[k]}, bytes, mostLetters,
                conversions);
    k = m + 1;
  }
  ScoreReading(parts, conversions);
  if (!PartsShowBetter(parts, result.candidates.front(), eachLine,
                       mode == PartsMode::Untrusted && result.verdict == Verdict::Apply, settings_.minDictionary)) {
    return false;
  }
  PutFirst(std::move(parts), margin, result);
  return true;
}

bool Recogniser::Utf8PartsBy(std::string_view bytes, const Chain& applied, Result& result) {
  const Chain asItStands{{StepKind::Utf8, 0, 0}};
  if (!applied.empty() && ((applied[0].kind != StepKind::Utf8 && applied[0].kind != StepKind::Utf8Layer) ||
                           ReadsAsItStands(applied))) {
    return false;
  }
  // Each line by both readings: as it stands, and by the chain applied to
  // the whole (which a line of other damage, or none, may not even take).
  std::vector<std::uint8_t> symbols;
  std::vector<Part> lines;
  std::vector<LineKind> reading;  // short, as it stands, or damaged
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t br = bytes.find('\n', i);
    const std::size_t end = br == std::string_view::npos ? bytes.size() : br + 1;
    const std::string_view line = bytes.substr(i, end - i);
    std::string standing, byChain;
    int standingLetters = 0, chainLetters = 0;
    const double standingAverage =
        ApplyChain(line, asItStands, standing) ? AverageOf(standing, standingLetters, symbols) : -1e9;
    const double chainAverage = !applied.empty() && ApplyChain(line, applied, byChain)
                                    ? AverageOf(byChain, chainLetters, symbols)
                                    : -1e9;
    const bool readsAsRussian =
        standingAverage >= settings_.minLetterAverage && standingAverage > chainAverage + kClearlyBetterAverage;
    const auto high = HighBytesIn(line);
    LineKind kind = LineKind::Short;
    if (standingLetters == 0 && high > 0 && FramesOnly(line)) {
      // A frame ("┌──┐") stays, unless the chain makes Russian of it
      // (capitals of Windows-1251 shown as DOS 866 are frames there; so is
      // KOI8-R read as DOS 866, which only a chain tells from frames), or a
      // frame again: DOS 866's "░" read as KOI8-R is "╟". Such a line is
      // left to the lines around it, as are other lines without letters
      // ("√±" is mojibake of "ñ"). A rule ("─────") is no capitals.
      if (applied.empty()) {
        kind = LineKind::Readable;
      } else if (chainLetters >= 1 && chainAverage >= kGarbledAverage && !HoldsRule(line)) {
        kind = LineKind::Garbled;
      } else if (std::string chainText; !(ApplyChainText(line, applied, chainText) && FramesOnly(chainText))) {
        kind = LineKind::Readable;
      }
    } else if (standingLetters >= 2 && standingLetters < kLineLetters && standingLetters >= chainLetters &&
               standingAverage >= kGarbledAverage && standingAverage > chainAverage + kClearlyBetterAverage &&
               !HoldsC1Controls(line) && !(applied.empty() && IsMojibakeLine(line))) {
      // However short, a line that is not garbled as it stands, and reads
      // clearly worse by the chain, which makes no letters of its signs
      // ("C:\Документы" as "C:\„®Єг¬Ґ­вл"): the model says less of a few
      // letters than of a line. No text holds C1 controls as it stands; nor
      // is mojibake of a code page correct where no chain was applied.
      kind = LineKind::Readable;
    } else if (std::max(standingLetters, chainLetters) >= kLineLetters) {
      // A line that reads as Russian as it stands, and worse by the chain,
      // is no line of the damage the chain undoes; nor is a line of UTF-8
      // read as a code page, which the letter model can like as it stands
      // where none was applied ("–Ю—В–Њ": capitals between dashes).
      kind = standingLetters >= kLineLetters && readsAsRussian && !(applied.empty() && IsMojibakeLine(line))
                 ? LineKind::Readable
                 : LineKind::Garbled;
    } else if (high >= kLineLetters && standingAverage < kGarbledAverage) {
      kind = LineKind::Garbled;  // its letters signs as it stands ("╨г╨▓╨░")
    }
    lines.push_back({i, end - i, lines.size() + 1, lines.size() + 1, {}});
    reading.push_back(kind);
    i = end;
  }
  const auto has = [&](LineKind kind) { return std::find(reading.begin(), reading.end(), kind) != reading.end(); };
  if (!has(LineKind::Readable) || !has(LineKind::Garbled)) return false;
  // A short line takes the reading of the line before it (of the one after
  // it at the start).
  const auto told = std::find_if(reading.begin(), reading.end(), [](LineKind k) { return k != LineKind::Short; });
  for (std::size_t k = 0; k < reading.size(); ++k) {
    if (reading[k] == LineKind::Short) reading[k] = k == 0 ? *told : reading[k - 1];
  }
  // Runs of damaged lines, each by its own reading where that undoes UTF-8
  // damage, or else by the chain applied (as it stands where none was).
  std::vector<Chain> chains(lines.size(), asItStands);
  std::size_t runs = 0;
  double margin = applied.empty() ? std::numeric_limits<double>::infinity() : result.margin;
  for (std::size_t k = 0; k < lines.size();) {
    std::size_t m = k;
    while (m + 1 < lines.size() && reading[m + 1] == reading[k]) ++m;
    if (reading[k] == LineKind::Garbled) {
      if (++runs > kMaxRuns) return false;
      // Each run by its own reading, which the other lines may have bent
      // (a frame makes the whole text's a chain of four steps), or else by
      // the whole's.
      Chain chain = applied;
      inPart_ = true;
      const Result alone = RecogniseWhole(bytes.substr(lines[k].start, lines[m].start + lines[m].length - lines[k].start));
      inPart_ = false;
      if (alone.verdict == Verdict::Apply) {
        const Chain& own = alone.candidates.front().chain;
        if (!own.empty() && !ReadsAsItStands(own) &&
            (own[0].kind == StepKind::Utf8 || own[0].kind == StepKind::Utf8Layer)) {
          chain = own;
          margin = std::min(margin, alone.margin);
        }
      }
      for (std::size_t j = k; j <= m; ++j) chains[j] = chain.empty() ? asItStands : chain;
    }
    k = m + 1;
  }
  if (std::all_of(chains.begin(), chains.end(), [&](const Chain& c) { return c == asItStands; })) return false;

  Candidate parts;
  int conversions = 0;
  for (std::size_t k = 0; k < lines.size();) {
    std::size_t m = k;
    while (m + 1 < lines.size() && chains[m + 1] == chains[k]) ++m;
    Part part{lines[k].start, lines[m].start + lines[m].length - lines[k].start, k + 1, m + 1, chains[k]};
    const std::string_view piece = bytes.substr(part.start, part.length);
    std::string out, text;
    if (!ApplyChain(piece, part.chain, out, &dictionary_) || !ApplyChainText(piece, part.chain, text, &dictionary_)) {
      return false;
    }
    if (!ReadsAsItStands(part.chain) && parts.chain.empty()) parts.chain = part.chain;
    AddPart(parts, std::move(part), out, text, conversions);
    k = m + 1;
  }
  // Scored against the text as it stands and the best reading of the
  // whole: a second guess must know no fewer words than either, and score
  // clearly higher. The lines that read as they stand stay so in it: a
  // share of known words that falls only because damaged lines became words
  // (UTF-8 read as Mac Cyrillic, "–Ю—В–Њ", holds none) is no loss.
  ScoreReading(parts, conversions);
  Candidate standing;
  if (!ApplyChain(bytes, asItStands, standing.output)) return false;
  ScoreReading(standing, 0);
  const Candidate& wholeBest = result.candidates.front();
  const auto knowsFewer = [&](const Candidate& than) {
    return parts.dictionary < than.dictionary && parts.knownLetters <= than.knownLetters;
  };
  if (knowsFewer(standing) || parts.score < standing.score + kPartsLead ||
      (result.verdict != Verdict::AlreadyReadable &&
       (knowsFewer(wholeBest) || parts.score < wholeBest.score + kPartsLead))) {
    return false;
  }
  PutFirst(std::move(parts), margin, result);
  return true;
}

void Recogniser::ReadLongText(std::string_view bytes, Result& result) {
  if (bytes.size() <= kMaxPartsText || result.utf8Input || result.candidates.empty() ||
      result.verdict == Verdict::NoConfidentConversion || !result.candidates.front().parts.empty()) {
    return;
  }
  const Chain head = result.verdict == Verdict::Apply ? result.candidates.front().chain : Chain{};
  if (!TablesOnlyChain(head)) return;
  LongTextReader reader(*this, head);
  std::vector<Part> read;
  std::size_t linesBefore = 0;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::string_view rest = bytes.substr(at);
    const std::string_view chunk = rest.substr(0, ChunkEnd(rest, LongTextReader::kChunkBytes));
    for (Part part : reader.Next(chunk)) {
      part.start += at;
      part.firstLine += linesBefore;
      part.lastLine += linesBefore;
      if (!read.empty() && read.back().chain == part.chain) {
        read.back().length = part.start + part.length - read.back().start;
        read.back().lastLine = part.lastLine;
      } else {
        read.push_back(std::move(part));
      }
    }
    linesBefore = read.back().lastLine - (chunk.empty() || chunk.back() != '\n' ? 1 : 0);
    at += chunk.size();
  }
  if (!reader.Switched() || read.size() < 2) return;

  Candidate parts;
  int conversions = 0;
  std::size_t mostLetters = 0;
  for (Part& part : read) AddBytePart(parts, std::move(part), bytes, mostLetters, conversions);
  ScoreReading(parts, conversions);
  PutFirst(std::move(parts), result.margin, result);
}

void Recogniser::ScoreReading(Candidate& c, int conversions) {
  // As every reading is: its letters by the letter model, less what its
  // conversions cost, then its words.
  std::vector<std::uint8_t> symbols;
  int letters = 0;
  const double average = AverageOf(std::string_view(c.output).substr(0, kMaxAnalysed), letters, symbols);
  c.letterScore = average * static_cast<double>(symbols.size() - 2) -
                  settings_.conversionPenalty * static_cast<double>(conversions);
  CheckWords(c);
}

}  // namespace kvrecog
