#include "Signals.h"

#ifdef _WIN32
#include <windows.h>

#include <mutex>
#else
#include <signal.h>
#include <unistd.h>
#endif

#include <atomic>

#include "Platform.h"

namespace KvCli {

namespace {

static_assert(std::atomic<int>::is_always_lock_free, "the handlers need lock-free flags");

enum TTempState : int { kNoTemp, kTempWriting, kTempRenamed };

std::atomic<int> gInterrupts{0};
std::atomic<bool> gSearching{false};
std::atomic<int> gTempState{kNoTemp};
std::atomic<const char*> gTempPath{nullptr};

void RemoveTemp() {
  if (gTempState.load() != kTempWriting) return;
  if (const char* path = gTempPath.load()) Sys::unlink(path);
}

#ifdef _WIN32
// What a TSignalBlock holds; the handler's thread waits for it. Recursive:
// a failure inside a block aborts the output, which blocks again.
std::recursive_mutex gBlock;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  const std::lock_guard<std::recursive_mutex> lock(gBlock);
  if (gTempState.load() == kTempRenamed) return TRUE;
  if (event == CTRL_C_EVENT) {
    if (gTempState.load() == kTempWriting) {
      RemoveTemp();
      ::_exit(128 + 2);
    }
    if (gInterrupts.fetch_add(1) == 0 && gSearching.load()) return TRUE;
    static const char kNewline[] = "\n";
    [[maybe_unused]] const auto n = Sys::write(STDERR_FILENO, kNewline, 1);
    ::_exit(128 + 2);
  }
  // Ctrl+Break, the console closed, logging off: Windows' own handler ends
  // the process.
  RemoveTemp();
  return FALSE;
}

}  // namespace

void InstallSignalHandlers() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

TSignalBlock::TSignalBlock() { gBlock.lock(); }

TSignalBlock::~TSignalBlock() { gBlock.unlock(); }

#else

void OnInterrupt(int) {
  if (gTempState.load() == kTempRenamed) return;
  if (gTempState.load() == kTempWriting) {
    RemoveTemp();
    ::_exit(128 + SIGINT);
  }
  if (gInterrupts.fetch_add(1) == 0 && gSearching.load()) return;
  // Ends the progress line, if one is drawn.
  static const char kNewline[] = "\n";
  [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, kNewline, 1);
  ::_exit(128 + SIGINT);
}

void OnTerminate(int sig) {
  // The new file is in place: the tool ends as it would have, and its status
  // must not say that the old file was kept.
  if (gTempState.load() == kTempRenamed) return;
  RemoveTemp();
  // Die of the signal itself, as without a handler; it is delivered when the
  // handler returns.
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void Install(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // A handler is never interrupted by another of ours.
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  sigaddset(&action.sa_mask, SIGHUP);
  action.sa_flags = SA_RESTART;
  sigaction(sig, &action, nullptr);
}

}  // namespace

void InstallSignalHandlers() {
  Install(SIGINT, OnInterrupt);
  // A signal ignored when the tool started (nohup, a background job) stays
  // ignored.
  for (const int sig : {SIGTERM, SIGHUP}) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    Install(sig, OnTerminate);
  }
}

TSignalBlock::TSignalBlock() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  sigprocmask(SIG_BLOCK, &set, &old_);
}

TSignalBlock::~TSignalBlock() {
  sigprocmask(SIG_SETMASK, &old_, nullptr);
}

#endif

bool InterruptRequested() { return gInterrupts.load() > 0; }

void SearchStarted() { gSearching.store(true); }
void SearchEnded() { gSearching.store(false); }

void TempFileStarted(const char* path) {
  gTempPath.store(path);
  gTempState.store(kTempWriting);
}

void TempFileRenamed() { gTempState.store(kTempRenamed); }

void TempFileGone() {
  gTempState.store(kNoTemp);
  gTempPath.store(nullptr);
}

}  // namespace KvCli
