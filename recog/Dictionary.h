// Russian word lookup: hunspell's dictionary when installed, otherwise the
// compiled-in list of frequent words.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

namespace kvrecog {

class Dictionary {
 public:
  // Opens `dir`/ru_RU.aff and .dic with hunspell; falls back to the built-in
  // word list when they are missing, unreadable or hunspell is not built in.
  // An empty `dir` forces the fallback.
  explicit Dictionary(const std::string& dir = "/usr/share/hunspell");
  ~Dictionary();
  Dictionary(const Dictionary&) = delete;
  Dictionary& operator=(const Dictionary&) = delete;

  // Whether a word of Windows-1251 letters (А..я, Ё, ё) is Russian.
  bool Knows(std::string_view word1251) const;

  bool UsesHunspell() const { return hunspell_ != nullptr; }
  // Whether this build can use hunspell at all.
  static bool HunspellBuiltIn();
  // "hunspell <path>" or "built-in word list (N words)".
  const std::string& Description() const { return description_; }

 private:
  struct Hunspell;
  std::unique_ptr<Hunspell> hunspell_;
  std::unordered_set<std::string> fallback_;  // lower case, Windows-1251
  std::string description_;
};

}  // namespace kvrecog
