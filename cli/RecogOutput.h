// The second recogniser in kvadrelot-cli: its suggestion and alternatives in
// detect's reports, and what decode --method best writes.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Recog.h"

namespace KvCli {

// The recogniser of the process, built on first use (it loads the dictionary).
kvrecog::Recogniser& SharedRecogniser();

// What --version adds: a line saying that decode --method best falls back to
// the built-in word list, and why, or nothing when the word forms serve.
std::string DictionaryVersionNote();

// A chain of the recogniser as plain ASCII: "koi->win  win=>dos  ".
std::string RecogChainText(const kvrecog::Chain& chain);

// The first characters of a Windows-1251 text as one line of UTF-8.
std::string Preview(std::string_view win1251);

// Adds "verdict", "suggestion" (null unless the verdict is to apply one) and
// "alternatives" to a detect --json object, after its existing fields.
void AddRecogJson(nlohmann::ordered_json& j, const kvrecog::Result& result);

// The lines detect prints about the recogniser, UTF-8, each ending in '\n';
// none for a text that has nothing to convert (plain ASCII).
std::string RecogText(const kvrecog::Result& result);

// What decode --method best makes of `input`: true with the text to write, in
// Windows-1251 (converted, or the input when it reads already); false when
// no conversion is confident and the input is to be written unchanged.
// `note` says which, for standard error.
bool BestDecode(const std::string& input, std::string& win1251, std::string& note);

}  // namespace KvCli
