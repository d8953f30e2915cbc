// The program's start before any window: usage, version, and a clear exit
// when there is no display to open a window on.
#include <QMap>
#include <QProcess>
#include <QtTest>

#include "StartCheck.h"

// Tests how the program decides whether to open a window, first by calling DecideStart directly
// and then by running the built program as a child process. The direct test feeds it made-up
// arguments and environment values, so no real display is involved. The process test checks what a
// script sees: exit code, standard output and standard error. Each test takes its rows from the
// function of the same name ending in _data, and the column names there must match those used in
// QFETCH and QTEST.
class TestStartup : public QObject {
  Q_OBJECT

 private slots:
  void decision_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("wayland");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("starts");
    QTest::addColumn<int>("exitCode");
    const QStringList plain{QStringLiteral("kvadrelot")};
    const QStringList withFile{QStringLiteral("kvadrelot"), QStringLiteral("a b.txt")};
    // Plain "" literals fill the QString columns, since QtTest turns a C string in a row into a
    // QString.
    QTest::newRow("X display") << withFile << ":0" << "" << "" << true << 0;
    QTest::newRow("Wayland display") << plain << "" << "wayland-0" << "" << true << 0;
    QTest::newRow("no display") << withFile << "" << "" << "" << false << kNoDisplayExit;
    QTest::newRow("xcb asked, no display") << plain << "" << "" << "xcb" << false << kNoDisplayExit;
    QTest::newRow("wayland asked, no display") << plain << "" << "" << "wayland-egl" << false << kNoDisplayExit;
    QTest::newRow("offscreen") << plain << "" << "" << "offscreen" << true << 0;
    // One entry that needs no display is enough, even when it comes after one that does.
    QTest::newRow("list with offscreen") << plain << "" << "" << "wayland;offscreen" << true << 0;
    // The options after the colon must not keep the platform name from being recognised.
    QTest::newRow("vnc with options") << plain << "" << "" << "vnc:size=800x600" << true << 0;
    QTest::newRow("-platform argument")
        << QStringList{QStringLiteral("kvadrelot"), QStringLiteral("-platform"), QStringLiteral("offscreen")} << ""
        << "" << "" << true << 0;
    // Help wins over the missing display: no window, but exit code 0 instead of kNoDisplayExit.
    QTest::newRow("help without display")
        << QStringList{QStringLiteral("kvadrelot"), QStringLiteral("--help")} << "" << "" << "" << false << 0;
    QTest::newRow("version with display")
        << QStringList{QStringLiteral("kvadrelot"), QStringLiteral("--version")} << ":0" << "" << "" << false << 0;
  }
  void decision() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, display);
    QFETCH(QString, wayland);
    QFETCH(QString, platform);
    const QMap<QString, QString> env{{QStringLiteral("DISPLAY"), display},
                                     {QStringLiteral("WAYLAND_DISPLAY"), wayland},
                                     {QStringLiteral("QT_QPA_PLATFORM"), platform}};
    // A name outside the map yields an empty string, so unset and empty variables look the same
    // here.
    const TStartDecision d =
        DecideStart(arguments, [&env](const char* name) { return env.value(QString::fromLatin1(name)); }, false);
    // QTEST fetches the expected value from the named column itself, which is why starts and
    // exitCode have no QFETCH.
    QTEST(d.StartWindow, "starts");
    QTEST(d.ExitCode, "exitCode");
    if (d.ExitCode == kNoDisplayExit) {
      // One line, which points to the command-line tool.
      QCOMPARE(d.Error.count(QLatin1Char('\n')), 1);
      // Together with the count of one, this puts the only line break at the very end.
      QVERIFY(d.Error.endsWith(QLatin1Char('\n')));
      QVERIFY(d.Error.contains(QStringLiteral("kvadrelot-cli")));
      QVERIFY(d.Output.isEmpty());
    }
  }

  // The built program itself, as a script would run it.
  void program_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("expectOut");  // a part of standard output
    QTest::addColumn<QString>("expectErr");  // a part of standard error
    QTest::newRow("no display") << QStringList{} << kNoDisplayExit << "" << "kvadrelot-cli";
    QTest::newRow("file, no display") << QStringList{QStringLiteral("a.txt")} << kNoDisplayExit << "" << "kvadrelot-cli";
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << 0 << "--version" << "";
    // The two adjacent literals join before << applies, so KV_VERSION must be a string literal.
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << 0 << "kvadrelot " KV_VERSION << "";
  }
  void program() {
    QFETCH(QStringList, arguments);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(KV_PROGRAM), arguments);
    // This also fails if the program could not start, or if it opened a window and kept running.
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);  // no abort
    QTEST(process.exitCode(), "exitCode");
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QFETCH(QString, expectOut);
    QFETCH(QString, expectErr);
    QVERIFY2(out.contains(expectOut), qPrintable(out));
    QVERIFY2(err.contains(expectErr), qPrintable(err));
    // An empty expectErr demands silence, because contains("") above is true for any output.
    if (expectErr.isEmpty())
      QVERIFY2(err.isEmpty(), qPrintable(err));
    else
      QCOMPARE(err.count(QLatin1Char('\n')), 1);
  }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
