// Windows-1251 bytes <-> Qt text. The engine's text is Windows-1251 throughout;
// every window converts at its edge through these two functions.
#pragma once

#include <QString>

#include <string>
#include <string_view>

// Each byte becomes one character. The table is one to one: the byte 0x98,
// which Windows-1251 leaves undefined, maps to U+0098 and back, so any byte
// string survives a round trip.
QString Win1251ToQString(std::string_view bytes);

// Each character becomes one byte; a character outside Windows-1251 (and
// outside U+0098) becomes '?'.
std::string QStringToWin1251(const QString& text);
