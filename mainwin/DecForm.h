// TDecForm: the program's main window. The editor holds Windows-1251 text;
// FEncCode names the code page of the outside world (clipboard and files).
// Construction and layout live in DecForm.cpp, the commands in
// DecFormCommands.cpp, the encoding-button drag in DragRecode.cpp, the
// recogniser's suggestions in Suggestions.cpp.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QStatusBar>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CrazyBtn.h"
#include "EncFun.h"
#include "ProgrForm.h"
#include "Settings.h"
#include "WideText.h"

class QAction;
class QMenu;
class QPlainTextEdit;
class TDialogs;
class TFramePlacement;
class TMainRunHost;
class TOptionsPanel;
class TPrintDialogSeam;
class TSuggestionBar;
namespace kvrecog {
class Recogniser;
struct Candidate;
}  // namespace kvrecog

// The toolbar: a flat panel whose double click opens and closes the options
// panel.
class TToolPanel : public QFrame {
  Q_OBJECT
 public:
  explicit TToolPanel(QWidget* parent = nullptr);

 signals:
  void DoubleClicked();

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};

// The status bar: four panels side by side, or one text across the whole bar
// (the single-text mode that shows hints).
class TStatBar : public QStatusBar {
  Q_OBJECT
 public:
  static constexpr int kPanelCount = 4;
  static constexpr int kHeight = 19;
  // Widths of the panels; the last one grows with the window.
  static constexpr std::array<int, kPanelCount> kPanelWidths{35, 50, 40, 150};

  explicit TStatBar(QWidget* parent = nullptr);

  QString PanelText(int index) const;
  void SetPanelText(int index, const QString& text);
  QLabel* Panel(int index) const { return FPanels[static_cast<std::size_t>(index)]; }

  bool SimplePanel() const { return FSimplePanel; }
  void SetSimplePanel(bool on);
  QString SimpleText() const;
  void SetSimpleText(const QString& text);

 private:
  std::array<QLabel*, kPanelCount> FPanels{};
  QWidget* FPanelRow;
  QLabel* FSimple;
  bool FSimplePanel = false;
};

// The small window that follows the pointer while a dragged encoding button
// is over a drop target.
class TDragHint : public QLabel {
  Q_OBJECT
 public:
  // At most this wide; a longer caption is cut.
  static constexpr int kMaxWidth = 100;
  // Top-left corner relative to the pointer.
  static constexpr QPoint kOffset{4, 16};

  explicit TDragHint(const QString& text, QWidget* owner);
  // Places the top-left corner at kOffset from the pointer (screen coordinates).
  void FollowPointer(QPoint globalPos);
};

class TDecForm : public QMainWindow, public TSettingsHost {
  Q_OBJECT
 public:
  static constexpr int kToolbarHeight = 29;
  // The largest file Load takes, in bytes. The editor holds the whole text
  // and every view and recoding works on all of it; a larger file is refused
  // with a message that names kvadrelot-cli, which converts block by block.
  static constexpr qint64 kLoadLimit = qint64{8} << 20;

  explicit TDecForm(QWidget* parent = nullptr);
  ~TDecForm() override;

  // Components.
  TToolPanel* Panel1;
  TCrazyBtn* PasteBtn;
  TCrazyBtn* CopyBtn;
  TCrazyBtn* LoadBtn;
  TCrazyBtn* SaveBtn;
  TCrazyBtn* DecodeBtn;
  TCrazyBtn* PrintBtn;
  TCrazyBtn* WinBtn;
  TCrazyBtn* KoiBtn;
  TCrazyBtn* DosBtn;
  TCrazyBtn* IsoBtn;
  TCrazyBtn* MacBtn;
  TCrazyBtn* UtfBtn;  // UTF-8 as the outside code page
  TOptionsPanel* Panel2;
  TSuggestionBar* SuggestionBar;
  QPlainTextEdit* Editor;
  TStatBar* StatBar;
  QMenu* PopupMenu1;
  QAction* Paste1;
  QAction* Copy1;
  QAction* Load1;
  QAction* Save1;
  QAction* Decode1;
  QAction* print1;
  QAction* N2;
  QAction* Optionpanel1;
  QAction* N3;
  QAction* Font1;

  // The six encoding buttons, WIN to MAC and UTF (their Tag is the index).
  std::array<TCrazyBtn*, kPageCount> EncButtons() const;
  TCrazyBtn* EncButton(EncFun::TEncCode code) const;

