// The main window's details that only show on a real desktop: the stored
// place of the window, where a message box at start-up opens, the editor's
// font where its face is missing, the flat buttons at rest, and error texts
// in Russian.
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include "CrazyBtn.h"
#include "DecForm.h"
#include "Dialogs.h"
#include "OptionsPanel.h"
#include "ProgrForm.h"
#include "Settings.h"
#include "Translations.h"

namespace {

class TFakeDialogs : public TDialogs {
 public:
  QString OpenName;
  QString SaveName;
  std::optional<QFont> Font;
  QFont FontAsked;
  QStringList Errors;

  QString OpenFileName(QWidget*, const TFileDialogSetup&) override { return OpenName; }
  QString SaveFileName(QWidget*, const TFileDialogSetup&) override { return SaveName; }
  std::optional<QFont> ChooseFont(QWidget*, const QFont& initial) override {
    FontAsked = initial;
    return Font;
  }
  void ShowError(QWidget*, const QString& text) override { Errors << text; }
  QString ClipboardText() override { return {}; }
  void SetClipboardText(const QString&) override {}
};

const QString kMissingFace = QStringLiteral("Kvadrelot Missing Face");

// Gives form dialogs that answer from their fields; returns them.
TFakeDialogs* UseFakeDialogs(TDecForm& form) {
  auto dialogs = std::make_unique<TFakeDialogs>();
  TFakeDialogs* fake = dialogs.get();
  form.SetDialogs(std::move(dialogs));
  return fake;
}

}  // namespace

