/*
 * Passes the engine's calls during a detection run on to the main window, its options panel, its
 * status bar and the progress window. Text from the engine is Windows-1251 and becomes a QString
 * on the way. The progress window is fetched anew in each call, since the main window may have
 * none.
 */
#include "RunHost.h"

#include <QCoreApplication>

#include "Cp1251.h"
#include "DecForm.h"
#include "OptionsPanel.h"
#include "ProgrForm.h"

EncFun::TOptionControls TMainRunHost::ReadOptionControls() {
  // Without a panel the engine gets a value-initialized set of controls.
  return FForm.Panel2 != nullptr ? FForm.Panel2->ReadOptionControls() : EncFun::TOptionControls{};
}

void TMainRunHost::DisableMainWindow() { FForm.BeginRunLook(); }

void TMainRunHost::EnableMainWindow() { FForm.EndRunLook(); }

void TMainRunHost::ShowStatus(const std::string& message) { FForm.ShowStatus(Win1251ToQString(message)); }

void TMainRunHost::SetTimePanel(const std::string& text) { FForm.StatBar->SetPanelText(1, Win1251ToQString(text)); }

void TMainRunHost::SetCoveragePanel(const std::string& text) {
  FForm.StatBar->SetPanelText(2, Win1251ToQString(text));
}

void TMainRunHost::PumpEvents() { QCoreApplication::processEvents(); }

void TMainRunHost::ShowChain(const EncFun::TRecodeChain& chain) {
  if (TProgrForm* progress = FForm.ProgressWindow()) progress->ShowChain(chain);
}

bool TMainRunHost::BestShown() {
  const TProgrForm* progress = FForm.ProgressWindow();
  // With no progress window the answer is false, whatever SetBestShown was given before.
  return progress != nullptr && progress->BestShown();
}

void TMainRunHost::ShowBest() {
  if (TProgrForm* progress = FForm.ProgressWindow()) progress->ShowBest();
}

void TMainRunHost::ClearMemo() {
  if (TProgrForm* progress = FForm.ProgressWindow()) progress->ClearMemo();
}

void TMainRunHost::SetBestShown(bool value) {
  if (TProgrForm* progress = FForm.ProgressWindow()) progress->SetBestShown(value);
}

void TMainRunHost::ShowProgress() {
  if (TProgrForm* progress = FForm.ProgressWindow()) {
    progress->show();
    progress->raise();
  }
}

void TMainRunHost::CloseProgress() {
  if (TProgrForm* progress = FForm.ProgressWindow()) progress->close();
  // Outside the if, so the flag is cleared even when there is no window to close.
  EncFun::Searching = false;
}
