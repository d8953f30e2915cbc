/*
 * Carries the settings between a QSettings store, the TSettings struct and the live window, and
 * works out the start-up file name and greeting. On show, the store is read into TSettings value
 * by value, with defaults for what is missing, and the result is applied to the panel and the
 * host. On close, the same fields are collected from both and written back as text. Problems found
 * while reading and applying gather as lines and reach the user in one ReportError call. The
 * editor's font travels as a single comma-separated string, with TFontFields as the step between
 * it and QFont and QColor.
 */
#include "Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QLineEdit>
#include <QSettings>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <limits>

#include "Cp1251.h"
#include "OptionsPanel.h"
#include "SettingsStore.h"
#include "WindowBounds.h"

// ---------------------------------------------------------------- numbers

namespace {

// Decimal with an optional sign; no spaces, no overflow.
bool ParseDecimal(const QString& text, int& value) {
  qsizetype i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
    negative = text[i] == QLatin1Char('-');
    ++i;
  }
  // Empty text and a lone sign have no digits and are refused.
  if (i == text.size()) return false;
  std::int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    magnitude = magnitude * 10 + (c.unicode() - '0');
    // One more than the largest int passes here, because -2147483648 has that magnitude; the test
    // after the loop refuses it when there is no minus. Testing after each digit also keeps the
    // 64-bit magnitude from overflowing, however long the text is.
    if (magnitude > std::int64_t{std::numeric_limits<int>::max()} + 1) return false;
  }
  const std::int64_t signedValue = negative ? -magnitude : magnitude;
  if (signedValue > std::numeric_limits<int>::max()) return false;
  // Written only on success, so a caller's preset value survives a failed parse.
  value = static_cast<int>(signedValue);
  return true;
}

// "0x" and up to eight hexadecimal digits; 0x80000000 and up wrap to negative
// numbers, as a 32-bit value would.
bool ParseHex(const QString& digits, int& value) {
  // Eight digits fill the 32 bits exactly, so the multiplication below never pushes a digit out.
  if (digits.isEmpty() || digits.size() > 8) return false;
  std::uint32_t bits = 0;
  for (const QChar c : digits) {
    const char16_t u = c.unicode();
    std::uint32_t digit = 0;
    if (u >= u'0' && u <= u'9')
      digit = u - u'0';
    else if (u >= u'a' && u <= u'f')
      digit = u - u'a' + 10u;
    else if (u >= u'A' && u <= u'F')
      digit = u - u'A' + 10u;
    else
      return false;
    bits = bits * 16 + digit;
  }
  // For example, "80000008" becomes -2147483640, the value of kWindowTextColor.
  value = static_cast<int>(bits);
  return true;
}

}  // namespace

bool ParseStoredInt(const QString& text, int& value) {
  // A bare "0x" is too short for this branch and fails in ParseDecimal at the x. A sign before the
  // prefix, as in "-0x10", fails there too.
  if (text.size() > 2 && text[0] == QLatin1Char('0') &&
      (text[1] == QLatin1Char('x') || text[1] == QLatin1Char('X')))
    return ParseHex(text.mid(2), value);
  return ParseDecimal(text, value);
}

// ---------------------------------------------------------------- font string

QFont TFontFields::ToQFont() const {
  QFont font(Name);
  // A positive size is in points and a negative one in pixels: -12 gives a font 12 pixels high.
  // Zero leaves the size QFont chose itself.
  if (Size > 0)
    font.setPointSize(Size);
  else if (Size < 0)
    font.setPixelSize(-Size);
  font.setBold(Bold);
  font.setItalic(Italic);
  font.setUnderline(Underline);
  font.setStrikeOut(false);
  return font;
}

QColor TFontFields::ToQColor() const {
  // System colours are negative because their top bit is set. The invalid QColor returned for them
  // tells the host to use the palette's text colour.
  if (Color < 0) return {};
  const auto rgb = static_cast<std::uint32_t>(Color);
  // Red sits in the lowest byte and blue in the third: 255 is pure red, 16711680 pure blue.
  return QColor(static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                static_cast<int>((rgb >> 16) & 0xFF));
}

