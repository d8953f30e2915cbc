#include "CliOptions.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "Codepages.h"
#include "RecogOutput.h"

namespace KvCli {

namespace {

constexpr const char* kProgram = "kvadrelot-cli";

// The five code names, for the help text and the checks.
std::string CodeList(bool withUtf8) {
  std::string list;
  for (int i = 0; i < EncFun::kCodeCount; ++i) list += std::string(i ? "|" : "") + EncFun::EncNames[i];
  if (withUtf8) list += "|utf8";
  return list;
}

CLI::Validator CodeName(bool withUtf8) {
  return CLI::Validator(
      [withUtf8](std::string& value) -> std::string {
        EncFun::TEncCode code;
        if (CodeFromName(value, code) || (withUtf8 && value == "utf8")) return {};
        return "unknown code page '" + value + "' (expected " + CodeList(withUtf8) + ")";
      },
      CodeList(withUtf8));
}

// A whole number as a person types it: decimal digits and nothing else. The
// range check alone would also take "0x3", " 3" and "+3".
CLI::Validator PlainNumber() {
  return CLI::Validator(
      [](std::string& value) -> std::string {
        if (!value.empty() && value.size() <= 9 &&
            value.find_first_not_of("0123456789") == std::string::npos)
          return {};
        return "'" + value + "' is not a whole number";
      },
      "NUMBER");
}

// The detection settings shared by detect and decode; defaults are the
// program's first-start settings.
void AddDetectionOptions(CLI::App& cmd, EncFun::TOptionControls& controls) {
  cmd.add_option("--depth", controls.Depth, "Most wrong conversions to undo, 1..10")
      ->check(PlainNumber())
      ->check(CLI::Range(1, 10))
      ->capture_default_str();
  cmd.add_option("--grade", controls.Grade, "Strictness grade, 0 strictest .. 4 softest")
      ->check(PlainNumber())
      ->check(CLI::Range(0, EncFun::kGradeCount - 1))
      ->capture_default_str();
  cmd.add_flag("--case-sensitive,!--no-case-sensitive", controls.CaseSensitive,
               "Letter case counts in scoring and word lookup (default on)");
  cmd.add_flag("--lexicon,!--no-lexicon", controls.UseLexicon,
               "Use the built-in word list (default on)");
  cmd.add_flag("--limit,!--no-limit", controls.LimitLength,
               "Look at the first 200 words only (default on)");
}

// One line for standard error: CLI11 messages may span lines.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

bool CodeFromName(const std::string& name, EncFun::TEncCode& code) {
  for (int i = 0; i < EncFun::kCodeCount; ++i) {
    if (name == EncFun::EncNames[i]) {
      code = EncFun::CodeAt(i);
      return true;
    }
  }
  return false;
}

int ParseCommandLine(int argc, char** argv, TCliOptions& options) {
  CLI::App app("Finds which Cyrillic code page, or which chain of wrong conversions between "
               "Windows-1251, KOI8-R, DOS 866, ISO 8859-5 and Mac Cyrillic, turns a garbled text "
               "into readable Russian.",
               kProgram);
  app.set_version_flag("--version", std::string(kProgram) + " " + KV_VERSION + DictionaryVersionNote());
  app.require_subcommand(1);
  app.footer(
      "Exit status: 0 done; 1 decode --method best found no confident conversion (the input is "
      "written unchanged); 2 an error, one line on standard error; 3 Ctrl+C stopped a search and "
      "the result held then was used; 130 a second Ctrl+C, or one outside a search (an output "
      "file is then left as it was).");

  std::vector<std::string> detectInputs;
  CLI::App* detect = app.add_subcommand("detect", "Report the code page or chain of conversions of each input");
  detect->add_option("FILE", detectInputs, "Input files; standard input when none, or for -");
  detect->add_flag("--json", options.Json, "One JSON object per input, one per line");
  AddDetectionOptions(*detect, options.Detection);

  std::string decodeInput = "-";
  std::string decodeTo = "utf8";
  CLI::App* decode = app.add_subcommand("decode", "Write the input with the conversions found undone");
  decode->add_option("FILE", decodeInput, "Input file; - for standard input")->capture_default_str();
  decode->add_option("-o,--output", options.Output, "Output file, replaced atomically; standard output by default");
  decode->add_option("--to", decodeTo, "Encoding of the output")->check(CodeName(true))->capture_default_str();
  std::string method = "best";
  decode->add_option("--method", method,
                     "best: the recogniser's suggestion (also UTF-8 and standard converters' damage); "
                     "spec: the detection run of the program's window")
      ->check(CLI::IsMember({"best", "spec"}))
      ->capture_default_str();
  AddDetectionOptions(*decode, options.Detection);

  std::string recodeInput = "-";
  std::string recodeFrom;
  std::string recodeTo;
  CLI::App* recode = app.add_subcommand("recode", "Convert the input from one code page to another");
  recode->add_option("FILE", recodeInput, "Input file; - for standard input")->capture_default_str();
  recode->add_option("-o,--output", options.Output, "Output file, replaced atomically; standard output by default");
  recode->add_option("--from", recodeFrom, "Code page of the input")->required()->check(CodeName(false));
  recode->add_option("--to", recodeTo, "Code page of the output")->required()->check(CodeName(false));

  // CLI11 would only say that a command is required; name the word it got.
  const std::string first = argc > 1 ? argv[1] : "";
  if (argc > 1 && first[0] != '-' && first != "detect" && first != "decode" && first != "recode") {
    std::cerr << kProgram << ": " << OneLine("unknown command '" + first + "' (expected detect, decode or recode)")
              << '\n';
    return kExitError;
  }
  if (argc == 1) {
    std::cerr << kProgram << ": no command given (expected detect, decode or recode; see --help)\n";
    return kExitError;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    // --help and --version: a full disk or a closed pipe is an error too.
    const int status = app.exit(e, std::cout, std::cerr);
    errno = 0;
    if (!std::cout.flush()) {
      const int err = errno;
      std::cout.clear();
      std::cerr << kProgram << ": cannot write standard output"
                << (err != 0 ? std::string(": ") + std::strerror(err) : std::string()) << '\n';
      return kExitError;
    }
    return status;
  } catch (const CLI::ParseError& e) {
    std::cerr << kProgram << ": " << OneLine(e.what()) << '\n';
    return kExitError;
  }

  if (detect->parsed()) {
    options.Command = TCommand::Detect;
    options.Inputs = detectInputs.empty() ? std::vector<std::string>{"-"} : detectInputs;
  } else if (decode->parsed()) {
    options.Command = TCommand::Decode;
    options.Inputs = {decodeInput};
    options.DecodeTo.Utf8 = decodeTo == "utf8";
    options.Method = method == "spec" ? TDecodeMethod::Spec : TDecodeMethod::Best;
    if (!options.DecodeTo.Utf8) CodeFromName(decodeTo, options.DecodeTo.Code);
  } else {
    options.Command = TCommand::Recode;
    options.Inputs = {recodeInput};
    CodeFromName(recodeFrom, options.RecodeFrom);
    CodeFromName(recodeTo, options.RecodeTo);
  }
  return -1;
}

}  // namespace KvCli
