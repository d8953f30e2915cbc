#include "ProgrForm.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimer>

#include "CrazyBtn.h"

// First cut: the components exist; behaviour follows.

TChainPanel::TChainPanel(QWidget* parent) : QLabel(parent) {}
void TChainPanel::SetCaption(const QString& text) { ++FWrites; setText(text); }
TBevel::TBevel(QWidget* parent) : QWidget(parent) {}
void TBevel::paintEvent(QPaintEvent*) {}
TSearchAnimation::TSearchAnimation(QWidget* parent) : QWidget(parent), FTimer(new QTimer(this)) {}
void TSearchAnimation::SetStopFrame(int frame) { FStopFrame = frame; }
bool TSearchAnimation::Active() const { return FTimer->isActive(); }
void TSearchAnimation::Start() { FFrame = 0; FTimer->start(kFrameInterval); }
void TSearchAnimation::Stop() { FTimer->stop(); }
void TSearchAnimation::NextFrame() { FFrame = FFrame >= FStopFrame ? 0 : FFrame + 1; update(); }
QSize TSearchAnimation::sizeHint() const { return {80, 50}; }
void TSearchAnimation::paintEvent(QPaintEvent*) {}

TProgrForm::TProgrForm(QWidget* parent) : QDialog(parent) {
  TChainPanel** panels[] = {&Panel1, &Panel2, &Panel3, &Panel4, &Panel5, &Panel6, &Panel7, &Panel8, &Panel9, &Panel10};
  for (TChainPanel** p : panels) *p = new TChainPanel(this);
  Bevel1 = new TBevel(this);
  Timer1 = new QTimer(this);
  Animate1 = new TSearchAnimation(this);
  StopBtn = new TCrazyBtn(this);
  DetBtn = new TCrazyBtn(this);
  Memo1 = new QPlainTextEdit(this);
  FormCreate();
}
TProgrForm::~TProgrForm() = default;
int TProgrForm::WindowHeight(bool bestShown, int dpi) { return (bestShown ? 233 : 127) * dpi / 96; }
void TProgrForm::ShowChain(const EncFun::TRecodeChain&) {}
void TProgrForm::ShowBest() {}
void TProgrForm::SetBestShown(bool value) { FBestShown = value; }
void TProgrForm::ClearMemo() { Memo1->clear(); }
void TProgrForm::Timer1Timer() { FTimerTicked = true; }
void TProgrForm::StopBtnClick() { close(); }
void TProgrForm::DetBtnClick() { SetBestShown(!FBestShown); }
void TProgrForm::showEvent(QShowEvent* event) { QDialog::showEvent(event); }
void TProgrForm::closeEvent(QCloseEvent* event) { QDialog::closeEvent(event); }
void TProgrForm::keyPressEvent(QKeyEvent* event) { event->ignore(); }
void TProgrForm::done(int result) { QDialog::done(result); }
void TProgrForm::FormCreate() {}
void TProgrForm::FormShow() {}
void TProgrForm::FormClose() {}
void TProgrForm::ApplyHeight() {}
