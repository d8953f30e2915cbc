// The second recogniser: ranks the readings of a garbled text, over the
// program's own tables, the standard tables of ordinary converters and UTF-8,
// and says which one to apply, if any.
//
// Cheap enough to call after every detection: construct one Recogniser (it
// maps the word forms once; the model and the permutations are linked in), then call
// Recognise with the bytes of each text. A Recogniser keeps working storage
// between calls: use one per thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Dictionary.h"
#include "Permutations.h"
#include "Utf8.h"

namespace kvrecog {

// How the words of two or more Cyrillic letters of a text are cased, and how
// its sentences start.
struct Casing {
  int faults = 0;        // words neither all small, all capitals nor Capitalised ("пРИВЕТ")
  int capitalWords = 0;  // words all in capitals
  // Sentences (after ". ", "! " or "? " that end a word of three or more
  // letters) whose first Cyrillic word begins with a small letter.
  int smallStarts = 0;
};

struct LatinWords;

// Steps applied to the input bytes, first to last. The result is Windows-1251.
using Chain = std::vector<Step>;

// A stretch of whole lines of a text and the chain that reads it.
struct Part {
  std::size_t start = 0;  // its first byte in the text
  std::size_t length = 0;
  std::size_t firstLine = 0;  // 1-based
  std::size_t lastLine = 0;
  Chain chain;
  bool operator==(const Part&) const = default;
};

struct Candidate {
  // With no parts, what reads the whole text; otherwise that of the part
  // with the most letters that a conversion reads.
  Chain chain;
  // A text whose lines are in different code pages (a reply that quotes a
  // letter in KOI8-R, a log gathered from several machines) is read part by
  // part, each part by its own chain, in order and together the whole text.
  std::vector<Part> parts;
  std::string output;        // Windows-1251; a character it lacks stands as '?'
  // The same result as it is written in UTF-8, with every character kept
  // (é, ≈, emoji) and bytes that were not valid UTF-8 kept as they came. For
  // a text left as it is, these are the input bytes themselves.
  std::string text;
  double letterScore = 0.0;  // letter-model log-probability minus the conversion and casing penalties
  double score = 0.0;        // letterScore plus the dictionary bonuses; the rank
  double frequentBonus = 0.0;  // the part of score for common words, which ranks conversions but never outweighs the text as it stands
  double dictionary = 0.0;   // share of the letters of the Russian words checked that the dictionary knows, 0..1
  int wordLetters = 0;       // letters of the Russian words checked (0: no word to check)
  int knownLetters = 0;      // ... of them, those in words the dictionary knows
  int nameLetters = 0;       // ... of them, those in Capitalised words it does not know (names)
  int capitalNameLetters = 0;  // ... those in words in capitals it does not know, where every letter is a capital
  int frequentLetters = 0;   // letters of the Russian words checked, one-letter words too, in common words (IsFrequentWord)
  int conversions = 0;       // steps that count as conversions
  int casingFaults = 0;      // words whose letters are neither all small, all capitals nor Capitalised
  // Bytes that a strict reading of UTF-8 as Windows-1251 lost ("Р�" for "И"),
  // put back by the chain's UTF-8 layers (LostByteFill), in the text read.
  int restored = 0;
  // Letters that a strict reading as Western European lost ("Ñ�"), which
  // the words around them chose (LostLetterChooser): guesses.
  int guessed = 0;
};

enum class Verdict {
  Apply,                  // apply the first candidate
  AlreadyReadable,        // the text needs no conversion
  NoConfidentConversion,  // leave the text as it is
};

// The most readings a Result holds.
inline constexpr std::size_t kMaxCandidates = 5;

struct Result {
  Verdict verdict = Verdict::NoConfidentConversion;
  // Up to five distinct readings, best first. With Apply the first is the one
  // to apply; with AlreadyReadable the first is the text as it stands (its
  // `text` the input bytes); otherwise the text stays and these are only
  // suggestions. Readings that differ only in letter case count as one.
  std::vector<Candidate> candidates;
  // Why the text was left alone, in English; empty with Apply.
  std::string reason;
  // How far the first candidate's score is ahead of the next reading that
  // reads some letter differently (natural-log units; negative when the text
  // as it stands goes first although a conversion scores higher); infinity
  // when there is none.
  double margin = 0.0;
  // Whether the input was read as UTF-8 (perhaps with a few invalid bytes).
  bool utf8Input = false;
};

// Tuning of the ranking, in natural-log units.
struct RecogSettings {
  double conversionPenalty = 5.0;  // per conversion
  double readingPenalty = 2.0;     // instead, for a text simply read in another code page (x->win)
  double ownTablePenalty = 1.0;    // besides, for one step of the program's own table where it differs from the standard one
  double dictionaryBonus = 2.0;    // per letter in a dictionary word
  double frequentBonus = 1.0;      // besides, per letter in one of the most frequent words (IsFrequentWord)
  double missingPenalty = 20.0;    // per control, private or replacement character that UTF-8 decoding met
  double invalidPenalty = 4.0;     // per run of bytes that a text read as UTF-8 keeps raw
  double utf8Coincidence = 8.0;    // per valid multibyte sequence, for reading UTF-8 as an 8-bit code page
  double casingPenalty = 9.0;      // per word in mixed case ("пРИВЕТ"); all small, all capitals and Capitalised are normal
  // Between readings that differ only in case (the letter model cannot tell
  // them apart), what speaks against each: per word in capitals, and at most
  // in all, so that a longer chain into small letters wins only by one
  // conversion or so; per sentence that a reading starts with a small
  // letter, and at most in all, so that a text written without capitals
  // does not lose to a reading in capitals two conversions away.
  double capitalsPenalty = 5.5;
  double maxCapitalsPenalty = 7.0;
  double smallStartPenalty = 8.0;
  double maxSmallStartPenalty = 12.0;
  // Latin words keep their case through every conversion, and a text written
  // in capitals has them in capitals too: what a reading with Cyrillic words
  // in capitals costs when some Latin word is not in capitals, and what one
  // without them costs when every Latin word is.
  double latinSmallPenalty = 10.0;
  double latinCapitalsPenalty = 5.0;
  double minLetterAverage = -3.4;  // per symbol, below which a reading is not Russian
  double minShortAverage = -4.5;   // the same for a text too short to judge by minLetterAverage
  double minDictionary = 0.5;      // a reading with this share of known letters is Russian anyway
  // A conversion is applied only when its lead over the next reading is at
  // least marginFloor + marginShort / (its Cyrillic letters): the less text,
  // the clearer the lead must be. Otherwise the text is left alone.
  // bench/quality/tune_margin.py shows the choice on held-out text.
  double marginFloor = 0.5;
  double marginShort = 10.0;
  // The same, instead of marginShort, for a conversion of one or two steps
  // when the text as it stands reads as nothing (no known word, no Russian
  // by its letters): leaving it alone keeps no readable text, and the lead
  // only has to tell the readings apart.
  double marginShortUnreadable = 3.0;
  // And this where the text as it stands holds signs that Russian text never
  // holds or words in mixed case.
  double marginShortUnlikeRussian = 1.0;
  int rerank = 10;                 // candidates re-ranked by the dictionary
  // Bytes of a candidate whose words are looked up: the same stretch of text
  // for every reading, however it splits into words.
  int checkedBytes = 1024;
};

class Recogniser {
 public:
  // `wordsPath` is the word-form file (see Dictionary); when it is missing
  // (or `wordsPath` is empty) the built-in word list serves.
  explicit Recogniser(const std::string& wordsPath = DefaultWordsPath(), RecogSettings settings = {});

