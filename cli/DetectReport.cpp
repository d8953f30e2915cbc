#include "DetectReport.h"

#include <cstdio>
#include <vector>

#include "Cp1251.h"
#include "Utf8.h"
#include "RunState.h"
#include "Search.h"

namespace KvCli {

namespace {

constexpr const char* kDeviationKey = "deviation";

std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The steps of a classic chain ("BADA") as "koi->win", "dos->win".
nlohmann::ordered_json ClassicSteps(const EncFun::TRecodeChain& chain) {
  nlohmann::ordered_json steps = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i + 1 < chain.size(); i += 2) {
    steps.push_back(TrimRight(AsciiArrows(EncFun::ChainText(chain.substr(i, 2)))));
  }
  return steps;
}

// The word coverage as a number of percent; null when there is none.
nlohmann::ordered_json CoverageNumber(const std::string& text) {
  if (text.empty() || text.back() != '%') return nullptr;
  return std::stoi(text);
}

bool IsUtf8(const std::string& s) {
  std::vector<char32_t> chars;
  const kvrecog::Utf8Counts counts = kvrecog::DecodeUtf8Lenient(s, chars);
  return counts.invalid == 0 && counts.cut == 0;
}

std::string Hex(std::string_view bytes) {
  static const char* const kDigits = "0123456789abcdef";
  std::string out;
  for (const char ch : bytes) {
    out += kDigits[static_cast<std::uint8_t>(ch) >> 4];
    out += kDigits[static_cast<std::uint8_t>(ch) & 15];
  }
  return out;
}

}  // namespace

TDetectOutcome RunDetection(std::string& text, TCliHost& host) {
  EncFun::CandidatesScored = 0;
  EncFun::DetectAndRecode(text, host);
  TDetectOutcome outcome;
  outcome.Report = EncFun::LastRun;
  outcome.CyrillicCount = EncFun::CyrillicCount;
  outcome.Candidates = EncFun::CandidatesScored;
  // An empty holder's chain is left over from an earlier run.
  if (EncFun::BestResult.LexiconLetters != EncFun::kNoResult) outcome.BestChain = EncFun::BestResult.Chain;
  outcome.Stopped = host.Stopped() && !outcome.Report.Accepted;
  return outcome;
}

std::string FormatDouble17(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

nlohmann::ordered_json DetectJson(const std::string& file, const TDetectOutcome& outcome) {
  const EncFun::TSearchResult& result = outcome.Report.Result;
  nlohmann::ordered_json j;
  j["file"] = file;
  // A name that is no UTF-8 (written in another code page) reads with U+FFFD
  // in "file"; its bytes, in hex, name the file exactly.
  if (!IsUtf8(file)) j["file_bytes"] = Hex(file);
  j["chain"] = result.Chain;
  j["chain_text"] = AsciiArrows(EncFun::ChainText(result.Chain));
  j["accepted"] = outcome.Report.Accepted;
  j[kDeviationKey] = result.Deviation;
  j["lexicon"] = result.LexiconLetters;
  j["shaped"] = result.ShapedLetters;
  j["cyrillic_count"] = outcome.CyrillicCount;
  j["coverage"] = CoverageNumber(outcome.Report.CoverageText);
  j["message"] = Cp1251ToUtf8(outcome.Report.Message);
  j["candidates"] = outcome.Candidates;
  j["best_chain"] = outcome.BestChain;
  j["time"] = outcome.Report.TimeText;
  j["stopped"] = outcome.Stopped;
  j["steps"] = ClassicSteps(result.Chain);
  return j;
}

std::string JsonLine(const nlohmann::ordered_json& value) {
  constexpr auto kReplace = nlohmann::ordered_json::error_handler_t::replace;
  const auto deviation = value.is_object() ? value.find(kDeviationKey) : value.end();
  if (deviation == value.end() || !deviation->is_number_float()) return value.dump(-1, ' ', false, kReplace) + '\n';

  // The library writes the shortest form that reads back; the promise here is
  // 17 digits. Dump with a marker in its place, then put the number there.
  // Inside a JSON string a quote is always escaped, so the key followed by
  // the marker can only be the field itself.
  nlohmann::ordered_json copy = value;
  const std::string marker = "\x01kv-deviation\x01";
  copy[kDeviationKey] = marker;
  std::string line = copy.dump(-1, ' ', false, kReplace);
  const std::string dumpedField = std::string("\"") + kDeviationKey + "\":" + nlohmann::json(marker).dump();
  const std::size_t at = line.find(dumpedField);
  line.replace(at, dumpedField.size(), std::string("\"") + kDeviationKey + "\":" + FormatDouble17(deviation->get<double>()));
  return line + '\n';
}

std::string DetectText(const std::string& file, const TDetectOutcome& outcome) {
  const EncFun::TRunReport& report = outcome.Report;
  std::string text = file + ": " + Cp1251ToUtf8(TrimRight(report.Message)) + '\n';
  if (report.TimeText.empty()) return text;  // no Russian letters: nothing was searched
  // The classic search's own verdict, named so that it cannot be taken for
  // the recogniser's.
  const std::string chain = TrimRight(AsciiArrows(EncFun::ChainText(report.Result.Chain)));
  text += "  classic search: " + (chain.empty() ? std::string("no conversion") : chain) +
          (report.Accepted ? ", passed its checks" : ", below its acceptance checks") +
          (outcome.Stopped ? " (stopped)" : "") + ", time " + report.TimeText;
  if (!report.CoverageText.empty()) text += ", word coverage " + report.CoverageText;
  text += '\n';
  char figures[200];
  std::snprintf(figures, sizeof figures,
                "  deviation %.1f, lexicon letters %d, shaped letters %d, Cyrillic bytes %lld, candidates %lld\n",
                report.Result.Deviation, report.Result.LexiconLetters, report.Result.ShapedLetters,
                static_cast<long long>(outcome.CyrillicCount), static_cast<long long>(outcome.Candidates));
  return text + figures;
}

}  // namespace KvCli