class TestWindowDetails : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir FDir;

 private slots:
  void initTestCase() { QVERIFY(FDir.isValid()); }

  // Close, start, close: the window comes back where it was, and the stored
  // numbers do not move.
  void storedBoundsGiveBackTheSameWindow() {
    const QString ini = FDir.filePath(QStringLiteral("bounds.ini"));
    {
      QSettings store(ini, QSettings::IniFormat);
      store.setValue(QStringLiteral("Kvadrelot/Left"), QStringLiteral("100"));
      store.setValue(QStringLiteral("Kvadrelot/Top"), QStringLiteral("120"));
      store.setValue(QStringLiteral("Kvadrelot/Width"), QStringLiteral("500"));
      store.setValue(QStringLiteral("Kvadrelot/Height"), QStringLiteral("300"));
    }
    qputenv("KVADRELOT_SETTINGS", ini.toLocal8Bit());
    for (int start = 0; start < 2; ++start) {
      TDecForm form;
      UseFakeDialogs(form);
      form.EnableStartup({QStringLiteral("kvadrelot")});
      form.show();
      QVERIFY(QTest::qWaitForWindowExposed(&form));
      QTRY_COMPARE(form.frameGeometry().topLeft(), QPoint(100, 120));
      QCOMPARE(form.size(), QSize(500, 300));
      form.close();
      const QSettings stored(ini, QSettings::IniFormat);
      QCOMPARE(stored.value(QStringLiteral("Kvadrelot/Left")).toString(), QStringLiteral("100"));
      QCOMPARE(stored.value(QStringLiteral("Kvadrelot/Top")).toString(), QStringLiteral("120"));
    }
    qunsetenv("KVADRELOT_SETTINGS");
  }

  // A message box at start-up (about the file named on the command line, or
  // the stored settings) opens over the window, once the window manager or
  // the stored place has put the window where it stays.
  void startupMessageOpensOverTheWindow_data() {
    QTest::addColumn<QString>("key");  // stored
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("file");  // named on the command line
    QTest::newRow("missing file, stored place") << "Left" << "700" << "missing.txt";
    QTest::newRow("unreadable font, the window manager's place") << "Font" << "Arial" << "";
  }
  void startupMessageOpensOverTheWindow() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, file);
    const QString ini = FDir.filePath(QStringLiteral("message.ini"));
    QFile::remove(ini);
    {
      QSettings store(ini, QSettings::IniFormat);
      store.setValue(QStringLiteral("Kvadrelot/") + key, value);
      if (key == QLatin1String("Left")) {
        store.setValue(QStringLiteral("Kvadrelot/Top"), QStringLiteral("500"));
        store.setValue(QStringLiteral("Kvadrelot/Width"), QStringLiteral("500"));
        store.setValue(QStringLiteral("Kvadrelot/Height"), QStringLiteral("250"));
      }
    }
    qputenv("KVADRELOT_SETTINGS", ini.toLocal8Bit());
    TDecForm form;  // with Qt's own message boxes
    QStringList arguments{QStringLiteral("kvadrelot")};
    if (!file.isEmpty()) arguments << FDir.filePath(file);
    form.EnableStartup(arguments);
    QRect box;
    QTimer look;
    connect(&look, &QTimer::timeout, &form, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr || !dialog->windowHandle()->isExposed()) return;
      box = dialog->frameGeometry();
      dialog->reject();
    });
    look.start(50);
    form.show();
    QTRY_VERIFY_WITH_TIMEOUT(box.isValid(), 10000);
    const QPoint off = box.center() - form.geometry().center();
    QVERIFY2(off.manhattanLength() < 60, qPrintable(QStringLiteral("box at %1, %2; window at %3, %4")
                                                        .arg(box.x()).arg(box.y())
                                                        .arg(form.x()).arg(form.y())));
    form.close();
    qunsetenv("KVADRELOT_SETTINGS");
  }

  // A face that is not installed, whichever way it reaches the editor,
  // leaves the editor in a fixed-pitch face of the size asked for; the name
  // chosen is what is stored.
  void missingFaceFallsBackToFixedPitch_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("points");
    QTest::newRow("stored at start") << "start" << kMissingFace << 11;
    QTest::newRow("Defaults") << "defaults" << QStringLiteral("Courier New") << 9;
    QTest::newRow("font dialog") << "dialog" << kMissingFace << 12;
  }
  void missingFaceFallsBackToFixedPitch() {
    QFETCH(QString, how);
    QFETCH(QString, name);
    QFETCH(int, points);
    TDecForm form;
    TFakeDialogs* fake = UseFakeDialogs(form);
    if (how == QLatin1String("start")) {
      TSettings settings;
      settings.Font = kMissingFace + QStringLiteral(", 204, 0, 11, ");
      ApplySettings(settings, *form.Panel2, form);
    } else if (how == QLatin1String("defaults")) {
      ApplyDefaults(*form.Panel2, form);
    } else {
      fake->Font = QFont(kMissingFace, 12);
      form.Font1Click();
      // The dialog opened on a face it can show.
      QVERIFY2(QFontDatabase::hasFamily(fake->FontAsked.family()), qPrintable(fake->FontAsked.family()));
    }
    const QFontInfo drawn(form.Editor->font());
    QVERIFY2(drawn.fixedPitch(), qPrintable(drawn.family()));
    QCOMPARE(drawn.pointSize(), points);
    QCOMPARE(TFontFields::FromQFont(form.EditorFont(), form.EditorTextColor()).Name, name);
  }

  // Every button of the program is flat until the pointer comes over it.
  void buttonsAreFlatAtRest() {
    TDecForm form;
    TProgrForm progress;
    form.SetProgressWindow(&progress);
    QList<TCrazyBtn*> buttons = form.findChildren<TCrazyBtn*>() + progress.findChildren<TCrazyBtn*>();
    QVERIFY(buttons.contains(form.Panel2->FontBtn));
    QVERIFY(buttons.contains(form.Panel2->DefBtn));
    for (const TCrazyBtn* button : buttons) {
      QVERIFY2(!button->Raised(), qPrintable(button->Caption()));
      if (!button->Down()) QCOMPARE(button->OuterBevel(), TCrazyBtn::TBevelCut::None);
    }
  }

  // The reasons for a failed load or save are given in Russian.
  void fileErrorsInRussian_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    QTest::newRow("load a missing file") << "load" << "missing.txt" << "нет такого файла или папки";
    QTest::newRow("load a folder") << "load" << "" << "это папка, а не файл";
    QTest::newRow("save into a missing folder") << "save" << "no/such/folder/a.txt"
                                                << "нет такого файла или папки";
  }
  void fileErrorsInRussian() {
    QFETCH(QString, command);
    QFETCH(QString, path);
    QFETCH(QString, reason);
    TDecForm form;
    TFakeDialogs* fake = UseFakeDialogs(form);
    const QString full = path.isEmpty() ? FDir.path() : FDir.filePath(path);
    if (command == QLatin1String("load")) {
      fake->OpenName = full;
      form.Load1Click();
    } else {
      fake->SaveName = full;
      form.Save1Click();
    }
    QCOMPARE(fake->Errors.size(), 1);
    QVERIFY2(fake->Errors[0].endsWith(reason), qPrintable(fake->Errors[0]));
  }

  // Qt's dialogs and buttons speak Russian once its translations are in.
  void qtSpeaksRussian() {
    QVERIFY(InstallQtTranslations(*QCoreApplication::instance(), QLocale(QLocale::Russian)));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));
  }
};

QTEST_MAIN(TestWindowDetails)
#include "tst_window_details.moc"
