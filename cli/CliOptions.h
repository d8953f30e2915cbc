// The command line of kvadrelot-cli: its commands, options and their checks.
#pragma once

#include <string>
#include <vector>

#include "RunState.h"

namespace KvCli {

enum class TCommand { Detect, Decode, Recode, List };

// What `--to` and `recode --from` name: one of the five code pages, or UTF-8.
struct TEncoding {
  bool Utf8 = true;
  EncFun::TEncCode Code = EncFun::kWin;  // when !Utf8
};

// How decode finds the conversion: the recogniser's ranked suggestion, or
// the classic search, exactly as the program's window runs it.
enum class TDecodeMethod { Best, Classic };

struct TCliOptions {
  TCommand Command = TCommand::Detect;
  std::vector<std::string> Inputs;      // "-" is standard input; never empty after parsing
  std::string Output;                   // -o; "" or "-" for standard output
  std::string OutputDir;                // decode -O: outputs go under this folder
  bool InPlace = false;                 // decode --in-place
  std::string BackupSuffix;             // decode --backup: "" for no backup
  bool Recursive = false;               // -r: folders among the inputs are walked
  std::vector<std::string> Include;     // --include: patterns for names found in folders
  unsigned Jobs = 0;                    // decode -j: threads; 0 for one per core
  bool Json = false;                    // detect --json
  EncFun::TOptionControls Detection;    // detect and decode
  TEncoding DecodeTo;                   // decode --to
  TDecodeMethod Method = TDecodeMethod::Best;  // decode --method
  double TimeLimit = 0.0;               // --time-limit seconds of the classic search; 0: none
  bool Lossy = false;                   // decode and recode --lossy
  TEncoding RecodeFrom;                 // recode --from
  TEncoding RecodeTo;                   // recode --to
};

// Exit status for every error the tool reports.
inline constexpr int kExitError = 2;
// Exit status of decode --method best when no conversion is confident enough:
// the input is written unchanged.
inline constexpr int kExitNoConversion = 1;
// Exit status of detect and decode when Ctrl+C stopped a search: the result
// held then was still reported or written, and standard error says so.
inline constexpr int kExitStopped = 3;
// A second Ctrl+C, or one outside a search, quits with 128 + SIGINT = 130.

// Parses the command line into `options`. Returns -1 to go on, or the exit
// status to end with: 0 after --help or --version (printed to standard
// output), kExitError after an error, reported as one line on standard error.
int ParseCommandLine(int argc, char** argv, TCliOptions& options);

// A code page's short name ("win", "koi", "dos", "iso", "mac") or its iconv
// name ("cp1251", "koi8-r", ...) to its code; false for anything else.
bool CodeFromName(const std::string& name, EncFun::TEncCode& code);

}  // namespace KvCli
