// The detection run on arbitrary bytes at depth 1 or 2, with a host that
// records the window calls. Checks that the calls come in a window's order,
// that the run leaves Searching clear, that the chain it reports reproduces
// its output, and that the fast search agrees with the plain one.
#include <cstdint>
#include <string>

#include "Detect.h"
#include "FuzzCheck.h"
#include "RunState.h"
#include "Search.h"

namespace {

class RecordingHost : public EncFun::TRunHost {
 public:
  EncFun::TOptionControls Controls;
  int Disabled = 0;
  int Enabled = 0;
  int ProgressShown = 0;
  int ProgressClosed = 0;
  int Chains = 0;
  int Statuses = 0;
  bool Best = false;

  EncFun::TOptionControls ReadOptionControls() override { return Controls; }
  void DisableMainWindow() override {
    KV_FUZZ_CHECK(Disabled == Enabled);
    ++Disabled;
  }
  void EnableMainWindow() override {
    ++Enabled;
    KV_FUZZ_CHECK(Disabled == Enabled);
  }
  void ShowStatus(const std::string& message) override {
    KV_FUZZ_CHECK(!message.empty());
    ++Statuses;
  }
  void ShowChain(const EncFun::TRecodeChain& chain) override {
    KV_FUZZ_CHECK(chain.size() % 2 == 0);
    for (const char c : chain) KV_FUZZ_CHECK(EncFun::IsCode(c));
    ++Chains;
  }
  bool BestShown() override { return Best; }
  void SetBestShown(bool value) override { Best = value; }
  void ShowProgress() override {
    KV_FUZZ_CHECK(ProgressShown == ProgressClosed);
    ++ProgressShown;
  }
  void CloseProgress() override {
    ++ProgressClosed;
    TRunHost::CloseProgress();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kvfuzz::PrintInput(data, size);
  if (size == 0) return 0;
  RecordingHost host;
  const std::uint8_t knobs = data[0];
  host.Controls.Depth = 1 + (knobs & 1);
  host.Controls.CaseSensitive = (knobs & 2) != 0;
  host.Controls.UseLexicon = (knobs & 4) != 0;
  host.Controls.LimitLength = (knobs & 8) != 0;
  host.Controls.Grade = (knobs >> 4) % EncFun::kGradeCount;
  const std::string original(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::string text = original;
  EncFun::DetectAndRecode(text, host);
  KV_FUZZ_CHECK(!EncFun::Searching);
  KV_FUZZ_CHECK(host.Disabled == 1 && host.Enabled == 1);
  KV_FUZZ_CHECK(host.ProgressShown <= host.ProgressClosed);
  KV_FUZZ_CHECK(host.Statuses == 1);
  KV_FUZZ_CHECK(text.size() == original.size());

  const EncFun::TRunReport report = EncFun::LastRun;
  std::string again = original;
  EncFun::ApplyChain(again, report.Result.Chain);
  KV_FUZZ_CHECK(again == text);
  if (EncFun::CyrillicCount == 0) {
    KV_FUZZ_CHECK(text == original);
    return 0;
  }

  // A second run on the same bytes finds the same chain.
  std::string twice = original;
  RecordingHost second;
  second.Controls = host.Controls;
  EncFun::DetectAndRecode(twice, second);
  KV_FUZZ_CHECK(twice == text);
  KV_FUZZ_CHECK(EncFun::LastRun.Result.Chain == report.Result.Chain);
  KV_FUZZ_CHECK(EncFun::LastRun.Accepted == report.Accepted);

  // The fast search against the plain one on the run's reduced text.
  const std::string reduced = EncFun::ReducedText;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(reduced.c_str());
  EncFun::TSearchResult fast;
  EncFun::TSearchResult plain;
  EncFun::TRunHost quiet;
  EncFun::SetRunHost(&quiet);
  EncFun::Searching = true;
  const bool fastAccepted = EncFun::SearchChains(bytes, 0, "", fast);
  EncFun::Searching = true;
  const bool plainAccepted = EncFun::SearchChainsPlain(bytes, 0, "", plain);
  EncFun::Searching = false;
  EncFun::SetRunHost(nullptr);
  KV_FUZZ_CHECK(fastAccepted == plainAccepted);
  KV_FUZZ_CHECK(fast.Chain == plain.Chain);
  KV_FUZZ_CHECK(fast.LexiconLetters == plain.LexiconLetters);
  KV_FUZZ_CHECK(fast.ShapedLetters == plain.ShapedLetters);
  KV_FUZZ_CHECK(fast.Deviation == plain.Deviation);
  return 0;
}
