// The engine's window operations as a command-line tool has them: options from
// the command line, a progress line on a terminal, and Ctrl+C as the Stop button.
#pragma once

#include <chrono>
#include <string>

#include "RunState.h"
#include "Signals.h"

namespace KvCli {

// Installs the signal handlers (see Signals.h): the first Ctrl+C during a
// search asks it to stop (the result held is still applied and reported); a
// second press quits at once.
void InstallInterruptHandler();

class TCliHost : public EncFun::TRunHost {
 public:
  // `progressLine`: draw the chain being tried on standard error (a terminal).
  // `timeLimit`: seconds after a run's start at which its search stops as on
  // Ctrl+C; 0 for none.
  TCliHost(const EncFun::TOptionControls& controls, bool progressLine, double timeLimit = 0.0);

  EncFun::TOptionControls ReadOptionControls() override { return controls_; }
  void ClearMemo() override;  // a run starts: Ctrl+C now stops it
  void PumpEvents() override;
  void ShowChain(const EncFun::TRecodeChain& chain) override;
  void ShowProgress() override;
  void CloseProgress() override;

  // Whether the last run's search was cut short by Ctrl+C or the time limit.
  bool Stopped() const { return stopped_; }

 private:
  void ClearLine();

  EncFun::TOptionControls controls_;
  bool progressLine_;
  bool progressShown_ = false;
  bool lineDrawn_ = false;
  bool stopped_ = false;
  std::chrono::steady_clock::time_point lastDraw_{};
  std::chrono::steady_clock::duration timeLimit_{};  // zero: none
  std::chrono::steady_clock::time_point deadline_{};
};

}  // namespace KvCli
