// TProgrForm: the small stay-on-top window shown while a long detection runs.
// It shows the chain being tried, on request the best candidate so far with a
// preview of the text, and stops the search when it closes.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QWidget>

#include <array>

#include "EncFun.h"

class QPlainTextEdit;
class QTimer;
class TCrazyBtn;

// One of the ten fields that show a pair of the chain. Counts how often its
// caption has been written, so that the redraw economy can be checked.
class TChainPanel : public QLabel {
  Q_OBJECT
 public:
  explicit TChainPanel(QWidget* parent = nullptr);
  void SetCaption(const QString& text);  // always a write, even when equal
  int Writes() const { return FWrites; }

 private:
  int FWrites = 0;
};

// Raised frame around the animation and the chain fields.
class TBevel : public QWidget {
  Q_OBJECT
 public:
  explicit TBevel(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A small looping picture of a search: a magnifier sweeping over a folder.
// 80 x 50 pixels at 96 pixels per inch.
class TSearchAnimation : public QWidget {
  Q_OBJECT
 public:
  explicit TSearchAnimation(QWidget* parent = nullptr);
  static constexpr int kFrameInterval = 70;  // ms

  // Frames 0..StopFrame play in a loop while active.
  int StopFrame() const { return FStopFrame; }
  void SetStopFrame(int frame);
  int Frame() const { return FFrame; }
  bool Active() const;
  void Start();  // from frame 0
  void Stop();   // keeps the frame it stopped on
  void NextFrame();

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QTimer* FTimer;
  int FStopFrame = 14;
  int FFrame = 0;
};

class TProgrForm : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kChainPanelCount = 10;
  static constexpr int kTimerInterval = 50;  // ms between redraws of the chain

  // Created hidden with the best-result panel closed, laid out for
  // pixelsPerInch (0: the screen's logical density).
  explicit TProgrForm(QWidget* parent = nullptr, int pixelsPerInch = 0);
  ~TProgrForm() override;

  // Total window height, frame included, at dpi pixels per inch:
  // 127 * dpi / 96 closed, 233 * dpi / 96 with the best-result panel open.
  static int WindowHeight(bool bestShown, int dpi);
  int PixelsPerInch() const { return FPixelsPerInch; }
  // The frame height (title bar and borders) the window is sized with: 0
  // until the window manager has framed the window once.
  int FrameHeight() const { return FFrameHeight; }

  // The font of the chain fields: the window's font, or a narrower face or
  // a smaller size of it, whichever first lets the widest pair of the chain
  // ("dos—>mac") fit a field of width pixels.
  static QFont ChainFont(const QFont& windowFont, int width);

  // Shows the chain being tried. Between two timer ticks it changes nothing;
  // otherwise it rewrites only the fields whose pair differs from ShownChain
  // and empties the fields past the end of a shorter chain. At most ten pairs.
  void ShowChain(const EncFun::TRecodeChain& chain);
  // Writes BestResult into the memo: its chain, an empty line, then the
  // reduced text converted by that chain, wrapped to the memo's width.
  void ShowBest();
  // Opens (true) or closes the best-result panel; nothing when unchanged.
  void SetBestShown(bool value);
  bool BestShown() const { return FBestShown; }
  void ClearMemo();

  const EncFun::TRecodeChain& ShownChain() const { return FShownChain; }
  bool TimerTicked() const { return FTimerTicked; }
  const std::array<TChainPanel*, kChainPanelCount>& ChainPanels() const { return FChainPanels; }

  // Components, in their order of declaration.
  TChainPanel* Panel1;
  TChainPanel* Panel2;
  TChainPanel* Panel3;
  TChainPanel* Panel4;
  TChainPanel* Panel5;
  TChainPanel* Panel6;
  TChainPanel* Panel7;
  TChainPanel* Panel8;
  TChainPanel* Panel9;
  TChainPanel* Panel10;
  TBevel* Bevel1;
  QTimer* Timer1;
  TSearchAnimation* Animate1;
  TCrazyBtn* StopBtn;
  TCrazyBtn* DetBtn;
  QPlainTextEdit* Memo1;

 public slots:
  void Timer1Timer();  // one tick of Timer1; tests call it directly
  void StopBtnClick();
  void DetBtnClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void done(int result) override;
  bool event(QEvent* event) override;
  // The height of the frame around the shown window as the window system
  // reports it now; 0 while it has none.
  virtual int MeasureFrameHeight() const;

 private:
  void FormCreate();
  void FormShow();
  void FormClose();
  void ApplyHeight();
  int Scaled(int pixels) const { return pixels * FPixelsPerInch / 96; }

  int FPixelsPerInch = 96;
  int FFrameHeight = 0;
  bool FBestShown = false;
  EncFun::TRecodeChain FShownChain;
  bool FTimerTicked = false;
  std::array<TChainPanel*, kChainPanelCount> FChainPanels{};
};
