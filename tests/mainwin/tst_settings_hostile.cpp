// The settings file when the disk or the file fails (a write that runs out of
// room part-way, files that cannot be read) and values found by fuzzing.
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

#include "FileFaults.h"
#include "Settings.h"

namespace {

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// Under AddressSanitizer a request for more memory than the machine has is
// refused with a null pointer, as the C library refuses it, instead of ending
// the test: the program copes with that refusal (see below). So is one over
// 4 GB, which a large machine grants but AddressSanitizer would shadow with
// an eighth of it (2 GB for 16).
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:max_allocation_size_mb=4096"; }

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
    big.Filter = QString(48 * 1024, u'ф');  // more than the disk holds, in any escaping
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

  // Found by the settings fuzzer: a stored string list that claims two
  // billion entries makes Qt ask for 48 GB at once. The request fails, Qt
  // reads on, and the value is refused like any other that is no number.
  // One that claims 670 million asks for 16 GB, which a large machine grants.
  void AListClaimingTwoBillionEntriesIsRefused_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("two billion") << QByteArray("@Variant(\\0\\0\\0\\xByy()");
    QTest::newRow("670 million") << QByteArray("@Variant(\\0\\0\\0\\xB(\\0\\0\\yy()");
  }
  void AListClaimingTwoBillionEntriesIsRefused() {
    QFETCH(QByteArray, value);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.ini"));
    {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("[Kvadrelot]\nDepth=" + value + "\n");
    }
    QSettings store(path, QSettings::IniFormat);
    QStringList problems;
    QCOMPARE(ReadSettings(store, &problems).Depth, TSettings{}.Depth);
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