TFontFields TFontFields::FromQFont(const QFont& font, const QColor& color) {
  TFontFields fields;
  fields.Name = font.family();
  fields.Charset = kCyrillicCharset;
  // An invalid colour leaves Color at its default, kWindowTextColor, which ToQColor turns back
  // into an invalid colour.
  if (color.isValid())
    fields.Color = color.blue() * 65536 + color.green() * 256 + color.red();
  // A font set in pixels reports -1 for both point sizes; QFontInfo then supplies the size in
  // points of the font really used.
  if (font.pointSize() > 0)
    fields.Size = font.pointSize();
  else if (font.pointSizeF() > 0)
    fields.Size = static_cast<int>(std::lround(font.pointSizeF()));
  else
    fields.Size = QFontInfo(font).pointSize();
  fields.Bold = font.bold();
  fields.Italic = font.italic();
  fields.Underline = font.underline();
  return fields;
}

QString NextField(QString& text) {
  const qsizetype comma = text.indexOf(QLatin1Char(','));
  if (comma < 0) {
    QString all = text;
    text.clear();
    return all;
  }
  QString field = text.left(comma);
  // Two characters go: the comma and whatever follows it, unseen. "Arial, 204, 0" thus yields
  // "Arial" and leaves "204, 0", so a separator has to be a comma and exactly one more character.
  // When the comma comes last, only the comma is removed.
  text.remove(0, comma + 2);
  return field;
}

// The field is taken off text even when it is not a number.
bool NextIntField(QString& text, int& value) { return ParseDecimal(NextField(text), value); }

bool FontFromStr(TFontFields& font, const QString& text, QString* error) {
  QString rest = text;
  font.Name = NextField(rest);
  // The order of these pointers is the order of the number fields in the string. "Courier New,
  // 204, 0, 9, " gives charset 204, colour 0 (black) and size 9, and leaves an empty style.
  int* const numbers[] = {&font.Charset, &font.Color, &font.Size};
  for (int* number : numbers) {
    // Copied for the error message before NextIntField removes it. With no comma left, indexOf
    // gives -1 and left(-1) returns the whole rest.
    const QString field = rest.left(rest.indexOf(QLatin1Char(',')));
    if (!NextIntField(rest, *number)) {
      if (error != nullptr)
        *error = QStringLiteral("«%1» не является целым числом").arg(field);
      return false;
    }
  }
  // Only the style is left in rest by now. The letters count in any order, but only in lower case.
  font.Bold = rest.contains(QLatin1Char('b'));
  font.Italic = rest.contains(QLatin1Char('i'));
  font.Underline = rest.contains(QLatin1Char('u'));
  return true;
}

QString FontToStr(const TFontFields& font) {
  // When no style is set this stays empty and the result ends in a comma and a space, so the size
  // field is still closed by a comma.
  QString style;
  if (font.Bold) style += QLatin1Char('b');
  if (font.Italic) style += QLatin1Char('i');
  if (font.Underline) style += QLatin1Char('u');
  // One pass: chained arg() calls would read a "%1" inside the name as a
  // place for the next field.
  return QStringLiteral("%1, %2, %3, %4, %5")
      .arg(font.Name, QString::number(qBound(0, font.Charset, 255)), QString::number(font.Color),
           QString::number(font.Size), style);
}

// ---------------------------------------------------------------- store

namespace {

// ReadSettings enters this group with beginGroup, while WriteSettings puts it before each key;
// both have to name the same place.
const QString kGroup = QStringLiteral("Kvadrelot");

// Reads the stored values one by one, noting those it cannot use.
class TReader {
 public:
  // Keys are looked up in the group the store is in, so beginGroup has to come before the first
  // read. A null problems list means that nothing is noted.
  TReader(QSettings& store, QStringList* problems) : FStore(store), FProblems(problems) {}

  QString Text(const QString& key, const QString& missing) {
    const QVariant value = FStore.value(key);
    if (!value.isValid()) return missing;
    switch (value.typeId()) {
      case QMetaType::QString:
        return value.toString();
      // Joined with a comma and a space, the pieces again have the separator that NextField
      // expects.
      case QMetaType::QStringList:
        // An INI line written by hand with commas and no quotes.
        return value.toStringList().join(QStringLiteral(", "));
      default:
        Note(QStringLiteral("Значение %1 в настройках не является строкой.").arg(key));
        return missing;
    }
  }

