/*
 * Carries text between Qt strings, UTF-8 and 8-bit code pages through one form: a byte per
 * character, with a side list for characters the bytes cannot hold. Readers fill that list in
 * ascending position while they append bytes, and writers walk the bytes with a single iterator
 * over it, so both must keep the same order. ViewIn, ReadOutside and WriteOutside build on these
 * converters and pick a path by whether each page is 8-bit or UTF-8. Nothing is shared between
 * calls; the text passed in holds all the state.
 */
#include "WideText.h"

#include <algorithm>
#include <cstdint>

#include "EditorText.h"
#include "Unicode.h"

namespace {

// Appends one character: its Windows-1251 byte, or '?' and an extra.
void Append(TWideText& text, char32_t ch) {
  const int byte = EncFun::UnicodeToWin1251(ch);
  if (byte != EncFun::kNoWin1251Byte) {
    text.Bytes += static_cast<char>(byte);
    return;
  }
  // The position is taken before '?' is appended, so At is the index of that '?'. A '?' typed by
  // the user has no entry, and that alone tells the two apart.
  text.Extras.push_back({text.Bytes.size(), ch});
  text.Bytes += '?';
}

// Starts at 0x80 because an ASCII byte always decodes, so only the upper half can be a stray byte.
bool IsRawByte(char32_t ch) { return ch >= kRawByteBase + 0x80 && ch <= kRawByteBase + 0xFF; }

void AppendUtf8Char(std::string& out, char32_t ch) {
  if (IsRawByte(ch)) {
    out += static_cast<char>(ch - kRawByteBase);
  } else {
    EncFun::AppendUtf8(out, ch);
  }
}

// The length of the UTF-8 sequence at `at` and its character; 0 when the
// bytes there are not strict UTF-8 (overlong forms, surrogates and values
// past U+10FFFF included).
std::size_t DecodeOne(std::string_view s, std::size_t at, char32_t& ch) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  const std::uint8_t lead = byte(at);
  std::size_t length = 0;
  char32_t min = 0;
  if (lead < 0x80) {
    ch = lead;
    return 1;
  }
  // C0 and C1 could only start overlong forms, and leads past F4 only values above U+10FFFF, so
  // both fall through to 0, as does a lone continuation byte. Example: D0 96 gives 0x10, then 0x10
  // << 6 | 0x16 = 0x416, Ж.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, ch = lead & 0x1Fu, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, ch = lead & 0x0Fu, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, ch = lead & 0x07u, min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the input is refused before any byte past it is read.
  if (at + length > s.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const std::uint8_t next = byte(at + i);
    if ((next & 0xC0u) != 0x80u) return 0;
    ch = (ch << 6) | (next & 0x3Fu);
  }
  // Catches what the lead byte alone cannot: E0 80 80 decodes to 0, below 0x800, and ED A0 80 to
  // the surrogate 0xD800.
  if (ch < min || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

TWideText WideFromQString(const QString& text) {
  TWideText out;
  out.Bytes.reserve(static_cast<std::size_t>(text.size()));
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    char32_t ch = c.unicode();
    // A valid pair becomes one character and one '?'. A lone surrogate passes through as it is,
    // which lets raw-byte characters survive a trip through the editor.
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      ch = QChar::surrogateToUcs4(c, text[i + 1]);
      ++i;
    } else if (ch == QChar::ParagraphSeparator) {
      ch = '\n';
    }
    Append(out, ch);
  }
  return out;
}

QString WideToQString(const TWideText& text) {
  QString out;
  out.reserve(static_cast<qsizetype>(text.Bytes.size() + text.Extras.size()));
  auto extra = text.Extras.begin();
  for (std::size_t i = 0; i < text.Bytes.size(); ++i) {
    // The iterator moves only on an exact match, so an entry out of order would block itself and
    // all after it, and their '?' would come out literally.
    if (extra != text.Extras.end() && extra->At == i) {
      const char32_t ch = extra++->Char;
      if (QChar::requiresSurrogates(ch)) {
        out += QChar(QChar::highSurrogate(ch));
        out += QChar(QChar::lowSurrogate(ch));
      } else {
        out += QChar(static_cast<char16_t>(ch));
      }
    } else {
      out += QChar(static_cast<char16_t>(EncFun::Win1251ToUnicode(static_cast<std::uint8_t>(text.Bytes[i]))));
    }
  }
  return out;
}

void RecodeWide(TWideText& text, EncFun::TEncCode from, EncFun::TEncCode to) {
  // Conversions keep ASCII, so the '?' of every extra stays in its place.
  if (from != to) EncFun::RecodeStr(text.Bytes, from, to);
}

TWideText WideFromUtf8(std::string_view bytes, int* invalid) {
  TWideText out;
  out.Bytes.reserve(bytes.size());
  int bad = 0;
  for (std::size_t at = 0; at < bytes.size();) {
    char32_t ch = 0;
    const std::size_t length = DecodeOne(bytes, at, ch);
    if (length == 0) {
      // Only one byte is skipped after a failure, so decoding can resume at the next. A text
      // ending in E2 89 gives two raw-byte characters and counts 2.
      Append(out, kRawByteBase + static_cast<std::uint8_t>(bytes[at]));
      ++bad;
      ++at;
    } else {
      Append(out, ch);
      at += length;
    }
  }
  if (invalid != nullptr) *invalid = bad;
  return out;
}

bool IsStrictUtf8(std::string_view bytes) {
  char32_t ch = 0;
  for (std::size_t at = 0, length = 0; at < bytes.size(); at += length) {
    length = DecodeOne(bytes, at, ch);
    if (length == 0) return false;
  }
  return true;
}

