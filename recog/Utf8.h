// UTF-8 and the Unicode characters of the five code pages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvrecog {

// Decodes strict UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF) into code points appended to `out`. Returns false, leaving `out`
// in an unspecified state, on the first malformed sequence.
bool DecodeUtf8(std::string_view bytes, std::vector<char32_t>& out);

// A byte that is not part of valid UTF-8 kept as it is: byte b (0x80..0xFF)
// stands as the lone surrogate U+DC00 + b, which no valid UTF-8 can hold.
inline constexpr char32_t kEscapedByteFirst = 0xDC80;
inline constexpr char32_t kEscapedByteLast = 0xDCFF;
inline bool IsEscapedByte(char32_t c) { return c >= kEscapedByteFirst && c <= kEscapedByteLast; }

struct Utf8Counts {
  std::size_t multibyte = 0;  // valid sequences of two to four bytes
  std::size_t invalid = 0;    // runs of bytes that are not valid UTF-8, besides `cut`
  std::size_t cut = 0;        // bytes of a sequence that the end of the text cut short
};

// Decodes UTF-8 into code points appended to `out`, keeping every byte of a
// malformed sequence as an escaped byte. Never fails; returns what it met.
Utf8Counts DecodeUtf8Lenient(std::string_view bytes, std::vector<char32_t>& out);

// Whether `bytes` look like UTF-16 (as Windows Notepad saves "Unicode"): in
// most pairs of bytes, the one of the same parity is 0x00 or 0x04, the high
// byte of Latin and Cyrillic characters, which 8-bit text never holds.
bool LooksLikeUtf16(std::string_view bytes);

// True when `bytes` is strict UTF-8 holding at least one character past ASCII.
bool IsUtf8WithNonAscii(std::string_view bytes);

// The length of the UTF-8 sequence that `lead` starts (2..4), 0 when no
// sequence starts so.
int Utf8SequenceLength(std::uint8_t lead);
// Whether `b` may follow `lead` as the second byte of a sequence: its range
// depends on the lead, which rules out overlong forms, surrogates and values
// past U+10FFFF.
bool Utf8SecondByteFits(std::uint8_t lead, std::uint8_t b);

// Appends the UTF-8 form of one code point; an escaped byte is written back
// as the byte itself.
void AppendUtf8(std::string& out, char32_t c);

// The Western European code page that Cyrillic text and UTF-8 are most often
// read as by mistake ("Ïðèâåò", "ÐŸÑ€Ð¸Ð²ÐµÑ‚"): Windows-1252, whose bytes
// 0x80..0x9F also stand for the C1 controls of their numbers, as ISO 8859-1
// reads them. No table of the five reads it; UTF-8 layers write it.
inline constexpr char kWesternPage = 'W';
// IBM PC's code page 437, that programs read DOS 866 as where they know no
// other (names in zip archives, "ä«¬π¼Ñ¡Γ" for "Документ").
inline constexpr char kDosLatinPage = 'P';
// Whether UTF-8 read as `code` was read as Latin text, not Cyrillic.
constexpr bool IsLatinPage(char code) { return code == kWesternPage || code == kDosLatinPage; }

// The Unicode character of byte `b` in code page `code` ('A'..'E' or a
// Latin page); bytes below 0x80 are ASCII; 0 where the code page leaves the
// byte undefined.
char32_t CodePageChar(char code, std::uint8_t b);

// The same, one to one: a byte that the page leaves undefined (Windows-1251's
// 0x98) stands for the C1 control of its number.
char32_t PageChar(char code, std::uint8_t b);

// The byte of character `c` in code page `code`, or -1 when it has none. A
// byte that the code page leaves undefined is the C1 control of its number.
int CodePageByte(char code, char32_t c);

// Encodes code points into a code page. Characters it lacks become '?';
// returns how many did.
int EncodeCodePage(const std::vector<char32_t>& text, char code, std::string& out);

// Encodes code points into a code page that holds every one of them. Returns
// false at the first it lacks, leaving `out` in an unspecified state.
bool EncodeCodePageWhole(const std::vector<char32_t>& text, char code, std::string& out);

// Writing the characters of UTF-8 that was read as Windows-1251 back as the
// bytes they were read from, where a strict reading lost some: Windows-1251
// leaves 0x98 undefined, and decoders that know no character for it put "�"
// in its place (often "?" once the text is saved again), or drop it. That
// byte is the second of "И" (0xD0 0x98, read as "Р�") and the last of "‘"
// (0xE2 0x80 0x98, "вЂ�"). Where a sequence of the layer waits for a
// continuation byte, "�" or "?" stands for 0x98, and so does nothing when
// 0x98 is the only byte the sequence lacks (once a byte was found missing
// so, a "?" is the text's own). Characters go in one at a time, so that a
// stream can write them too.
class LostByteFill {
 public:
  static constexpr std::uint8_t kLostByte = 0x98;
  struct Action {
    bool lostBefore = false;  // write 0x98 before the character
    bool replaces = false;    // write 0x98 instead of the character
  };
  // The next character, with its byte in Windows-1251 (-1 when it has none).
  Action Next(char32_t c, int byte);
  // The end of the text: whether 0x98 goes last. A sequence that waits for
  // it there was cut short, unless the reading dropped such bytes before.
  bool Finish();
  // Bytes put back so far, and of them those where nothing stood.
  int Restored() const { return restored_; }
  int Dropped() const { return dropped_; }

 private:
  bool Fits(std::uint8_t b) const;
  void Start(int byte);
  std::uint8_t lead_ = 0;
  int have_ = 0;  // bytes of the sequence so far
  int need_ = 0;  // continuation bytes it still waits for
  int restored_ = 0;
  int dropped_ = 0;
};

// The same for Windows-1251 bytes of such a text ("?" or nothing where 0x98
// was): writes them to `out` with the lost bytes put back and returns how
// many were; `dropped`, if given, gets how many of them stood nowhere.
int FillLostBytes(std::string_view bytes, std::string& out, int* dropped = nullptr);

// Encodes code points into a code page that holds every one of them, as
// EncodeCodePageWhole, putting back into Windows-1251 ('A') the bytes that a
// strict reading lost (LostByteFill); `restored` counts them.
bool EncodeLayer(const std::vector<char32_t>& text, char code, std::string& out, int& restored);

// Turns the escaped bytes of a decoded layer (bytes of `code` that made no
// UTF-8, as a character cut short where the text ends) back into the
// characters they were read as in that code page ("Р" of "Р" alone).
void ReadEscapedBytesIn(std::vector<char32_t>& text, char code);

// A character that a code page lacks, kept beside the encoded bytes: `at`
// is its position in them, where a '?' holds its place.
struct KeptChar {
  std::uint32_t at;
  char32_t c;
};

// Encodes code points into a code page like EncodeCodePage, and appends each
// character it lacks to `kept`. Returns how many it lacked.
int EncodeCodePageKeeping(const std::vector<char32_t>& text, char code, std::string& out,
                          std::vector<KeptChar>& kept);

// The UTF-8 text of Windows-1251 bytes with the characters kept beside them
// (sorted by position) put back in their places.
std::string Win1251ToText(std::string_view bytes, const std::vector<KeptChar>& kept);

// Bytes of a code page as UTF-8 (undefined bytes become U+FFFD).
std::string CodePageToUtf8(std::string_view bytes, char code);

}  // namespace kvrecog