  // State.
  EncFun::TEncCode FEncCode = EncFun::kWin;  // code page of clipboard and files, or kUtf8Page
  // The line break that UTF-8 is written with: the first one of the text
  // last pasted or loaded, CR LF when it had none.
  std::string FLineBreak = "\r\n";
  QString FCurFileName;                      // last file loaded or saved
  QString FDragText;                         // "Перекодировать из X в " during a drag
  QString FDropName = QStringLiteral("???");  // caption of the drop target under the pointer
  QPointer<TDragHint> FDragHint;

  // File dialogs: their filters ("description|patterns|..."), the name the
  // save dialog proposes and its title as last set.
  QString FOpenFilter;
  QString FSaveFilter;
  QString FSaveFileName;
  QString FSaveTitle;

  // The dialogs, message boxes and clipboard; tests put in their own.
  TDialogs& Dialogs() { return *FDialogs; }
  void SetDialogs(std::unique_ptr<TDialogs> dialogs);
  void SetPrintDialog(std::unique_ptr<TPrintDialogSeam> dialog);

  // The progress window that detection runs report to (may be none).
  void SetProgressWindow(TProgrForm* progress);
  TProgrForm* ProgressWindow() const { return FProgress; }

  // Reads the stored settings when the window is first shown, loads the file
  // the arguments name (the program's path first), and stores the settings
  // when it closes. Off unless called: tests leave the user's settings alone.
  void EnableStartup(const QStringList& arguments);

  // Messages. ShowStatus brings the four panels back, empties the time and
  // coverage panels and shows the message in the last one.
  void ShowStatus(const QString& message);
  void ShowFileStatus(const QString& fileName, const QString& suffix);
  // Empties the status bar's message, time and coverage when they are a
  // recognition's result.
  void ForgetRecognitionStatus();
  // The application's hint changed (see UpdateHint).
  void DisplayHint();
  // The hint (tool tip) of the widget under the pointer or of its nearest
  // container that has one; empty if none.
  static QString HintAt(const QWidget* widget);
  QString CurrentHint() const { return FCurrentHint; }
  // Re-reads the widget under the pointer and calls DisplayHint when its hint
  // differs from the last one. Runs after every mouse event, once the event
  // has been handled.
  void UpdateHint();

  // The editor's text as Windows-1251 bytes with '\n' line breaks.
  std::string EditorBytes() const;
  void SetEditorBytes(const std::string& bytes);
  // The same with the characters Windows-1251 lacks kept beside the bytes.
  TWideText EditorWide() const;
  void SetEditorWide(const TWideText& text);

  // Treats the editor's whole text as bytes from outside: detection with
  // autodetect on, else conversion from FEncCode.
  void ImportText();
  // The same for bytes from outside that are not in the editor yet: the
  // editor receives the imported text (one fill instead of two).
  void ImportBytes(std::string text);

  // A detection run on text, unless one is already under way (then false).
  bool RunDetection(std::string& text);
  bool Running() const { return FRunning; }

  // Where a recognised text went: the whole editor, or the span that Decode
  // replaced. After Paste and Load (Import) the WIN button goes down.
  struct TRecognised {
    bool Import = false;
    bool Utf8File = false;  // the import was a file in UTF-8
    bool Whole = true;
    int Start = 0;   // the span, in the editor's characters
    int Length = 0;
    int Anchor = 0;  // the selection to restore after a whole-text Decode
    int Position = 0;
  };
  // The recogniser of this window, made on first use (it loads its data).
  kvrecog::Recogniser& Recogniser();
  // After a recognition: asks the recogniser about the incoming bytes and
  // shows the bar when it suggests a text other than the one now there.
  // `asItCame` is the text before the recognition: when the recogniser reads
  // it as it stands, or finds no conversion it is sure of, and the detection
  // run changed it, the bar offers it back.
  void OfferSuggestions(const std::string& incoming, const TRecognised& where, const QString& asItCame);
  // With the option to apply the best reading at once: applies the
  // recogniser's verdict to the incoming bytes; false when it has no
  // confident conversion (the caller runs the detection then).
  bool ApplyBestReading(const std::string& incoming, const TWideText& text, const TRecognised& where);
  // Puts suggestion `index` (0 the first) of the bar into the editor.
  void ApplySuggestion(int index);
  void CloseSuggestions();

  // After Paste and Load with autodetect on: WIN goes down, or UTF when the
  // text holds characters that Windows-1251 lacks, so that nothing is lost,
  // or came from a file in UTF-8, so that Save writes it as it came.
  void SelectImportPage(bool utf8File);

  // Commands.
  void Paste1Click();
  void Copy1Click();
  void Load1Click();
  void Save1Click();
  void Decode1Click();
  void Font1Click();
  void PrintBtnClick();
  void Panel1DblClick();

