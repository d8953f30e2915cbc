// What the recogniser judges a reading by besides its letter model: the
// letters and letter case of Windows-1251 text, words in mixed case, signs
// that differ between readings, and the rules that tell Western European,
// Ukrainian and Bulgarian text from Russian. Internal to the recogniser.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Recog.h"

namespace kvrecog {

// Only the start of a long text is judged.
inline constexpr std::size_t kMaxAnalysed = 16384;
// Bytes whose casing decides between readings that differ only in case.
inline constexpr std::size_t kCasingScan = 256;

// Box drawing and block elements ("┌──┐", "░▒▓"): the layout of a table
// or a frame, which a text's letters say nothing of.
constexpr bool IsLayoutChar(char32_t c) { return c >= 0x2500 && c <= 0x259F; }

// Whether `bytes` hold the frames of a table drawn in code page `code`: a
// run of one layout character of that page five or more long ("═════"), as
// no letter of a word runs.
bool HasFramesOf(std::string_view bytes, char code);

// Letters: ASCII, Russian in Windows-1251 (а..я, ё and their capitals), and
// the capitals of Windows-1251's Cyrillic letters.
bool IsAsciiLetter(std::uint8_t b);
bool IsRussianLetter(std::uint8_t b);
bool IsUpper1251(std::uint8_t b);

// Letters of Windows-1251 that Ukrainian has and Russian lacks: І і Ї ї Є є Ґ ґ.
bool IsUkrainianOnly(std::uint8_t b);

// ы ъ э ё and their capitals: Russian letters that Ukrainian lacks.
bool IsRussianOnly(std::uint8_t b);

// Russian and Ukrainian letters of Windows-1251.
bool IsCyrillic1251(std::uint8_t b);

// The small letter of a Windows-1251 letter; other bytes as they are.
std::uint8_t Lower1251(std::uint8_t b);
// A Windows-1251 text with its letters in small letters.
std::string Lowered1251(std::string_view text);

// Letter classes of a byte for CasingOf.
inline constexpr std::uint8_t kNotLetter = 0, kSmall = 1, kCapital = 2;
std::uint8_t LetterClass(std::uint8_t b);
// LetterClass of every byte.
const std::array<std::uint8_t, 256>& LetterClasses();

// The casing of the words of two or more Cyrillic letters of `p`, with the
// class of each byte from `cls`, and how its sentences start. Sentence ends
// are ASCII, the same in every reading of a text.
Casing CasingOf(const std::uint8_t* p, std::size_t n, const std::array<std::uint8_t, 256>& cls);

// Words of two Cyrillic letters or more, as CasingOf counts them.
int CountWords(std::string_view text);

// Latin words of two letters or more among the first kCasingScan bytes: those
// all in capitals ("HTTP") and the others ("m32rx", "Linux"). No conversion
// changes them, so they tell how the text around them was cased.
struct LatinWords {
  int capitals = 0;
  int others = 0;
};
LatinWords LatinWordsOf(std::string_view text);

// The Cyrillic letters of a reading, case folded: what tells readings apart.
std::string FoldedLetters(std::string_view output);

// Whether two readings read some letter differently: readings of one base
// that agree wherever both hold letters ("Учтите" and "“чтите") do not.
bool ReadDifferently(std::string_view a, std::string_view b);

// The bounds [first, last) of the run of Cyrillic letters around position i
// of `text`, which holds one.
std::pair<std::size_t, std::size_t> CyrillicWordAt(std::string_view text, std::size_t i);

// Whether a word of Cyrillic letters is all small, all capitals or Capitalised.
bool NormallyCasedWord(std::string_view word);

// Whether the character at i stands alone between spaces or line ends.
bool StandsAlone(std::string_view text, std::size_t i);

// Whether `to`, of the same length as `from` (both Windows-1251), reads some
// letter of Ukrainian alone (і ї є ґ) in a word of `from` as another
// character, and every other letter of its words as it stands, case aside
// ("слід" as "слёд", "РОЗМІРу" as "РОЗМ”Ру").
bool ChangesUkrainianLettersOnly(std::string_view from, std::string_view to);

// Whether `b` reads as `a` but for signs standing alone that became letters.
bool OnlyLoneSignsBecomeLetters(std::string_view a, std::string_view b);

// Whether `b`, of the same length as `a`, differs from it only where a sign
// of `a` standing alone or before a full stop, as an initial does, is a
// letter in `b` ("5 €. а тот" as "5 И. а тот").
bool LoneSignsBecomeLettersOnly(std::string_view a, std::string_view b);

// Whether `b`, of the same length as `a`, differs from it only where a
// Russian letter of `a` is a sign or another byte that is no such letter
// ("-- Г.Фильдинг" as "-- ‚.‘ильдинг"), and where a sign is another sign
// ("…. ГиБ" as "µ. “и‘"): a reading that takes letters away.
bool LettersBecomeSignsOnly(std::string_view a, std::string_view b);

// Whether `b`, of the same length as `a`, differs from it only where `a`
// holds a sign glued before a word's small letters and `b` a Russian capital
// ("—да" as "Зда"): the signs that Mac Cyrillic's capitals are, read as
// Windows-1251, made capitals again.
bool SignsBecomeCapitalsOnly(std::string_view a, std::string_view b);
// Whether `y` in place of byte `i` of `a` is such a capital.
bool CapitalBeforeSmallLetters(std::string_view a, std::size_t i, std::uint8_t y);

// Whether `b`, of the same length as `a`, differs from it only in Russian
// capitals that start words, each read as another ("Плик" as "Алик").
bool StartingCapitalsApartOnly(std::string_view a, std::string_view b);

// Whether `b`, of the same length as `a`, differs from it only in capitals
// that start words, each another capital that makes a common word ("Лни" as
// "Они", "Ф чего" as "С чего": Mac Cyrillic and Windows-1251 differ in
// their capitals).
bool CapitalsOnlySwapped(std::string_view a, std::string_view b);

// Whether `b`, of the same length as `a`, differs from it only where Mac
// Cyrillic's capitals read as Windows-1251 signs or Serbian letters became
// capitals again (glued before a word's small letters, standing alone as
// "О" and "Я" do, or as initials before a full stop), or its small "я",
// read as "Я", became "я" again; and at least one of those signs is one
// that Russian text never holds there ("Ѓиант Ћ богах", "стаей џ поплыву",
// "‚индовс", "-- ‡.”аткудинов"). Quotes, dashes, bullets and ellipses glued
// to a word are no such sign: people write them; nor is "€" before a full
// stop, which ends a price.
bool MacCapitalsReadAsSigns(std::string_view a, std::string_view b);

// Whether `x` and `y`, readings of `text` of its length, differ only where
// `text` holds a byte that Mac Cyrillic reads otherwise than Windows-1251
// among its letters: 0x80..0x9F, its capitals, and 0xDF, its "я".
bool ApartOnlyAtMacCapitals(std::string_view text, std::string_view x, std::string_view y);

// Signs that people glue before a word: a dash of direct speech, a list's
// bullet, an ellipsis (— – • …).
bool IsLeadingSign1251(std::uint8_t b);

// Whether `b` differs from `a` only where a sign stands alone at the start
// of a sentence in `a`, before small letters, and `b` has a capital there
// that is a common word of one letter ("‘ уважением" as "С уважением",
// "€ не трогайте" as "И не трогайте": Mac Cyrillic's capitals read as
// Windows-1251).
bool SignsBecomeOneLetterWordsOnly(std::string_view a, std::string_view b);
// The same where each of those signs is one that stands alone in no text
// ("‚", "Ђ", "џ": DOS 866's and Mac Cyrillic's capitals), the euro sign
// (Mac Cyrillic's "И"), or one that starts no sentence ("«", "»", "°":
// Windows-1251's capitals read as Mac Cyrillic): not a dash, bullet or
// double quote, which people put there.
bool NoTextSignsBecomeOneLetterWordsOnly(std::string_view a, std::string_view b);

// Whether `b` differs from `a` only where `a` has a sign standing alone in
// running text (or before a comma), beside a word of small letters, and `b`
// a Russian capital there, in three places at most ("сказала она: ╘ что"
// as "сказала она: И что", "между ® и Ѓ" as "между А и Б"). Such a sign is
// one that stands alone in no text, or one that `keptInA(i)` says the
// reading of `a` keeps though Windows-1251 lacks it (a frame of KOI8-R or
// DOS 866); where they differ, `keptInB(i)` must say `b`'s reading keeps
// no such character. With `otherCase`, the other letters may be in
// another case ("╘ ПОМНЮ" as "Я помню").
bool LoneSignsReadAsCapitals(std::string_view a, std::string_view b, const std::function<bool(std::size_t)>& keptInA,
                             const std::function<bool(std::size_t)>& keptInB, bool otherCase);

// Whether `a` holds one letter beyond ASCII, standing alone, that no
// language of these code pages writes alone (a capital such as "Ч" or "Т",
// or "ў"), and `b` differs from it only in making that letter a common
// Russian word of one letter ("в": KOI8-R, ISO 8859-5 and DOS 866 read as
// Windows-1251).
bool LoneLetterBecomesWord(std::string_view a, std::string_view b);

// Whether `a` and `b` hold the same letters in the same places and differ
// in signs only, or where a sign standing alone is a letter in the other.
bool SignsOnlyApart(std::string_view a, std::string_view b);

// Whether case-folded letters hold two different ones.
bool HasTwoLetters(std::string_view letters);

// Whether every Cyrillic letter of a Windows-1251 text stands alone as a
// common word of one letter (а в и к о с у я, in either case), as in "и в":
// not as an initial or abbreviation ("т. е.").
bool LettersAreOneLetterWordsOnly(std::string_view text);

// Whether the bytes beyond ASCII of a Windows-1251 text are Cyrillic
// letters, no more than an abbreviation has (kAbbreviationLetters), all of
// them capitals and none beside a Latin letter: "ЕНВД".
inline constexpr std::size_t kAbbreviationLetters = 6;
bool FewCapitalsOnly(std::string_view text);

// Whether the bytes beyond ASCII of a Windows-1251 text are Cyrillic
// capitals in words of no more than kAbbreviationWordLetters each (and none
// beside a Latin letter), as a list of abbreviations is: "ПФР, ФНС, ФСС".
inline constexpr std::size_t kAbbreviationWordLetters = 5;
bool AbbreviationsOnly(std::string_view text);

// How many runs of characters set aside beside a Windows-1251 text (`kept`,
// '?' in their place) stand between two Russian letters, inside a word.
int KeptInsideWords(std::string_view text, const std::vector<KeptChar>& kept);

// Whether two readings are the same text but for letter case.
bool SameFolded(std::string_view a, std::string_view b);

// Characters that no sensible text holds: C1 controls, private use, the
// replacement character and non-characters.
bool IsImplausible(char32_t c);

// Whether most high bytes stand in words that also hold ASCII letters (café,
// Müller): Western European text in an 8-bit code page.
bool IsWesternEuropean8(std::string_view bytes);

// The same for decoded text, where only Latin letters past ASCII count as
// high, and Cyrillic letters outnumbering them rule it out.
bool IsWesternEuropeanText(const std::vector<char32_t>& text);

// Quotes, dashes and the ellipsis of Windows-1251: „ “ ” ‘ ’ « » – — …
bool IsPunctuation1251(std::uint8_t b);

// The signs that stand around words or alone: those above, № and the bullet •.
bool IsWordSign1251(std::uint8_t b);

// Whether `text` (Windows-1251) holds a byte beyond ASCII that Russian text
// does not: neither a Russian letter, nor a sign of those above, nor a
// no-break space ("Ђёќ", "Х®Ѕ.").
bool HoldsNoRussianSign(std::string_view text);

// Stands, in decoded text written in Windows-1251 for the rules below, for a
// character that the page lacks (Windows-1251 leaves 0x98 undefined): part of
// the word it is glued to ("є┼╟╧" is no word), and no word alone ("─").
inline constexpr std::uint8_t kLacked1251 = 0x98;

// Nearly every word is written in the Ukrainian alphabet and normally cased
// (or is a unit of bytes: "кБ", "МіБ"), a tenth of the words hold і ї є ґ or
// are common words that only Ukrainian has ("що", "якщо", "його"), and none
// holds ы ъ э ё. Signs around a word (« » — № • …) are no part of it, a sign
// alone is no word, and the apostrophe ’ belongs to the word it stands in
// (пам’ять, об’єкт).
bool IsUkrainian1251(std::string_view bytes);

// Whether `b`, of the same length as `a`, reads most of `a`'s Cyrillic
// letters as other letters, makes no small letter a capital, and `a` holds
// none of Ukrainian's commonest words: a reading of the whole text, not one
// that bends Ukrainian's own letters into Russian ("типів" as "типов").
bool ReadsAllOverAsOtherLetters(std::string_view a, std::string_view b);

// а е и о у ъ ю я: the vowels of Bulgarian, small letters.
bool IsVowel1251(std::uint8_t b);

// Words of two or more letters that Bulgarian uses all the time and Russian
// never writes alone: се, че, ще, са, които, това, тази, този, тези.
bool IsBulgarianWord(std::string_view folded);

// Nearly every word is written in the Russian alphabet and normally cased,
// most not in capitals, none holds ы э ё (nor a Ukrainian letter), and one
// word in forty or more holds ъ before another letter (със, към, -ът) or is
// a word that only Bulgarian has (е, се, че, това). Russian writes ъ inside
// a word once in hundreds of words, and its ы э ё rule the rest out.
bool IsBulgarian1251(std::string_view bytes);

}  // namespace kvrecog
