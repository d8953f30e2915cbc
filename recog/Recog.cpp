#include "Recog.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Unicode.h"

#include "LetterModel.h"
#include "Utf8.h"

namespace kvrecog {

namespace {

// Only the start of a long text is scored; the chosen chain still converts it all.
constexpr std::size_t kMaxAnalysed = 16384;
// Trigram look-ups allowed per reading before the candidates are first
// narrowed by their letter frequencies alone.
constexpr std::size_t kLookupBudget = 600000;
constexpr std::size_t kMinFullyScored = 256;
constexpr std::size_t kMaxCandidates = 5;
// Characters past ASCII from which valid UTF-8 cannot be an 8-bit code page.
constexpr std::size_t kLongUtf8 = 12;
// Symbols below which a text is too short to judge by its average.
constexpr std::size_t kShortText = 12;

bool IsAsciiLetter(std::uint8_t b) { return (b | 0x20) >= 'a' && (b | 0x20) <= 'z'; }
bool IsRussianLetter(std::uint8_t b) { return b >= 0xC0 || b == 0xA8 || b == 0xB8; }
bool IsUpper1251(std::uint8_t b) {
  return (b >= 0xC0 && b <= 0xDF) || b == 0xA8 || b == 0xB2 || b == 0xAF || b == 0xAA || b == 0xA5;
}
// Letters of Windows-1251 that Ukrainian has and Russian lacks: І і Ї ї Є є Ґ ґ.
bool IsUkrainianOnly(std::uint8_t b) {
  return b == 0xB2 || b == 0xB3 || b == 0xAF || b == 0xBF || b == 0xAA || b == 0xBA || b == 0xA5 || b == 0xB4;
}
// ы ъ э ё and their capitals: Russian letters that Ukrainian lacks.
bool IsRussianOnly(std::uint8_t b) {
  return b == 0xFB || b == 0xDB || b == 0xFA || b == 0xDA || b == 0xFD || b == 0xDD || b == 0xB8 || b == 0xA8;
}

// Most high bytes stand in words that also hold ASCII letters: café, Müller.
// A high byte standing alone (à, è, «, •) says nothing either way, unless the
// text has nothing else: then many Latin words around it decide.
template <typename Unit, typename IsHigh, typename IsWordChar>
bool MostlyInLatinWords(const std::vector<Unit>& text, IsHigh isHigh, IsWordChar isWordChar) {
  std::size_t high = 0, mixed = 0, alone = 0, latinWords = 0, i = 0;
  while (i < text.size()) {
    if (!isWordChar(text[i])) {
      ++i;
      continue;
    }
    std::size_t wordHigh = 0, length = 0;
    bool latin = false;
    for (; i < text.size() && isWordChar(text[i]); ++i, ++length) {
      if (isHigh(text[i])) {
        ++wordHigh;
      } else {
        latin = true;
      }
    }
    if (latin) ++latinWords;
    if (wordHigh == 1 && length == 1) {
      ++alone;
      continue;
    }
    high += wordHigh;
    if (latin) mixed += wordHigh;
  }
  if (high == 0) return alone > 0 && latinWords >= 2 * alone;
  return mixed * 2 > high;
}

bool IsWesternEuropean8(std::string_view bytes) {
  std::vector<std::uint8_t> v(bytes.begin(), bytes.end());
  return MostlyInLatinWords(
      v, [](std::uint8_t b) { return b >= 0x80; },
      [](std::uint8_t b) { return b >= 0x80 || IsAsciiLetter(b); });
}

// The same for decoded text, where only Latin letters past ASCII count as
// high, and Cyrillic letters outnumbering them rule it out.
bool IsWesternEuropeanText(const std::vector<char32_t>& text) {
  auto latinHigh = [](char32_t c) { return c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7; };
  std::size_t latin = 0, cyrillic = 0;
  for (char32_t c : text) {
    if (latinHigh(c)) ++latin;
    if (c >= 0x400 && c <= 0x4FF) ++cyrillic;
  }
  if (cyrillic >= latin) return false;
  return MostlyInLatinWords(
      text, latinHigh,
      [&](char32_t c) { return (c < 0x80 && IsAsciiLetter(static_cast<std::uint8_t>(c))) || latinHigh(c); });
}

// Nearly every word is written in the Ukrainian alphabet and normally cased,
// a tenth of the words hold і ї є ґ, and none holds ы ъ э ё.
bool IsUkrainian1251(std::string_view bytes) {
  std::size_t words = 0, clean = 0, marked = 0, i = 0;
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  while (i < bytes.size()) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    bool letters = true, ukr = false;
    bool restUpper = true, restLower = true;
    for (; i < bytes.size() && p[i] >= 0x80; ++i) {
      if (IsRussianOnly(p[i])) return false;
      letters = letters && (IsRussianLetter(p[i]) || IsUkrainianOnly(p[i]));
      ukr = ukr || IsUkrainianOnly(p[i]);
      if (i > start) {
        restUpper = restUpper && IsUpper1251(p[i]);
        restLower = restLower && !IsUpper1251(p[i]);
      }
    }
    ++words;
    if (letters && (restLower || (restUpper && IsUpper1251(p[start])))) {
      ++clean;
      if (ukr) ++marked;
    }
  }
  return words > 0 && clean * 10 >= words * 9 && marked * 10 >= words;
}

}  // namespace

