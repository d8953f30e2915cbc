// Runs both recognisers over many texts in one process, for the quality
// benchmark: the same calls that `kvadrelot-cli decode --method classic` and
// `--method best` make, without starting a process per text.
//
// Input on standard input: texts, each preceded by its length in decimal and
// a newline. Output: one line per text, tab-separated:
//   best verdict, best chain, best output in hex (Windows-1251; the input
//   itself unless the verdict is "apply"), classic output in hex, the margin,
//   the first candidate's chain and output in hex whatever the verdict, best
//   output in hex as UTF-8 with every character kept (the input itself unless
//   the verdict is "apply"), the reason the text was left alone.
#include <iostream>
#include <string>
#include <utility>

#include "EncFun.h"
#include "Recog.h"

namespace {

std::string Hex(const std::string& s) {
  static const char* const digits = "0123456789abcdef";
  std::string out;
  out.reserve(s.size() * 2);
  for (char ch : s) {
    const auto b = static_cast<unsigned char>(ch);
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string wordsPath = kvrecog::DefaultWordsPath();
  bool classic = true;
  bool verbose = false;
  kvrecog::RecogSettings settings;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--builtin-words") wordsPath.clear();
    if (arg == "--no-classic") classic = false;
    if (arg == "--verbose") verbose = true;
    // Tuning: --set name=value for the fields of RecogSettings.
    if (arg == "--set" && i + 1 < argc) {
      const std::string kv = argv[++i];
      const std::size_t eq = kv.find('=');
      const std::string name = kv.substr(0, eq);
      const double value = std::stod(kv.substr(eq + 1));
      const std::pair<const char*, double kvrecog::RecogSettings::*> doubles[] = {
          {"penalty", &kvrecog::RecogSettings::conversionPenalty},
          {"bonus", &kvrecog::RecogSettings::dictionaryBonus},
          {"reading", &kvrecog::RecogSettings::readingPenalty},
          {"own", &kvrecog::RecogSettings::ownTablePenalty},
          {"missing", &kvrecog::RecogSettings::missingPenalty},
          {"average", &kvrecog::RecogSettings::minLetterAverage},
          {"dictionary", &kvrecog::RecogSettings::minDictionary},
          {"invalid", &kvrecog::RecogSettings::invalidPenalty},
          {"coincidence", &kvrecog::RecogSettings::utf8Coincidence},
          {"casing", &kvrecog::RecogSettings::casingPenalty},
          {"capitals", &kvrecog::RecogSettings::capitalsPenalty},
          {"maxcapitals", &kvrecog::RecogSettings::maxCapitalsPenalty},
          {"smallstart", &kvrecog::RecogSettings::smallStartPenalty},
          {"maxsmallstart", &kvrecog::RecogSettings::maxSmallStartPenalty},
          {"frequent", &kvrecog::RecogSettings::frequentBonus},
          {"latinsmall", &kvrecog::RecogSettings::latinSmallPenalty},
          {"latincaps", &kvrecog::RecogSettings::latinCapitalsPenalty},
          {"shortaverage", &kvrecog::RecogSettings::minShortAverage},
          {"marginfloor", &kvrecog::RecogSettings::marginFloor},
          {"marginshort", &kvrecog::RecogSettings::marginShort},
          {"marginunreadable", &kvrecog::RecogSettings::marginShortUnreadable},
          {"marginunlike", &kvrecog::RecogSettings::marginShortUnlikeRussian},
      };
      const std::pair<const char*, int kvrecog::RecogSettings::*> ints[] = {
          {"rerank", &kvrecog::RecogSettings::rerank},
          {"checked", &kvrecog::RecogSettings::checkedBytes},
      };
      bool known = false;
      for (const auto& [key, field] : doubles) {
        if (name == key) {
          settings.*field = value;
          known = true;
        }
      }
      for (const auto& [key, field] : ints) {
        if (name == key) {
          settings.*field = static_cast<int>(value);
          known = true;
        }
      }
      if (!known) {
        std::cerr << "recog_batch: no setting '" << name << "'\n";
        return 2;
      }
    }
  }
  std::ios::sync_with_stdio(false);
  kvrecog::Recogniser recogniser(wordsPath, settings);
  // Figures with the small built-in list are not the program's: say so where
  // a copy of the runner has lost sight of the word forms.
  if (!wordsPath.empty() && !recogniser.Words().HasWordForms()) {
    std::cerr << "recog_batch: no word forms (" << recogniser.Words().FallbackReason()
              << "); the built-in word list serves. KVADRELOT_WORDS names the file.\n";
  }
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.empty()) continue;
    const std::size_t size = std::stoul(line);
    std::string text(size, '\0');
    std::cin.read(text.data(), static_cast<std::streamsize>(size));
    const kvrecog::Result r = recogniser.Recognise(text);
    if (verbose) {
      std::cerr << kvrecog::VerdictName(r.verdict) << " (" << r.reason << ") margin " << r.margin << "\n";
      for (const auto& c : r.candidates) {
        std::cerr << "  " << c.score << " letters " << c.letterScore << " dict " << c.dictionary << " ["
                  << c.wordLetters << "] casing " << c.casingFaults << " " << kvrecog::ChainText(c.chain) << " | " << Hex(c.output.substr(0, 40)) << '\n';
      }
    }
    const bool apply = r.verdict == kvrecog::Verdict::Apply;
    std::string classicOut;
    if (classic) {
      classicOut = text;
      EncFun::DetectAndRecode(classicOut);
    }
    std::cout << kvrecog::VerdictName(r.verdict) << '\t'
              << (r.candidates.empty() ? std::string() : kvrecog::ChainText(r.candidates.front().chain)) << '\t'
              << Hex(apply ? r.candidates.front().output : text) << '\t' << Hex(classicOut) << '\t' << r.margin << '\t'
              << (r.candidates.empty() ? std::string() : kvrecog::ChainText(r.candidates.front().chain)) << '\t'
              << (r.candidates.empty() ? std::string() : Hex(r.candidates.front().output)) << '\t'
              << Hex(apply ? r.candidates.front().text : text) << '\t' << r.reason << '\n';
    std::cout.flush();
  }
  return 0;
}
