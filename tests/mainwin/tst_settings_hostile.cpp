// The settings file when the disk or the file fails (a write that runs out of
// room part-way, files that cannot be read) and values found by fuzzing.
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include "Settings.h"

namespace {

// Makes writes of more than `room` bytes fail part-way for as long as it
// lives: the folder becomes a small tmpfs where this process may mount one;
// else the process's file size limit is lowered (EFBIG instead of SIGXFSZ).
class TFullDisk {
 public:
  TFullDisk(const QString& folder, std::size_t room) : folder_(folder) {
    const QByteArray options = "size=" + QByteArray::number(static_cast<qulonglong>(room));
    mounted_ = ::mount("kvfull", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0;
    if (!mounted_) {
      ::signal(SIGXFSZ, SIG_IGN);
      ::getrlimit(RLIMIT_FSIZE, &old_);
      const rlimit limit{static_cast<rlim_t>(room), old_.rlim_max};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
  }
  ~TFullDisk() {
    if (mounted_) {
      for (const QString& name : QDir(folder_).entryList(QDir::Files | QDir::Hidden)) QFile::remove(folder_ + u'/' + name);
      ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
    } else {
      ::setrlimit(RLIMIT_FSIZE, &old_);
    }
  }
  TFullDisk(const TFullDisk&) = delete;
  TFullDisk& operator=(const TFullDisk&) = delete;

 private:
  QString folder_;
  bool mounted_ = false;
  rlimit old_{};
};

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TestSettingsHostile : public QObject {
  Q_OBJECT

 private slots:
  void WriteToAFullDiskFailsAndKeepsTheOldFile() {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("disk"));
    QVERIFY(QDir().mkdir(folder));
    const TFullDisk disk(folder, 64 * 1024);
    const QString path = folder + QStringLiteral("/kvadrelot.ini");
    {
      QSettings store(path, QSettings::IniFormat);
      QVERIFY(WriteSettings(store, TSettings{}));
    }
    const QByteArray old = ReadAll(path);
    QVERIFY(!old.isEmpty());

    TSettings big;
    big.Filter = QString(300 * 1024, u'ф');
    QSettings store(path, QSettings::IniFormat);
    QString problem;
    QVERIFY(!WriteSettings(store, big, &problem));
    QVERIFY2(problem.contains(path), qPrintable(problem));
    QCOMPARE(ReadAll(path), old);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kvadrelot.ini")});
  }

  void FontNameWithPercentDigitsIsWrittenAsIs() {
    // Found by the settings fuzzer: "%0A" in a name took the next field's place.
    TFontFields font;
    font.Name = QStringLiteral("%0A %1 Courier");
    font.Size = 12;
    font.Italic = true;
    QCOMPARE(FontToStr(font), QStringLiteral("%0A %1 Courier, 204, -2147483640, 12, i"));
    TFontFields back;
    QVERIFY(FontFromStr(back, FontToStr(font)));
    QCOMPARE(back, font);
  }

  // A missing file is the first start and says nothing; a file that cannot
  // be read gives one line naming it, and every value its default.
  void UnreadableFilesGiveOneLine_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("reported");
    QTest::newRow("missing") << QStringLiteral("gone.ini") << false;
    QTest::newRow("a directory") << QStringLiteral("folder.ini") << true;
    if (::geteuid() != 0) QTest::newRow("not readable") << QStringLiteral("locked.ini") << true;
  }
  void UnreadableFilesGiveOneLine() {
    QFETCH(QString, name);
    QFETCH(bool, reported);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.ini")));
    {
      QFile locked(dir.filePath(QStringLiteral("locked.ini")));
      QVERIFY(locked.open(QIODevice::WriteOnly));
      locked.write("[Kvadrelot]\nDepth=7\n");
      locked.setPermissions({});
    }
    QSettings store(dir.filePath(name), QSettings::IniFormat);
    QStringList problems;
    const TSettings read = ReadSettings(store, &problems);
    QCOMPARE(read, TSettings{});
    QCOMPARE(problems.size(), reported ? 1 : 0);
    if (reported) QVERIFY2(problems.front().contains(dir.filePath(name)), qPrintable(problems.front()));
  }
};

QTEST_MAIN(TestSettingsHostile)
#include "tst_settings_hostile.moc"
