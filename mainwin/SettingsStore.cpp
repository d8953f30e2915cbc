#include "SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryDir>

namespace {

bool SameValue(const QVariant& stored, const QVariant& wanted) {
  // An INI file gives a one-element list back as a plain string.
  if (wanted.typeId() == QMetaType::QStringList) return stored.toStringList() == wanted.toStringList();
  return stored.isValid() && stored.toString() == wanted.toString();
}

bool AllThere(QSettings& store, const TStoreValues& values) {
  if (store.status() == QSettings::AccessError) return false;
  for (const auto& [key, value] : values)
    if (!SameValue(store.value(key), value)) return false;
  return true;
}

QByteArray ReadWhole(const QString& path, bool& ok) {
  QFile file(path);
  ok = file.open(QIODevice::ReadOnly);
  if (!ok) return {};
  QByteArray bytes = file.readAll();
  ok = file.error() == QFileDevice::NoError;
  return bytes;
}

// The INI file with `values` put in, made in a scratch folder from a copy
// of the current one and read back; empty with ok false when that failed.
QByteArray MakeIniFile(const QString& current, const TStoreValues& values, bool& ok) {
  ok = false;
  const QTemporaryDir scratch;
  if (!scratch.isValid()) return {};
  const QString path = scratch.filePath(QStringLiteral("settings.ini"));
  if (QFileInfo::exists(current) && !QFile::copy(current, path)) return {};
  {
    QSettings draft(path, QSettings::IniFormat);
    for (const auto& [key, value] : values) draft.setValue(key, value);
    draft.sync();
  }
  QByteArray bytes = ReadWhole(path, ok);
  if (!ok) return {};
  // Read back under another name: stores of one process share what they
  // last wrote to a name, whatever reached the disk.
  const QString checkPath = scratch.filePath(QStringLiteral("check.ini"));
  QFile copy(checkPath);
  ok = copy.open(QIODevice::WriteOnly) && copy.write(bytes) == bytes.size() && copy.flush();
  copy.close();
  if (ok) {
    QSettings check(checkPath, QSettings::IniFormat);
    ok = AllThere(check, values);
  }
  if (!ok) return {};
  return bytes;
}

bool ReplaceFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

}  // namespace

bool CommitToStore(QSettings& store, const TStoreValues& values, QString* problem) {
  bool written = false;
  if (store.format() == QSettings::IniFormat) {
    const QString path = store.fileName();
    bool made = false;
    const QByteArray bytes = MakeIniFile(path, values, made);
    written = made && ReplaceFile(path, bytes);
    // The caller's store reads the new file from now on.
    store.sync();
  } else {
    for (const auto& [key, value] : values) store.setValue(key, value);
    store.sync();
    written = AllThere(store, values);
  }
  if (!written && problem != nullptr)
    *problem = QStringLiteral("Не удалось записать настройки в %1.").arg(QDir::toNativeSeparators(store.fileName()));
  return written;
}
