// The recogniser on arbitrary bytes. Checks what a caller relies on: the
// candidates' chains reproduce their outputs and, converted as decode does,
// their texts; a reading without conversion is
// the input as it came, and at most five distinct candidates come back. (With
// any verdict but Apply the candidates are only suggestions: the first may
// well be a conversion.)
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "ChainStream.h"
#include "FuzzCheck.h"
#include "Recog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kvfuzz::PrintInput(data, size);
  // The built-in word list: a fuzz run must not depend on what is installed.
  static kvrecog::Recogniser recogniser("");
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const kvrecog::Result result = recogniser.Recognise(bytes);

  KV_FUZZ_CHECK(result.candidates.size() <= 5);
  // Negative when the text as it stands goes first although a conversion
  // scores higher; never NaN.
  KV_FUZZ_CHECK(!std::isnan(result.margin));
  KV_FUZZ_CHECK((result.verdict == kvrecog::Verdict::Apply) == result.reason.empty());
  if (result.verdict == kvrecog::Verdict::Apply) KV_FUZZ_CHECK(!result.candidates.empty());
  for (std::size_t i = 0; i < result.candidates.size(); ++i) {
    const kvrecog::Candidate& c = result.candidates[i];
    KV_FUZZ_CHECK(!std::isnan(c.score));
    KV_FUZZ_CHECK(c.dictionary >= 0 && c.dictionary <= 1);
    for (std::size_t j = 0; j < i; ++j) KV_FUZZ_CHECK(result.candidates[j].output != c.output);
    if (c.chain.empty()) KV_FUZZ_CHECK(c.text == bytes);
    std::string out;
    if (!c.parts.empty()) {
      // Read part by part: the parts are the whole text in order, and each
      // reads by its chain as decode writes it.
      std::size_t at = 0;
      std::string output, streamed;
      for (const kvrecog::Part& part : c.parts) {
        KV_FUZZ_CHECK(part.start == at && part.length > 0 && part.firstLine <= part.lastLine);
        at += part.length;
        const std::string_view piece = bytes.substr(part.start, part.length);
        std::string read;
        KV_FUZZ_CHECK(kvrecog::ApplyChain(piece, part.chain, read, &recogniser.Words()));
        output += read;
        kvrecog::ChainStream stream(part.chain, kvrecog::kToUtf8, false);
        stream.SetWords(&recogniser.Words());
        KV_FUZZ_CHECK(stream.Convert(piece, streamed) && stream.Finish(streamed));
      }
      KV_FUZZ_CHECK(at == bytes.size());
      KV_FUZZ_CHECK(output == c.output);
      KV_FUZZ_CHECK(streamed == c.text);
      continue;
    }
    if (kvrecog::ApplyChain(bytes, c.chain, out, &recogniser.Words())) KV_FUZZ_CHECK(out == c.output);
    // What decode writes is the candidate's own text, lost bytes put back alike.
    if (!c.chain.empty()) {
      kvrecog::ChainStream stream(c.chain, kvrecog::kToUtf8, false);
      stream.SetWords(&recogniser.Words());
      std::string streamed;
      KV_FUZZ_CHECK(stream.Convert(bytes, streamed) && stream.Finish(streamed));
      KV_FUZZ_CHECK(streamed == c.text);
      KV_FUZZ_CHECK(stream.Restored() == static_cast<std::uint64_t>(c.restored));
      KV_FUZZ_CHECK(stream.Guessed() == static_cast<std::uint64_t>(c.guessed));
    }
  }
  return 0;
}
