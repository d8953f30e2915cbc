#include "RecogOutput.h"

#include <cstdio>

#include "Cp1251.h"

namespace KvCli {

namespace {

constexpr std::size_t kPreviewChars = 60;

nlohmann::ordered_json CandidateJson(const kvrecog::Candidate& c) {
  nlohmann::ordered_json j;
  j["chain_text"] = RecogChainText(c.chain);
  j["score"] = c.score;
  j["dictionary"] = c.dictionary;
  j["preview"] = Preview(c.output);
  return j;
}

}  // namespace

kvrecog::Recogniser& SharedRecogniser() {
  static kvrecog::Recogniser recogniser;
  return recogniser;
}

std::string DictionaryVersionNote() {
  const kvrecog::Dictionary& words = SharedRecogniser().Words();
  if (words.HasWordForms()) return {};
  return "\ndictionary: " + words.Description() + ", " + words.FallbackReason();
}

std::string RecogChainText(const kvrecog::Chain& chain) {
  std::string text = kvrecog::ChainText(chain);
  const std::string dash = "\u2014";
  for (std::size_t at = text.find(dash); at != std::string::npos; at = text.find(dash, at)) {
    text.replace(at, dash.size(), "-");
  }
  return text;
}

std::string Preview(std::string_view win1251) {
  std::string line;
  std::size_t chars = 0;
  bool space = false;
  for (char ch : win1251) {
    if (chars == kPreviewChars) {
      line += "\u2026";
      break;
    }
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x20 || b == ' ') {
      if (!space && chars > 0) {
        line += ' ';
        ++chars;
      }
      space = true;
      continue;
    }
    space = false;
    line += Cp1251ToUtf8(std::string_view(&ch, 1));
    ++chars;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

void AddRecogJson(nlohmann::ordered_json& j, const kvrecog::Result& result) {
  const bool apply = result.verdict == kvrecog::Verdict::Apply;
  j["verdict"] = kvrecog::VerdictName(result.verdict);
  j["suggestion"] = apply ? CandidateJson(result.candidates.front()) : nlohmann::ordered_json(nullptr);
  nlohmann::ordered_json alternatives = nlohmann::ordered_json::array();
  for (std::size_t i = apply ? 1 : 0; i < result.candidates.size(); ++i) {
    if (!result.candidates[i].chain.empty()) alternatives.push_back(CandidateJson(result.candidates[i]));
  }
  j["alternatives"] = alternatives;
}

std::string RecogText(const kvrecog::Result& result) {
  std::string text;
  char figures[80];
  auto line = [&](const char* label, const kvrecog::Candidate& c) {
    std::snprintf(figures, sizeof figures, " (score %.1f, dictionary %.0f%%)", c.score, 100.0 * c.dictionary);
    std::string chain = RecogChainText(c.chain);
    while (!chain.empty() && chain.back() == ' ') chain.pop_back();
    text += std::string("  ") + label + chain + figures + "\n    " + Preview(c.output) + '\n';
  };
  const bool apply = result.verdict == kvrecog::Verdict::Apply;
  const bool plain = result.verdict == kvrecog::Verdict::AlreadyReadable && result.candidates.size() == 1 &&
                     result.candidates.front().chain.empty();
  if (plain) return text;
  if (apply) {
    line("suggestion: ", result.candidates.front());
  } else {
    text += std::string("  suggestion: none, ") + kvrecog::VerdictName(result.verdict) +
            (result.reason.empty() ? "" : " (" + result.reason + ")") + '\n';
  }
  for (std::size_t i = apply ? 1 : 0; i < result.candidates.size(); ++i) {
    if (!result.candidates[i].chain.empty()) line("alternative: ", result.candidates[i]);
  }
  return text;
}

bool BestDecode(const std::string& input, std::string& win1251, std::string& note) {
  const kvrecog::Result result = SharedRecogniser().Recognise(input);
  switch (result.verdict) {
    case kvrecog::Verdict::Apply:
      win1251 = result.candidates.front().output;
      note = "conversion: " + RecogChainText(result.candidates.front().chain);
      return true;
    case kvrecog::Verdict::AlreadyReadable:
      win1251 = input;
      note = "already readable";
      return true;
    case kvrecog::Verdict::NoConfidentConversion:
      break;
  }
  note = "no confident conversion" + (result.reason.empty() ? std::string() : " (" + result.reason + ")") +
         "; the input is written unchanged";
  return false;
}

}  // namespace KvCli
