// The detection run: the engine's entry point.
#pragma once

#include <cstdint>
#include <string>

#include "RunState.h"
#include "Search.h"

namespace EncFun {

// Messages of a run, in Windows-1251.
extern const char* const kMsgConversion;  // "Преобразование: "
extern const char* const kMsgNone;        // "нет "
extern const char* const kMsgNoRussian;   // "Текст не содержит русских букв"

// The outcome of the last run, for tools that report it.
struct TRunReport {
  bool Accepted = false;
  TSearchResult Result;     // the chain applied and its figures
  std::string Message;      // Windows-1251
  std::string TimeText;     // H:mm:ss, "" when no search ran
  std::string CoverageText; // "30%", or ""
};
extern TRunReport LastRun;

// Builds the reduced text of `text` into `out` (words of high bytes, one space
// each, then a zero byte). Returns the counts through the out-parameters.
void BuildReducedText(const std::string& text, bool limitLength, std::string& out,
                      std::int64_t& cyrillicCount, std::int64_t& wordCount);

// Finds the chain that turns `text` into readable Windows-1251 Russian and
// applies it in place; reports through RunHost() (or `host`, when given).
void DetectAndRecode(std::string& text);
void DetectAndRecode(std::string& text, TRunHost& host);

// Formats an elapsed time in milliseconds as H:mm:ss.
std::string FormatElapsed(std::int64_t milliseconds);

}  // namespace EncFun