std::string WideToUtf8(const TWideText& text) {
  std::string out;
  out.reserve(text.Bytes.size() * 2);
  auto extra = text.Extras.begin();
  for (std::size_t i = 0; i < text.Bytes.size(); ++i) {
    if (extra != text.Extras.end() && extra->At == i) {
      AppendUtf8Char(out, extra++->Char);
    } else {
      EncFun::AppendUtf8(out, EncFun::Win1251ToUnicode(static_cast<std::uint8_t>(text.Bytes[i])));
    }
  }
  return out;
}

namespace {

bool StartsWithByteOrderMark(const TWideText& text) {
  return !text.Extras.empty() && text.Extras.front().At == 0 && text.Extras.front().Char == kByteOrderMark;
}

// The outside bytes of a text held in an 8-bit code page, as a UTF-8 reader
// meets them: the bytes themselves, each extra character in UTF-8.
std::string ByteStream(const TWideText& text) {
  std::string out;
  out.reserve(text.Bytes.size() + text.Extras.size() * 3);
  auto extra = text.Extras.begin();
  for (std::size_t i = 0; i < text.Bytes.size(); ++i) {
    if (extra != text.Extras.end() && extra->At == i) {
      AppendUtf8Char(out, extra++->Char);
    } else {
      out += text.Bytes[i];
    }
  }
  return out;
}

// Outside UTF-8 bytes as an 8-bit code page's bytes: every byte as it is,
// except that a character Windows-1251 lacks stays one extra character, so
// that it comes back unchanged when the view returns to UTF-8.
TWideText BytesKeepingExtras(std::string_view stream) {
  TWideText out;
  out.Bytes.reserve(stream.size());
  for (std::size_t at = 0; at < stream.size();) {
    char32_t ch = 0;
    std::size_t length = DecodeOne(stream, at, ch);
    // A character that Windows-1251 has is still split into its separate bytes: Ж stays D0 96,
    // while ≈ (E2 89 88) becomes one '?' with an extra.
    if (length > 1 && EncFun::UnicodeToWin1251(ch) == EncFun::kNoWin1251Byte) {
      out.Extras.push_back({out.Bytes.size(), ch});
      out.Bytes += '?';
    } else {
      // DecodeOne gives 0 for a stray byte; raising it to 1 copies that byte and keeps the loop
      // moving.
      length = std::max<std::size_t>(length, 1);
      out.Bytes.append(stream.substr(at, length));
    }
    at += length;
  }
  return out;
}

}  // namespace

int UnwritableCount(const TWideText& text) {
  // Only a mark at position 0 is left out; one further on counts like any other extra.
  return static_cast<int>(text.Extras.size()) - (StartsWithByteOrderMark(text) ? 1 : 0);
}

QString NormalizeLineBreaks(const QString& text) {
  if (!text.contains(QLatin1Char('\r'))) return text;
  QString out = text;
  // Pairs go first; otherwise the lone CR step would turn each CR LF into two line breaks.
  out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return out;
}

std::string LineBreakOf(std::string_view bytes) {
  const std::size_t at = bytes.find_first_of("\r\n");
  if (at == std::string_view::npos || bytes[at] == '\r') {
    // A CR at the very end of the text counts as a lone CR.
    if (at != std::string_view::npos && (at + 1 == bytes.size() || bytes[at + 1] != '\n')) return "\r";
    return "\r\n";
  }
  return "\n";
}

TWideText ViewIn(const TWideText& editor, EncFun::TEncCode page, EncFun::TEncCode view) {
  TWideText outside = editor;
  if (IsBytePage(page)) {
    // Turns the editor's bytes back into the ones that stand outside; both branches below reread
    // those.
    RecodeWide(outside, EncFun::kWin, page);
    if (!IsBytePage(view)) return WideFromUtf8(ByteStream(outside));
    RecodeWide(outside, view, EncFun::kWin);
    return outside;
  }
  if (!IsBytePage(view)) return outside;
  // Ж held as UTF-8 and viewed as Windows-1251 becomes the bytes D0 96, shown as "Р–".
  TWideText read = BytesKeepingExtras(WideToUtf8(editor));
  RecodeWide(read, view, EncFun::kWin);
  return read;
}

TWideText ReadOutside(std::string_view bytes, EncFun::TEncCode page) {
  if (!IsBytePage(page)) return WideFromUtf8(bytes);
  TWideText text;
  text.Bytes.assign(bytes);
  RecodeWide(text, page, EncFun::kWin);
  return text;
}

std::string WriteOutside(const TWideText& editor, EncFun::TEncCode page, std::string_view lineBreak, int* replaced) {
  if (!IsBytePage(page)) {
    if (replaced != nullptr) *replaced = 0;
    std::string utf8 = WideToUtf8(editor);
    if (lineBreak == "\n") return utf8;
    std::string out;
    out.reserve(utf8.size() + utf8.size() / 16);
    // Replacing byte by byte is sound because '\n' never occurs inside a multi-byte UTF-8
    // sequence.
    for (const char c : utf8) {
      if (c == '\n') {
        out += lineBreak;
      } else {
        out += c;
      }
    }
    return out;
  }
  if (replaced != nullptr) *replaced = UnwritableCount(editor);
  std::string bytes = editor.Bytes;
  // Removes the '?' that stands for the mark, matching its absence from the count; the '?' of
  // other extras are written out.
  if (StartsWithByteOrderMark(editor)) bytes.erase(0, 1);
  EncFun::RecodeStr(bytes, EncFun::kWin, page);
  return LinesWithCrLf(bytes);
}

// With even one extra the whole text goes out as UTF-8, never as a mix of the two encodings.
std::string IncomingBytes(const TWideText& text) { return text.Extras.empty() ? text.Bytes : WideToUtf8(text); }