  // Reads a text as a whole, or part by part where its lines are in
  // different code pages and one reading would garble some of them.
  Result Recognise(std::string_view bytes);

  const Dictionary& Words() const { return dictionary_; }
  const RecogSettings& Settings() const { return settings_; }

 private:
  // A permutation's index in Permutations(): the set has fewer than 0xFFFF,
  // and the tables by permutation are touched page by page.
  using PermIndex = std::uint16_t;
  // One reading of the input that the permutations apply to: the bytes
  // themselves, UTF-8 decoded with layers of "UTF-8 read as" undone, or its
  // characters written back as the bytes of a Latin page they were read from.
  struct Base {
    std::string bytes;
    Chain prefix;  // the UTF-8 steps that led from the input to `bytes`
    std::vector<KeptChar> kept;  // characters that Windows-1251 lacks, beside `bytes`
    int conversions = 0;
    double penalty = 0.0;  // what the reading itself costs, besides its conversions
    std::size_t layerSequences = 0;  // multibyte sequences of the UTF-8 layer undone last
    int restored = 0;  // bytes of its UTF-8 layers that a strict reading lost, put back (LostByteFill)
    int guessed = 0;   // letters lost to a strict reading as Western European, chosen (LostLetterChooser)
    // Read only as it stands: its letters were chosen for the text they make.
    bool asItStandsOnly = false;
    // The bytes themselves with the frames of a table drawn in this code page
    // set aside in `kept` ('?' in their place), read only by the readings of
    // that page; 0: none.
    char framesOf = 0;
  };
  struct Scored {
    double letterScore;
    double average;  // model log-probability per symbol
    bool shortText;  // too short for its average to say much
    std::uint32_t base;
    std::uint32_t perm;
    int conversions;
    // The casing of its first kCasingScan bytes, once the letter score has
    // paid for their words in mixed case.
    Casing paid{};
  };
  // Readings that put the same letter classes (small, capital, no letter)
  // on the bytes present share a casing: remembered per base, by that pattern.
  struct CasingSlot {
    std::array<std::uint64_t, 4> pattern;
    Casing casing;
    std::uint32_t generation;
  };
  Result RecogniseWhole(std::string_view bytes);
  // Where the reading of a whole text garbles some of its lines and those
  // lines read as Russian by another chain, or as they stand, puts a reading
  // part by part first (Parts.cpp).
  void ReadInParts(std::string_view bytes, Result& result);
  // How ReadInParts tells the parts: by how `whole` reads each line, which
  // reads a line that finds no better reading (Trusted) or is the best of
  // unsure readings (Untrusted); or each line by its own reading.
  enum class PartsMode { Trusted, Untrusted, EachLine };
  // Whether it put a reading part by part first. With `keptTells`, a line
  // of few letters is garbled too where `whole` reads characters it keeps
  // beside the text glued to letters.
  bool PartsBy(std::string_view bytes, const Chain& whole, PartsMode mode, Result& result, bool keptTells = false);
  // The same for UTF-8 whose applied reading (`applied`, of a UTF-8 step
  // first) garbles lines that read as Russian as they stand.
  bool Utf8PartsBy(std::string_view bytes, const Chain& applied, Result& result);
  // A text longer than ReadInParts reads, whose later chunks the reading of
  // its head garbles: read chunk by chunk (LongTextReader), put first.
  void ReadLongText(std::string_view bytes, Result& result);
  // Scores a reading made outside the ranking (of parts, or the text as it stands).
  void ScoreReading(Candidate& c, int conversions);
  bool inPart_ = false;  // recognising a part of a text: no parts within it
  void ScoreBase(std::size_t baseIndex);
  // Whether a base undoes a layer of UTF-8 read as a code page that was
  // valid UTF-8 and held nothing implausible; whether `s` reads it as it is.
  static bool IsMojibakeLayer(const Base& b);
  bool UndoesLayerOnly(const Scored& s) const;
  // Keeps `s` if it is among the best poolLimit_ readings so far.
  void Offer(const Scored& s);
  void CheckWords(Candidate& c);
  // What the dictionary and the frequent words say of a word, remembered
  // for the readings of one text, which share most of their words.
  struct WordFacts {
    bool known = false;
    bool frequent = false;
  };
  WordFacts FactsOf(std::string_view word);
  // Whether a word of letters is one: known to the dictionary, or, of one
  // letter, a common word.
  bool IsWordOfLetters(std::string_view word);
  // Whether `made` is a common word and `bare`, the same letters without the
  // one a reading put before them, is not ("Его" of "го").
  bool MakesCommonOfRare(std::string_view made, std::string_view bare);
  // Whether `to`, of the same length as `from` (both Windows-1251), differs
  // from it only in words of letters alone as `from` stands that the
  // dictionary knows in neither, case aside: a reading that mends no word
  // ("Кемпбелл - челвоек" as "Сеотченн - бенюрем"). A one-letter word
  // counts as known when it is a common one.
  bool EditsUnknownWordsOnly(std::string_view from, std::string_view to);
  // Whether `to`, of the same length as `from` (both Windows-1251), differs
  // from it only in Russian capitals that start words standing alone, and
  // makes each a common word where `from` makes no word ("Ы" as "Я",
  // "Че" as "Не") or, of two letters and where `ofRareWords`, a rare one
  // ("Шу" as "Ну"). Of longer words a capital is as often a name's
  // ("Веснота", not "Теснота"); a capital alone before a full stop, an initial.
  bool CapitalsMakeLikelierWords(std::string_view from, std::string_view to, bool ofRareWords);
  // Whether `to`, of the same length as `from` (both Windows-1251), differs
  // from it only in words glued to a sign beyond ASCII in either reading,
  // each a word the dictionary knows as `from` stands (a common one, if of
  // one letter) and, unless `evenIntoWords`, not as `to` reads it: "—Этот"
  // as "‘Отот", "…Южный" as "Еёжный"; "…Осел" as "”стел".
  bool UnmakesGluedWordsOnly(std::string_view from, std::string_view to, bool evenIntoWords);
  // Whether `to` differs from `from` only where a sign that people glue
  // before words (IsLeadingSign1251) stands before a word, and `to` has a
  // capital there that makes no better word of it: the word is known (a
  // common one, if of one letter) and the capital makes no common word of a
  // rare one ("—да" as "Зда"), or neither is known ("…профайлере" as
  // "Епрофайлере").
  bool CapitalsOnlyReplaceSignsBeforeWords(std::string_view from, std::string_view to);
  // Whether `to`, of the same length as `from` (both Windows-1251), reads
  // every letter that both hold as `from` does, case aside, and puts some of
  // them in the other case, besides signs read as other signs, signs
  // standing alone read as letters and the other way round ("свежий, € №
  // послед" as "СВЕЖИЙ, ‚ а ПОСЛЕД"), and signs glued to a word read as
  // letters that mend no word ("«ВОССТАНОВИТЬ" as "Увосстановить").
  bool FlipsCaseOnly(std::string_view from, std::string_view to);
  // Whether `letters`, of the same length as `signs` (both Windows-1251),
  // differs from it only where `signs` holds a sign (or '?', a character
  // Windows-1251 lacks) and `letters` a capital that starts a word: an
  // initial ("Ф." for "”.") or the first letter of a word of small letters
  // that the dictionary knows, or whose rest it does not know either
  // ("Власов" for "‚ласов"; not "Жслово" for "„слово").
  bool CapitalsReadAsSignsOnly(std::string_view signs, std::string_view letters);
  // Whether Windows-1251 `text` reads as Mac Cyrillic of small letters does:
  // its bytes beyond ASCII are small letters, which the two code pages
  // share, and "Я", which is Mac Cyrillic's "я"; and a word that starts with
  // "Я" stands after small letters, in the middle of a sentence, where the
  // dictionary knows it in small letters ("если Ядро собрано" for "если ядро
  // собрано"; not "в Ялте", a name).
  bool ReadsAsMacSmallLetters(std::string_view text);
  // What reading `base` through `perm` costs for its chain, and what a
  // casing costs beside the Latin words of a text.
  double ChainPenalty(const Base& base, std::uint32_t perm) const;
  double CasingCost(const LatinWords& latin, const Casing& casing) const;
  // `s` again, read by the member of its group (the readings with the same
  // letters, case aside) whose chain and casing over the whole analysed text
  // cost least.
  Scored RegroupByWholeCasing(const Scored& s) const;
  // The casing of the first `limit` bytes of a base read through a permutation.
  Casing PermCasing(const Base& base, std::uint32_t perm, std::size_t limit) const;
  // The same, through the memo of the base being scored (`present`: its high
  // bytes less 0x80, as ScoreBase lists them).
  Casing MemoCasing(const Base& base, std::uint32_t perm, const std::uint8_t* present, std::size_t presentCount);

