/*
 * Moves text between the editor's Unicode document and Windows-1251 bytes. Text going in has its
 * line breaks unified first; text coming out has paragraph separators turned into '\n' before
 * encoding.
 */
#include "EditorText.h"

#include <QPlainTextEdit>
#include <QString>
#include <QTextDocument>

#include "Cp1251.h"

std::string NormalizeLineBreaks(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r') {
      out += '\n';
      // Skips the LF of a pair, so "a\r\nb\rc" becomes "a\nb\nc" and not a text with an extra
      // empty line.
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      out += c;
    }
  }
  return out;
}

std::string LinesWithCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16 + 2);
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::size_t stop = end == std::string_view::npos ? text.size() : end;
    out.append(text.substr(start, stop - start));
    out += "\r\n";
    // The last line had no break of its own but has just been given one. With "a\n" the loop
    // condition ends the work instead, so both "a" and "a\n" give "a\r\n".
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

std::string RawTextToBytes(const QString& raw) {
  QString text = raw;
  // Must precede the encoding: U+2029 is not in Windows-1251 and would come out as '?'.
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  return QStringToWin1251(text);
}

std::string EditorBytes(const QPlainTextEdit& editor) {
  // toPlainText would turn no-break spaces into ordinary ones; the raw text keeps them.
  return RawTextToBytes(editor.document()->toRawText());
}

void SetEditorBytes(QPlainTextEdit& editor, std::string_view bytes) {
  editor.setPlainText(Win1251ToQString(NormalizeLineBreaks(bytes)));
}