Recogniser::Recogniser(const std::string& wordsPath, RecogSettings settings)
    : dictionary_(wordsPath), settings_(settings) {
  (void)Model();
  // The pool at once at the size one reading needs: grown entry by entry it
  // would be copied, and its fresh pages touched, several times over.
  pool_.reserve(Permutations().perms.size());
}

void Recogniser::ScoreBase(std::size_t baseIndex) {
  const Base& base = bases_[baseIndex];
  const auto* text = reinterpret_cast<const std::uint8_t*>(base.bytes.data());
  const std::size_t size = std::min(base.bytes.size(), kMaxAnalysed);

  // Tokens: high bytes as they are, a run of low bytes as kSpace or kAscii,
  // so that every permutation maps tokens to model symbols through one table.
  tokens_.clear();
  tokens_.push_back(kSpace);  // the start of a text: its first symbol is scored too
  tokens_.push_back(kSpace);
  std::array<std::uint32_t, 128> counts{};
  for (std::size_t i = 0; i < size;) {
    if (text[i] >= 0x80) {
      ++counts[text[i] - 0x80u];
      tokens_.push_back(text[i++]);
      continue;
    }
    bool spaced = false;
    for (; i < size && text[i] < 0x80; ++i) {
      spaced = spaced || text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r');
    }
    const std::uint8_t t = spaced ? kSpace : kAscii;
    if (!(t == kSpace && tokens_.back() == kSpace)) tokens_.push_back(t);
  }
  if (tokens_.back() != kSpace) tokens_.push_back(kSpace);

  keys_.clear();
  for (std::size_t i = 2; i < tokens_.size(); ++i) {
    keys_.push_back(static_cast<std::uint32_t>(tokens_[i - 2]) << 16 | static_cast<std::uint32_t>(tokens_[i - 1]) << 8 |
                    tokens_[i]);
  }
  std::sort(keys_.begin(), keys_.end());
  t1_.clear();
  t2_.clear();
  t3_.clear();
  weight_.clear();
  for (std::size_t i = 0; i < keys_.size();) {
    std::size_t j = i;
    while (j < keys_.size() && keys_[j] == keys_[i]) ++j;
    t1_.push_back(static_cast<std::uint8_t>(keys_[i] >> 16));
    t2_.push_back(static_cast<std::uint8_t>(keys_[i] >> 8));
    t3_.push_back(static_cast<std::uint8_t>(keys_[i]));
    weight_.push_back(static_cast<float>(j - i));
    i = j;
  }
  const double trigramCount = static_cast<double>(std::max<std::size_t>(1, keys_.size()));

  std::array<std::uint8_t, 128> present{};
  std::size_t presentCount = 0;
  for (std::size_t b = 0; b < 128; ++b) {
    if (counts[b] != 0) present[presentCount++] = static_cast<std::uint8_t>(b);
  }

  // Permutations that agree on the bytes present give the same reading: keep
  // the first, which has the shortest chain.
  const PermutationSet& set = Permutations();
  const std::size_t n = set.perms.size();
  std::size_t slots = 1;
  while (slots < 2 * n) slots <<= 1;
  hashSlots_.assign(slots, 0);
  unique_.clear();
  const std::size_t tried = baseIndex == 0 && rawReadingOnly_ ? 1 : n;
  for (std::size_t p = 0; p < tried; ++p) {
    const auto& sym = set.symbols[p];
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t k = 0; k < presentCount; ++k) h = (h ^ sym[present[k]]) * 1099511628211ull;
    h |= 1;
    std::size_t s = static_cast<std::size_t>(h) & (slots - 1);
    while (hashSlots_[s] != 0 && hashSlots_[s] != h) s = (s + 1) & (slots - 1);
    if (hashSlots_[s] == h) continue;
    hashSlots_[s] = h;
    unique_.push_back(static_cast<std::uint32_t>(p));
  }

  // Too many to score in full: keep those whose letter frequencies fit best.
  const LetterModel& model = Model();
  const std::size_t limit = std::max(kMinFullyScored, kLookupBudget / std::max<std::size_t>(1, t1_.size()));
  if (unique_.size() > limit) {
    unigram_.resize(n);
    for (std::size_t u = 1; u < unique_.size(); ++u) {
      const auto& sym = set.symbols[unique_[u]];
      float sum = 0.0f;
      for (std::size_t k = 0; k < presentCount; ++k) {
        sum += static_cast<float>(counts[present[k]]) * model.LogUnigram(sym[present[k]]);
      }
      unigram_[unique_[u]] = sum;
    }
    std::nth_element(unique_.begin() + 1, unique_.begin() + static_cast<std::ptrdiff_t>(limit), unique_.end(),
                     [this](std::uint32_t a, std::uint32_t b) { return unigram_[a] > unigram_[b]; });
    unique_.resize(limit);
  }

  const float* table = model.Table();
  std::array<std::uint8_t, 256> map{};
  map[kSpace] = kSpace;
  map[kAscii] = kAscii;
  const std::size_t m = t1_.size();
  for (std::uint32_t p : unique_) {
    std::copy(set.symbols[p].begin(), set.symbols[p].end(), map.begin() + 128);
    float sum = 0.0f;
    for (std::size_t k = 0; k < m; ++k) {
      const int key = (map[t1_[k]] * kSymbolCount + map[t2_[k]]) * kSymbolCount + map[t3_[k]];
      sum += weight_[k] * table[key];
    }
    const int conversions = base.conversions + set.lengths[p];
    // Reading a text in the code page it was written in is the commonest fix of all.
    const bool reading = conversions == 1 && set.lengths[p] == 1 && set.chains[p][0].to == 'A';
    const double penalty = reading ? settings_.readingPenalty : settings_.conversionPenalty * conversions;
    const double letterScore = static_cast<double>(sum) - penalty - settings_.missingPenalty * base.missing;
    // NaN marks a text too short to judge by its average.
    const double average = tokens_.size() < kShortText ? std::nan("") : static_cast<double>(sum) / trigramCount;
    pool_.push_back({letterScore, average, static_cast<std::uint32_t>(baseIndex), p,
                     conversions});
  }
}

