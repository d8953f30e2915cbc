// UTF-8 read as Western European text by a reader that had no character for
// the five bytes Windows-1252 leaves undefined and wrote "�" for them (or
// "?" once the text was saved again): "Ð¡Ð¿Ð°Ñ�Ð¸Ð±Ð¾" for "Спасибо". Each
// such byte was the second of a Russian letter: after 0xD0 "Ё" (0x81), "А"
// (0x90) or "Н" (0x9D), after 0xD1 "с" (0x81), "э" (0x8D) or "я" (0x8F)
// (0x8D and 0x8F after 0xD0 make no Russian letter). Which one,
// the letters around it tell: the letter model chooses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Utf8.h"

namespace kvrecog {

// `Step::to` of a UTF-8 layer of the Western page that puts such letters
// back; kDroppedLetters where the reader dropped such bytes, writing nothing
// for them, so that a "?" after "Ð" or "Ñ" is the text's own ("у вас?").
inline constexpr char kLostLetters = 'L';
inline constexpr char kDroppedLetters = 'D';
constexpr bool MarksLostLetters(char to) { return to == kLostLetters || to == kDroppedLetters; }

// The characters that stand for a lost letter between the layer and the
// choice: what the lead byte makes with a continuation byte that no Russian
// text holds (U+0400 "Ѐ", U+0470 "Ѱ").
inline constexpr char32_t kLostAfterD0 = 0x0400;
inline constexpr char32_t kLostAfterD1 = 0x0470;
constexpr bool IsLostLetter(char32_t c) { return c == kLostAfterD0 || c == kLostAfterD1; }

// Writes a text read as the Western page back as its bytes, a "�" or "?"
// after "Ð" or "Ñ" as the continuation byte that marks a lost letter, and
// that byte after "Ð" or "Ñ" where nothing stands for it (a reader that
// dropped what it could not read), and after one that ends the text. With
// `drops` (DropsLostBytes), a "?" after "Ð" or "Ñ" is the text's own, the
// byte before it dropped too.
// Returns false at the first character the page lacks; `lost` counts the marks.
bool EncodeWesternMarkingLost(const std::vector<char32_t>& text, std::string& out, int& lost, bool drops);

// Whether a reader of UTF-8 as the Western page dropped the bytes it could
// not read: "Ð" or "Ñ" stands before a character that is no continuation
// byte there, nor "�" or "?".
bool DropsLostBytes(const std::vector<char32_t>& text);

// The byte a mark after `lead` (0xD0 or 0xD1) writes instead of "�" or "?".
std::uint8_t LostLetterMark(std::uint8_t lead);

// Chooses the letters that marks stand for, a word at a time: of the
// letters each mark may stand for, the combination the dictionary knows
// ("сейчас", not "сейчая"), a common word before a rare one ("эта", not
// "ста"), that the letter model likes best, or the one it likes best where
// the dictionary knows none. The model reads the word
// between the two symbols before it and the one after it. A word is a run
// of Russian letters and marks, at most kLostWordLetters long (a longer run
// is cut, and the symbol after a cut is a space). A symbol is that of a
// Windows-1251 byte; a run of ASCII white space, or of other ASCII, is one;
// a character Windows-1251 lacks is a sign.
inline constexpr std::size_t kLostWordLetters = 48;
// Words with more marks than this are chosen mark by mark.
inline constexpr std::size_t kLostMarksTried = 6;

class Dictionary;

class LostLetterChooser {
 public:
  explicit LostLetterChooser(const Dictionary* words) : words_(words) {}
  // The symbol of one item of the text: a Windows-1251 byte, or (byte < 0)
  // a character Windows-1251 lacks.
  static std::uint8_t SymbolOfItem(int byte);
  // Whether an item belongs to a word: a Russian letter, or a mark.
  static bool InWord(int byte, char32_t c);
  // Feeds the symbol of an item written, so that the next choice knows what came before.
  void Written(std::uint8_t symbol);
  // Puts letters in a word's bytes where `marks` (of the same length) holds
  // a mark (0 elsewhere); `after` is the symbol after the word. Does not
  // feed the word's symbols.
  void ChooseWord(std::string& word, const std::vector<char32_t>& marks, std::uint8_t after) const;

 private:
  double Score(const std::string& word, std::uint8_t after) const;
  const Dictionary* words_;
  std::uint8_t before_[2] = {0, 0};  // kSpace: the text's start
};

// Chooses the characters that marks stand for in a layer that is UTF-8 read
// as code page `page` again (UTF-8 read as Windows-1251, saved, then read as
// Western European that lost bytes: "Ð Ð": "Р�"). Each mark stands for one
// of the characters whose second byte Windows-1252 lacks ("Ё", "Џ", "А",
// "Н" after 0xD0; "с", "э", "я" after 0xD1); in the page, the character
// before it is the first byte of a Russian letter and this one its second:
// in Windows-1251 "Ё" (0xA8) after "Р" makes "Ш", "Џ" (0x8F) after "С" "я".
// The byte of the character chosen, or -1 where no one or several make a
// letter.
int LostInLayerByte(char page, std::uint8_t lead, char32_t mark);
// Puts the characters so chosen in `text`: how many, or -1 where a mark
// has no such choice (and then changes nothing).
int ChooseLostInLayer(std::vector<char32_t>& text, char page);

// Puts the letters back in a reading of Windows-1251 bytes with the
// characters they lack beside them (sorted): each mark among `kept` becomes
// its letter in `bytes`. Returns how many.
int ResolveLostLetters(std::string& bytes, std::vector<KeptChar>& kept, const Dictionary* words);

}  // namespace kvrecog
