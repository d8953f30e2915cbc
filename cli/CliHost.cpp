/*
 * Stops a running search on Ctrl+C or at a time limit, and shows the chain being tried. ClearMemo
 * resets the stop flag and sets the deadline, so it has to run before PumpEvents, which ends a
 * search by clearing EncFun::Searching. ShowProgress enables drawing, ShowChain redraws one row of
 * standard error, and CloseProgress erases it.
 */
#include "CliHost.h"

#include "Codepages.h"
#include "Cp1251.h"
#include "Platform.h"

namespace KvCli {

namespace {

constexpr auto kRedrawPeriod = std::chrono::milliseconds(50);

std::size_t TerminalWidth() {
  const std::size_t columns = Sys::TerminalColumns(STDERR_FILENO);
  return columns > 0 ? columns : 80;
}

void WriteStderr(const std::string& text) {
  [[maybe_unused]] const auto n = Sys::write(STDERR_FILENO, text.data(), text.size());
}

}  // namespace

void InstallInterruptHandler() { InstallSignalHandlers(); }

TCliHost::TCliHost(const EncFun::TOptionControls& controls, bool progressLine, double timeLimit)
    : controls_(controls),
      progressLine_(progressLine),
      timeLimit_(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(timeLimit > 0 ? timeLimit : 0.0))) {}

void TCliHost::ClearMemo() {
  stopped_ = false;
  deadline_ = std::chrono::steady_clock::now() + timeLimit_;
  SearchStarted();
}

void TCliHost::PumpEvents() {
  // With no limit the deadline is simply the start time, so the count() test keeps it from ending
  // the search at once.
  const bool late = timeLimit_.count() > 0 && std::chrono::steady_clock::now() >= deadline_;
  if (EncFun::Searching && (InterruptRequested() || late)) {
    EncFun::Searching = false;
    stopped_ = true;
  }
}

void TCliHost::ShowProgress() {
  progressShown_ = progressLine_;
}

void TCliHost::ShowChain(const EncFun::TRecodeChain& chain) {
  if (!progressShown_) return;
  const auto now = std::chrono::steady_clock::now();
  // The first chain is drawn at once; later, one arriving 20 ms after the last draw is skipped.
  if (lineDrawn_ && now - lastDraw_ < kRedrawPeriod) return;
  lastDraw_ = now;
  std::string line = "Trying " + Cp1251ToUtf8(AsciiArrows(EncFun::ChainText(chain)));
  // Keep to one terminal row (the text is ASCII), or \r cannot redraw it.
  const std::size_t width = TerminalWidth() - 1;
  // On 80 columns the line is cut to 79 characters.
  if (line.size() > width) line.resize(width);
  WriteStderr("\r\x1b[K" + line);
  lineDrawn_ = true;
}

void TCliHost::ClearLine() {
  if (lineDrawn_) WriteStderr("\r\x1b[K");
  lineDrawn_ = false;
}

void TCliHost::CloseProgress() {
  ClearLine();
  progressShown_ = false;
  SearchEnded();
  TRunHost::CloseProgress();
}

}  // namespace KvCli
