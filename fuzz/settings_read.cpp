// The settings readers on arbitrary settings files: the INI store read value
// by value, the stored numbers against a plain parser, and the font string,
// whose written form must read back as the same fields.
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStringList>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "FuzzCheck.h"
#include "Settings.h"

namespace {

// Decimal with an optional sign, or "0x" and one to eight hexadecimal digits
// taken as 32 bits: the stored number as a plain loop reads it.
bool PlainStoredInt(const QString& text, int& value) {
  const std::string s = text.toStdString();
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    if (s.size() > 10) return false;
    std::uint32_t bits = 0;
    for (std::size_t i = 2; i < s.size(); ++i) {
      const char c = s[i];
      int digit = -1;
      if (c >= '0' && c <= '9') digit = c - '0';
      if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      if (digit < 0) return false;
      bits = bits * 16 + static_cast<std::uint32_t>(digit);
    }
    value = static_cast<int>(bits);
    return true;
  }
  // QString::toStdString turns every non-ASCII character into bytes >= 0x80,
  // which the loop below refuses as the parser does.
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  if (i == s.size()) return false;
  long long magnitude = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    magnitude = magnitude * 10 + (s[i] - '0');
    if (magnitude > 1LL << 32) return false;
  }
  const long long v = negative ? -magnitude : magnitude;
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
  value = static_cast<int>(v);
  return true;
}

void CheckNumber(const QString& text) {
  int parsed = 12345;
  int plain = 12345;
  const bool ok = ParseStoredInt(text, parsed);
  KV_FUZZ_CHECK(ok == PlainStoredInt(text, plain));
  if (ok) KV_FUZZ_CHECK(parsed == plain);
}

void CheckFont(const QString& text) {
  TFontFields fields;
  QString error;
  if (!FontFromStr(fields, text, &error)) {
    KV_FUZZ_CHECK(!error.isEmpty());
    return;
  }
  // The written form reads back as the same fields when the name holds no
  // comma and the character set is a byte (the writer keeps it to one).
  if (fields.Name.contains(QLatin1Char(',')) || fields.Charset < 0 || fields.Charset > 255) return;
  TFontFields again;
  KV_FUZZ_CHECK(FontFromStr(again, FontToStr(fields)));
  KV_FUZZ_CHECK(again == fields);
}

}  // namespace

// A stored list may claim two billion entries: Qt then asks for 48 GB at
// once, and copes when the request fails, as the C library fails it. Under
// AddressSanitizer the request is refused the same way instead of being
// reported (TestSettingsHostile::AListClaimingTwoBillionEntriesIsRefused).
// Requests over 4 GB are refused too: a large machine grants one of 16 GB
// (a list of 670 million), which the program never touches, but libFuzzer
// reports it and AddressSanitizer maps 2 GB of shadow for it.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:max_allocation_size_mb=4096"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kvfuzz::PrintInput(data, size);
  static int argc = 1;
  static char name[] = "settings_read";
  static char* argv[] = {name, nullptr};
  // A settings file may hold values of any type, pixmaps among them, which
  // only a GUI application can make: the program reads them in one too.
  static const bool offscreen = qputenv("QT_QPA_PLATFORM", "offscreen");
  // The reader checks a file's form on a copy in a temporary folder, which
  // it writes and flushes: on a disk each input would wait for the flush.
  static const bool memoryTemp = QDir(QStringLiteral("/dev/shm")).exists() && qputenv("TMPDIR", "/dev/shm");
  static_cast<void>(memoryTemp);
  static QGuiApplication app(argc, argv);
  static_cast<void>(offscreen);
  // Memory-backed where there is such a folder: a file per input is written.
  static const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
  static const QString folder = base + QStringLiteral("/kvfuzz-settings-") +
                                QString::number(QGuiApplication::applicationPid());
  static const bool made = QDir().mkpath(folder);
  KV_FUZZ_CHECK(made);
  static const int removeAtExit = std::atexit([] { QDir().rmdir(folder); });
  static_cast<void>(removeAtExit);
  static std::uint64_t serial = 0;

  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  // The same bytes as single values too: what a reader gets from any store.
  const QString asText = QString::fromUtf8(bytes);
  CheckNumber(asText);
  CheckFont(asText);

  // A file name of its own for each input: the store caches files by name.
  const QString file = folder + QStringLiteral("/%1.ini").arg(serial++);
  {
    QFile out(file);
    KV_FUZZ_CHECK(out.open(QIODevice::WriteOnly));
    KV_FUZZ_CHECK(out.write(bytes) == bytes.size());
  }
  {
    QSettings store(file, QSettings::IniFormat);
    QStringList problems;
    const TSettings s = ReadSettings(store, &problems);
    CheckFont(s.Font);
    CheckNumber(s.DepthText);
    // A value that is not a number reads as its default.
    int depth = 0;
    if (!ParseStoredInt(s.DepthText, depth)) KV_FUZZ_CHECK(s.Depth == TSettings{}.Depth);
  }
  QFile::remove(file);
  return 0;
}
