// The windows' side of a detection run: the engine calls these operations
// while it runs, and they reach the main window, its options panel and the
// progress window.
#pragma once

#include "RunState.h"

class TDecForm;

class TMainRunHost : public EncFun::TRunHost {
 public:
  explicit TMainRunHost(TDecForm& form) : FForm(form) {}

  // Main window.
  EncFun::TOptionControls ReadOptionControls() override;
  void DisableMainWindow() override;
  void EnableMainWindow() override;
  void ShowStatus(const std::string& message) override;
  void SetTimePanel(const std::string& text) override;
  void SetCoveragePanel(const std::string& text) override;

  // Lets the progress window's buttons, keys and timer act.
  void PumpEvents() override;

  // Progress window; each does nothing while the main window has none.
  void ShowChain(const EncFun::TRecodeChain& chain) override;
  bool BestShown() override;
  void ShowBest() override;
  void ClearMemo() override;
  void SetBestShown(bool value) override;
  void ShowProgress() override;
  void CloseProgress() override;

 private:
  TDecForm& FForm;
};
