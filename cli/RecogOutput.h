// The second recogniser in kvadrelot-cli: its suggestion and alternatives in
// detect's reports, and what decode --method best writes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Recog.h"

namespace KvCli {

// The recogniser of the calling thread, built on its first use (it loads the
// dictionary).
kvrecog::Recogniser& SharedRecogniser();

// What --version adds: a line saying that decode --method best falls back to
// the built-in word list, and why, or nothing when the word forms serve.
std::string DictionaryVersionNote();

// A chain of the recogniser as plain ASCII: "koi->win  win=>dos  ".
std::string RecogChainText(const kvrecog::Chain& chain);
// The same without the spaces at the end: "koi->win  win=>dos".
std::string TrimmedChainText(const kvrecog::Chain& chain);
// A reading part by part: "lines 1-2 as they stand; lines 3-9 koi->win".
std::string PartsText(const std::vector<kvrecog::Part>& parts);
// What reads a candidate: its parts, or else its chain (TrimmedChainText).
std::string ReadingText(const kvrecog::Candidate& c);

// "3 characters lost as "�" or "?" put back": what a chain's UTF-8 layers
// restored where a strict reading of UTF-8 as Windows-1251 lost a byte.
std::string RestoredText(std::uint64_t restored);
// "3 letters lost as "�" or "?" guessed from the words around them": what a
// chain chose where a strict reading as Western European lost a letter.
std::string GuessedText(std::uint64_t guessed);

// The first characters of a Windows-1251 text as one line of UTF-8.
std::string Preview(std::string_view win1251);

// Adds "verdict", "suggestion" (null unless the verdict is to apply one),
// "alternatives" and "margin" (how far the first reading's score is ahead of
// the next; null when there is no other) to a detect --json object, after its
// existing fields. Each candidate has its chain as "steps" too: ["koi->win"],
// "restored": how many characters lost as "�" or "?" it puts back, and
// "guessed": how many letters so lost it chose by the words around them.
void AddRecogJson(nlohmann::ordered_json& j, const kvrecog::Result& result);

// The lines detect prints about the recogniser, UTF-8, each ending in '\n';
// none for a text that has nothing to convert (plain ASCII).
std::string RecogText(const kvrecog::Result& result);

// The part of an input that the recogniser reads, as [Start, End): from a
// little before the first byte past ASCII (the ASCII before it reads the same
// whatever the code page) to at most kHeadBytes further, ended after an ASCII
// byte so that no character is cut. `data` holds the input from its start, or
// from anywhere in its leading ASCII; `complete`: it holds the input to its end.
inline constexpr std::size_t kHeadBytes = 64 << 10;
struct THead {
  std::size_t Start = 0;
  std::size_t End = 0;
};
THead RecognitionHead(std::string_view data, bool complete);

// Parts are found in the head alone, and the rest of a longer input could be
// in either code page. Of 8-bit text whose last part is read by table steps,
// the rest is read on by that part's chain, checked chunk by chunk
// (LongTextReader); any other reading part by part of a head that is not the
// whole input is not applied (NoConfidentConversion, the reason naming the
// parts). `whole`: the head is the whole input.
void KeepPartsToWholeText(kvrecog::Result& result, bool whole);

// What decode --method best does with a text after recognising its head.
struct TBestPlan {
  bool Convert = true;     // false: no conversion is clear enough; the input is written unchanged
  kvrecog::Chain Chain;    // what to apply to the whole input when Convert
  // Or, where not empty, what to apply to each part of the recognised text
  // (the bytes before it, all ASCII, go with the first part).
  std::vector<kvrecog::Part> Parts;
  std::string Note;        // one line for standard error
};
TBestPlan PlanBestDecode(const kvrecog::Result& result);

}  // namespace KvCli
