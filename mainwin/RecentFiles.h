// The last few files loaded, newest first, offered in the window's context
// menu and kept in the settings store beside the other settings.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QMenu;
class QSettings;

inline constexpr int kRecentFilesMost = 6;

// `list` with `name` moved (or put) first, without duplicates and cut to
// kRecentFilesMost names.
QStringList WithRecentFile(const QStringList& list, const QString& name);

// The list as the store holds it under "Recent/Files"; names that are empty
// are dropped and the length is cut, so a hand-edited store does no harm.
QStringList ReadRecentFiles(QSettings& store);
void WriteRecentFiles(QSettings& store, const QStringList& list);

// Fills `menu` with one entry per name ("&1 name" ...), each calling `load`
// with its name; one disabled entry when the list is empty.
void FillRecentMenu(QMenu& menu, const QStringList& list, const std::function<void(const QString&)>& load);
