// Russian word lookup: the word forms of hunspell-ru, expanded when the
// program is built and kept in a read-only trie that is memory-mapped at start
// (where marisa is missing, as for Windows, a sorted list of them, mapped and
// searched by halves); when that file is missing, the compiled-in list of
// frequent words.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

namespace kvrecog {

// Where the program looks for its word forms: the file named by the
// environment variable KVADRELOT_WORDS when it is set; otherwise
// russian-words.marisa in share/kvadrelot beside the executable's directory,
// which is where both `cmake --install` and the build tree put it (on Windows
// russian-words.sorted beside the executable itself, or in the build tree's
// share/kvadrelot). Empty when the executable's own path cannot be found.
std::string DefaultWordsPath();

class Dictionary {
 public:
  // Maps the word-form file at `path`, a marisa trie or a sorted list (told
  // apart by the list's first line); falls back to the built-in word list when
  // it is missing or unreadable. An empty `path` forces the fallback.
  explicit Dictionary(const std::string& path = DefaultWordsPath());
  ~Dictionary();
  Dictionary(const Dictionary&) = delete;
  Dictionary& operator=(const Dictionary&) = delete;

  // Whether a word of Windows-1251 letters (А..я, Ё, ё) is Russian, with
  // hunspell's rules of case: a word is known as the dictionary writes it, with
  // a capital first letter, or in capitals throughout ("Москва", "МОСКВА",
  // not "москва"; "дом", "Дом", "ДОМ", not "дОМ").
  bool Knows(std::string_view word1251) const;

  // Whether the word forms serve (false: the built-in word list).
  bool HasWordForms() const { return trie_ != nullptr; }
  // "word forms <path>" or "built-in word list (N words)".
  const std::string& Description() const { return description_; }
  // Why the word forms do not serve, e.g. "no file <path>"; empty when they do.
  const std::string& FallbackReason() const { return fallbackReason_; }

 private:
  struct Trie;
  bool Has(std::string_view word) const;

  std::unique_ptr<Trie> trie_;
  std::unordered_set<std::string> fallback_;  // lower case, Windows-1251
  std::string description_;
  std::string fallbackReason_;
};

}  // namespace kvrecog
