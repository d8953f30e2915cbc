/*
 * Takes words from the head of the built-in list, re-encodes them in Windows-1251 and returns them
 * as sorted, distinct, zero-padded records. Words that cannot be converted or do not fit are
 * skipped without using up the limit.
 */
#include "FrequentWords.h"

#include <algorithm>
#include <string>

#include "RecogData.h"
#include "Utf8.h"

namespace kvrecog {

std::vector<FrequentWord> BuildFrequentWords() {
  // The list is UTF-8, most frequent first.
  std::vector<FrequentWord> words;
  std::vector<char32_t> cps;
  std::string w;
  const std::string_view list = data::kFallbackWords;
  for (std::size_t start = 0; start < list.size() && words.size() < kFrequentWords;) {
    std::size_t end = list.find(' ', start);
    if (end == std::string_view::npos) end = list.size();
    cps.clear();
    w.clear();
    FrequentWord record{};
    if (end > start && DecodeUtf8(list.substr(start, end - start), cps) && EncodeCodePage(cps, 'A', w) == 0 &&
        w.size() < record.size()) {
      std::copy(w.begin(), w.end(), record.begin());
      words.push_back(record);
    }
    start = end + 1;
  }
  // Duplicates count towards the limit before they are removed here, so fewer records may remain.
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  return words;
}

}  // namespace kvrecog
