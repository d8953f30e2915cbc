#include "Commands.h"

#include <unistd.h>

#include <iostream>

#include "CliHost.h"
#include "Codepages.h"
#include "Cp1251.h"
#include "DetectReport.h"
#include "FileIo.h"
#include "RecogOutput.h"

namespace KvCli {

namespace {

int Fail(const std::string& error) {
  std::cerr << "kvadrelot-cli: " << error << '\n';
  return kExitError;
}

// Reads every input before anything is written, so that a bad file name
// leaves no partial output. Standard input is read once, however often "-"
// is named.
bool ReadInputs(const std::vector<std::string>& names, std::vector<std::string>& texts, std::string& error) {
  texts.assign(names.size(), {});
  const std::string* stdinText = nullptr;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == "-" && stdinText != nullptr) {
      texts[i] = *stdinText;
      continue;
    }
    if (!ReadInput(names[i], texts[i], error)) return false;
    if (names[i] == "-") stdinText = &texts[i];
  }
  return true;
}

int WriteOutput(const std::string& output, const std::string& data) {
  std::string error;
  const bool ok = output.empty() || output == "-" ? WriteStdout(data, error)
                                                  : WriteFileAtomically(output, data, error);
  return ok ? 0 : Fail(error);
}

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

// Said whether or not standard error is a terminal: a script must not take a
// stopped search for a finished one.
void ReportStopped(const std::string& file) {
  std::cerr << "kvadrelot-cli: " << file << ": search stopped by Ctrl+C; the best result found so far is used\n"
            << std::flush;
}

std::string EncodeOutput(std::string win1251, const TOutputEncoding& to) {
  if (to.Utf8) return Cp1251ToUtf8(win1251);
  EncFun::RecodeStr(win1251, EncFun::kWin, to.Code);
  return win1251;
}

}  // namespace

int RunDetect(const TCliOptions& options) {
  std::vector<std::string> texts;
  std::string error;
  if (!ReadInputs(options.Inputs, texts, error)) return Fail(error);

  InstallInterruptHandler();
  TCliHost host(options.Detection, StderrIsTerminal());
  std::string out;
  bool stopped = false;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const kvrecog::Result suggestion = SharedRecogniser().Recognise(texts[i]);
    const TDetectOutcome outcome = RunDetection(texts[i], host);
    const std::string& file = options.Inputs[i];
    if (options.Json) {
      nlohmann::ordered_json j = DetectJson(file, outcome);
      AddRecogJson(j, suggestion);
      out = JsonLine(j);
    } else {
      out = DetectText(file, outcome) + RecogText(suggestion);
    }
    // Each input's report goes out as soon as it is known.
    if (!WriteStdout(out, error)) return Fail(error);
    if (outcome.Stopped) ReportStopped(file);
    stopped = stopped || outcome.Stopped;
  }
  return stopped ? kExitStopped : 0;
}

int RunDecode(const TCliOptions& options) {
  std::vector<std::string> texts;
  std::string error;
  if (!ReadInputs(options.Inputs, texts, error)) return Fail(error);

  const bool terminal = StderrIsTerminal();
  std::string& text = texts.front();
  if (options.Method == TDecodeMethod::Best) {
    std::string converted;
    std::string note;
    if (!BestDecode(text, converted, note)) {
      std::cerr << "kvadrelot-cli: " << note << '\n';
      const int status = WriteOutput(options.Output, text);
      return status != 0 ? status : kExitNoConversion;
    }
    if (terminal) std::cerr << options.Inputs.front() << ": " << note << '\n' << std::flush;
    return WriteOutput(options.Output, EncodeOutput(std::move(converted), options.DecodeTo));
  }

  InstallInterruptHandler();
  TCliHost host(options.Detection, terminal);
  const TDetectOutcome outcome = RunDetection(text, host);
  // On a terminal, say what was found; scripts that want it ask detect.
  if (terminal) std::cerr << DetectText(options.Inputs.front(), outcome) << std::flush;
  if (outcome.Stopped) ReportStopped(options.Inputs.front());
  const int status = WriteOutput(options.Output, EncodeOutput(std::move(text), options.DecodeTo));
  return status == 0 && outcome.Stopped ? kExitStopped : status;
}

int RunRecode(const TCliOptions& options) {
  std::vector<std::string> texts;
  std::string error;
  if (!ReadInputs(options.Inputs, texts, error)) return Fail(error);
  std::string& text = texts.front();
  EncFun::RecodeStr(text, options.RecodeFrom, options.RecodeTo);
  return WriteOutput(options.Output, text);
}

}  // namespace KvCli
