// The settings kept between runs, their store, the editor's font string, the
// file name on the command line, and the first-start greeting.
#pragma once

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

class QSettings;
class TOptionsPanel;

// ---------------------------------------------------------------- font string

// The colour value of the system's window-text colour.
inline constexpr std::int32_t kWindowTextColor = -2147483640;  // 0x80000008
inline constexpr int kCyrillicCharset = 204;

// A font as its string form holds it. Color is blue * 65536 + green * 256 +
// red, or a system colour with the top bit set (negative).
struct TFontFields {
  QString Name;
  int Charset = kCyrillicCharset;
  std::int32_t Color = kWindowTextColor;
  int Size = 10;  // points
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;

  bool operator==(const TFontFields&) const = default;

  // The Qt font of these fields (strike-out off).
  QFont ToQFont() const;
  // The text colour; invalid for a system colour (use the palette's).
  QColor ToQColor() const;
  // Fields for a Qt font and text colour; an invalid colour is the system's
  // window-text colour. Qt fonts carry no character set: it is Cyrillic.
  static TFontFields FromQFont(const QFont& font, const QColor& color);
};

// "Name, charset, colour, size, style": each of the first four fields
// followed by ", "; style is "b", "i", "u" in this order, or empty.
QString FontToStr(const TFontFields& font);

// Reads a font string into font. Returns false, with a message in error,
// when a number field is not a whole number; font then holds the fields read
// before it. Style letters anywhere in the rest add bold, italic, underline.
bool FontFromStr(TFontFields& font, const QString& text, QString* error = nullptr);

// The text before the first comma; removes it, the comma and the one
// character after the comma from text. Without a comma returns all of text
// and leaves it empty.
QString NextField(QString& text);
// NextField read as a decimal whole number; false when it is not one.
bool NextIntField(QString& text, int& value);

// ---------------------------------------------------------------- settings

inline const QString kDefaultFilter =
    QStringLiteral("Текстовые файлы (*.txt)|*.txt|Все файлы (*.*)|*.*");
inline const QString kDefaultFont = QStringLiteral("Courier New, 204, 0, 9, ");

// Every stored value, with the value a missing one reads as.
struct TSettings {
  QString Font;  // empty: none stored, the editor keeps its font and greeting
  QString Filter = kDefaultFilter;
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool Autodetect = true;
  bool CaseSens = true;
  bool Lexica = true;
  bool Status = true;
  bool Limited = true;
  bool ApplyBest = false;  // apply the recogniser's best reading at once
  int Depth = 3;
  QString DepthText = QStringLiteral("3");  // the same stored value, as text
  int Grade = 2;
  int Hints = 0;

  bool operator==(const TSettings&) const = default;
};

// The settings store. KVADRELOT_SETTINGS names an INI file to use instead of
// the usual place: on Windows the key "Kvadrelot options" under the current
// user's root, elsewhere kvadrelot/kvadrelot.ini in the user's config folder.
// The values live in the group "Kvadrelot".
std::unique_ptr<QSettings> OpenSettingsStore();

// Integer text as stored: decimal with an optional minus sign, or "0x"/"0X"
// and hexadecimal digits (more than two characters). False when it is not
// a whole number.
bool ParseStoredInt(const QString& text, int& value);

// Reads every value; one that is missing or not a number reads as its
// default. A value of another type than text also reads as its default, and
// a line naming it is added to problems, as is a store that cannot be read.
TSettings ReadSettings(QSettings& store, QStringList* problems = nullptr);

// Writes every value as text (Booleans "0"/"1"). False, with a message in
// problem, when the store could not be written.
bool WriteSettings(QSettings& store, const TSettings& settings, QString* problem = nullptr);

// ---------------------------------------------------------------- window seam

// What start-up, close and the Defaults button touch outside the options
// panel. The main window implements it.
class TSettingsHost {
 public:
  virtual ~TSettingsHost() = default;
  virtual QFont EditorFont() const = 0;
  // Invalid when the editor uses the palette's text colour.
  virtual QColor EditorTextColor() const = 0;
  // An invalid colour means the palette's text colour.
  virtual void SetEditorFont(const QFont& font, const QColor& color) = 0;
  virtual void ClearEditor() = 0;
  // Left and top of the window's frame, width and height of its inside:
  // what move() and resize() take.
  virtual QRect WindowBounds() const = 0;
  virtual void SetWindowBounds(const QRect& bounds) = 0;
  virtual void MoveProgressWindow(const QPoint& topLeft) = 0;
  // The available areas of the screens, the primary first; the bounds and
  // the progress window are kept inside them.
  virtual QList<QRect> ScreenAreas() const;
  // The progress window's size, frame included (empty when there is none).
  virtual QSize ProgressWindowSize() const { return {}; }
  // An error box; the caller goes on after it.
  virtual void ReportError(const QString& message) = 0;
};

// Puts read settings into the panel and the window, in the order of the
// start: font (then the editor is emptied), filter, bounds when Width and
// Height are both above 0, the five check boxes, depth, grade, depth text,
// hint mode, then the progress window to Left + 10, Top + 90. The bounds
// and the progress window are brought inside the screen that holds Left,
// Top (else the primary screen), whatever numbers were stored. A font string
// that does not parse leaves font and greeting alone and adds a line to
// problems; the rest is applied all the same.
void ApplySettings(const TSettings& settings, TOptionsPanel& panel, TSettingsHost& host,
                   QStringList* problems = nullptr);

// The panel and the window as they stand, for writing at close.
TSettings CollectSettings(const TOptionsPanel& panel, const TSettingsHost& host);

// First show: reads the store and applies it; problems are reported in one
// error box and the window still opens with the rest.
void ApplySettingsOnShow(TOptionsPanel& panel, TSettingsHost& host);
void ApplySettingsOnShow(QSettings& store, TOptionsPanel& panel, TSettingsHost& host);

// Close: writes the settings; a failure is reported and the window closes.
void StoreSettingsOnClose(const TOptionsPanel& panel, TSettingsHost& host);
void StoreSettingsOnClose(QSettings& store, const TOptionsPanel& panel, TSettingsHost& host);

// The Defaults button: font, filter, check boxes, depth, grade and hint mode
// back to their defaults; bounds, code page and text are left alone.
void ApplyDefaults(TOptionsPanel& panel, TSettingsHost& host);

// ---------------------------------------------------------------- start-up

// The command line as one text: the program's path in double quotes, then
// the arguments joined by single spaces.
QString CommandLineFromArgs(const QStringList& arguments);

// The file name the command line names: after the (quoted or unquoted)
// program path and the spaces after it, the rest unchanged; empty if none.
QString FileNameFromCommandLine(const QString& commandLine);

// The editor's lines at the first start (no Font stored), in Windows-1251
// with CR LF after every line, and as the editor's text (lines joined by
// '\n').
QByteArray GreetingBytes();
QString GreetingText();
