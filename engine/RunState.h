// Detection settings, strictness grades, the state one detection run shares,
// and the operations outside the engine that a run calls.
#pragma once

#include <cstdint>
#include <string>

#include "Codepages.h"

namespace EncFun {

// Acceptance limits of one strictness grade.
struct TGradeLimits {
  std::int32_t StrayLimit;       // StrayKinds < StrayLimit
  std::int32_t LexiconDivisor;   // LexiconLetters * LexiconDivisor > CyrillicCount
  std::int32_t UnshapedDivisor;  // (N - Lexicon - Shaped) * UnshapedDivisor < N
  double DeviationLimit;         // Deviation < DeviationLimit
};

inline constexpr int kGradeCount = 5;  // 0 strictest .. 4 softest
extern const TGradeLimits GradeTable[kGradeCount];

// What the options panel's five detection controls hold.
struct TOptionControls {
  int Depth = 3;               // 1..10
  bool CaseSensitive = true;
  bool UseLexicon = true;
  int Grade = 2;               // 0..4
  bool LimitLength = true;
};

// The snapshot a run takes of the settings; read-only while it runs.
struct TDetectOptions {
  int Depth = 3;
  bool CaseSensitive = true;
  bool UseLexicon = true;
  int Grade = 2;
  bool LimitLength = true;
  std::uint8_t CaseMask = 0;            // 0x20 when case is ignored, else 0
  std::uint8_t LetterThreshold = 0xE0;  // 0xC0 when case is ignored, else 0xE0
  TGradeLimits Limits = {5, 6, 30, 50000000.0};
};

// Fills a snapshot from the controls, deriving mask, threshold and limits.
// Grade is clamped to 0..4.
TDetectOptions MakeDetectOptions(const TOptionControls& controls);

// Run state, written by DetectAndRecode and kept until the next run.
extern TDetectOptions DetectOptions;  // the snapshot of the current or last run
extern std::int64_t CyrillicCount;    // bytes 0x80..0xFF of the reduced text
extern std::int64_t ReducedSize;      // reduced text's size with its zero byte
extern std::string ReducedText;       // copy of the run's reduced text
extern bool Searching;                // true while a run searches; clear it to stop

// The operations a detection run calls outside the engine. Every one does
// nothing by default; the windows and the command-line tool override what
// they show. CloseProgress must leave Searching false (the base does so).
class TRunHost {
 public:
  virtual ~TRunHost() = default;

  // Main window.
  virtual TOptionControls ReadOptionControls() { return {}; }
  virtual void DisableMainWindow() {}
  virtual void EnableMainWindow() {}  // enable and give it the keyboard focus
  virtual void ShowStatus(const std::string& /*message, Windows-1251*/) {}
  virtual void SetTimePanel(const std::string& /*text*/) {}
  virtual void SetCoveragePanel(const std::string& /*text*/) {}

  // The application's event pump: handle pending window events once.
  virtual void PumpEvents() {}

  // Progress window.
  virtual void ShowChain(const TRecodeChain& /*chain*/) {}
  virtual bool BestShown() { return false; }
  virtual void ShowBest() {}
  virtual void ClearMemo() {}
  virtual void SetBestShown(bool /*value*/) {}
  virtual void ShowProgress() {}
  virtual void CloseProgress() { Searching = false; }
};

// The host the running search reports to; a do-nothing host when none is set.
TRunHost& RunHost();
void SetRunHost(TRunHost* host);  // nullptr restores the do-nothing host

}  // namespace EncFun
