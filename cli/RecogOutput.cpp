/*
 * Turns a recogniser's result into what the command line reports and does: text lines, JSON fields
 * and a plan for decoding. RecognitionHead picks the bytes to recognise; after recognition
 * KeepPartsToWholeText may withdraw an Apply verdict, so it has to run before PlanBestDecode or a
 * report reads that verdict. Under Apply the first candidate is the suggestion and the others are
 * alternatives; under the other verdicts the first one is listed as an alternative too. Apply
 * needs at least one candidate, since front() is taken unchecked. The only state kept between
 * calls is the recogniser of each thread.
 */
#include "RecogOutput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Cp1251.h"
#include "LongText.h"

namespace KvCli {

namespace {

// Counts characters of the finished line, collapsed spaces included; the ellipsis comes on top.
constexpr std::size_t kPreviewChars = 60;

// A chain's text or the recogniser's reason, which may quote the text, as one
// line with plain arrows.
std::string OneLineAscii(std::string text) {
  const std::string dash = "\u2014>";
  for (std::size_t at = text.find(dash); at != std::string::npos; at = text.find(dash, at)) text.replace(at, dash.size(), "->");
  for (char& ch : text) {
    // Without the cast, a signed char would make each byte of a UTF-8 sequence negative, and it
    // would be blanked as a control character.
    if (static_cast<unsigned char>(ch) < 0x20) ch = ' ';
  }
  return text;
}

// A chain step by step: ["koi->win", "dos->win"]; none for the text as it stands.
nlohmann::ordered_json StepsJson(const kvrecog::Chain& chain) {
  nlohmann::ordered_json steps = nlohmann::ordered_json::array();
  // Each step is wrapped in a chain of its own so that it gets the same wording as in a full
  // chain.
  for (const kvrecog::Step& step : chain) steps.push_back(TrimmedChainText({step}));
  return steps;
}

// The order of the assignments is the order of the fields in the output, as ordered_json keeps it.
// "parts" is present even when empty, which means that one chain reads the whole text.
nlohmann::ordered_json CandidateJson(const kvrecog::Candidate& c) {
  nlohmann::ordered_json j;
  j["chain_text"] = RecogChainText(c.chain);
  j["score"] = c.score;
  j["dictionary"] = c.dictionary;
  j["preview"] = Preview(c.output);
  j["steps"] = StepsJson(c.chain);
  j["restored"] = c.restored;
  j["guessed"] = c.guessed;
  nlohmann::ordered_json parts = nlohmann::ordered_json::array();
  for (const kvrecog::Part& part : c.parts) {
    nlohmann::ordered_json jp;
    jp["first_line"] = part.firstLine;
    jp["last_line"] = part.lastLine;
    jp["start"] = part.start;
    jp["length"] = part.length;
    jp["steps"] = StepsJson(part.chain);
    parts.push_back(jp);
  }
  j["parts"] = parts;
  return j;
}

std::string MarginText(double margin) {
  // An infinite margin stands for a missing rival, so it gets words instead of a number.
  if (!std::isfinite(margin)) return "no other reading";
  char text[40];
  std::snprintf(text, sizeof text, "margin %.1f", margin);
  return text;
}

}  // namespace

kvrecog::Recogniser& SharedRecogniser() {
  // One per thread: a recogniser keeps working storage between calls.
#ifdef _WIN32
  // A MinGW program can run a thread_local's destructor after the thread's
  // storage is gone (a crash at a worker's exit): there the recogniser of a
  // thread lives until the process ends.
  thread_local kvrecog::Recogniser* recogniser = new kvrecog::Recogniser;
  return *recogniser;
#else
  thread_local kvrecog::Recogniser recogniser;
  return recogniser;
#endif
}

std::string DictionaryVersionNote() {
  const kvrecog::Dictionary& words = SharedRecogniser().Words();
  // The note starts with a newline and ends without one, so it can be appended straight to a line
  // of text.
  if (words.HasWordForms()) return {};
  return "\ndictionary: " + words.Description() + ", " + words.FallbackReason();
}

std::string TrimmedChainText(const kvrecog::Chain& chain) {
  std::string text = RecogChainText(chain);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string PartsText(const std::vector<kvrecog::Part>& parts) {
  std::string text;
  for (const kvrecog::Part& part : parts) {
    if (!text.empty()) text += "; ";
    const bool one = part.firstLine == part.lastLine;
    text += (one ? "line " : "lines ") + std::to_string(part.firstLine) +
            (one ? "" : "-" + std::to_string(part.lastLine)) + " " +
            (kvrecog::ReadsAsItStands(part.chain) ? (one ? "as it stands" : "as they stand") : TrimmedChainText(part.chain));
  }
  return text;
}

std::string ReadingText(const kvrecog::Candidate& c) {
  return c.parts.empty() ? TrimmedChainText(c.chain) : "in parts: " + PartsText(c.parts);
}

std::string GuessedText(std::uint64_t guessed) {
  return std::to_string(guessed) + (guessed == 1 ? " letter" : " letters") +
         " lost as \"\uFFFD\" or \"?\" guessed from the words around them";
}

std::string RestoredText(std::uint64_t restored) {
  return std::to_string(restored) + (restored == 1 ? " character" : " characters") +
         " lost as \"\uFFFD\" or \"?\" put back";
}

std::string RecogChainText(const kvrecog::Chain& chain) { return OneLineAscii(kvrecog::ChainText(chain)); }

// Runs of spaces and control characters shrink to one space, and a leading run vanishes because
// nothing has been counted yet: "  a", two newlines and "b" give "a b".
std::string Preview(std::string_view win1251) {
  std::string line;
  std::size_t chars = 0;
  bool space = false;
  for (char ch : win1251) {
    // Tested before the next byte is used, so a text of exactly 60 characters gets no ellipsis,
    // while one more byte of any kind brings it.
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
    // In a single-byte code page one byte is a whole character, but its UTF-8 form may be longer;
    // hence the separate count instead of line.size().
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
    // An empty chain is the text as it stands, which is no conversion to offer.
    if (!result.candidates[i].chain.empty()) alternatives.push_back(CandidateJson(result.candidates[i]));
  }
  j["alternatives"] = alternatives;
  // JSON has no infinity, so a margin without a rival becomes null. The rival may be the text as
  // it stands, so a number can appear beside an empty "alternatives".
  const bool compared = result.candidates.size() > 1 && std::isfinite(result.margin);
  j["margin"] = compared ? nlohmann::ordered_json(result.margin) : nlohmann::ordered_json(nullptr);
}

std::string RecogText(const kvrecog::Result& result) {
  std::string text;
  char figures[80];
  // The bracket opened in figures is closed only after the restored and guessed counts and the
  // extra text. The dictionary share is a fraction: 0.873 prints as 87%.
  auto line = [&](const std::string& label, const kvrecog::Candidate& c, const std::string& extra) {
    std::snprintf(figures, sizeof figures, " (score %.1f, dictionary %.0f%%", c.score, 100.0 * c.dictionary);
    std::string restored = c.restored == 0 ? "" : ", " + RestoredText(static_cast<std::uint64_t>(c.restored));
    if (c.guessed > 0) restored += ", " + GuessedText(static_cast<std::uint64_t>(c.guessed));
    text += "  " + label + ReadingText(c) + figures + restored + extra + ")\n    " + Preview(c.output) + '\n';
  };
  const bool apply = result.verdict == kvrecog::Verdict::Apply;
  // The size is tested before front(), so an empty list is not touched. With further candidates
  // the verdict line is printed even for readable text.
  const bool plain = result.verdict == kvrecog::Verdict::AlreadyReadable && result.candidates.size() == 1 &&
                     result.candidates.front().chain.empty();
  if (plain) return text;
  if (apply) {
    line("recogniser: apply ", result.candidates.front(), ", " + MarginText(result.margin));
  } else {
    text += std::string("  recogniser: leave as it is, ") + kvrecog::VerdictName(result.verdict) +
            (result.reason.empty() ? "" : " (" + OneLineAscii(result.reason) + ")") + '\n';
  }
  for (std::size_t i = apply ? 1 : 0; i < result.candidates.size(); ++i) {
    if (!result.candidates[i].chain.empty()) line("alternative: ", result.candidates[i], "");
  }
  return text;
}

THead RecognitionHead(std::string_view data, bool complete) {
  constexpr std::size_t kBefore = 1024;
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  std::size_t firstHigh = 0;
  while (firstHigh < data.size() && p[firstHigh] < 0x80) ++firstHigh;
  THead head;
  if (firstHigh == data.size()) {
    // All ASCII: the last 1024 bytes serve, so 5000 bytes give [3976, 5000).
    head.Start = data.size() > kBefore ? data.size() - kBefore : 0;
    head.End = data.size();
    return head;
  }
  // The line of the first such byte, or its last kBefore bytes.
  const std::size_t newline = data.rfind('\n', firstHigh);
  // The later of the two limits wins. With the first high byte at 5000, a newline at 4900 gives
  // 4901, and one at 100 gives 3976. Neither limit passes the high byte, so the head contains it.
  head.Start = std::max(newline == std::string_view::npos ? 0 : newline + 1, firstHigh > kBefore ? firstHigh - kBefore : 0);
  head.End = std::min(data.size(), head.Start + kHeadBytes);
  // Only the true end of the input needs no trimming; when more is to come, the last bytes held
  // may be half a character.
  if (complete && head.End == data.size()) return head;
  std::size_t cut = head.End;
  while (cut > firstHigh && p[cut - 1] >= 0x80) --cut;
  // The byte at firstHigh is itself high, so stopping beyond it means that an ASCII byte was found
  // to end on.
  if (cut > firstHigh) {
    head.End = cut;
  } else {
    // No ASCII to end on: at least leave no UTF-8 sequence cut.
    for (int k = 0; k < 3 && head.End > firstHigh && head.End < data.size() && (p[head.End] & 0xC0) == 0x80; ++k) {
      // A byte of the form 10xxxxxx at End continues a sequence begun earlier. Three steps back
      // are enough, as a sequence has at most four bytes.
      --head.End;
    }
  }
  return head;
}

void KeepPartsToWholeText(kvrecog::Result& result, bool whole) {
  if (whole || result.verdict != kvrecog::Verdict::Apply || result.candidates.front().parts.empty()) return;
  // 8-bit text goes on by the last part's chain, checked as it is converted.
  if (!result.utf8Input && kvrecog::TablesOnlyChain(result.candidates.front().parts.back().chain)) return;
  // The candidates stay in the list, so the refused reading can still be reported as an
  // alternative.
  result.verdict = kvrecog::Verdict::NoConfidentConversion;
  result.reason = "its lines are in different code pages (" + PartsText(result.candidates.front().parts) +
                  "), and a text is converted part by part only up to " + std::to_string(kHeadBytes >> 10) + " KiB";
}

TBestPlan PlanBestDecode(const kvrecog::Result& result) {
  TBestPlan plan;
  // For UTF-8 input, leaving the text alone still takes one decoding step; for 8-bit input it
  // takes none.
  const kvrecog::Chain asItStands =
      result.utf8Input ? kvrecog::Chain{{kvrecog::StepKind::Utf8, 0, 0}} : kvrecog::Chain{};
  switch (result.verdict) {
    case kvrecog::Verdict::Apply:
      plan.Chain = result.candidates.front().chain;
      plan.Parts = result.candidates.front().parts;
      plan.Note = "conversion: " + ReadingText(result.candidates.front());
      return plan;
    case kvrecog::Verdict::AlreadyReadable:
      // Convert stays true here, so this chain is applied rather than the input being passed over.
      plan.Chain = asItStands;
      plan.Note = "already readable";
      return plan;
    case kvrecog::Verdict::NoConfidentConversion:
      break;
  }
  plan.Convert = false;
  plan.Note = "left unchanged, no confident conversion";
  if (!result.reason.empty()) plan.Note += " (" + OneLineAscii(result.reason) + ")";
  // Takes the first in list order that differs from the text as it stands, which would be no
  // alternative.
  const auto best = std::find_if(result.candidates.begin(), result.candidates.end(),
                                 [&](const kvrecog::Candidate& c) { return c.chain != asItStands; });
  // A reading in parts is named in the reason already.
  if (best == result.candidates.end()) {
    plan.Note += "; no alternative";
  } else if (best->parts.empty()) {
    plan.Note += "; best alternative: " + TrimmedChainText(best->chain);
  }
  return plan;
}

}  // namespace KvCli