  // Numbers are read through Text, so a value of a wrong type is noted there. Text that is merely
  // not a number falls back to missing without a note.
  int Int(const QString& key, int missing) {
    int value = missing;
    const QString text = Text(key, QString());
    // The null string passed as the default marks a value that is missing or of a wrong type.
    if (!text.isNull() && ParseStoredInt(text, value)) return value;
    return missing;
  }

  // Any number other than 0 is true. A word such as "true" is not a number and reads as the
  // default.
  bool Bool(const QString& key, bool missing) { return Int(key, missing ? 1 : 0) != 0; }

 private:
  void Note(const QString& line) {
    if (FProblems != nullptr) FProblems->append(line);
  }

  QSettings& FStore;
  QStringList* FProblems;
};

}  // namespace

std::unique_ptr<QSettings> OpenSettingsStore() {
  const QString file = qEnvironmentVariable("KVADRELOT_SETTINGS");
  // An empty variable counts as unset.
  if (!file.isEmpty()) return std::make_unique<QSettings>(file, QSettings::IniFormat);
#ifdef Q_OS_WIN
  return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\Kvadrelot options"),
                                     QSettings::NativeFormat);
#else
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return std::make_unique<QSettings>(folder + QStringLiteral("/kvadrelot/kvadrelot.ini"),
                                     QSettings::IniFormat);
#endif
}

namespace {

// Whether Qt's parser rejects the INI file at path. QSettings tells this only
// when it writes the file (and then keeps saying it after a good write), so
// the judgement is made on a copy that is written once.
bool IniFileDamaged(const QString& path) {
  // No file yet is the normal state before the first save, not damage.
  if (!QFileInfo::exists(path)) return false;
  const QTemporaryDir dir;
  const QString copy = dir.filePath(QStringLiteral("check.ini"));
  // When the copy cannot be made there is nothing to judge by, and the file is not reported as
  // damaged.
  if (!dir.isValid() || !QFile::copy(path, copy)) return false;
  QSettings probe(copy, QSettings::IniFormat);
  // The new value gives sync something to write; without it the status would not show the parser's
  // verdict.
  probe.setValue(QStringLiteral("KvadrelotCheck"), 1);
  probe.sync();
  return probe.status() == QSettings::FormatError;
}

}  // namespace

TSettings ReadSettings(QSettings& store, QStringList* problems) {
  TSettings s;
  // The check costs a temporary copy of the file, so it is made only for a caller that wants the
  // messages. A store already in error gets the first message and is not probed. Reading goes on
  // in each case.
  if (problems != nullptr) {
    if (store.status() != QSettings::NoError)
      problems->append(QStringLiteral("Настройки в %1 не читаются; взяты исходные значения.")
                           .arg(store.fileName()));
    else if (store.format() == QSettings::IniFormat && IniFileDamaged(store.fileName()))
      problems->append(QStringLiteral("Файл настроек %1 повреждён; взяты исходные значения. "
                                      "При выходе он будет записан заново.")
                           .arg(QDir::toNativeSeparators(store.fileName())));
  }
  store.beginGroup(kGroup);
  TReader read(store, problems);
  // Each default passed is the member's own initial value, so TSettings stays the one place where
  // defaults are set.
  s.Font = read.Text(QStringLiteral("Font"), s.Font);
  s.Filter = read.Text(QStringLiteral("Filter"), s.Filter);
  s.Left = read.Int(QStringLiteral("Left"), s.Left);
  s.Top = read.Int(QStringLiteral("Top"), s.Top);
  s.Width = read.Int(QStringLiteral("Width"), s.Width);
  s.Height = read.Int(QStringLiteral("Height"), s.Height);
  s.Autodetect = read.Bool(QStringLiteral("Autodetect"), s.Autodetect);
  s.CaseSens = read.Bool(QStringLiteral("CaseSens"), s.CaseSens);
  s.Lexica = read.Bool(QStringLiteral("Lexica"), s.Lexica);
  s.Status = read.Bool(QStringLiteral("Status"), s.Status);
  s.Limited = read.Bool(QStringLiteral("Limited"), s.Limited);
  s.ApplyBest = read.Bool(QStringLiteral("ApplyBest"), s.ApplyBest);
  s.Depth = read.Int(QStringLiteral("Depth"), s.Depth);
  s.Grade = read.Int(QStringLiteral("Grade"), s.Grade);
  // The one stored Depth, once more as text for the edit box.
  s.DepthText = read.Text(QStringLiteral("Depth"), s.DepthText);
  s.Hints = read.Int(QStringLiteral("Hints"), s.Hints);
  // Leaves the group again, because WriteSettings uses keys with the group in front and would
  // otherwise write to a nested group if given the same store.
  store.endGroup();
  // A wrongly typed Depth is named once.
  if (problems != nullptr) problems->removeDuplicates();
  return s;
}

