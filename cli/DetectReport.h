// One detection run and the ways the tool reports it: JSON lines and text.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "CliHost.h"
#include "Detect.h"

namespace KvCli {

// What a run leaves behind, copied out of the engine's run state.
struct TDetectOutcome {
  EncFun::TRunReport Report;        // result chain and figures, message, time, coverage
  std::int64_t CyrillicCount = 0;
  std::int64_t Candidates = 0;      // candidates scored by this run
  EncFun::TRecodeChain BestChain;   // chain of the best candidate offered
  bool Stopped = false;             // Ctrl+C cut the search short
};

// Runs detection on `text` (converted in place to Windows-1251) with `host`.
TDetectOutcome RunDetection(std::string& text, TCliHost& host);

// The JSON object that `detect --json` prints for one input. Field order is
// fixed; new fields go at the end. "coverage" is a number of percent or null;
// "steps" holds the result chain step by step: ["koi->win", "dos->win"].
nlohmann::ordered_json DetectJson(const std::string& file, const TDetectOutcome& outcome);

// `value` as one line of compact JSON ending in '\n'. A field "deviation"
// holding a number is written with 17 significant digits, so that it reads
// back as the very same double. Invalid UTF-8 in strings becomes U+FFFD.
std::string JsonLine(const nlohmann::ordered_json& value);

// The readable report of `detect` for one input, in UTF-8, ending in '\n'.
std::string DetectText(const std::string& file, const TDetectOutcome& outcome);

// `value` with 17 significant digits ("%.17g").
std::string FormatDouble17(double value);

}  // namespace KvCli
