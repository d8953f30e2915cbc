// Signals in kvadrelot-cli: Ctrl+C as the Stop button of a search, and no
// temporary file left behind by Ctrl+C, SIGTERM or SIGHUP while an output is
// being written. On Windows the console's events stand in for the signals:
// Ctrl+C for SIGINT, Ctrl+Break, closing the console, logging off and shutting
// down for SIGTERM.
#pragma once

#ifndef _WIN32
#include <signal.h>
#endif

namespace KvCli {

// Installs the handlers of SIGINT, SIGTERM and SIGHUP; again is harmless.
//  - Ctrl+C while a search runs (between SearchStarted and SearchEnded) asks
//    it to stop; the caller reports the result held. Any other Ctrl+C, the
//    second during a search included, quits with status 130.
//  - Any of the three while an output file is being written removes the
//    temporary file first, so the old file stays as it was. Any of them after
//    the new file took the old one's place is ignored: the work is done and
//    the tool ends as it would have.
void InstallSignalHandlers();

// True once Ctrl+C was pressed during a search since the handlers came.
bool InterruptRequested();

// A search that Ctrl+C stops instead of quitting runs between these.
void SearchStarted();
void SearchEnded();

// The temporary file `path` (kept by pointer: it must outlive the write) is
// being written; the handlers remove it. TempFileRenamed: it has replaced the
// output (call with SIGINT, SIGTERM and SIGHUP blocked, see BlockSignals).
// TempFileGone: it was removed or the write failed.
void TempFileStarted(const char* path);
void TempFileRenamed();
void TempFileGone();

// Holds SIGINT, SIGTERM and SIGHUP back for its lifetime; they arrive after.
// (On Windows the handler's thread waits for the block to end.)
class TSignalBlock {
 public:
  TSignalBlock();
  ~TSignalBlock();
  TSignalBlock(const TSignalBlock&) = delete;
  TSignalBlock& operator=(const TSignalBlock&) = delete;

#ifndef _WIN32
 private:
  sigset_t old_;
#endif
};

}  // namespace KvCli