void Recogniser::CheckWords(Candidate& c) const {
  const auto* p = reinterpret_cast<const std::uint8_t*>(c.output.data());
  const std::size_t n = std::min(c.output.size(), kMaxAnalysed);
  int words = 0, letters = 0, known = 0;
  for (std::size_t i = 0; i < n && words < settings_.maxCheckedWords;) {
    if (!IsRussianLetter(p[i])) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < n && IsRussianLetter(p[i])) ++i;
    // A word glued to Latin letters or other signs is not a Russian word.
    const bool glued = (start > 0 && (p[start - 1] >= 0x80 || IsAsciiLetter(p[start - 1]))) ||
                       (i < n && (p[i] >= 0x80 || IsAsciiLetter(p[i])));
    const int len = static_cast<int>(i - start);
    if (len < 2) continue;
    ++words;
    letters += len;
    if (!glued && dictionary_.Knows(std::string_view(c.output).substr(start, i - start))) known += len;
  }
  c.wordLetters = letters;
  c.dictionary = letters > 0 ? static_cast<double>(known) / letters : 0.0;
  c.score = c.letterScore + settings_.dictionaryBonus * known;
}

Result Recogniser::Recognise(std::string_view bytes) {
  Result result;
  const bool anyHigh = std::any_of(bytes.begin(), bytes.end(), [](char ch) { return static_cast<std::uint8_t>(ch) >= 0x80; });
  if (!anyHigh) {
    Candidate same;
    same.output.assign(bytes);
    same.text.assign(bytes);
    result.candidates.push_back(std::move(same));
    result.verdict = Verdict::AlreadyReadable;
    result.reason = "no byte beyond ASCII";
    return result;
  }

  // The readings: the bytes themselves and, for UTF-8, the decoded text with
  // up to two layers of "UTF-8 read as a code page" undone.
  std::size_t used = 0;
  auto addBase = [this, &used](Chain prefix, int conversions) -> Base& {
    if (bases_.size() <= used) bases_.emplace_back();
    Base& b = bases_[used++];
    b.bytes.clear();
    b.prefix = std::move(prefix);
    b.conversions = conversions;
    b.missing = 0;
    return b;
  };
  addBase({}, 0).bytes.assign(bytes);
  bool utf8 = false;
  bool utf8Western = false;
  decoded_[0].clear();
  if (DecodeUtf8(bytes, decoded_[0])) {
    utf8 = true;
    utf8Western = IsWesternEuropeanText(decoded_[0]);
    // Reading UTF-8 as UTF-8 is no wrong conversion: it costs nothing.
    Base& b = addBase({{StepKind::Utf8, 0, 0}}, 0);
    b.missing = EncodeCodePage(decoded_[0], 'A', b.bytes);
    std::string layer;
    for (int x = 0; x < 5; ++x) {
      const char cx = static_cast<char>('A' + x);
      layer.clear();
      if (EncodeCodePage(decoded_[0], cx, layer) != 0 || !IsUtf8WithNonAscii(layer)) continue;
      decoded_[1].clear();
      DecodeUtf8(layer, decoded_[1]);
      Base& b1 = addBase({{StepKind::Utf8Layer, cx, 0}, {StepKind::Utf8, 0, 0}}, 1);
      b1.missing = EncodeCodePage(decoded_[1], 'A', b1.bytes);
      for (int y = 0; y < 5; ++y) {
        const char cy = static_cast<char>('A' + y);
        layer.clear();
        if (EncodeCodePage(decoded_[1], cy, layer) != 0 || !IsUtf8WithNonAscii(layer)) continue;
        decoded_[2].clear();
        DecodeUtf8(layer, decoded_[2]);
        Base& b2 = addBase({{StepKind::Utf8Layer, cx, 0}, {StepKind::Utf8Layer, cy, 0}, {StepKind::Utf8, 0, 0}}, 2);
        b2.missing = EncodeCodePage(decoded_[2], 'A', b2.bytes);
      }
    }
  }

  // Long valid UTF-8 is not an 8-bit code page: its bytes are read only as they are.
  pool_.clear();
  std::size_t multibyte = 0;
  for (char32_t c : decoded_[0]) {
    if (c >= 0x80) ++multibyte;
  }
  rawReadingOnly_ = utf8 && multibyte >= kLongUtf8;
  for (std::size_t b = 0; b < used; ++b) ScoreBase(b);

  // The best by the letter model, as distinct outputs, then re-ranked by the dictionary.
  const PermutationSet& set = Permutations();
  auto better = [](const Scored& a, const Scored& b) {
    if (a.letterScore != b.letterScore) return a.letterScore > b.letterScore;
    return a.conversions < b.conversions;
  };
  const std::size_t wanted = static_cast<std::size_t>(std::max(settings_.rerank, 1));
  const std::size_t head = std::min(pool_.size(), wanted * 4);
  std::partial_sort(pool_.begin(), pool_.begin() + static_cast<std::ptrdiff_t>(head), pool_.end(), better);

  auto materialise = [&](const Scored& s) {
    Candidate c;
    const Base& base = bases_[s.base];
    c.chain = base.prefix;
    for (int k = 0; k < set.lengths[s.perm]; ++k) c.chain.push_back(set.chains[s.perm][static_cast<std::size_t>(k)]);
    c.output = base.bytes;
    const auto& perm = set.perms[s.perm];
    for (char& ch : c.output) {
      const auto b = static_cast<std::uint8_t>(ch);
      if (b >= 0x80) ch = static_cast<char>(perm[b - 0x80u]);
    }
    c.letterScore = s.letterScore;
    c.conversions = s.conversions;
    CheckWords(c);
    return c;
  };

  std::vector<Candidate> ranked;
  std::vector<double> averages;
  const Scored* identity = nullptr;
  for (const Scored& s : pool_) {
    if (s.base == 0 && s.perm == 0) identity = &s;
  }
  for (std::size_t i = 0; i < head && ranked.size() < wanted; ++i) {
    Candidate c = materialise(pool_[i]);
    if (std::any_of(ranked.begin(), ranked.end(), [&](const Candidate& r) { return r.output == c.output; })) continue;
    ranked.push_back(std::move(c));
    averages.push_back(pool_[i].average);
  }
  std::vector<std::size_t> order(ranked.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (ranked[a].score != ranked[b].score) return ranked[a].score > ranked[b].score;
    return ranked[a].conversions < ranked[b].conversions;
  });

  const Candidate identityCandidate = materialise(*identity);
  // A text of a word or two is too short for its average to say anything.
  auto looksRussian = [this](const Candidate& c, double average) {
    return std::isnan(average) || average >= settings_.minLetterAverage ||
           (c.wordLetters > 0 && c.dictionary >= settings_.minDictionary);
  };
  const std::size_t top = order.front();
  Candidate best = ranked[top];
  const double bestAverage = averages[top];

  auto leaveAlone = [&](Verdict v, const char* why) {
    result.verdict = v;
    result.reason = why;
  };
  const bool bestIsIdentity = best.chain.empty();
  if ((utf8 && utf8Western) || (!utf8 && IsWesternEuropean8(bytes))) {
    leaveAlone(Verdict::NoConfidentConversion, "Western European text");
  } else if (!utf8 && IsUkrainian1251(bytes)) {
    leaveAlone(Verdict::AlreadyReadable, "Ukrainian text");
  } else if (bestIsIdentity || best.letterScore <= identity->letterScore) {
    if (looksRussian(identityCandidate, identity->average)) {
      leaveAlone(Verdict::AlreadyReadable, "the text reads as Russian already");
    } else {
      leaveAlone(Verdict::NoConfidentConversion, "no reading looks like Russian");
    }
  } else if (!looksRussian(best, bestAverage)) {
    leaveAlone(Verdict::NoConfidentConversion, "no reading looks like Russian");
  } else {
    result.verdict = Verdict::Apply;
  }

  for (std::size_t i = 0; i < order.size() && result.candidates.size() < kMaxCandidates; ++i) {
    result.candidates.push_back(std::move(ranked[order[i]]));
  }
  result.utf8Input = utf8;
  result.margin = result.candidates.size() > 1 ? result.candidates[0].score - result.candidates[1].score
                                               : std::numeric_limits<double>::infinity();
  for (Candidate& c : result.candidates) {
    // Lossless only for readings of the bytes themselves so far.
    c.text = c.chain.empty() ? std::string(bytes) : EncFun::Win1251ToUtf8(c.output);
  }
  return result;
}

