// What the program does with its command line and environment before any
// window exists: print usage or the version, refuse to start without a
// display, or go on to the window. Plain functions, so that the decision can
// be checked without starting Qt.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

struct TStartDecision {
  bool StartWindow = true;  // go on and make the application
  int ExitCode = 0;         // otherwise: the program's exit status
  QString Output;           // printed to standard output (usage, version)
  QString Error;            // printed to standard error (one line)
};

// Reads an environment variable; empty when it is not set.
using TEnvReader = std::function<QString(const char* name)>;

// Whether Qt can start a window with these arguments and this environment.
// On Linux and other X11/Wayland systems that is when DISPLAY or
// WAYLAND_DISPLAY is set, or when the platform chosen (QT_QPA_PLATFORM or
// "-platform name" among the arguments) needs no display server (offscreen,
// minimal, vnc, linuxfb, eglfs...). Always true elsewhere.
bool DisplayAvailable(const QStringList& arguments, const TEnvReader& env);

// The decision for the program's arguments (its own path first). "--help" or
// "-h" and "--version" as the first argument print and exit 0; no display
// gives exit 2 with one line that points to kvadrelot-cli. russian: the
// system speaks Russian, and so do the messages.
TStartDecision DecideStart(const QStringList& arguments, const TEnvReader& env, bool russian);

// Exit status when no display is available.
inline constexpr int kNoDisplayExit = 2;