  // Encoding buttons.
  void EncBtnClick(TCrazyBtn* sender);
  void EncBtnSelect(TCrazyBtn* sender);
  void EncBtnStartDrag(TCrazyBtn* sender);
  void EncBtnDragOver(TCrazyBtn* target, TCrazyBtn* source, QPoint pos, TCrazyBtn::DragState state,
                      bool& accept);
  void EncBtnDragDrop(TCrazyBtn* target, TCrazyBtn* source, QPoint pos);
  void EncBtnEndDrag(TCrazyBtn* sender);

  // TSettingsHost.
  QFont EditorFont() const override;
  QColor EditorTextColor() const override;
  void SetEditorFont(const QFont& font, const QColor& color) override;
  void ClearEditor() override;
  QRect WindowBounds() const override;
  void SetWindowBounds(const QRect& bounds) override;
  void MoveProgressWindow(const QPoint& topLeft) override;
  QSize ProgressWindowSize() const override;
  void ReportError(const QString& message) override;

  // Called by the run host: the window is disabled for the whole run.
  void BeginRunLook();
  void EndRunLook();

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateToolbar();
  void CreateEditor();
  void AddRecentMenu();
  void CreateMenu();
  void ConnectOptionsPanel();
  TCrazyBtn* AddButton(int left, int width, const QString& caption, const QString& hint);
  void FormShow();
  void LoadCommandLineFile();
  // A file's bytes; an error box and nothing when it cannot be read.
  std::optional<std::string> ReadFile(const QString& fileName);
  // Load's work after the dialog (also for the file on the command line).
  void LoadAndImport(const QString& fileName);
  // Replaces the editor's whole text as one edit (kept for undo), keeping
  // the selection (anchor and position) and the scroll position.
  void ReplaceEditorText(const QString& text, int anchor, int position);
  void SetSelection(int anchor, int position);
  // The recognition of incoming text with autodetect on: `text` as the
  // engine sees it, `incoming` as the recogniser does. Bytes of an 8-bit
  // code page (and the clipboard's text, which holds them as Windows-1251)
  // take the detection run's best chain, as the run offers it; a text that
  // came as characters (a UTF-8 file) takes a chain only when it passes
  // the run's checks.
  // A file in UTF-8 is such characters too, and its text is UTF-8 outside.
  enum class TImportForm { Bytes, Characters, Utf8File };
  void ImportWide(TWideText text);
  void RecogniseImport(TWideText text, const std::string& incoming, TImportForm form);
  // `done` followed by how many characters the outside code page lacked.
  QString ReplacedMessage(const QString& done, int replaced) const;
  void PutRecognised(const QString& text, const TRecognised& where);
  void ShowRecogStatus(const kvrecog::Candidate* applied, qint64 milliseconds);

  std::unique_ptr<TDialogs> FDialogs;
  std::unique_ptr<TPrintDialogSeam> FPrintDialog;
  std::unique_ptr<TMainRunHost> FRunHost;
  TFramePlacement* FFramePlacement;  // the stored bounds: frame's position
  QPointer<TProgrForm> FProgress;
  QColor FEditorTextColor;
  QString FCurrentHint;
  QPoint FLastPointer{-1, -1};  // screen position of the last mouse event
  bool FPointerInside = false;  // in one of the program's windows
  QPointer<QWidget> FFocusBeforeRun;
  bool FHintCheckQueued = false;
  bool FPuttingText = false;  // the program itself is changing the editor's text
  bool FRunning = false;
  bool FCloseRequested = false;
  bool FStartup = false;
  bool FShown = false;
  bool FAwaitingPlace = false;  // shown at start-up, not yet placed on the screen
  QStringList FArguments;
  std::unique_ptr<kvrecog::Recogniser> FRecogniser;
  std::vector<kvrecog::Candidate> FSuggestions;
  TRecognised FSuggested;
  qint64 FSuggestMs = 0;
  // The text whose outside bytes the encoding buttons show, in its page,
  // while the editor still holds the view last made of it (Shown, in
  // ShownPage): every view is read from it, so that a view and back gives
  // the same text whatever characters it holds.
  struct TViewOrigin {
    TWideText Text;
    EncFun::TEncCode Page = EncFun::kWin;
    QString Shown;
    EncFun::TEncCode ShownPage = 0;
  };
  TViewOrigin FViewOrigin;
};

// The one main window, for the messages of code that holds no reference to
// it; null before it is made and after it is gone.
TDecForm* DecForm();
