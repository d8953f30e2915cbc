#include "CliHost.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>

#include "Codepages.h"
#include "Cp1251.h"

namespace KvCli {

namespace {

std::atomic<int> gInterrupts{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free counter");

void OnInterrupt(int) {
  if (gInterrupts.fetch_add(1) >= 1) {
    static const char kNewline[] = "\n";
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, kNewline, 1);
    ::_exit(128 + SIGINT);
  }
}

constexpr auto kRedrawPeriod = std::chrono::milliseconds(50);

std::size_t TerminalWidth() {
  winsize ws{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
  return 80;
}

void WriteStderr(const std::string& text) {
  [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
}

}  // namespace

void InstallInterruptHandler() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
}

bool InterruptRequested() { return gInterrupts.load() > 0; }

TCliHost::TCliHost(const EncFun::TOptionControls& controls, bool progressLine, double timeLimit)
    : controls_(controls),
      progressLine_(progressLine),
      timeLimit_(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(timeLimit > 0 ? timeLimit : 0.0))) {}

void TCliHost::ClearMemo() {
  stopped_ = false;
  deadline_ = std::chrono::steady_clock::now() + timeLimit_;
}

void TCliHost::PumpEvents() {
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
  if (lineDrawn_ && now - lastDraw_ < kRedrawPeriod) return;
  lastDraw_ = now;
  std::string line = "Trying " + Cp1251ToUtf8(AsciiArrows(EncFun::ChainText(chain)));
  // Keep to one terminal row (the text is ASCII), or \r cannot redraw it.
  const std::size_t width = TerminalWidth() - 1;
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
  TRunHost::CloseProgress();
}

}  // namespace KvCli
