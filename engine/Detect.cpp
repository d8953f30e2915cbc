#include "Detect.h"

#include <chrono>
#include <cstdio>

namespace EncFun {

const char* const kMsgConversion = "\xCF\xF0\xE5\xEE\xE1\xF0\xE0\xE7\xEE\xE2\xE0\xED\xE8\xE5: ";  // "Преобразование: "
const char* const kMsgNone = "\xED\xE5\xF2 ";                                                      // "нет "
const char* const kMsgNoRussian =
    "\xD2\xE5\xEA\xF1\xF2 \xED\xE5 \xF1\xEE\xE4\xE5\xF0\xE6\xE8\xF2 \xF0\xF3\xF1\xF1\xEA\xE8\xF5 \xE1\xF3\xEA\xE2";  // "Текст не содержит русских букв"

TRunReport LastRun;

namespace {

constexpr std::int64_t kWordLimit = 200;  // words kept with the length limit on

// Restores the previous host when a run with its own host ends.
class HostScope {
 public:
  explicit HostScope(TRunHost& host) : previous_(&RunHost()) { SetRunHost(&host); }
  ~HostScope() { SetRunHost(previous_); }
  HostScope(const HostScope&) = delete;
  HostScope& operator=(const HostScope&) = delete;

 private:
  TRunHost* previous_;
};

// The closing steps run on every way out of a run, an exception included, so
// the main window never stays disabled.
class RunEnd {
 public:
  explicit RunEnd(TRunHost& host) : host_(host) {}
  ~RunEnd() {
    Searching = false;
    host_.CloseProgress();
    host_.EnableMainWindow();
  }
  RunEnd(const RunEnd&) = delete;
  RunEnd& operator=(const RunEnd&) = delete;

 private:
  TRunHost& host_;
};

// Whether a deeper answer replaces the run's result.
bool ReplacesResult(bool accepted, const TSearchResult& answer, const TSearchResult& result) {
  return accepted || answer.LexiconLetters > result.LexiconLetters ||
         (answer.Deviation < result.Deviation &&
          answer.LexiconLetters + answer.ShapedLetters >= result.LexiconLetters + result.ShapedLetters);
}

}  // namespace

void BuildReducedText(const std::string& text, bool limitLength, std::string& out, std::int64_t& cyrillicCount,
                      std::int64_t& wordCount) {
  out.clear();
  out.reserve(text.size() + 2);
  cyrillicCount = 0;
  wordCount = 0;
  bool inWord = false;
  for (const char c : text) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b >= 0x80) {
      out += c;
      ++cyrillicCount;
      inWord = true;
    } else if (inWord) {
      out += ' ';
      ++wordCount;
      inWord = false;
      if (limitLength && wordCount == kWordLimit) break;
    }
  }
  if (inWord) {
    out += ' ';
    ++wordCount;
  }
  // The zero byte is part of the reduced text: std::string keeps one after
  // its last byte, and ReducedSize counts it.
}

std::string FormatElapsed(std::int64_t milliseconds) {
  const std::int64_t seconds = milliseconds / 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return text;
}

void DetectAndRecode(std::string& text, TRunHost& host) {
  const HostScope scope(host);
  DetectAndRecode(text);
}

void DetectAndRecode(std::string& text) {
  TRunHost& host = RunHost();
  LastRun = TRunReport{};
  host.DisableMainWindow();
  const RunEnd end(host);
  host.ClearMemo();
  host.SetBestShown(false);
  BestResult.LexiconLetters = kNoResult;
  CandidatesScored = 0;
  DetectOptions = MakeDetectOptions(host.ReadOptionControls());
  CyrillicCount = 0;
  Searching = true;

  // Built in place: the reduced text of a text without spaces is as long as
  // the text itself.
  std::int64_t wordCount = 0;
  BuildReducedText(text, DetectOptions.LimitLength, ReducedText, CyrillicCount, wordCount);
  ReducedSize = wordCount + CyrillicCount + 1;

  if (CyrillicCount <= 0) {
    LastRun.Message = kMsgNoRussian;
    host.ShowStatus(LastRun.Message);
    return;
  }

  const auto t0 = std::chrono::steady_clock::now();
  const auto* reducedBytes = reinterpret_cast<const std::uint8_t*>(ReducedText.c_str());
  TSearchResult result;
  bool accepted = SearchChains(reducedBytes, 0, TRecodeChain(), result);
  OfferBest(result.LexiconLetters, result.Chain, result.Deviation);
  if (!accepted) host.ShowProgress();

  for (int level = 1; level < DetectOptions.Depth; ++level) {
    if (accepted || !Searching) break;
    TSearchResult answer;
    accepted = SearchChains(reducedBytes, level, TRecodeChain(), answer);
    if (ReplacesResult(accepted, answer, result)) {
      result = answer;
      OfferBest(result.LexiconLetters, result.Chain, result.Deviation);
    }
  }

  std::string message = kMsgConversion;
  if (result.Chain.empty()) message += kMsgNone;
  message += ChainText(result.Chain);

  ApplyChain(text, result.Chain);

  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
  LastRun.Accepted = accepted;
  LastRun.Result = result;
  LastRun.Message = message;
  LastRun.TimeText = FormatElapsed(elapsed.count());
  if (result.LexiconLetters != 0)
    LastRun.CoverageText = std::to_string(std::int64_t{result.LexiconLetters} * 100 / CyrillicCount) + "%";

  host.ShowStatus(LastRun.Message);
  host.SetTimePanel(LastRun.TimeText);
  if (!LastRun.CoverageText.empty()) host.SetCoveragePanel(LastRun.CoverageText);
}

}  // namespace EncFun