std::string StepText(const Step& step) {
  static const char* const names[5] = {"win", "koi", "dos", "iso", "mac"};
  auto name = [](char code) { return (code >= 'A' && code <= 'E') ? names[code - 'A'] : "?"; };
  switch (step.kind) {
    case StepKind::Table:
      return std::string(name(step.from)) + "\u2014>" + name(step.to);
    case StepKind::Standard:
      return std::string(name(step.from)) + "=>" + name(step.to);
    case StepKind::Utf8:
      return "utf-8\u2014>win";
    case StepKind::Utf8Layer:
      return std::string("utf-8\u2014>") + name(step.from);
  }
  return {};
}

std::string ChainText(const Chain& chain) {
  std::string out;
  for (const Step& s : chain) out += StepText(s) + "  ";
  return out;
}

bool ApplyChain(std::string_view bytes, const Chain& chain, std::string& out) {
  out.assign(bytes);
  std::vector<char32_t> cps;
  for (const Step& s : chain) {
    switch (s.kind) {
      case StepKind::Table:
      case StepKind::Standard: {
        const std::uint8_t* t = StepTable(s);
        for (char& ch : out) ch = static_cast<char>(t[static_cast<std::uint8_t>(ch)]);
        break;
      }
      case StepKind::Utf8:
      case StepKind::Utf8Layer: {
        cps.clear();
        if (!DecodeUtf8(out, cps)) return false;
        std::string next;
        EncodeCodePage(cps, s.kind == StepKind::Utf8 ? 'A' : s.from, next);
        out = std::move(next);
        break;
      }
    }
  }
  return true;
}

const char* VerdictName(Verdict v) {
  switch (v) {
    case Verdict::Apply:
      return "apply";
    case Verdict::AlreadyReadable:
      return "already readable";
    case Verdict::NoConfidentConversion:
      return "no confident conversion";
  }
  return "";
}

}  // namespace kvrecog