bool WriteSettings(QSettings& store, const TSettings& s, QString* problem) {
  // Flags and numbers are stored as text because TReader::Text refuses other types, such as a
  // stored integer.
  const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
  // DepthText is not in the list: it is a second reading of Depth, which is stored once.
  const std::pair<QString, QString> fields[] = {
      {QStringLiteral("Font"), s.Font},
      {QStringLiteral("Filter"), s.Filter},
      {QStringLiteral("Autodetect"), flag(s.Autodetect)},
      {QStringLiteral("CaseSens"), flag(s.CaseSens)},
      {QStringLiteral("Lexica"), flag(s.Lexica)},
      {QStringLiteral("Status"), flag(s.Status)},
      {QStringLiteral("Limited"), flag(s.Limited)},
      {QStringLiteral("ApplyBest"), flag(s.ApplyBest)},
      {QStringLiteral("Depth"), QString::number(s.Depth)},
      {QStringLiteral("Grade"), QString::number(s.Grade)},
      {QStringLiteral("Hints"), QString::number(s.Hints)},
      {QStringLiteral("Left"), QString::number(s.Left)},
      {QStringLiteral("Top"), QString::number(s.Top)},
      {QStringLiteral("Width"), QString::number(s.Width)},
      {QStringLiteral("Height"), QString::number(s.Height)},
  };
  TStoreValues values;
  // The keys become full paths such as "Kvadrelot/Font", and the whole list goes to the store in
  // one CommitToStore call.
  for (const auto& [key, value] : fields) values.emplace_back(kGroup + u'/' + key, value);
  return CommitToStore(store, values, problem);
}

// ---------------------------------------------------------------- window

namespace {

// Font string onto the editor; false when it does not parse.
bool ApplyFontString(const QString& text, TSettingsHost& host, QString* error) {
  TFontFields fields = TFontFields::FromQFont(host.EditorFont(), host.EditorTextColor());
  // Parsing fills a local copy, so a string that fails halfway changes nothing in the editor.
  if (!FontFromStr(fields, text, error)) return false;
  host.SetEditorFont(fields.ToQFont(), fields.ToQColor());
  return true;
}

// Shared by ApplySettings and ApplyDefaults, so a new control in the panel that takes a stored
// value belongs here, as well as in CollectSettings.
void SetControls(TOptionsPanel& panel, const TSettings& s) {
  panel.CheckBox1->setChecked(s.Autodetect);
  panel.CheckBox2->setChecked(s.CaseSens);
  panel.CheckBox3->setChecked(s.Lexica);
  panel.CheckBox4->setChecked(s.Status);
  panel.CheckBox5->setChecked(s.Limited);
  panel.CheckBox6->setChecked(s.ApplyBest);
  panel.UpDn->SetPosition(s.Depth);
  panel.Track->setValue(s.Grade);
  // Comes after SetPosition, so the stored spelling is put in last: a stored "0x5" passes 5 as the
  // position and "0x5" as the text.
  panel.UpDn->SetBuddyText(s.DepthText);
  // A hand-edited mode outside the list falls back to pop-up hints.
  const bool known = s.Hints >= kHintsPopup && s.Hints <= kHintsNone;
  panel.HintBox->setCurrentIndex(known ? s.Hints : kHintsPopup);
  panel.ChangeHintDisplay();
}

}  // namespace

