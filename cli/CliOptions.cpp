/*
 * Turns the command line into a filled TCliOptions, or into an exit status with one line of
 * explanation. ParseCommandLine describes the commands to CLI11, binding most options straight to
 * fields of TCliOptions and the rest to local strings, which are turned into codes and enums once
 * parsing has succeeded. The helpers before it hold what several commands share: validators,
 * groups of options, help texts. A value thus passes its validators first, then CLI11's
 * conversion, and last the checks that need several options at once.
 */
#include "CliOptions.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "CodeNames.h"
#include "Codepages.h"
#include "FileIo.h"
#include "RecogOutput.h"

namespace KvCli {

namespace {

constexpr const char* kProgram = "kvadrelot-cli";

// The five code names and utf8, for the help text and the checks.
std::string CodeList() {
  std::string list;
  for (int i = 0; i < EncFun::kCodeCount; ++i) list += std::string(i ? "|" : "") + EncFun::EncNames[i];
  return list + "|utf8";
}

// A CLI11 validator returns an empty string to accept and the error text to refuse. This one
// leaves the value as typed, so ParseCommandLine looks the name up again after parsing.
CLI::Validator CodeName() {
  return CLI::Validator(
      [](std::string& value) -> std::string {
        // Filled for the lookup's sake and then dropped; only whether the name is known matters
        // here.
        EncFun::TEncCode code;
        if (CodeFromName(value, code) || IsUtf8Name(value)) return {};
        return "unknown code page '" + value + "' (expected " + CodeList() + ", or a name that `kvadrelot-cli list` shows)";
      },
      CodeList());
}

// A whole number as a person types it: decimal digits and nothing else. The
// range check alone would also take "0x3", " 3" and "+3".
CLI::Validator PlainNumber() {
  return CLI::Validator(
      [](std::string& value) -> std::string {
        // Nine digits at most keep the value within int: 999999999 fits, while a tenth digit could
        // pass 2147483647. A minus sign is not a digit, so "-1" is refused here, before the range
        // check.
        if (!value.empty() && value.size() <= 9 &&
            value.find_first_not_of("0123456789") == std::string::npos)
          return {};
        return "'" + value + "' is not a whole number";
      },
      "NUMBER");
}

// The detection settings shared by detect and decode; defaults are the
// program's first-start settings. Each default is named once, in the text.
void AddDetectionOptions(CLI::App& cmd, EncFun::TOptionControls& controls) {
  // A fresh object, apart from `controls`, so the help text quotes the built-in defaults whatever
  // the caller's settings hold.
  const EncFun::TOptionControls defaults;
  // The checks run in the order they are added: "abc" gets the whole-number message, and "11"
  // passes that one and is then refused by the range.
  cmd.add_option("--depth", controls.Depth,
                 "Classic search: most wrong conversions to undo, 1..10 (default " + std::to_string(defaults.Depth) + ")")
      ->check(PlainNumber())
      ->check(CLI::Range(1, 10))
      ->option_text("N");
  cmd.add_option("--grade", controls.Grade,
                 "Classic search: strictness, 0 strictest .. 4 softest (default " + std::to_string(defaults.Grade) + ")")
      ->check(PlainNumber())
      ->check(CLI::Range(0, EncFun::kGradeCount - 1))
      ->option_text("N");
  auto onOff = [](bool on) { return std::string(on ? " (default on)" : " (default off)"); };
  // The "!" marks a negating name: --no-case-sensitive stores false in the same field. When
  // neither name is given the field keeps its default. The two flags below work the same way.
  cmd.add_flag("--case-sensitive,!--no-case-sensitive", controls.CaseSensitive,
               "Classic search: letter case counts in scoring and word lookup" + onOff(defaults.CaseSensitive));
  cmd.add_flag("--lexicon,!--no-lexicon", controls.UseLexicon,
               "Classic search: use the built-in word list" + onOff(defaults.UseLexicon));
  cmd.add_flag("--limit,!--no-limit", controls.LimitLength,
               "Classic search: look at the first 200 words only" + onOff(defaults.LimitLength));
}

// -r and --include, shared by detect and decode.
void AddWalkOptions(CLI::App& cmd, TCliOptions& options) {
  cmd.add_flag("-r,--recursive", options.Recursive, "Walk folders named among the inputs");
  // A vector option would otherwise go on taking the words after it: in "--include *.txt docs" the
  // folder docs would become a second pattern. With extra arguments off, each --include takes one
  // GLOB and docs stays an input.
  cmd.add_option("--include", options.Include,
                 "With -r, take only files whose name matches GLOB (may be repeated; default every file)")
      ->option_text("GLOB")
      ->allow_extra_args(false);
}

// The most --time-limit takes: some 31 years, far below where the deadline
// in nanoseconds would overflow.
constexpr double kMostSeconds = 1e9;

// A number of seconds more than 0. CLI11's own range check names its bounds
// with all their digits, and lets "nan" through.
CLI::Validator Seconds() {
  return CLI::Validator(
      [](std::string& value) -> std::string {
        const std::string notSeconds = "'" + value + "' is not a number of seconds";
        // strtod skips leading blanks by itself, so " 5" has to be refused before it is called.
        if (value.empty() || std::isspace(static_cast<unsigned char>(value[0]))) return notSeconds;
        char* end = nullptr;
        const double seconds = std::strtod(value.c_str(), &end);
        // The whole text must have been read: for "5s" strtod stops after the 5, one character
        // short of the end. NaN needs its own test because it compares false with both limits
        // below; "inf" needs none, as it exceeds the upper one.
        if (end != value.c_str() + value.size() || std::isnan(seconds)) return notSeconds;
        if (seconds <= 0) return "must be more than 0 seconds";
        // The cast makes the message say 1000000000; to_string on the double would add six
        // decimals.
        if (seconds > kMostSeconds)
          return "must be at most " + std::to_string(static_cast<long long>(kMostSeconds)) + " seconds";
        return {};
      },
      "SECONDS");
}

// How long the classic search may run. A search stopped by it ends as a
// finished one would, with its usual status: the user asked for the stop.
void AddTimeLimit(CLI::App& cmd, double& seconds) {
  // The validator refuses 0, so a TimeLimit of 0 after parsing means that the option was not
  // given.
  cmd.add_option("--time-limit", seconds,
                 "Classic search: stop after SECONDS and use the best result found; the exit status is "
                 "as if the search had finished (default none)")
      ->option_text("SECONDS")
      ->check(Seconds());
}

// Option names without CLI11's "{false}" after a negating flag, which reads
// like a default.
class THelpFormatter : public CLI::Formatter {
 public:
  // Joins the short names and then the long ones with commas, so -r and --recursive come out as
  // "-r,--recursive". The names are taken as stored, without the values CLI11 would attach. A
  // positional keeps CLI11's own form.
  std::string make_option_name(const CLI::Option* opt, bool positional) const override {
    if (positional) return opt->get_name(true, false);
    std::string names;
    for (const std::string& s : opt->get_snames()) names += (names.empty() ? "-" : ",-") + s;
    for (const std::string& l : opt->get_lnames()) names += (names.empty() ? "--" : ",--") + l;
    return names;
  }
};

// These numbers repeat kExitError, kExitNoConversion and kExitStopped from the header; a change to
// one of those must be made here too.
constexpr const char* kExitStatusHelp =
    "Exit status:\n"
    "    0  converted, or already readable\n"
    "    1  decode left the input unchanged: no conversion was clear enough (it names the best one)\n"
    "    2  error: bad command line, unreadable input, unwritable output, or a character the\n"
    "       output code page lacks (nothing is written)\n"
    "    3  Ctrl+C stopped a classic search; the best result found so far was used (said on\n"
    "       standard error)\n"
    "  130  a second Ctrl+C, or one outside a search; an output file is left as it was\n"
    "With many inputs, the highest status that any of them met.\n";

// One line for standard error: CLI11 messages may span lines.
std::string OneLine(std::string text) {
  // Each line break becomes one space and the spaces left at the end are dropped: "a\nb\n" turns
  // into "a b".
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

bool CodeFromName(const std::string& name, EncFun::TEncCode& code) { return CodePageFromName(name, code); }

// CLI11 keeps references to `options` and to the local strings and vectors below, and writes
// through them during parse(), so these must outlive that call. Fields bound directly may already
// be changed when an error is returned.
int ParseCommandLine(int argc, char** argv, TCliOptions& options) {
  CLI::App app("Finds which Cyrillic code page, or which chain of wrong conversions between "
               "Windows-1251, KOI8-R, DOS 866, ISO 8859-5 and Mac Cyrillic, turns a garbled text "
               "into readable Russian.",
               kProgram);
  // Given as a function, the version text is built when --version is met, not on every start.
  app.set_version_flag("--version", [] { return std::string(kProgram) + " " + KV_VERSION + DictionaryVersionNote(); });
  app.require_subcommand(1);
  // A subcommand copies its parent's formatter when it is added, so this has to come before the
  // first add_subcommand.
  app.formatter(std::make_shared<THelpFormatter>());
  app.footer(kExitStatusHelp);

  // Each command collects its inputs in a variable of its own; options.Inputs is set after
  // parsing, when it is known which command was used.
  std::vector<std::string> detectInputs;
  CLI::App* detect = app.add_subcommand("detect", "Report the code page or chain of conversions of each input");
  detect->add_option("FILE", detectInputs, "Input files; standard input when none, or for -")->option_text(" ");
  detect->add_flag("--json", options.Json, "One JSON object per input, one per line");
  AddWalkOptions(*detect, options);
  AddDetectionOptions(*detect, options.Detection);
  AddTimeLimit(*detect, options.TimeLimit);

  std::string decodeTo = "utf8";
  const std::string lossyHelp = "Write '?' for a character the output code page lacks, and say how many, "
                                "instead of stopping with an error";
  CLI::App* decode = app.add_subcommand("decode", "Write the input with the conversions found undone");
  decode->footer(kExitStatusHelp);
  std::vector<std::string> decodeInputs;
  decode->add_option("FILE", decodeInputs, "Input files; standard input when none, or for -")->option_text(" ");
  CLI::Option* output =
      decode->add_option("-o,--output", options.Output, "Output file of a single input, replaced atomically; "
                                                        "standard output by default")
          ->option_text("FILE");
  // CLI11 records an exclusion on both options, so naming the earlier ones is enough: of -o, -O
  // and --in-place, a command line can use one.
  CLI::Option* outputDir =
      decode->add_option("-O,--output-dir", options.OutputDir,
                         "Write each output under DIR, at the input's relative path (folders are made)")
          ->option_text("DIR")
          ->excludes(output);
  CLI::Option* inPlace =
      decode->add_flag("--in-place", options.InPlace, "Replace each input file with its output, atomically")
          ->option_text(" ")
          ->excludes(output)
          ->excludes(outputDir);
  // A flag that takes its value only as --backup=SUFFIX, so that it never
  // swallows the file name after it.
  decode->add_flag("--backup{~}", options.BackupSuffix,
                   "With --in-place, keep each original that changes as FILE plus SUFFIX, "
                   "never replacing an older backup (default ~)")
      ->option_text("[=SUFFIX]")
      ->needs(inPlace);
  // The range starts at 1, so the 0 that stands for one thread per core comes from leaving -j out.
  decode->add_option("-j,--jobs", options.Jobs, "Convert N files at a time (default: one per core)")
      ->check(CLI::Range(1, 1024))
      ->option_text("N");
  AddWalkOptions(*decode, options);
  decode->add_option("--to", decodeTo, "Encoding of the output: " + CodeList() + " (default utf8)")
      ->check(CodeName())
      ->option_text("NAME");
  decode->add_flag("--lossy", options.Lossy, lossyHelp);
  // IsMember limits this to the two words, which is why the code after parsing can take whatever
  // is not "classic" as best.
  std::string method = "best";
  decode->add_option("--method", method,
                     "best: the recogniser, which also undoes UTF-8 damage and streams big files; "
                     "classic: the classic search of the program's window (default best)")
      ->check(CLI::IsMember({"best", "classic"}))
      ->option_text("best|classic");
  AddDetectionOptions(*decode, options.Detection);
  AddTimeLimit(*decode, options.TimeLimit);

  // A single string rather than a vector: recode takes one input, and a second file name is a
  // parse error.
  std::string recodeInput = "-";
  std::string recodeFrom;
  std::string recodeTo;
  CLI::App* recode = app.add_subcommand("recode", "Convert the input from one code page to another");
  recode->footer(kExitStatusHelp);
  recode->add_option("FILE", recodeInput, "Input file; - for standard input (default -)")->option_text(" ");
  recode->add_option("-o,--output", options.Output, "Output file, replaced atomically; standard output by default")
      ->option_text("FILE");
  // Required within recode alone: CLI11 checks this when that command is the one used.
  recode->add_option("--from", recodeFrom, "Encoding of the input: " + CodeList() + " (required)")
      ->required()
      ->check(CodeName())
      ->option_text("NAME");
  recode->add_option("--to", recodeTo, "Encoding of the output: " + CodeList() + " (required)")
      ->required()
      ->check(CodeName())
      ->option_text("NAME");
  recode->add_flag("--lossy", options.Lossy, lossyHelp);

  CLI::App* list = app.add_subcommand("list", "List the code pages and the names each is known by");

  // CLI11 would only say that a command is required; name the word it got.
  const std::string first = argc > 1 ? argv[1] : "";
  // A first word starting with '-' is left to CLI11, so --help and --version still work. A new
  // command must be added to this list as well as to the parser, or it is refused here.
  if (argc > 1 && first[0] != '-' && first != "detect" && first != "decode" && first != "recode" && first != "list") {
    std::cerr << kProgram << ": " << OneLine("unknown command '" + first + "' (expected detect, decode, recode or list)")
              << '\n';
    return kExitError;
  }
  if (argc == 1) {
    std::cerr << kProgram << ": no command given (expected detect, decode, recode or list; see --help)\n";
    return kExitError;
  }
  // The order of the handlers matters. CLI::Success derives from CLI::ParseError, so it must come
  // first or --help would be reported as an error; the std::exception handler takes in the types
  // above it and so must come last.
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    // --help and --version: a full disk or a closed pipe is an error too,
    // told with the system's reason as every command tells it.
    std::ostringstream text;
    // exit() writes the help or version text into the buffer instead of standard output, so that
    // WriteStdout can report a failed write.
    const int status = app.exit(e, text, std::cerr);
    std::string error;
    if (!WriteStdout(text.str(), error)) {
      std::cerr << kProgram << ": " << error << '\n';
      return kExitError;
    }
    return status;
  } catch (const CLI::ParseError& e) {
    // The message is printed here rather than by app.exit, which would return CLI11's own error
    // codes instead of kExitError.
    std::cerr << kProgram << ": " << OneLine(e.what()) << '\n';
    return kExitError;
  } catch (const std::out_of_range&) {
    // CLI11 reads a flag's "=VALUE" with std::stoll, which throws on a number
    // too large for it instead of reporting a parse error.
    std::cerr << kProgram << ": a number on the command line is out of range\n";
    return kExitError;
  } catch (const std::exception& e) {
    std::cerr << kProgram << ": " << OneLine(std::string("cannot read the command line: ") + e.what()) << '\n';
    return kExitError;
  }

  // Parsing succeeded, so one command was given; the last branch can therefore take recode without
  // asking.
  if (detect->parsed()) {
    options.Command = TCommand::Detect;
    // With no file named, standard input becomes the one input, so later code can call
    // Inputs.front() without a check.
    options.Inputs = detectInputs.empty() ? std::vector<std::string>{"-"} : detectInputs;
  } else if (decode->parsed()) {
    options.Command = TCommand::Decode;
    options.Inputs = decodeInputs.empty() ? std::vector<std::string>{"-"} : decodeInputs;
    // "-o -" passes with several inputs, since standard output can take them one after another;
    // "a.txt b.txt -o out.txt" is refused.
    if (options.Inputs.size() > 1 && !options.Output.empty() && options.Output != "-") {
      std::cerr << kProgram << ": decode: -o names one output; for several inputs use -O DIR or --in-place\n";
      return kExitError;
    }
    // In TCliOptions an empty suffix means no backup, so accepting one here would silently drop
    // the backups asked for. The count tells a given option from an absent one.
    if (decode->count("--backup") > 0 && options.BackupSuffix.empty()) {
      std::cerr << kProgram << ": decode: --backup needs a suffix that is not empty\n";
      return kExitError;
    }
    // UTF-8 is tested first because CodeFromName fails for it; Code counts only when Utf8 is
    // false. The lookup's result can be ignored, since CodeName() has already accepted the name.
    options.DecodeTo.Utf8 = IsUtf8Name(decodeTo);
    options.Method = method == "classic" ? TDecodeMethod::Classic : TDecodeMethod::Best;
    if (!options.DecodeTo.Utf8) CodeFromName(decodeTo, options.DecodeTo.Code);
  } else if (list->parsed()) {
    options.Command = TCommand::List;
  } else {
    options.Command = TCommand::Recode;
    options.Inputs = {recodeInput};
    options.RecodeFrom.Utf8 = IsUtf8Name(recodeFrom);
    if (!options.RecodeFrom.Utf8) CodeFromName(recodeFrom, options.RecodeFrom.Code);
    options.RecodeTo.Utf8 = IsUtf8Name(recodeTo);
    if (!options.RecodeTo.Utf8) CodeFromName(recodeTo, options.RecodeTo.Code);
  }
  // -1 lies outside the exit statuses, which leaves 0 free to mean that --help or --version has
  // ended the run.
  return -1;
}

}  // namespace KvCli
