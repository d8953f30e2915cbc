// What the tests of the main window's UTF-8 page and suggestions share: a
// window whose dialogs answer from fields and never block, and byte helpers.
#pragma once

#include <QFile>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "Cp1251.h"
#include "DecForm.h"
#include "Dialogs.h"

class TAnsweringDialogs : public TDialogs {
 public:
  QString OpenName;  // empty: the dialog is cancelled
  QString SaveName;
  QString Clipboard;
  QStringList Errors;
  TUnwritableChoice Unwritable = TUnwritableChoice::Cancel;
  int UnwritableAsked = 0;  // characters named by the last question, 0 when none was asked

  QString OpenFileName(QWidget*, const TFileDialogSetup&) override { return OpenName; }
  QString SaveFileName(QWidget*, const TFileDialogSetup&) override { return SaveName; }
  std::optional<QFont> ChooseFont(QWidget*, const QFont&) override { return std::nullopt; }
  void ShowError(QWidget*, const QString& text) override { Errors << text; }
  TUnwritableChoice AskUnwritable(QWidget*, int count, const QString&) override {
    UnwritableAsked = count;
    return Unwritable;
  }
  QString ClipboardText() override { return Clipboard; }
  void SetClipboardText(const QString& text) override { Clipboard = text; }
};

// A fresh main window with an empty editor and answering dialogs.
struct TTestWindow {
  std::unique_ptr<TDecForm> Form = std::make_unique<TDecForm>();
  TAnsweringDialogs* Dialogs = nullptr;

  TTestWindow() {
    auto dialogs = std::make_unique<TAnsweringDialogs>();
    Dialogs = dialogs.get();
    Form->SetDialogs(std::move(dialogs));
    Form->Editor->clear();
  }
  QString Text() const { return Form->Editor->toPlainText(); }
  QString Status(int panel) const { return Form->StatBar->PanelText(panel); }
};

// What every test class of these windows holds: a fresh window per test
// function (MakeWindow in init, reset in cleanup) and a folder for files.
class TWindowTestBase : public QObject {
 protected:
  std::unique_ptr<TTestWindow> FWindow;
  TAnsweringDialogs* FDialogs = nullptr;
  QTemporaryDir FDir;

  void MakeWindow() {
    FWindow = std::make_unique<TTestWindow>();
    FDialogs = FWindow->Dialogs;
  }
  TDecForm& Form() { return *FWindow->Form; }
  QString Text() const { return FWindow->Text(); }
  QString Status(int panel) const { return FWindow->Status(panel); }
};

inline QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

inline void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  QCOMPARE(file.write(bytes), bytes.size());
}

// Bytes shown as Windows-1251 text, as the clipboard holds an 8-bit page.
inline QString Win(const QByteArray& bytes) { return Win1251ToQString(bytes.toStdString()); }

inline QByteArray Koi(const QString& text) {
  std::string bytes = QStringToWin1251(text);
  EncFun::RecodeStr(bytes, EncFun::kWin, EncFun::kKoi);
  return QByteArray::fromStdString(bytes);
}

// A readable Russian text long enough for the detection run to be sure of it.
inline const QString kLetter = QStringLiteral(
    "Вчера вечером мы долго гуляли по старому парку и говорили о том, что будет летом. "
    "Дети бегали по дорожкам, а мы сидели на скамейке у пруда и смотрели на воду.");
