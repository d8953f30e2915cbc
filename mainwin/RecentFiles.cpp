#include "RecentFiles.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QSettings>

#include "SettingsStore.h"

namespace {
const QString kKey = QStringLiteral("Recent/Files");
}

QStringList WithRecentFile(const QStringList& list, const QString& name) {
  QStringList result{name};
  for (const QString& other : list) {
    if (other != name && !other.isEmpty()) result.append(other);
  }
  while (result.size() > kRecentFilesMost) result.removeLast();
  return result;
}

QStringList ReadRecentFiles(QSettings& store) {
  QStringList list;
  for (const QString& name : store.value(kKey).toStringList()) {
    if (!name.isEmpty() && !list.contains(name)) list.append(name);
  }
  while (list.size() > kRecentFilesMost) list.removeLast();
  return list;
}

void WriteRecentFiles(QSettings& store, const QStringList& list) {
  // A convenience: when the disk is full the list is simply not kept, and
  // the settings file stays as it was.
  CommitToStore(store, {{kKey, list}});
}

void FillRecentMenu(QMenu& menu, const QStringList& list, const std::function<void(const QString&)>& load) {
  menu.clear();
  if (list.isEmpty()) {
    menu.addAction(QStringLiteral("(пусто)"))->setEnabled(false);
    return;
  }
  for (int i = 0; i < list.size(); ++i) {
    const QString name = list[i];
    // An ampersand in a file name is shown, not taken as a shortcut mark.
    QString shown = QDir::toNativeSeparators(name);
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    QAction* action = menu.addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
    QObject::connect(action, &QAction::triggered, &menu, [load, name] { load(name); });
  }
}
