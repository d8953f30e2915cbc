// The window's text between the engine's Windows-1251 bytes and the outside
// world, and its sixth outside code page, UTF-8.
//
// The engine works on Windows-1251 bytes; the editor, the clipboard and UTF-8
// files hold characters that Windows-1251 lacks (é, ≈, ✓, emoji). TWideText
// keeps those characters beside the bytes, at the positions where the bytes
// hold '?', so that every conversion between code pages, which keeps ASCII
// and the length, passes them through unchanged.
#pragma once

#include <QString>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "Codepages.h"

// UTF-8 as the window's outside code page: the code after MAC ('A' + 5).
inline constexpr EncFun::TEncCode kUtf8Page = EncFun::CodeAt(EncFun::kCodeCount);
inline constexpr int kPageCount = EncFun::kCodeCount + 1;
constexpr bool IsBytePage(EncFun::TEncCode page) { return EncFun::IsCode(page); }

// A byte of a UTF-8 text that is not UTF-8 stands in the window as the lone
// surrogate kRawByteBase + byte, which no valid text holds and which is
// written back as the byte itself.
inline constexpr char32_t kRawByteBase = 0xDC00;
inline constexpr char32_t kByteOrderMark = 0xFEFF;

struct TExtraChar {
  std::size_t At;  // position in the bytes, where '?' stands
  char32_t Char;
  bool operator==(const TExtraChar&) const = default;
};

struct TWideText {
  std::string Bytes;               // Windows-1251 (or a code page's bytes), '\n' line breaks
  std::vector<TExtraChar> Extras;  // in order of position
  bool operator==(const TWideText&) const = default;
};

// Qt's text (U+2029 or '\n' as line breaks) and back. A character outside
// Windows-1251 becomes '?' in the bytes and an extra character.
TWideText WideFromQString(const QString& text);
QString WideToQString(const TWideText& text);

// Converts the bytes; the extra characters stay where they are.
void RecodeWide(TWideText& text, EncFun::TEncCode from, EncFun::TEncCode to);

// UTF-8 bytes as text: characters Windows-1251 has become its bytes, others
// extras, bytes that are not UTF-8 raw-byte characters (see kRawByteBase);
// `invalid` receives their count. Line breaks are left as they are.
TWideText WideFromUtf8(std::string_view bytes, int* invalid = nullptr);
// The text as UTF-8, raw-byte characters as their bytes.
std::string WideToUtf8(const TWideText& text);
// Whether every byte belongs to strict UTF-8, as WideFromUtf8 reads it
// (plain ASCII is UTF-8 too). Stops at the first byte that is not.
bool IsStrictUtf8(std::string_view bytes);

// The extra characters that writing the text in an 8-bit code page puts '?'
// for; a byte-order mark at the very start is dropped instead, not counted.
int UnwritableCount(const TWideText& text);

// CR LF, lone CR and lone LF each become '\n'.
QString NormalizeLineBreaks(const QString& text);
// The first line break of a text ("\r\n", "\n" or "\r"); CR LF when it has none.
std::string LineBreakOf(std::string_view bytes);

// ------------------------------------------------------------ outside forms

// The editor's text (Windows-1251 plus extras) written out in `page` and the
// same outside bytes read in `view`: what pressing another encoding button
// shows. Any page may be UTF-8. From UTF-8 to an 8-bit code page, the
// characters Windows-1251 lacks stay characters, so that from `page` to
// `view` and back gives the text back unchanged (unless its 8-bit bytes
// happen to spell such a character in UTF-8).
TWideText ViewIn(const TWideText& editor, EncFun::TEncCode page, EncFun::TEncCode view);

// Bytes from outside (a file, '\n' line breaks) read in `page`.
TWideText ReadOutside(std::string_view bytes, EncFun::TEncCode page);

// The editor's text written in `page` for a file or the clipboard. In UTF-8
// every line break becomes `lineBreak` and nothing is added; in an 8-bit
// code page every line is followed by CR LF and each extra character becomes
// '?' (`replaced` receives how many).
std::string WriteOutside(const TWideText& editor, EncFun::TEncCode page, std::string_view lineBreak,
                         int* replaced = nullptr);

// The bytes the recogniser sees for text that came as characters (the
// clipboard, the editor): its Windows-1251 form when that holds every
// character, else its UTF-8 form.
std::string IncomingBytes(const TWideText& text);
