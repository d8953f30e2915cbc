// The editor's text as Windows-1251 bytes, and the line forms that files and
// the clipboard use.
//
// Inside the program a text's lines are separated by a single '\n'. A text's
// "lines" are its pieces between line breaks, where a final line break starts
// no further line: "a\nb" and "a\nb\n" both have the lines a and b, "" has none.
#pragma once

#include <string>
#include <string_view>

class QPlainTextEdit;
class QString;

// CR LF, lone LF and lone CR each become one '\n'; every other byte stays.
std::string NormalizeLineBreaks(std::string_view bytes);

// Each line of text followed by CR LF.
std::string LinesWithCrLf(std::string_view text);

// Qt's text with U+2029 paragraph separators (QTextDocument::toRawText) or
// '\n' as line breaks, as Windows-1251 bytes with '\n' line breaks. Characters
// outside Windows-1251 become '?'.
std::string RawTextToBytes(const QString& raw);

// The editor's whole text as bytes (see RawTextToBytes), and replacing it by
// bytes with any of the three kinds of line break.
std::string EditorBytes(const QPlainTextEdit& editor);
void SetEditorBytes(QPlainTextEdit& editor, std::string_view bytes);
