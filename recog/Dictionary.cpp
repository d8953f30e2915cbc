#include "Dictionary.h"

#include <cstdint>
#include <fstream>
#include <vector>

#include "EncFun.h"
#include "RecogData.h"
#include "Utf8.h"

#ifdef KV_HAVE_HUNSPELL
#include <hunspell.hxx>
#endif

namespace kvrecog {

namespace {

enum class DicEncoding { Utf8, Koi8r, Cp1251, Unknown };

DicEncoding ReadEncoding(const std::string& affPath) {
  std::ifstream in(affPath, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("SET ", 0) != 0) continue;
    std::string name = line.substr(4);
    while (!name.empty() && (name.back() == '\r' || name.back() == ' ')) name.pop_back();
    for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    if (name == "UTF-8") return DicEncoding::Utf8;
    if (name == "KOI8-R") return DicEncoding::Koi8r;
    if (name == "CP1251" || name == "MICROSOFT-CP1251" || name == "WINDOWS-1251") return DicEncoding::Cp1251;
    return DicEncoding::Unknown;
  }
  return in ? DicEncoding::Unknown : DicEncoding::Unknown;
}

std::uint8_t Lower1251(std::uint8_t b) {
  if (b >= 0xC0 && b <= 0xDF) return static_cast<std::uint8_t>(b + 0x20);
  if (b == 0xA8) return 0xB8;
  return b;
}

// Capitals throughout, a capital then small letters, or small letters only.
bool NormallyCased(std::string_view w) {
  auto upper = [](std::uint8_t b) { return (b >= 0xC0 && b <= 0xDF) || b == 0xA8; };
  bool restUpper = true, restLower = true;
  for (std::size_t i = 1; i < w.size(); ++i) {
    const bool u = upper(static_cast<std::uint8_t>(w[i]));
    restUpper = restUpper && u;
    restLower = restLower && !u;
  }
  return restLower || (restUpper && upper(static_cast<std::uint8_t>(w[0])));
}

}  // namespace

#ifdef KV_HAVE_HUNSPELL
struct Dictionary::Hunspell {
  ::Hunspell engine;
  DicEncoding encoding;
  Hunspell(const std::string& aff, const std::string& dic, DicEncoding enc)
      : engine(aff.c_str(), dic.c_str()), encoding(enc) {}
};
#else
struct Dictionary::Hunspell {};
#endif

Dictionary::Dictionary(const std::string& dir) {
#ifdef KV_HAVE_HUNSPELL
  if (!dir.empty()) {
    const std::string aff = dir + "/ru_RU.aff";
    const std::string dic = dir + "/ru_RU.dic";
    const bool present = std::ifstream(aff).good() && std::ifstream(dic).good();
    const DicEncoding enc = present ? ReadEncoding(aff) : DicEncoding::Unknown;
    if (present && enc != DicEncoding::Unknown) {
      hunspell_ = std::make_unique<Hunspell>(aff, dic, enc);
      description_ = "hunspell " + dic;
      return;
    }
  }
#else
  (void)dir;
#endif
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

bool Dictionary::HunspellBuiltIn() {
#ifdef KV_HAVE_HUNSPELL
  return true;
#else
  return false;
#endif
}

bool Dictionary::Knows(std::string_view word) const {
  if (word.empty()) return false;
#ifdef KV_HAVE_HUNSPELL
  if (hunspell_) {
    std::string w;
    switch (hunspell_->encoding) {
      case DicEncoding::Utf8:
        w.reserve(word.size() * 2);
        for (char ch : word) AppendUtf8(w, CodePageChar('A', static_cast<std::uint8_t>(ch)));
        break;
      case DicEncoding::Koi8r: {
        const std::uint8_t* t = EncFun::RecodeTable('A', 'B');
        for (char ch : word) w.push_back(static_cast<char>(t[static_cast<std::uint8_t>(ch)]));
        break;
      }
      default:
        w.assign(word);
        break;
    }
    return hunspell_->engine.spell(w);
  }
#endif
  if (!NormallyCased(word)) return false;
  std::string lower(word);
  for (char& ch : lower) ch = static_cast<char>(Lower1251(static_cast<std::uint8_t>(ch)));
  return fallback_.count(lower) != 0;
}

}  // namespace kvrecog