void ApplySettings(const TSettings& s, TOptionsPanel& panel, TSettingsHost& host,
                   QStringList* problems) {
  if (!s.Font.isEmpty()) {
    QString error;
    if (ApplyFontString(s.Font, host, &error))
      host.ClearEditor();
    else if (problems != nullptr)
      problems->append(QStringLiteral("Шрифт в настройках (%1) не читается: %2")
                           .arg(s.Font, error));
  }
  panel.Edit2->setText(s.Filter);
  // The stored numbers may be anything an edited file holds: sums in 64
  // bits, results inside the screen.
  const QRect area = ScreenAreaAt(host.ScreenAreas(), s.Left, s.Top);
  // Only a real size moves the window; otherwise the system places it.
  if (s.Width > 0 && s.Height > 0) host.SetWindowBounds(FitToArea({s.Left, s.Top, s.Width, s.Height}, area));
  SetControls(panel, s);
  // Left and Top are widened before the addition, since a stored 2147483647 plus 10 would overflow
  // an int. With both at 0 the point asked for is 10, 90, even if the main window's bounds were
  // not set above.
  host.MoveProgressWindow(FitPointToArea(std::int64_t{s.Left} + 10, std::int64_t{s.Top} + 90,
                                         host.ProgressWindowSize(), area));
}

// Used by a host that does not override it with screen areas of its own.
QList<QRect> TSettingsHost::ScreenAreas() const { return AvailableScreenAreas(); }

TSettings CollectSettings(const TOptionsPanel& panel, const TSettingsHost& host) {
  TSettings s;
  // FromQFont sets the charset to 204 whatever string was read at the start, so that is the
  // charset written back.
  s.Font = FontToStr(TFontFields::FromQFont(host.EditorFont(), host.EditorTextColor()));
  s.Filter = panel.DialogFilter();
  const QRect bounds = host.WindowBounds();
  s.Left = bounds.left();
  s.Top = bounds.top();
  s.Width = bounds.width();
  s.Height = bounds.height();
  s.Autodetect = panel.CheckBox1->isChecked();
  s.CaseSens = panel.CheckBox2->isChecked();
  s.Lexica = panel.CheckBox3->isChecked();
  // The check box and the status bar agree at all times.
  s.Status = panel.CheckBox4->isChecked();
  s.Limited = panel.CheckBox5->isChecked();
  s.ApplyBest = panel.CheckBox6->isChecked();
  s.Depth = panel.UpDn->Position();
  // Rebuilt from the number, so a spelling such as "0x5" read at the start becomes "5" here.
  s.DepthText = QString::number(s.Depth);
  s.Grade = panel.Track->value();
  s.Hints = panel.HintMode();
  return s;
}

void ApplySettingsOnShow(QSettings& store, TOptionsPanel& panel, TSettingsHost& host) {
  // Reading and applying add to the same list, which is how their problems end up in a single
  // error box.
  QStringList problems;
  const TSettings settings = ReadSettings(store, &problems);
  ApplySettings(settings, panel, host, &problems);
  if (!problems.isEmpty()) host.ReportError(problems.join(QLatin1Char('\n')));
}

void ApplySettingsOnShow(TOptionsPanel& panel, TSettingsHost& host) {
  // The store lives only for this call; closing opens it afresh.
  const std::unique_ptr<QSettings> store = OpenSettingsStore();
  ApplySettingsOnShow(*store, panel, host);
}

void StoreSettingsOnClose(QSettings& store, const TOptionsPanel& panel, TSettingsHost& host) {
  QString problem;
  // A failed write is only reported: nothing is returned, so the caller cannot tell and closing
  // goes on.
  if (!WriteSettings(store, CollectSettings(panel, host), &problem)) host.ReportError(problem);
}

void StoreSettingsOnClose(const TOptionsPanel& panel, TSettingsHost& host) {
  const std::unique_ptr<QSettings> store = OpenSettingsStore();
  StoreSettingsOnClose(*store, panel, host);
}

void ApplyDefaults(TOptionsPanel& panel, TSettingsHost& host) {
  // No error text is asked for, because this constant parses. Unlike ApplySettings, this path does
  // not empty the editor.
  ApplyFontString(kDefaultFont, host, nullptr);
  // A fresh TSettings holds the default of each control. Its Font is empty, meaning none stored,
  // which is why the font comes from kDefaultFont instead.
  TSettings defaults;
  panel.Edit2->setText(defaults.Filter);
  SetControls(panel, defaults);
}