  Dictionary dictionary_;
  RecogSettings settings_;
  // Working storage, kept between calls so that scoring allocates nothing.
  std::vector<Base> bases_;
  // The best readings of all bases by letter score, a heap with the worst
  // on top: only the head of the ranking is ever looked at again.
  std::vector<Scored> pool_;
  std::size_t poolLimit_ = 0;
  // The text as it stands, kept even when it is not among the best.
  Scored standing_{};
  // The text as it stands read as Mac Cyrillic, where ReadsAsMacSmallLetters.
  Scored macSmall_{};
  // The text as it stands read by the member of its group that mends the
  // words in mixed case that come after the first lines.
  Scored lateMended_{};
  // The best reading that undoes a layer of UTF-8 read as a code page and
  // nothing else, kept likewise: such a layer is no coincidence, however
  // unlikely its letters ("ЖКХ").
  std::optional<Scored> undone_;
  std::uint32_t standingBase_ = 0;
  std::vector<std::uint8_t> tokens_;
  std::vector<std::uint32_t> keys_;
  std::vector<std::uint8_t> t1_, t2_, t3_;
  std::vector<float> weight_;
  std::vector<PermIndex> unique_;
  std::unique_ptr<float[]> unigram_;  // by permutation
  std::unique_ptr<std::uint32_t[]> hashes_;  // by permutation
  std::vector<std::uint32_t> hashSlots_;  // readings by the symbols of the bytes present
  std::vector<CasingSlot> casingSlots_;
  std::uint32_t casingGeneration_ = 0;
  std::size_t casingUsed_ = 0;
  struct WordSlot {
    std::uint32_t generation = 0;
    std::uint32_t offset = 0;  // in memoWords_
    std::uint32_t length = 0;
    WordFacts facts;
  };
  std::vector<WordSlot> wordSlots_;
  std::string memoWords_;
  std::uint32_t wordGeneration_ = 0;
  std::size_t wordsUsed_ = 0;
  std::vector<PermIndex> firstMember_;  // by a group's first permutation: its second, or none
  std::unique_ptr<PermIndex[]> lastMember_;  // ... its last so far
  std::unique_ptr<PermIndex[]> cheapest_;    // ... its member with the least chain penalty
  std::unique_ptr<PermIndex[]> nextMember_;  // by permutation: the next member of its group
  std::vector<char32_t> decoded_[4];
  std::string rulesText_;  // UTF-8 in Windows-1251 for the rules of other languages
  bool rawReadingOnly_ = false;
};

// The display form of a chain, UTF-8: each step's text followed by two spaces.
// "koi—>win" the program's own table, "koi=>win" the standard table,
// "utf-8—>koi" reading UTF-8 and writing KOI8-R (undoing "UTF-8 read as KOI8-R"
// when it ends in a code page other than win), "utf-8—>lat" writing the
// Western European page (undoing text read as Windows-1252 or ISO 8859-1),
// "utf-8—>437" writing code page 437.
std::string ChainText(const Chain& chain);
std::string StepText(const Step& step);

// When the last step of `chain` reads bytes in a code page ("dos—>win"),
// the characters of that page that Windows-1251 lacks, by the byte the step
// writes for them less 0x80 (0 where Windows-1251 has the character);
// otherwise nullptr.
const std::array<char32_t, 128>* CharsLastReadingKeeps(const Chain& chain);

// Whether byte `x` of an output stands for a character that the reading
// with `keeps` (CharsLastReadingKeeps of its chain) keeps and Windows-1251 lacks.
inline bool KeptByReading(const std::array<char32_t, 128>* keeps, std::uint8_t x) {
  return keeps != nullptr && x >= 0x80 && (*keeps)[x - 0x80u] != 0;
}

// A chain that ends by reading bytes in a code page ("dos—>win") reads them
// with that page's own characters: those Windows-1251 lacks (the frames of a
// table drawn in DOS 866, "┌──┐"; Mac Cyrillic's "≤") are kept beside `out`,
// which holds '?' in their place. `kept` is sorted by position and stays so.
void KeepReadingChars(const Chain& chain, std::string& out, std::vector<KeptChar>& kept);

// Applies a chain to bytes step by step, the plain way, into Windows-1251
// ('?' for a character it lacks). The last UTF-8 step keeps going over bytes
// that are not UTF-8 (each becomes '?'); returns false when an earlier one,
// undoing a layer, meets them or a character that its code page lacks.
// `words` chooses the letters that a strict reading as Western European lost
// (LostLetterChooser): pass the recogniser's to get its candidates' output.
bool ApplyChain(std::string_view bytes, const Chain& chain, std::string& out, const Dictionary* words = nullptr);
// Whether a chain reads a text as it stands: none, or UTF-8 read as UTF-8.
bool ReadsAsItStands(const Chain& chain);

// The same, into UTF-8 with every character kept and bytes that were not
// UTF-8 kept as they came; for an empty chain, the bytes themselves.
bool ApplyChainText(std::string_view bytes, const Chain& chain, std::string& text, const Dictionary* words = nullptr);

const char* VerdictName(Verdict v);  // "apply", "already readable", "no confident conversion"

}  // namespace kvrecog
