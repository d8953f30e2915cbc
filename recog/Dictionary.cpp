#include "Dictionary.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include <marisa.h>

#include "EncFun.h"
#include "RecogData.h"
#include "Utf8.h"

#ifndef KV_WORDS_FROM_BIN
#define KV_WORDS_FROM_BIN "../share/kvadrelot/russian-words.marisa"
#endif

namespace kvrecog {

namespace {

constexpr const char* kWordsEnv = "KVADRELOT_WORDS";
// Where the build tree keeps the file, seen from a program's directory in it.
constexpr const char* kWordsInBuildTree = "../share/kvadrelot/russian-words.marisa";

bool IsUpper1251(std::uint8_t b) { return (b >= 0xC0 && b <= 0xDF) || b == 0xA8; }

std::uint8_t Lower1251(std::uint8_t b) {
  if (b >= 0xC0 && b <= 0xDF) return static_cast<std::uint8_t>(b + 0x20);
  if (b == 0xA8) return 0xB8;
  return b;
}

// Capitals throughout, a capital then small letters, or small letters only.
bool NormallyCased(std::string_view w) {
  bool restUpper = true, restLower = true;
  for (std::size_t i = 1; i < w.size(); ++i) {
    const bool u = IsUpper1251(static_cast<std::uint8_t>(w[i]));
    restUpper = restUpper && u;
    restLower = restLower && !u;
  }
  return restLower || (restUpper && IsUpper1251(static_cast<std::uint8_t>(w[0])));
}

std::string ExecutableDir() {
  std::string path(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) return {};
  path.resize(static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

std::string DefaultWordsPath() {
  if (const char* env = std::getenv(kWordsEnv)) return env;
  const std::string dir = ExecutableDir();
  if (dir.empty()) return {};
  auto beside = [&dir](const char* relative) {
    return (std::filesystem::path(dir) / relative).lexically_normal().string();
  };
  const std::string installed = beside(KV_WORDS_FROM_BIN);
  if (std::ifstream(installed).good()) return installed;
  const std::string built = beside(kWordsInBuildTree);
  if (std::ifstream(built).good()) return built;
  return installed;
}

struct Dictionary::Trie {
  marisa::Trie trie;
};

Dictionary::Dictionary(const std::string& path) {
  if (path.empty()) {
    fallbackReason_ = "no word-form file given";
  } else if (!std::ifstream(path).good()) {
    fallbackReason_ = "no file " + path;
  } else {
    auto trie = std::make_unique<Trie>();
    try {
      trie->trie.mmap(path.c_str());
      trie_ = std::move(trie);
      description_ = "word forms " + path;
      return;
    } catch (const marisa::Exception&) {
      fallbackReason_ = "not a word-form file: " + path;
    }
  }
  // The fallback list is UTF-8; keep it in Windows-1251 like the candidates.
  std::string_view words = data::kFallbackWords;
  std::vector<char32_t> cps;
  std::size_t start = 0;
  while (start < words.size()) {
    std::size_t end = words.find(' ', start);
    if (end == std::string_view::npos) end = words.size();
    cps.clear();
    std::string w;
    if (end > start && DecodeUtf8(words.substr(start, end - start), cps) && EncodeCodePage(cps, 'A', w) == 0) {
      fallback_.insert(std::move(w));
    }
    start = end + 1;
  }
  description_ = "built-in word list (" + std::to_string(fallback_.size()) + " words)";
}

Dictionary::~Dictionary() = default;

bool Dictionary::Has(std::string_view word) const {
  marisa::Agent agent;
  agent.set_query(word.data(), word.size());
  return trie_->trie.lookup(agent);
}

bool Dictionary::Knows(std::string_view word) const {
  if (word.empty()) return false;
  if (!trie_) {
    if (!NormallyCased(word)) return false;
    std::string lower(word);
    for (char& ch : lower) ch = static_cast<char>(Lower1251(static_cast<std::uint8_t>(ch)));
    return fallback_.count(lower) != 0;
  }
  bool upper = false, restUpper = true, restLower = true;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const bool u = IsUpper1251(static_cast<std::uint8_t>(word[i]));
    upper = upper || u;
    if (i > 0) {
      restUpper = restUpper && u;
      restLower = restLower && !u;
    }
  }
  if (Has(word)) return true;
  if (!upper) return false;
  const bool firstUpper = IsUpper1251(static_cast<std::uint8_t>(word[0]));
  // A capital first letter, or capitals throughout, may stand for small
  // letters; capitals throughout also for a capital and small letters. The
  // file holds the capital form of words that mix cases ("АВТОВАЗ").
  if (!firstUpper || !(restLower || restUpper)) return false;
  std::string w(word);
  for (std::size_t i = 1; i < w.size(); ++i) w[i] = static_cast<char>(Lower1251(static_cast<std::uint8_t>(w[i])));
  if (restUpper && w.size() > 1 && Has(w)) return true;
  w[0] = static_cast<char>(Lower1251(static_cast<std::uint8_t>(w[0])));
  return Has(w);
}

}  // namespace kvrecog