// ---------------------------------------------------------------- start-up

QString CommandLineFromArgs(const QStringList& arguments) {
  if (arguments.isEmpty()) return {};
  // The program's path is quoted, as the system quotes it, so that a path
  // with spaces does not eat the file name.
  QString line = QLatin1Char('"') + arguments.first() + QLatin1Char('"');
  // The arguments get no quotes, so a name typed with spaces and split by the system comes back
  // whole: my and file.txt become my file.txt, which FileNameFromCommandLine returns as one name.
  if (arguments.size() > 1) line += QLatin1Char(' ') + arguments.mid(1).join(QLatin1Char(' '));
  return line;
}

QString FileNameFromCommandLine(const QString& commandLine) {
  QString line = commandLine;
  // For a quoted path this drops everything through the closing quote, so a path with spaces is
  // passed over as a whole. What is left starts with the space before the file name.
  if (line.startsWith(QLatin1Char('"'))) {
    line.remove(0, 1);
    const qsizetype quote = line.indexOf(QLatin1Char('"'));
    // An unclosed quote holds the whole line: there is no file name.
    if (quote < 0) return {};
    line.remove(0, quote + 1);
  }
  // Ends an unquoted path at its first space; after a quoted one it normally finds the separating
  // space at once. No space means no file name.
  const qsizetype space = line.indexOf(QLatin1Char(' '));
  if (space < 0) return {};
  line.remove(0, space + 1);
  // Skips further spaces before the name. Those inside it or at its end are kept: after a quoted
  // path, two spaces and a b.txt give "a b.txt".
  qsizetype start = 0;
  while (start < line.size() && line[start] == QLatin1Char(' ')) ++start;
  return line.mid(start);
}

namespace {

// Both greeting functions decode these lines as UTF-8, so the source has to stay in that encoding.
// New text should keep to characters Windows-1251 has, as the bullet does, since GreetingBytes
// converts to it.
const char* const kGreeting[] = {
    "      ПОЗДРАВЛЯЮ С ПЕРВЫМ ЗАПУСКОМ ПРОГРАММЫ KVADRELOT !!!",
    "",
    "      Вот основные операции, которые можно с ней делать:",
    "         (этот текст больше появляться не будет)",
    "",
    "• Alt-P Вставка текста из клипборда с распознаванием кодировки (*)",
    "• Alt-C Копирование текста в клипборд в текущей кодировке",
    "• Alt-L Загрузка файла с распознаванием кодировки",
    "• Alt-S Сохранение файла в текущей кодировке",
    "• Alt-D Распознавание кодировки выделенной части текста",
    "• Alt-N Распечатка текста на принтере",
    "• Кнопки WIN, KOI, DOS, ISO, MAC позволяют просматривать текст",
    "  так, как он выглядит в соответствующих кодировках.",
    "• Перекодировка текста производится перетаскиванием мыши с ",
    "  одной из этих кнопок на другую.",
    "• Двойной щелчок мыши по рабочей (верхней) панели открывает и",
    "  закрывает панель настройки.",
    "• При нажатии на правую кнопку мыши появляется popup-меню",
    "",
    "(*) Распознавание кодировки - попытка сделать некоторое ",
    "преобразование над текстом, после которого он превращается",
    "в читаемые русские слова, написанные в кодировке Windows 1251.",
    "",
    "Для лучшего ознакомления со всеми возможностями см. Help (F1).",
    "",
    "Счастливой работы!",
};

}  // namespace

QByteArray GreetingBytes() {
  QByteArray bytes;
  for (const char* line : kGreeting) {
    bytes += QByteArray::fromStdString(QStringToWin1251(QString::fromUtf8(line)));
    // The last line gets its CR LF too, while GreetingText puts breaks only between lines and ends
    // without one.
    bytes += "\r\n";
  }
  return bytes;
}

QString GreetingText() {
  QStringList lines;
  for (const char* line : kGreeting) lines << QString::fromUtf8(line);
  return lines.join(QLatin1Char('\n'));
}
