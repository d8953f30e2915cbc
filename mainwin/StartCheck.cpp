/*
 * Decides from the argument list and the environment alone whether the caller should open a
 * window, and hands back a record with the exit status and the text to print; nothing is printed
 * or started here. Version and help are answered before the display is looked for, so both work in
 * a session that has none. The display check accepts a display variable first and otherwise looks
 * at the chosen platform, where the command line wins over the environment.
 */
#include "StartCheck.h"

#include <QtGlobal>

#ifndef KV_VERSION
// Must be a quoted literal, because DecideStart joins it to the neighbouring literals at compile
// time.
#define KV_VERSION "unknown"
#endif

namespace {

// The platform that "-platform name" (or "-platform=name") names, if any.
QString PlatformArgument(const QStringList& arguments) {
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    // A trailing "-platform" with no value matches nothing, since both prefixes below end in '=';
    // the result is then empty and QT_QPA_PLATFORM decides.
    if ((a == QLatin1String("-platform") || a == QLatin1String("--platform")) && i + 1 < arguments.size())
      return arguments[i + 1];
    for (const char* prefix : {"-platform=", "--platform="})
      if (a.startsWith(QLatin1String(prefix))) return a.mid(qsizetype(qstrlen(prefix)));
  }
  return {};
}

// xcb and the Wayland plugins talk to a display server; the others draw into
// memory, a frame buffer or a network connection.
bool NeedsDisplayServer(const QString& platform) {
  // Plugin options follow the first colon, so "linuxfb:fb=/dev/fb1" is judged as "linuxfb". An
  // empty name means no choice was made and counts as needing a display.
  const QString name = platform.section(QLatin1Char(':'), 0, 0).trimmed();
  return name.isEmpty() || name == QLatin1String("xcb") || name.startsWith(QLatin1String("wayland"));
}

}  // namespace

bool DisplayAvailable(const QStringList& arguments, const TEnvReader& env) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
  if (!env("DISPLAY").isEmpty() || !env("WAYLAND_DISPLAY").isEmpty()) return true;
  QString platforms = PlatformArgument(arguments);
  if (platforms.isEmpty()) platforms = env("QT_QPA_PLATFORM");
  // A list such as "wayland;xcb" is tried in order; one entry that needs no
  // display server is enough.
  const QStringList choices = platforms.split(QLatin1Char(';'));
  // With no platform named anywhere, split still gives one empty entry, which needs a display, so
  // the answer is false.
  for (const QString& choice : choices)
    if (!NeedsDisplayServer(choice)) return true;
  return false;
#else
  Q_UNUSED(arguments);
  Q_UNUSED(env);
  return true;
#endif
}

TStartDecision DecideStart(const QStringList& arguments, const TEnvReader& env, bool russian) {
  TStartDecision d;
  // Only the first argument is compared: "text.txt --help" goes on to the display check. An empty
  // list gives an empty string, which matches no option.
  const QString first = arguments.size() > 1 ? arguments[1] : QString();
  if (first == QLatin1String("--version")) {
    d.StartWindow = false;
    d.Output = QStringLiteral("kvadrelot " KV_VERSION "\n");
    return d;
  }
  if (first == QLatin1String("--help") || first == QLatin1String("-h")) {
    d.StartWindow = false;
    d.Output = russian
                   ? QStringLiteral(
                         "Использование: kvadrelot [ФАЙЛ]\n"
                         "Открывает окно Kvadrelot, которое восстанавливает русский текст в неизвестной\n"
                         "или испорченной кириллической кодировке; ФАЙЛ загружается и распознаётся сразу.\n"
                         "\n"
                         "  --help     показать эту справку\n"
                         "  --version  показать версию\n"
                         "\n"
                         "Для скриптов и работы без окна: kvadrelot-cli --help\n")
                   : QStringLiteral(
                         "Usage: kvadrelot [FILE]\n"
                         "Opens the Kvadrelot window, which restores Russian text in an unknown or garbled\n"
                         "Cyrillic code page; FILE is loaded and recognised at once.\n"
                         "\n"
                         "  --help     show this help\n"
                         "  --version  show the version\n"
                         "\n"
                         "For scripts and work without a window: kvadrelot-cli --help\n");
    return d;
  }
  if (!DisplayAvailable(arguments, env)) {
    d.StartWindow = false;
    d.ExitCode = kNoDisplayExit;
    d.Error = russian ? QStringLiteral("kvadrelot: не найден дисплей (DISPLAY и WAYLAND_DISPLAY не заданы); "
                                       "для скриптов есть kvadrelot-cli\n")
                      : QStringLiteral("kvadrelot: no display found (DISPLAY and WAYLAND_DISPLAY are not set); "
                                       "use kvadrelot-cli for scripts\n");
  }
  return d;
}
