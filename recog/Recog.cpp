#include "Recog.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <mutex>
#include <queue>

#include "FrequentWords.h"
#include "LetterModel.h"
#include "LostLetters.h"
#include "RowSums.h"
#include "TextRules.h"
#include "Unicode.h"
#include "Utf8.h"

namespace kvrecog {

namespace {

// Trigram look-ups allowed per reading before the candidates are first
// narrowed by their letter frequencies alone. A twentieth of the former
// 600,000 gives every Russian text of the quality benchmark (16,400 texts)
// the same verdict and output, and leaves its Western European texts alone
// as before (64 of them with another first candidate); the tune half of the
// development set keeps its 227 errors.
constexpr std::size_t kLookupBudget = 30000;
constexpr std::size_t kMinFullyScored = 256;
// Letters in words from which the share of dictionary words says enough.
constexpr int kWordsToJudge = 40;
// What a conversion must lead the text as it stands by when only the
// dictionary speaks for it.
constexpr double kDictionaryLead = 10.0;
// What a reading of a few capitals into known but uncommon words must lead
// the text as it stands by, besides the margin (see FewCapitalsOnly).
constexpr double kAbbreviationLead = 20.0;
// Words a conversion may leave holding characters no Cyrillic code page
// holds (accents written apart, "за́мок") before it counts as half a reading.
constexpr int kHalfReadWords = 3;
// What a conversion must lead the text as it stands by, per Cyrillic letter,
// to tell garbage that looks Bulgarian from Bulgarian (which trails the best
// reading of it by 2 a letter at most in the translation catalogues and the
// hunspell-bg word list).
constexpr double kBulgarianLeadPerLetter = 4.0;
// Multibyte sequences from which valid UTF-8 is no coincidence of 8-bit text.
constexpr std::size_t kUtf8NoCoincidence = 5;
// Multibyte sequences from which a layer of UTF-8 read as a code page is
// taken for mojibake even when its few words say little: one will do, since
// even a single letter so read ("п╡" for "в") is no text anyone writes.
constexpr std::size_t kMojibakeSequences = 1;
// Whether the bytes of a layer undone are UTF-8 again: valid, but for a
// character cut short at the end once there are enough sequences that the
// rest is no coincidence.
bool LayerIsUtf8(const Utf8Counts& counts) {
  return counts.invalid == 0 && counts.multibyte > 0 && (counts.cut == 0 || counts.multibyte >= kUtf8NoCoincidence);
}
// Whether Windows-1251 text is UTF-8 still, read as one of the five: a
// layer undone whose bytes in that page are mostly sequences again, with
// some not, as where one layer of two lost bytes ("Ð¡Ð¿Ð°Ñ�" read again as
// a Cyrillic page). Russian text makes few sequences in any of them
// (Windows-1251: "Р" or "С" before a sign or "ё").
bool LeavesUtf8Layer(std::string_view win1251) {
  const std::size_t letters = FoldedLetters(win1251).size();
  std::string bytes;
  std::vector<char32_t> chars;
  for (const char page : {'A', 'B', 'C', 'D', 'E'}) {
    bytes.clear();
    for (const char ch : win1251) {
      const int b = CodePageByte(page, PageChar('A', static_cast<std::uint8_t>(ch)));
      bytes.push_back(static_cast<char>(b < 0 ? '?' : b));
    }
    chars.clear();
    const Utf8Counts counts = DecodeUtf8Lenient(bytes, chars);
    if (counts.multibyte >= kUtf8NoCoincidence && counts.multibyte >= 4 * counts.invalid && 4 * counts.multibyte >= letters) {
      return true;
    }
  }
  return false;
}
// Whether `text` is UTF-8 read as Western European text by a reader that
// had no character for the bytes Windows-1252 leaves undefined and wrote "�"
// or "?" for them ("Ð¡Ð¿Ð°Ñ�Ð¸Ð±Ð¾"): each was one of several letters
// (0xD1 0x81 "с", 0x8D "э", 0x8F "я"; 0xD0 0x90 "А", 0x9D "Н"), which no
// reading can tell apart, yet the rest is valid UTF-8 again.
bool LostInWesternReading(const std::vector<char32_t>& text) {
  std::string layer;
  std::size_t holes = 0;
  for (const char32_t c : text) {
    const bool afterLead = !layer.empty() && Utf8SequenceLength(static_cast<std::uint8_t>(layer.back())) == 2;
    if ((c == 0xFFFD || c == '?') && afterLead) {
      layer.push_back(static_cast<char>(0x81));  // any byte of the sequence will do
      ++holes;
      continue;
    }
    const int b = CodePageByte(kWesternPage, c);
    if (b < 0) return false;
    layer.push_back(static_cast<char>(static_cast<std::uint8_t>(b)));
  }
  std::vector<char32_t> decoded;
  const Utf8Counts counts = DecodeUtf8Lenient(layer, decoded);
  return holes > 0 && LayerIsUtf8(counts) && counts.multibyte >= kUtf8NoCoincidence && 2 * holes <= counts.multibyte;
}
// Whether UTF-8 is text of a Cyrillic code page read as Western European by
// a reader that had no character for some bytes and wrote "�" for them
// ("��ˆ‚…’, Œˆ�!": Mac Cyrillic's capitals fall on them): every byte of its
// letters read as a Latin letter or sign past ASCII, where Western European
// text has a few among its ASCII letters.
bool EightBitLostInWesternReading(const std::vector<char32_t>& text) {
  std::size_t holes = 0, high = 0, ascii = 0;
  for (const char32_t c : text) {
    if (c == 0xFFFD) {
      ++holes;
    } else if (c < 0x80) {
      ascii += (c | 0x20) >= 'a' && (c | 0x20) <= 'z' ? 1 : 0;
    } else if (CodePageByte(kWesternPage, c) < 0) {
      return false;
    } else {
      ++high;
    }
  }
  return holes > 0 && high >= kUtf8NoCoincidence && high >= 4 * ascii;
}
// Characters past ASCII from which valid UTF-8 cannot be an 8-bit code page.
constexpr std::size_t kLongUtf8 = 12;
// Symbols below which a text is too short to judge by its average.
constexpr std::size_t kShortText = 12;
// The token of a character that Windows-1251 lacks (the bytes hold '?' there).
constexpr std::uint8_t kKeptToken = 2;
// The end of a list of a group's members.
constexpr std::uint16_t kNoMember = 0xFFFF;
// What each run of frames set aside costs a reading, about what a letter
// costs in Russian text: without it a text of frames alone would read as
// well as any.
constexpr double kFrameRunCost = 3.0;

}  // namespace

Recogniser::Recogniser(const std::string& wordsPath, RecogSettings settings)
    : dictionary_(wordsPath), settings_(settings) {
  (void)Model();
  // Written before they are read, so never cleared: pages that a short text
  // does not need are never touched.
  const std::size_t n = Permutations().perms.size();
  assert(n < kNoMember);
  lastMember_.reset(new PermIndex[n]);
  nextMember_.reset(new PermIndex[n]);
  cheapest_.reset(new PermIndex[n]);
  unigram_.reset(new float[n]);
  hashes_.reset(new std::uint32_t[n]);
  // Room for every reading at once: growing by copies would touch twice the pages.
  unique_.reserve(n);
}

namespace {

// Whether a is ranked before b by its letter model: the shorter chain on a tie.
bool LettersBetter(double aScore, int aConversions, double bScore, int bConversions) {
  if (aScore != bScore) return aScore > bScore;
  return aConversions < bConversions;
}

bool Kept(const std::array<char32_t, 128>* keeps, char c) { return KeptByReading(keeps, static_cast<std::uint8_t>(c)); }

// Whether `a`'s last reading has no Windows-1251 character somewhere `b`
// reads a letter: every reading keeps ASCII as it is, so that is a
// character of its page where `b` found a letter.
bool LacksWhereLetters(const Candidate& a, const Candidate& b) {
  const std::array<char32_t, 128>* keeps = CharsLastReadingKeeps(a.chain);
  if (keeps == nullptr) return false;
  const std::array<char32_t, 128>* bKeeps = CharsLastReadingKeeps(b.chain);
  const std::size_t n = std::min(a.output.size(), b.output.size());
  for (std::size_t i = 0; i < n; ++i) {
    const bool letter = IsCyrillic1251(static_cast<std::uint8_t>(b.output[i])) && !Kept(bKeeps, b.output[i]);
    if (letter && Kept(keeps, a.output[i])) return true;
  }
  return false;
}

}  // namespace

bool Recogniser::IsMojibakeLayer(const Base& b) {
  return b.layerSequences >= kMojibakeSequences && b.penalty == 0.0;
}

bool Recogniser::UndoesLayerOnly(const Scored& s) const { return s.perm == 0 && IsMojibakeLayer(bases_[s.base]); }

void Recogniser::Offer(const Scored& s) {
  if (s.base == standingBase_ && s.perm == 0) standing_ = s;
  if (UndoesLayerOnly(s) && (!undone_ || s.letterScore > undone_->letterScore)) undone_ = s;
  auto worseFirst = [](const Scored& a, const Scored& b) {
    return LettersBetter(a.letterScore, a.conversions, b.letterScore, b.conversions);
  };
  if (pool_.size() < poolLimit_) {
    pool_.push_back(s);
    std::push_heap(pool_.begin(), pool_.end(), worseFirst);
  } else if (LettersBetter(s.letterScore, s.conversions, pool_.front().letterScore, pool_.front().conversions)) {
    std::pop_heap(pool_.begin(), pool_.end(), worseFirst);
    pool_.back() = s;
    std::push_heap(pool_.begin(), pool_.end(), worseFirst);
  }
}

namespace {

// The step tables of a permutation's chain, applied in turn: the image of a
// byte without the permutation table itself, a few kilobytes that stay in
// the cache instead of another part of 1.5 MB for each permutation.
class TStepImage {
 public:
  explicit TStepImage(std::uint32_t perm) {
    const PermutationSet& set = Permutations();
    length_ = set.lengths[perm];
    for (int k = 0; k < length_; ++k) {
      steps_[static_cast<std::size_t>(k)] = StepTable(set.chains[perm][static_cast<std::size_t>(k)]);
    }
  }
  std::uint8_t operator()(std::uint8_t b) const {
    for (int k = 0; k < length_; ++k) b = steps_[static_cast<std::size_t>(k)][b];
    return b;
  }

 private:
  int length_ = 0;
  std::array<const std::uint8_t*, 3> steps_{};
};

}  // namespace

namespace {

// The permutation of one step that reads Mac Cyrillic as Windows-1251.
std::uint32_t MacToWindowsStep() {
  static const std::uint32_t perm = [] {
    const PermutationSet& set = Permutations();
    const Step step{StepKind::Table, 'E', 'A'};
    std::uint32_t p = 1;
    while (p < set.perms.size() && set.lengths[p] == 1 && !(set.chains[p][0] == step)) ++p;
    assert(set.lengths[p] == 1 && set.chains[p][0] == step);
    return p;
  }();
  return perm;
}

// Permutations of one step come first: the identity, then fewer than this many.
constexpr std::size_t kOneStepPerms = 64;

// What reading a base with `baseConversions` through permutation `perm` costs for its chain.
inline double ChainPenaltyOf(const RecogSettings& settings, const PermutationSet& set, int baseConversions,
                             std::size_t perm) {
  const int conversions = baseConversions + set.lengths[perm];
  // Reading a text in the code page it was written in is the commonest fix of all.
  const bool reading = conversions == 1 && set.lengths[perm] == 1 && set.chains[perm][0].to == 'A';
  return reading ? settings.readingPenalty : settings.conversionPenalty * conversions;
}

}  // namespace

Casing Recogniser::MemoCasing(const Base& base, std::uint32_t perm, const std::uint8_t* present,
                              std::size_t presentCount) {
  const TStepImage image(perm);
  const auto& classes = LetterClasses();
  std::array<std::uint64_t, 4> pattern{};
  std::array<std::uint8_t, 256> cls{};  // as PermCasing makes it, for the bytes present
  for (std::size_t j = 0; j < presentCount; ++j) {
    const std::uint8_t c = classes[image(static_cast<std::uint8_t>(0x80u + present[j]))];
    cls[128u + present[j]] = c;
    pattern[j >> 5] |= std::uint64_t{c} << (2 * (j & 31));
  }
  constexpr std::size_t kSlots = 256;
  if (casingSlots_.empty()) casingSlots_.assign(kSlots, CasingSlot{{}, {}, 0});
  std::uint64_t h = 0x9E3779B97F4A7C15ull;
  for (std::uint64_t w : pattern) h = (h ^ w) * 0xFF51AFD7ED558CCDull;
  std::size_t s = static_cast<std::size_t>(h >> 54) & (kSlots - 1);
  while (casingSlots_[s].generation == casingGeneration_ && casingSlots_[s].pattern != pattern) {
    s = (s + 1) & (kSlots - 1);
  }
  if (casingSlots_[s].generation == casingGeneration_) return casingSlots_[s].casing;
  const Casing casing =
      CasingOf(reinterpret_cast<const std::uint8_t*>(base.bytes.data()), std::min(base.bytes.size(), kCasingScan), cls);
  // Half full is full enough: past that, casings are worked out each time.
  if (casingUsed_ < kSlots / 2) {
    casingSlots_[s] = {pattern, casing, casingGeneration_};
    ++casingUsed_;
  }
  return casing;
}

void Recogniser::ScoreBase(std::size_t baseIndex) {
  const Base& base = bases_[baseIndex];
  const auto* text = reinterpret_cast<const std::uint8_t*>(base.bytes.data());
  const std::size_t size = std::min(base.bytes.size(), kMaxAnalysed);

  // Tokens: high bytes as they are, a run of low bytes as kSpace or kAscii
  // and a character that Windows-1251 lacks as kKeptToken, so that every
  // permutation maps tokens to model symbols through one table.
  tokens_.clear();
  tokens_.push_back(kSpace);  // the start of a text: its first symbol is scored too
  tokens_.push_back(kSpace);
  std::array<std::uint32_t, 128> counts{};
  std::size_t k = 0;
  for (std::size_t i = 0; i < size;) {
    if (k < base.kept.size() && base.kept[k].at == i) {
      // The frames of a table set aside space the words apart as spaces do.
      if (base.framesOf == 0) {
        tokens_.push_back(kKeptToken);
      } else if (tokens_.back() != kSpace) {
        tokens_.push_back(kSpace);
      }
      ++k;
      ++i;
      continue;
    }
    if (text[i] >= 0x80) {
      ++counts[text[i] - 0x80u];
      tokens_.push_back(text[i++]);
      continue;
    }
    const std::size_t stop = k < base.kept.size() ? std::min<std::size_t>(size, base.kept[k].at) : size;
    bool spaced = false;
    for (; i < stop && text[i] < 0x80; ++i) {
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

  // Permutations that agree on the symbols of the bytes present give the
  // same reading, whatever the letter case: keep the first, which has the
  // shortest chain, unless a longer one makes up for its length by a better
  // casing. The text as it stands keeps its place, but a reading that mends
  // all of its mixed-case words (Mac Cyrillic's я read as Windows-1251's Я:
  // "длЯ") is scored beside it.
  const PermutationSet& set = Permutations();
  const std::size_t n = set.perms.size();
  // Each slot holds 16 bits of a reading's hash above its index in unique_
  // plus one (0: empty); readings whose bits agree are compared in full.
  assert(n < 0xFFFF);
  std::size_t slots = 1;
  while (4 * slots < 5 * n) slots <<= 1;
  hashSlots_.assign(slots, 0);
  ++casingGeneration_;
  casingUsed_ = 0;
  auto casingOf = [&](std::uint32_t p) { return MemoCasing(base, p, present.data(), presentCount); };
  unique_.clear();
  // What a permutation's chain and casing cost, the same for all of a group.
  // Ordinary converters read with the standard tables: a reading by one
  // step of the program's own table that reads some byte present as another
  // character than the standard one does (ISO 8859-5's "№" as "Ё") is a
  // little less likely than the standard reading.
  std::array<bool, kOneStepPerms> ownOtherwise{};
  for (std::size_t p = 1; p < std::min(kOneStepPerms, n) && set.lengths[p] == 1; ++p) {
    const Step& step = set.chains[p][0];
    if (step.kind != StepKind::Table) continue;
    const std::uint8_t* own = StepTable(step);
    const auto& standard = StandardTable(step.from, step.to);
    for (std::size_t j = 0; j < presentCount && !ownOtherwise[p]; ++j) {
      ownOtherwise[p] = own[0x80u + present[j]] != standard[0x80u + present[j]];
    }
  }
  auto chainPenalty = [&](std::size_t p) {
    return ChainPenaltyOf(settings_, set, base.conversions, p) +
           (p < kOneStepPerms && ownOtherwise[p] ? settings_.ownTablePenalty : 0.0);
  };
  const LatinWords latin = LatinWordsOf(base.bytes);
  auto casingCost = [&](const Casing& c) { return CasingCost(latin, c); };
  // Members of a group after its first are linked in order, and the best of
  // them by chain and casing is chosen only if the group's letter score can
  // make it into the pool: its casing is the dear part of that choice.
  firstMember_.assign(n, kNoMember);
  std::size_t mended = 0;  // index in unique_ of the reading that mends the casing, 0: none
  float mendedCost = 0.0f;
  int standingFaults = -1;
  std::size_t tried = (baseIndex == 0 && rawReadingOnly_) || base.asItStandsOnly ? 1 : n;
  // Frames set aside are those of one code page: only its own readings, of
  // one step (the first permutations), see them.
  if (base.framesOf != 0) {
    tried = 1;
    while (tried < n && set.lengths[tried] <= 1) ++tried;
  }
  // Each permutation's hash of the symbols of the bytes present and their
  // log-probability by letter frequencies alone, which narrows the readings
  // when there are too many to score in full.
  const LetterModel& model = Model();
  std::uint32_t* const hashes = hashes_.get();
  float* const unigram = unigram_.get();
  std::fill(hashes, hashes + tried, kRowHashStart);
  std::fill(unigram, unigram + tried, 0.0f);
  std::array<const std::uint8_t*, 128> rows{};
  std::array<float, 128> weights{};
  for (std::size_t j = 0; j < presentCount; ++j) {
    rows[j] = set.SymbolsOf(present[j]);
    weights[j] = static_cast<float>(counts[present[j]]);
  }
  AddSymbolRows(rows.data(), weights.data(), presentCount, model.Unigrams(), hashes, unigram, tried);
  auto sameSymbols = [&](std::size_t a, std::size_t b) {
    for (std::size_t j = 0; j < presentCount; ++j) {
      const std::uint8_t* row = set.SymbolsOf(present[j]);
      if (row[a] != row[b]) return false;
    }
    return true;
  };
  for (std::size_t p = 0; p < tried; ++p) {
    if (base.framesOf != 0 && (p == 0 || set.chains[p][0].from != base.framesOf || set.chains[p][0].to != 'A')) continue;
    const std::uint32_t h = hashes[p];
    const std::uint32_t tag = h & 0xFFFF0000u;
    std::size_t s = h & (slots - 1);
    PermIndex first = kNoMember;
    for (; hashSlots_[s] != 0; s = (s + 1) & (slots - 1)) {
      if ((hashSlots_[s] & 0xFFFF0000u) != tag) continue;
      if (sameSymbols(unique_[(hashSlots_[s] & 0xFFFFu) - 1], p)) {
        first = unique_[(hashSlots_[s] & 0xFFFFu) - 1];
        break;
      }
    }
    if (first == kNoMember) {
      hashSlots_[s] = tag | static_cast<std::uint32_t>(unique_.size() + 1);
      unique_.push_back(static_cast<PermIndex>(p));
      continue;
    }
    const auto member = static_cast<PermIndex>(p);
    if (first == 0) {
      if (standingFaults < 0) standingFaults = casingOf(0).faults;
      if (standingFaults == 0) continue;
      const Casing casing = casingOf(member);
      const float cost = static_cast<float>(chainPenalty(p) + casingCost(casing));
      if (casing.faults != 0 || (mended != 0 && cost >= mendedCost)) continue;
      if (mended == 0) {
        mended = unique_.size();
        unique_.push_back(member);
      } else {
        unique_[mended] = member;
      }
      mendedCost = cost;
      continue;
    }
    if (firstMember_[first] == kNoMember) {
      firstMember_[first] = member;
      cheapest_[first] = chainPenalty(p) < chainPenalty(first) ? member : first;
    } else {
      nextMember_[lastMember_[first]] = member;
      if (chainPenalty(p) < chainPenalty(cheapest_[first])) cheapest_[first] = member;
    }
    lastMember_[first] = member;
    nextMember_[member] = kNoMember;
  }
  // The member a group is read by: longer chains cost more, and only a
  // better casing can make up for that.
  auto chosenMember = [&](std::uint32_t first) {
    std::uint32_t chosen = first;
    if (firstMember_[first] == kNoMember) return chosen;
    float cost = static_cast<float>(chainPenalty(first) + casingCost(casingOf(first)));
    for (std::uint32_t q = firstMember_[first]; q != kNoMember; q = nextMember_[q]) {
      const double penalty = chainPenalty(q);
      if (penalty >= cost) continue;
      const float c = static_cast<float>(penalty + casingCost(casingOf(q)));
      if (c < cost) {
        chosen = q;
        cost = c;
      }
    }
    return chosen;
  };

  // Too many to score in full: keep those whose letter frequencies fit best.
  const std::size_t limit = std::max(kMinFullyScored, kLookupBudget / std::max<std::size_t>(1, t1_.size()));
  if (unique_.size() > limit) {
    std::nth_element(unique_.begin() + 1, unique_.begin() + static_cast<std::ptrdiff_t>(limit), unique_.end(),
                     [this](std::uint32_t a, std::uint32_t b) { return unigram_[a] > unigram_[b]; });
    unique_.resize(limit);
  }

  const bool layerOnly = IsMojibakeLayer(base);
  const float* table = model.Table();
  std::array<std::uint8_t, 256> map{};
  map[kSpace] = kSpace;
  map[kAscii] = kAscii;
  map[kKeptToken] = kOtherHigh;
  const std::size_t m = t1_.size();
  for (const std::uint32_t first : unique_) {
    for (std::size_t j = 0; j < presentCount; ++j) map[128u + present[j]] = set.SymbolsOf(present[j])[first];
    // The least chain penalty of the group bounds its letter score. Every
    // term is a log-probability, at most 0, so the sum only falls: a reading
    // already below the worst of the best can stop being scored.
    const double bestPenalty = chainPenalty(firstMember_[first] == kNoMember ? first : cheapest_[first]);
    const bool mayStop = pool_.size() >= poolLimit_ && !(first == 0 && (baseIndex == standingBase_ || layerOnly));
    const double floor = mayStop ? pool_.front().letterScore : 0.0;
    float sum = 0.0f;
    std::size_t j = 0;
    while (j < m) {
      const std::size_t stop = std::min(m, j + 16);
      for (; j < stop; ++j) {
        const int key = (map[t1_[j]] * kSymbolCount + map[t2_[j]]) * kSymbolCount + map[t3_[j]];
        sum += weight_[j] * table[key];
      }
      if (mayStop && static_cast<double>(sum) - bestPenalty - base.penalty < floor) break;
    }
    if (j < m) continue;
    const std::uint32_t p = chosenMember(first);
    const double penalty = chainPenalty(p);
    const int conversions = base.conversions + set.lengths[p];
    const double letterScore = static_cast<double>(sum) - penalty - base.penalty;
    const double average = static_cast<double>(sum) / trigramCount;
    Offer({letterScore, average, tokens_.size() < kShortText, static_cast<std::uint32_t>(baseIndex), p, conversions});
  }
}

double Recogniser::ChainPenalty(const Base& base, std::uint32_t perm) const {
  return ChainPenaltyOf(settings_, Permutations(), base.conversions, perm);
}

double Recogniser::CasingCost(const LatinWords& latin, const Casing& c) const {
  const double latinSmall = latin.others > 0 ? settings_.latinSmallPenalty : 0.0;
  const double latinCapitals = latin.others == 0 && latin.capitals > 0 ? settings_.latinCapitalsPenalty : 0.0;
  return settings_.casingPenalty * c.faults +
         std::min(settings_.capitalsPenalty * c.capitalWords, settings_.maxCapitalsPenalty) +
         std::min(settings_.smallStartPenalty * c.smallStarts, settings_.maxSmallStartPenalty) +
         (c.capitalWords > 0 ? latinSmall : latinCapitals);
}

Recogniser::Scored Recogniser::RegroupByWholeCasing(const Scored& s) const {
  const Base& base = bases_[s.base];
  const auto* text = reinterpret_cast<const std::uint8_t*>(base.bytes.data());
  const std::size_t size = std::min(base.bytes.size(), kMaxAnalysed);
  std::array<bool, 128> seen{};
  std::array<std::uint8_t, 128> present{};
  std::size_t presentCount = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (text[i] >= 0x80 && !seen[text[i] - 0x80u]) {
      seen[text[i] - 0x80u] = true;
      present[presentCount++] = static_cast<std::uint8_t>(text[i] - 0x80u);
    }
  }
  const PermutationSet& set = Permutations();
  const LatinWords latin = LatinWordsOf(base.bytes);
  auto wholeCost = [&](std::uint32_t perm) {
    return ChainPenalty(base, perm) + CasingCost(latin, PermCasing(base, perm, kMaxAnalysed));
  };
  std::uint32_t chosen = s.perm;
  double cost = wholeCost(s.perm);
  for (std::uint32_t q = 1; q < set.perms.size(); ++q) {
    if (q == s.perm || ChainPenalty(base, q) >= cost) continue;
    bool same = true;
    for (std::size_t j = 0; j < presentCount && same; ++j) {
      const std::uint8_t* row = set.SymbolsOf(present[j]);
      same = row[q] == row[s.perm];
    }
    if (!same) continue;
    const double c = wholeCost(q);
    if (c < cost) {
      chosen = q;
      cost = c;
    }
  }
  if (chosen == s.perm) return s;
  Scored r = s;
  r.perm = chosen;
  r.conversions = base.conversions + set.lengths[chosen];
  r.paid = PermCasing(base, chosen, kCasingScan);
  r.letterScore = s.letterScore + ChainPenalty(base, s.perm) - ChainPenalty(base, chosen) +
                  settings_.casingPenalty * (s.paid.faults - r.paid.faults);
  return r;
}

Casing Recogniser::PermCasing(const Base& base, std::uint32_t perm, std::size_t limit) const {
  const TStepImage image(perm);
  const auto& classes = LetterClasses();
  std::array<std::uint8_t, 256> cls{};
  for (std::size_t b = 0; b < 128; ++b) cls[128 + b] = classes[image(static_cast<std::uint8_t>(0x80 + b))];
  const auto* p = reinterpret_cast<const std::uint8_t*>(base.bytes.data());
  return CasingOf(p, std::min(base.bytes.size(), limit), cls);
}

namespace {

// The first slot of a word in a table of `slots` (a power of two).
std::size_t WordSlotOf(std::string_view word, std::size_t slots) {
  std::uint64_t h = 1469598103934665603ull;
  for (const char ch : word) h = (h ^ static_cast<std::uint8_t>(ch)) * 1099511628211ull;
  return static_cast<std::size_t>(h >> 40) & (slots - 1);
}

}  // namespace

Recogniser::WordFacts Recogniser::FactsOf(std::string_view word) {
  // The table starts small and doubles up to its full size, so that a short
  // text does not touch the pages of a long one's.
  constexpr std::size_t kFirstSlots = 256;
  constexpr std::size_t kSlots = 4096;
  if (wordSlots_.empty()) wordSlots_.resize(kFirstSlots);
  if (wordsUsed_ == wordSlots_.size() / 4 * 3 && wordSlots_.size() < kSlots) {
    std::vector<WordSlot> grown(2 * wordSlots_.size());
    for (const WordSlot& slot : wordSlots_) {
      if (slot.generation != wordGeneration_) continue;
      std::size_t t = WordSlotOf(std::string_view(memoWords_).substr(slot.offset, slot.length), grown.size());
      while (grown[t].generation == wordGeneration_) t = (t + 1) & (grown.size() - 1);
      grown[t] = slot;
    }
    wordSlots_.swap(grown);
  }
  const std::size_t mask = wordSlots_.size() - 1;
  std::size_t s = WordSlotOf(word, wordSlots_.size());
  for (; wordSlots_[s].generation == wordGeneration_; s = (s + 1) & mask) {
    const WordSlot& slot = wordSlots_[s];
    if (std::string_view(memoWords_).substr(slot.offset, slot.length) == word) return slot.facts;
  }
  WordFacts facts;
  facts.known = dictionary_.Knows(word);
  std::string lower = Lowered1251(word);
  facts.frequent = IsFrequentWord(lower);
  // People write е for ё: "еще" is as common as "ещё".
  for (std::size_t i = 0; i < lower.size() && !facts.frequent; ++i) {
    if (lower[i] != '\xE5') continue;
    lower[i] = '\xB8';
    facts.frequent = IsFrequentWord(lower);
    lower[i] = '\xE5';
  }
  // Three quarters of the full size is full enough: past that, words are
  // looked up each time.
  if (wordsUsed_ < wordSlots_.size() / 4 * 3) {
    wordSlots_[s] = {wordGeneration_, static_cast<std::uint32_t>(memoWords_.size()), static_cast<std::uint32_t>(word.size()), facts};
    memoWords_.append(word);
    ++wordsUsed_;
  }
  return facts;
}

bool Recogniser::IsWordOfLetters(std::string_view word) {
  const WordFacts facts = FactsOf(word);
  return word.size() >= 2 ? facts.known : facts.frequent;
}

bool Recogniser::MakesCommonOfRare(std::string_view made, std::string_view bare) {
  return FactsOf(made).frequent && !FactsOf(bare).frequent;
}

bool Recogniser::CapitalsMakeLikelierWords(std::string_view from, std::string_view to, bool ofRareWords) {
  if (from.size() > kMaxAnalysed || !StartingCapitalsApartOnly(from, to)) return false;
  const auto* a = reinterpret_cast<const std::uint8_t*>(from.data());
  const auto* b = reinterpret_cast<const std::uint8_t*>(to.data());
  // Words standing alone, between blanks, quotes, brackets and punctuation:
  // a letter glued to digits or signs ("Н1:Н2") is no word.
  const auto alone = [&](std::size_t i, std::size_t end) {
    const bool before = i == 0 || std::string_view(" \n\r\t\"'(-").find(from[i - 1]) != std::string_view::npos ||
                        a[i - 1] == 0xAB || a[i - 1] == 0x96 || a[i - 1] == 0x97;
    const bool after = end == from.size() || std::string_view(" \n\r\t,.!?:;\"')").find(from[end]) != std::string_view::npos ||
                       a[end] == 0xBB || a[end] == 0x85;
    return before && after;
  };
  for (std::size_t i = 0; i < from.size(); ++i) {
    if (a[i] == b[i]) continue;
    std::size_t end = i + 1;
    while (end < from.size() && IsRussianLetter(a[end])) ++end;
    const WordFacts was = FactsOf(from.substr(i, end - i)), now = FactsOf(to.substr(i, end - i));
    // A capital alone before a full stop is an initial ("Т. Клейман").
    const bool initial = end == i + 1 && end < from.size() && from[end] == '.';
    const bool rare = was.known && ofRareWords && end - i <= 2;
    if (!alone(i, end) || initial || (was.known && !rare) || was.frequent || !now.frequent) return false;
  }
  return true;
}

bool Recogniser::EditsUnknownWordsOnly(std::string_view from, std::string_view to) {
  if (from.size() != to.size()) return false;
  const auto* a = reinterpret_cast<const std::uint8_t*>(from.data());
  const auto* b = reinterpret_cast<const std::uint8_t*>(to.data());
  const std::size_t n = std::min(from.size(), kMaxAnalysed);
  auto allLetters = [](std::string_view w) {
    return std::all_of(w.begin(), w.end(), [](char ch) { return IsRussianLetter(static_cast<std::uint8_t>(ch)); });
  };
  auto isWord = [&](std::string_view w) { return allLetters(w) && IsWordOfLetters(w); };
  bool edited = false;
  for (std::size_t i = 0; i < n;) {
    if (!IsRussianLetter(a[i]) && !IsRussianLetter(b[i])) {
      ++i;
      continue;
    }
    // A word of either reading, wherever one of them holds a letter.
    const std::size_t start = i;
    while (i < n && (IsRussianLetter(a[i]) || IsRussianLetter(b[i]))) ++i;
    const std::string_view x = from.substr(start, i - start), y = to.substr(start, i - start);
    if (x == y || SameFolded(x, y)) continue;
    // A sign glued to letters as the text stands ("”онтенель", Mac
    // Cyrillic's Ф read as Windows-1251) is no word of the text: a reading
    // that makes a letter of it mends the word.
    if (!allLetters(x) || isWord(x) || isWord(y)) return false;
    edited = true;
  }
  return edited;
}

bool Recogniser::UnmakesGluedWordsOnly(std::string_view from, std::string_view to, bool evenIntoWords) {
  if (from.size() != to.size()) return false;
  const std::size_t n = std::min(from.size(), kMaxAnalysed);
  const auto blank = [](char ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); };
  // The one run of Russian letters of a token, or an empty view where it has none or more.
  const auto lettersOf = [](std::string_view token) {
    std::size_t first = 0;
    while (first < token.size() && !IsRussianLetter(static_cast<std::uint8_t>(token[first]))) ++first;
    std::size_t last = first;
    while (last < token.size() && IsRussianLetter(static_cast<std::uint8_t>(token[last]))) ++last;
    for (std::size_t k = last; k < token.size(); ++k) {
      if (IsRussianLetter(static_cast<std::uint8_t>(token[k]))) return std::string_view();
    }
    return token.substr(first, last - first);
  };
  const auto highSign = [](char ch) {
    const auto b = static_cast<std::uint8_t>(ch);
    return b >= 0x80 && !IsRussianLetter(b);
  };
  bool unmade = false;
  for (std::size_t i = 0; i < n;) {
    if (blank(from[i])) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < n && !blank(from[i])) ++i;
    const std::string_view x = from.substr(start, i - start), y = to.substr(start, i - start);
    if (x == y) continue;
    const std::string_view word = lettersOf(x), read = lettersOf(y);
    const bool glued = std::any_of(x.begin(), x.end(), highSign) || std::any_of(y.begin(), y.end(), highSign);
    // Around the word as the text stands, signs that people glue to words
    // and ASCII punctuation: not the Serbian letters and signs of mojibake.
    const bool signsAround = std::all_of(x.begin(), x.end(), [](char ch) {
      const auto b = static_cast<std::uint8_t>(ch);
      return IsRussianLetter(b) || IsWordSign1251(b) || (b < 0x80 && !IsAsciiLetter(b) && !(b >= '0' && b <= '9'));
    });
    if (!glued || !signsAround || word.empty() || !IsWordOfLetters(word) ||
        (!evenIntoWords && !read.empty() && IsWordOfLetters(read))) {
      return false;
    }
    unmade = true;
  }
  return unmade;
}

bool Recogniser::CapitalsOnlyReplaceSignsBeforeWords(std::string_view from, std::string_view to) {
  if (from.size() != to.size()) return false;
  const auto* a = reinterpret_cast<const std::uint8_t*>(from.data());
  const auto* b = reinterpret_cast<const std::uint8_t*>(to.data());
  const std::size_t n = std::min(from.size(), kMaxAnalysed);
  bool made = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] == b[i]) continue;
    // Letters it takes away elsewhere ("-- В.Г.Белинский" as "-- ’.“.‘елинский") speak no more for it.
    if (IsRussianLetter(a[i]) && !IsRussianLetter(b[i])) continue;
    if (!IsLeadingSign1251(a[i]) || !CapitalBeforeSmallLetters(from, i, b[i])) return false;
    made = true;
    std::size_t end = i + 1;
    while (end < n && IsRussianLetter(a[end])) ++end;
    const std::string_view bare = from.substr(i + 1, end - i - 1);
    const std::string_view capitalised = to.substr(i, end - i);
    // Unless the capital makes a word of no word ("…сли" as "Если"), or a
    // common word of a rare one ("…го" as "Его"); one that makes no word of
    // a rare word or a name mends nothing ("…профайлере" as "Епрофайлере").
    if (IsWordOfLetters(bare) ? MakesCommonOfRare(capitalised, bare) : IsWordOfLetters(capitalised)) {
      return false;
    }
  }
  return made && from.size() <= n;
}

bool Recogniser::FlipsCaseOnly(std::string_view from, std::string_view to) {
  if (from.size() != to.size() || from.size() > kMaxAnalysed) return false;
  const auto* a = reinterpret_cast<const std::uint8_t*>(from.data());
  const auto* b = reinterpret_cast<const std::uint8_t*>(to.data());
  const std::size_t n = from.size();
  bool flipped = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] == b[i]) continue;
    if (IsCyrillic1251(a[i]) && IsCyrillic1251(b[i])) {
      if (Lower1251(a[i]) != Lower1251(b[i])) return false;
      flipped = true;
      continue;
    }
    if (!IsCyrillic1251(b[i]) || StandsAlone(from, i)) continue;
    const auto [start, end] = CyrillicWordAt(to, i);
    if (!NormallyCasedWord(to.substr(start, end - start))) continue;
    // Letters of other alphabets glued to Russian ones ("ЅТОТ") are no sign that people glue.
    if (!IsWordSign1251(a[i])) return false;
    // A sign glued to letters read as a letter of their word mends it where
    // they are no word without it ("¦ЫБЕРИТЕ" as "Выберите") or where it
    // makes a common word of a rare one; not "«ТОЧКА" as "Уточка".
    std::string rest;
    for (std::size_t k = start; k < end; ++k) {
      if (k == i) continue;
      if (!IsCyrillic1251(a[k])) return false;
      rest.push_back(static_cast<char>(a[k]));
    }
    if (!IsWordOfLetters(rest) || MakesCommonOfRare(to.substr(start, end - start), rest)) return false;
  }
  return flipped;
}

bool Recogniser::ReadsAsMacSmallLetters(std::string_view text) {
  const auto at = [text](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
  const auto small = [](std::uint8_t b) { return b >= 0xE0 && b <= 0xFE; };
  bool tell = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint8_t b = at(i);
    if (b < 0x80 || small(b)) continue;
    if (b != 0xDF) return false;  // 0xFF, Windows-1251's "я", is no letter of Mac Cyrillic's
    if (tell || (i > 0 && at(i - 1) >= 0x80)) continue;
    std::size_t end = i + 1;
    while (end < text.size() && small(at(end))) ++end;
    if (end == i + 1 || (end < text.size() && (at(end) >= 0x80 || IsAsciiLetter(at(end))))) continue;
    std::size_t k = i;
    while (k > 0 && (text[k - 1] == ' ' || text[k - 1] == ',')) --k;
    if (k == i || k == 0 || !small(at(k - 1))) continue;
    std::string lower(text.substr(i, end - i));
    lower[0] = static_cast<char>(0xFF);
    tell = FactsOf(lower).known;
  }
  return tell;
}

bool Recogniser::CapitalsReadAsSignsOnly(std::string_view signs, std::string_view letters) {
  if (signs.size() != letters.size() || signs.size() > kMaxAnalysed) return false;
  const auto* a = reinterpret_cast<const std::uint8_t*>(signs.data());
  const auto* b = reinterpret_cast<const std::uint8_t*>(letters.data());
  const std::size_t n = signs.size();
  auto letter = [](std::uint8_t c) { return IsAsciiLetter(c) || IsCyrillic1251(c); };
  bool made = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] == b[i]) continue;
    const bool sign = a[i] == '?' || (a[i] >= 0x80 && !IsCyrillic1251(a[i]));
    if (!sign || !IsRussianLetter(b[i]) || !IsUpper1251(b[i]) || (i > 0 && letter(b[i - 1]))) return false;
    if (i + 1 < n && b[i + 1] == '.') {
      made = true;
      continue;
    }
    std::size_t end = i + 1;
    while (end < n && IsRussianLetter(b[end]) && !IsUpper1251(b[end]) && a[end] == b[end]) ++end;
    if (end == i + 1 || (end < n && letter(b[end]))) return false;
    if (!IsWordOfLetters(letters.substr(i, end - i)) && IsWordOfLetters(signs.substr(i + 1, end - i - 1))) return false;
    made = true;
  }
  return made;
}

void Recogniser::CheckWords(Candidate& c) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(c.output.data());
  const std::size_t n = std::min(c.output.size(), kMaxAnalysed);
  int letters = 0, known = 0, frequent = 0, names = 0, capitalNames = 0;
  const std::size_t window = std::min(n, static_cast<std::size_t>(std::max(0, settings_.checkedBytes)));
  // A text written without a capital writes names in small letters too
  // ("сергей петрович"), as a reading of it in capitals finds them; not a
  // word or two, which a name in small letters makes of many a reading
  // ("леню" for "ленч").
  const bool noCapitals = std::none_of(p, p + n, [](std::uint8_t b) { return IsRussianLetter(b) && IsUpper1251(b); });
  std::string capitalised;
  int smallNames = 0;
  for (std::size_t i = 0; i < window;) {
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
    if (glued) {
      letters += len < 2 ? 0 : len;
      continue;
    }
    const WordFacts facts = FactsOf(std::string_view(c.output).substr(start, i - start));
    // Common words ("в", "уже") are likelier than rare forms ("иге").
    if (facts.frequent) frequent += len;
    if (len < 2) continue;
    letters += len;
    bool knownName = false;
    if (!facts.known && noCapitals) {
      capitalised.assign(c.output, start, i - start);
      const auto first = static_cast<std::uint8_t>(capitalised[0]);
      capitalised[0] = static_cast<char>(first == 0xB8 ? 0xA8 : first - 0x20);  // ё and а..я
      knownName = FactsOf(capitalised).known;
    }
    if (facts.known) {
      known += len;
    } else if (knownName) {
      smallNames += len;
    } else if (IsUpper1251(p[start]) && std::none_of(p + start + 1, p + i, IsUpper1251)) {
      names += len;
    } else if (std::all_of(p + start, p + i, IsUpper1251)) {
      capitalNames += len;
    }
  }
  if (letters >= kWordsToJudge) known += smallNames;
  const Casing casing = CasingOf(p, n, LetterClasses());
  c.wordLetters = letters;
  c.knownLetters = known;
  // Beside words in capitals a Capitalised word is no telling name ("Сря ДОБ").
  c.nameLetters = casing.capitalWords > 0 ? 0 : names;
  // Unknown words in capitals count as names only in text without small letters.
  const auto small = [](std::uint8_t b) { return IsRussianLetter(b) && !IsUpper1251(b); };
  c.capitalNameLetters = capitalNames > 0 && casing.capitalWords > 0 && std::none_of(p, p + n, small) ? capitalNames : 0;
  c.dictionary = letters > 0 ? static_cast<double>(known) / letters : 0.0;
  c.casingFaults = casing.faults;
  c.frequentLetters = frequent;
  c.frequentBonus = settings_.frequentBonus * frequent;
  c.score = c.letterScore + settings_.dictionaryBonus * known + c.frequentBonus;
}

namespace {

// The result for a text that no reading is tried on: the input as it stands.
Result AsItStands(std::string_view bytes, Verdict verdict, std::string reason) {
  Result result;
  Candidate same;
  same.output.assign(bytes);
  same.text.assign(bytes);
  result.candidates.push_back(std::move(same));
  result.verdict = verdict;
  result.reason = std::move(reason);
  result.margin = std::numeric_limits<double>::infinity();
  return result;
}

}  // namespace

Result Recogniser::Recognise(std::string_view bytes) {
  Result result = RecogniseWhole(bytes);
  if (!inPart_) {
    ReadInParts(bytes, result);
    ReadLongText(bytes, result);
  }
  return result;
}

Result Recogniser::RecogniseWhole(std::string_view bytes) {
  Result result;
  ++wordGeneration_;
  wordsUsed_ = 0;
  memoWords_.clear();
  // UTF-16 is Unicode already, in no code page of the five: read as one, its
  // byte-order mark and halves of characters would be changed.
  if (LooksLikeUtf16(bytes)) return AsItStands(bytes, Verdict::NoConfidentConversion, "UTF-16 text, which no single-byte code page reads");

  const bool anyHigh = std::any_of(bytes.begin(), bytes.end(), [](char ch) { return static_cast<std::uint8_t>(ch) >= 0x80; });
  if (!anyHigh) return AsItStands(bytes, Verdict::AlreadyReadable, "no byte beyond ASCII");

  // The readings: the bytes themselves and, for UTF-8, the decoded text with
  // up to two layers of "UTF-8 read as a code page" undone.
  std::size_t used = 0;
  auto addBase = [this, &used](Chain prefix, int conversions) -> Base& {
    if (bases_.size() <= used) bases_.emplace_back();
    Base& b = bases_[used++];
    b.bytes.clear();
    b.kept.clear();
    b.prefix = std::move(prefix);
    b.conversions = conversions;
    b.penalty = 0.0;
    b.layerSequences = 0;
    b.restored = 0;
    b.guessed = 0;
    b.asItStandsOnly = false;
    b.framesOf = 0;
    return b;
  };
  // What a decoded reading costs for the characters it could not write in Windows-1251.
  auto keptCost = [this](const std::vector<KeptChar>& kept) {
    double cost = 0.0;
    for (const KeptChar& k : kept) {
      if (IsImplausible(k.c)) cost += settings_.missingPenalty;
    }
    return cost;
  };
  addBase({}, 0).bytes.assign(bytes);
  decoded_[0].clear();
  const Utf8Counts utf8Counts = DecodeUtf8Lenient(bytes, decoded_[0]);
  // A character cut in half at the very end is how a cut file ends, no sign
  // of another code page, once the text holds a valid sequence.
  const bool strictUtf8 = utf8Counts.invalid == 0 && (utf8Counts.cut == 0 || utf8Counts.multibyte >= 1);
  // A few bad bytes among many good sequences (a cut file, a stray byte) do
  // not make UTF-8 an 8-bit code page; they are kept as they are.
  const bool utf8 = strictUtf8 || (utf8Counts.multibyte >= 2 && utf8Counts.multibyte >= 4 * utf8Counts.invalid);
  bool utf8Western = false;
  bool utf8LacksWin = false;  // the text holds characters that Windows-1251 lacks
  // A text drawn with frames in DOS 866 or KOI8-R ("╔═══╗"): its reading in
  // that page is also scored with the frames set aside, as spaces, since a
  // line of frames holds more of them than the text holds letters. So is a
  // layer of UTF-8 whose bytes are such a text (DOS 866 read as Windows-1251).
  auto addFramesOf = [&](std::size_t from) {
    for (const char page : {'C', 'B'}) {
      if (!HasFramesOf(bases_[from].bytes, page)) continue;
      Base& b = addBase(bases_[from].prefix, bases_[from].conversions);
      b.framesOf = page;
      b.bytes.assign(bases_[from].bytes);
      std::array<char32_t, 256> layout{};  // the frame character of each byte, 0: none
      for (int x = 0x80; x < 0x100; ++x) {
        const char32_t c = CodePageChar(page, static_cast<std::uint8_t>(x));
        if (IsLayoutChar(c)) layout[static_cast<std::size_t>(x)] = c;
      }
      for (std::size_t i = 0; i < b.bytes.size(); ++i) {
        const char32_t c = layout[static_cast<std::uint8_t>(b.bytes[i])];
        if (c == 0) continue;
        if (b.kept.empty() || b.kept.back().at + 1 != i || b.kept.back().c != c) b.penalty += kFrameRunCost;
        b.kept.push_back({static_cast<std::uint32_t>(i), c});
        b.bytes[i] = '?';
      }
    }
  };
  if (!utf8) addFramesOf(0);
  if (utf8) {
    utf8Western = IsWesternEuropeanText(decoded_[0]);
    // 8-bit text rarely forms valid UTF-8: each sequence is a coincidence.
    bases_[0].penalty = settings_.utf8Coincidence * static_cast<double>(utf8Counts.multibyte);
    // Reading UTF-8 as UTF-8 is no wrong conversion: it costs nothing.
    Base& b = addBase({{StepKind::Utf8, 0, 0}}, 0);
    EncodeCodePageKeeping(decoded_[0], 'A', b.bytes, b.kept);
    b.penalty = keptCost(b.kept) + settings_.invalidPenalty * static_cast<double>(utf8Counts.invalid);
    utf8LacksWin = !b.kept.empty();
    if (b.kept.empty()) addFramesOf(1);
  }
  // UTF-8 read as Windows-1251 by a strict reader and saved in it again:
  // "?" (or nothing) where the reader lost 0x98 ("Р?" for "И"). Its bad
  // sequences are those bytes' doing alone, so most of its sequences are good.
  if (utf8Counts.invalid > 0 && utf8Counts.multibyte >= utf8Counts.invalid) {
    std::string filled;
    int dropped = 0;
    const int restored = FillLostBytes(bytes, filled, &dropped);
    decoded_[1].clear();
    const Utf8Counts counts = restored > 0 ? DecodeUtf8Lenient(filled, decoded_[1]) : Utf8Counts{};
    if (LayerIsUtf8(counts) && 2 * static_cast<std::size_t>(restored) <= counts.multibyte) {
      ReadEscapedBytesIn(decoded_[1], 'A');
      Base& b = addBase({{StepKind::Utf8, 'A', 0}}, 1);
      EncodeCodePageKeeping(decoded_[1], 'A', b.bytes, b.kept);
      b.penalty = keptCost(b.kept);
      b.restored = restored;
      // "?" after the first byte of a letter, in text that is UTF-8 but for
      // it, is no coincidence; a byte missing may be a stray byte's doing.
      if (dropped == 0) b.layerSequences = counts.multibyte;
    }
  }
  if (utf8) {
    std::string layer;
    // The pages UTF-8 may have been read as: the five and two Latin ones.
    constexpr std::array<char, 7> kLayerPages{'A', 'B', 'C', 'D', 'E', kWesternPage, kDosLatinPage};
    // Undoes "UTF-8 read as `page`" in `text`: its characters written in the
    // page (`layer`) and read as UTF-8 again (`undone`), perhaps with the
    // last character cut short (a text cut to a length), which stays as it
    // was read. Read as Western European, a letter lost to "�" or "?" is
    // marked (`marked`: the step's kLostLetters, or kDroppedLetters where the
    // reader dropped such bytes), and the words around it choose it once the
    // layer is undone. `lost`: bytes put back, or letters marked.
    auto undoLayer = [&layer](const std::vector<char32_t>& text, char page, std::vector<char32_t>& undone, int& lost,
                              char& marked, bool* encoded = nullptr) {
      layer.clear();
      undone.clear();
      lost = 0;
      marked = 0;
      const bool written = EncodeLayer(text, page, layer, lost);
      if (encoded != nullptr) *encoded = written;
      Utf8Counts counts = written ? DecodeUtf8Lenient(layer, undone) : Utf8Counts{};
      if (page == kWesternPage && !LayerIsUtf8(counts)) {
        std::string markedLayer;
        int marks = 0;
        const bool drops = DropsLostBytes(text);
        if (EncodeWesternMarkingLost(text, markedLayer, marks, drops) && marks > 0) {
          marked = drops ? kDroppedLetters : kLostLetters;
          lost = marks;
          undone.clear();
          counts = DecodeUtf8Lenient(markedLayer, undone);
        }
      }
      return counts;
    };
    for (const char cx : kLayerPages) {
      if (!strictUtf8) break;
      int lost = 0;
      char marked = 0;
      bool encoded = false;
      const Utf8Counts layerCounts = undoLayer(decoded_[0], cx, decoded_[1], lost, marked, &encoded);
      if (encoded && (IsLatinPage(cx) || (cx != 'A' && utf8LacksWin))) {
        // Text of a Cyrillic code page read as Latin text ("Ïðèâåò"), or
        // as another Cyrillic page whose signs Windows-1251 lacks (Windows-
        // 1251 read as DOS 866: "╤·х°№" for "Съешь"): its bytes are read
        // again by every permutation, as the input's are.
        addBase({{StepKind::Utf8Layer, cx, 0}}, 1).bytes = layer;
        addFramesOf(used - 1);
      }
      const std::size_t sequences = layerCounts.multibyte;
      if (!LayerIsUtf8(layerCounts)) continue;
      ReadEscapedBytesIn(decoded_[1], cx);
      // Bytes put back are guesses: most of the layer's characters must have come whole.
      if (2 * static_cast<std::size_t>(lost) > sequences) continue;
      if (marked && sequences < kUtf8NoCoincidence) continue;
      Base& b1 = addBase({{StepKind::Utf8Layer, cx, marked}, {StepKind::Utf8, 0, 0}}, 1);
      EncodeCodePageKeeping(decoded_[1], 'A', b1.bytes, b1.kept);
      if (marked) {
        ResolveLostLetters(b1.bytes, b1.kept, &dictionary_);
        b1.asItStandsOnly = true;
      }
      b1.penalty = keptCost(b1.kept);
      b1.layerSequences = sequences;
      b1.restored = marked ? 0 : lost;
      b1.guessed = marked ? lost : 0;
      if (marked) {
        // The layer may be UTF-8 read as a Cyrillic page again, whose lost
        // bytes its letters before them tell.
        for (const char cy : {'A', 'B', 'C', 'D', 'E'}) {
          std::vector<char32_t>& middle = decoded_[2];
          middle = decoded_[1];
          const int chosen = ChooseLostInLayer(middle, cy);
          layer.clear();
          int inner = 0;
          if (chosen < 0 || !EncodeLayer(middle, cy, layer, inner)) continue;
          decoded_[3].clear();
          const Utf8Counts innerCounts = DecodeUtf8Lenient(layer, decoded_[3]);
          if (!LayerIsUtf8(innerCounts) || innerCounts.multibyte < kUtf8NoCoincidence) continue;
          ReadEscapedBytesIn(decoded_[3], cy);
          Base& b2 = addBase({{StepKind::Utf8Layer, cx, marked}, {StepKind::Utf8Layer, cy, 0}, {StepKind::Utf8, 0, 0}}, 2);
          EncodeCodePageKeeping(decoded_[3], 'A', b2.bytes, b2.kept);
          b2.penalty = keptCost(b2.kept);
          b2.layerSequences = innerCounts.multibyte;
          b2.restored = inner;
          b2.guessed = chosen;
        }
        continue;
      }
      for (const char cy : kLayerPages) {
        int inner = 0;
        char innerMarked = 0;  // the inner layer too may have lost letters
        const Utf8Counts innerCounts = undoLayer(decoded_[1], cy, decoded_[2], inner, innerMarked);
        const std::size_t innerSequences = innerCounts.multibyte;
        if (!LayerIsUtf8(innerCounts) || 2 * static_cast<std::size_t>(inner) > innerSequences) continue;
        if (innerMarked && innerSequences < kUtf8NoCoincidence) continue;
        ReadEscapedBytesIn(decoded_[2], cy);
        Base& b2 = addBase({{StepKind::Utf8Layer, cx, 0}, {StepKind::Utf8Layer, cy, innerMarked},
                            {StepKind::Utf8, 0, 0}},
                           2);
        EncodeCodePageKeeping(decoded_[2], 'A', b2.bytes, b2.kept);
        if (innerMarked) {
          ResolveLostLetters(b2.bytes, b2.kept, &dictionary_);
          b2.asItStandsOnly = true;
        }
        b2.penalty = keptCost(b2.kept);
        b2.layerSequences = innerSequences;
        b2.restored = innerMarked ? lost : lost + inner;
        b2.guessed = innerMarked ? inner : 0;
      }
    }
  }

  // The best by the letter model, as distinct readings, then re-ranked by the dictionary.
  const std::size_t wanted = static_cast<std::size_t>(std::max(settings_.rerank, 1));
  pool_.clear();
  undone_.reset();
  poolLimit_ = wanted * 20;
  standingBase_ = utf8 ? 1u : 0u;
  // Long valid UTF-8 is not an 8-bit code page: its bytes are read only as they are.
  rawReadingOnly_ = utf8 && utf8Counts.multibyte >= kLongUtf8;
  for (std::size_t b = 0; b < used; ++b) ScoreBase(b);

  const PermutationSet& set = Permutations();
  auto better = [](const Scored& a, const Scored& b) {
    return LettersBetter(a.letterScore, a.conversions, b.letterScore, b.conversions);
  };
  const std::size_t head = std::min(pool_.size(), wanted * 4);
  // The letter model cannot see case: readings pay for words in mixed case
  // ("пРИВЕТ") before the head is chosen. Paying only lowers a score, so
  // they pay best first, until one scores below the head's worst even
  // unpaid: no reading after it can reach the head.
  auto payForCasing = [this](Scored& s) {
    s.paid = PermCasing(bases_[s.base], s.perm, kCasingScan);
    s.letterScore -= settings_.casingPenalty * s.paid.faults;
  };
  std::sort(pool_.begin(), pool_.end(), better);
  std::priority_queue<double, std::vector<double>, std::greater<>> headScores;  // the worst on top
  std::size_t paid = 0;
  for (; paid < pool_.size(); ++paid) {
    Scored& s = pool_[paid];
    if (headScores.size() == head && s.letterScore < headScores.top()) break;
    payForCasing(s);
    if (headScores.size() < head) {
      headScores.push(s.letterScore);
    } else if (s.letterScore > headScores.top()) {
      headScores.pop();
      headScores.push(s.letterScore);
    }
  }
  std::sort(pool_.begin(), pool_.begin() + static_cast<std::ptrdiff_t>(paid), better);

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
    c.restored = base.restored;
    c.guessed = base.guessed;
    CheckWords(c);
    // The letter score paid for the mixed-case words of the first lines only;
    // those further on pay here ("ТКаТЕ" for "ТКЁТЕ", far into a long text).
    c.score -= settings_.casingPenalty * std::max(0, c.casingFaults - s.paid.faults);
    return c;
  };

  // The text as it stands: the bytes themselves, or the decoded text of UTF-8.
  Scored* standing = &standing_;
  bool standingPaid = false;
  for (std::size_t i = 0; i < pool_.size(); ++i) {
    if (pool_[i].perm == 0 && pool_[i].base == standingBase_) {
      standing = &pool_[i];
      standingPaid = i < paid;
    }
  }
  if (!standingPaid) payForCasing(*standing);
  struct Ranked {
    Candidate c;
    const Scored* s;
  };
  std::vector<Ranked> ranked;
  for (std::size_t i = 0; i < head && ranked.size() < wanted; ++i) {
    Candidate c = materialise(pool_[i]);
    // A group's member was chosen by the casing of the first lines: where
    // words in mixed case come later ("пользователЯ" far into a Mac Cyrillic
    // text), another member of the group may read them right.
    // Only a reading that mending them could put first is worth the search.
    const int late = c.casingFaults - pool_[i].paid.faults;
    double leader = c.score;
    for (const Ranked& r : ranked) leader = std::max(leader, r.c.score);
    if (late > 0 && &pool_[i] != standing && c.score + settings_.casingPenalty * late >= leader) {
      const Scored regrouped = RegroupByWholeCasing(pool_[i]);
      if (regrouped.perm != pool_[i].perm) {
        pool_[i] = regrouped;
        c = materialise(pool_[i]);
      }
    }
    // Readings that differ only in case are one, unless the later mends the casing.
    if (std::any_of(ranked.begin(), ranked.end(), [&](const Ranked& r) {
          return r.c.casingFaults <= c.casingFaults && SameFolded(r.c.output, c.output);
        })) {
      continue;
    }
    ranked.push_back({std::move(c), &pool_[i]});
  }
  // The text as it stands keeps its place in its group, and a member that
  // mends its words in mixed case is scored beside it only where those come
  // in the first lines: where they come later ("врЯд" far into a Mac
  // Cyrillic text of small letters), the member that reads them right is
  // scored beside it here.
  std::optional<Candidate> standingRead;  // the text as it stands, where it is not among the best
  if (!utf8) {
    const auto at = std::find_if(ranked.begin(), ranked.end(), [&](const Ranked& r) { return r.s == standing; });
    if (at == ranked.end()) standingRead = materialise(*standing);
    const int faults = at != ranked.end() ? at->c.casingFaults : standingRead->casingFaults;
    if (faults > standing->paid.faults) {
      lateMended_ = RegroupByWholeCasing(*standing);
      if (lateMended_.perm != standing->perm) {
        Candidate c = materialise(lateMended_);
        if (c.casingFaults < faults) ranked.push_back({std::move(c), &lateMended_});
      }
    }
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
    if (a.c.score != b.c.score) return a.c.score > b.c.score;
    return a.c.conversions < b.c.conversions;
  });
  // Readings with the same letters that differ in signs alone are told
  // apart by a model that knows signs poorly: the shortest chain among them
  // leads ("» № — нижнего" rather than "» ‚ › нижнего" after three more steps).
  // Puts the reading at `i` first, the others keeping their order.
  const auto lead = [&](std::size_t i) {
    std::rotate(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(i),
                ranked.begin() + static_cast<std::ptrdiff_t>(i) + 1);
  };
  // Puts first the best reading after the first, other than the text as it
  // stands, that `leads(first, it)` says should lead the first, unless the
  // first is the text as it stands; whether one did.
  const auto leadWhere = [&](const auto& leads) {
    if (utf8 || ranked.size() < 2 || ranked[0].s == standing) return false;
    for (std::size_t i = 1; i < ranked.size(); ++i) {
      if (ranked[i].s != standing && leads(ranked[0].c, ranked[i].c)) {
        lead(i);
        return true;
      }
    }
    return false;
  };
  for (std::size_t i = ranked.size(); i-- > 1;) {
    // Not where the longer chain, of a step or two (one wrong conversion
    // undone), makes words of one letter of lone signs where sentences start
    // ("‚ понедельник" as "В понедельник"), or gives Mac Cyrillic's capitals
    // back ("стаей џ поплыву" as "стаей Я поплыву"); nor where the shorter
    // chain has no character for a letter of the longer ("гномами! ╦
    // чувствую" for "гномами! Я чувствую"): a converter would have stopped there.
    if (ranked[i].c.conversions < ranked[0].c.conversions && SignsOnlyApart(ranked[i].c.output, ranked[0].c.output) &&
        !LacksWhereLetters(ranked[i].c, ranked[0].c) &&
        !(ranked[0].c.conversions <= 2 && (SignsBecomeOneLetterWordsOnly(ranked[i].c.output, ranked[0].c.output) ||
                                           MacCapitalsReadAsSigns(ranked[i].c.output, ranked[0].c.output)))) {
      lead(i);
      i = ranked.size();
    }
  }
  // A lone sign where a sentence starts is no Russian, however little the
  // model minds it: a reading of as many steps or one more, of two at most,
  // that reads it as a one-letter word and is otherwise the same ("‚
  // большинстве" for "В большинстве": Mac Cyrillic converted as DOS 866)
  // leads, when no more than a step's penalty behind.
  leadWhere([&](const Candidate& first, const Candidate& other) {
    const int steps = other.conversions - first.conversions;
    return steps >= 0 && steps <= 1 && other.conversions <= 2 &&
           first.score - other.score < settings_.conversionPenalty && SignsOnlyApart(first.output, other.output) &&
           NoTextSignsBecomeOneLetterWordsOnly(first.output, other.output);
  });
  // Nor do signs beat capitals that start words: the model knows a word's
  // first letter poorly and likes a quote before small letters, so a reading
  // that makes signs of initials and of the first letters of names ("-- ‚.”.‚ласов"
  // for "-- В.Ф.Власов") can lead one that reads them as letters.
  leadWhere([&](const Candidate& first, const Candidate& other) {
    return other.conversions <= first.conversions && CapitalsReadAsSignsOnly(first.output, other.output);
  });
  // Nor do signs standing alone in running text that no text puts there,
  // or characters that Windows-1251 lacks, beat capitals standing alone
  // ("сказала она: ╘ что" for "сказала она: И что"): a reading of two steps
  // more at most that reads them as capitals and is otherwise the same leads.
  if (!utf8 && ranked.size() > 1 && ranked[0].s != standing) {
    const Candidate& signs = ranked[0].c;
    const std::array<char32_t, 128>* signsKeep = CharsLastReadingKeeps(signs.chain);
    const auto signKept = [&](std::size_t k) { return Kept(signsKeep, signs.output[k]); };
    // The sign is no letter of any case: a reading in the other case that
    // reads it is second best to one in the same case.
    std::size_t found = 0;
    for (const bool otherCase : {false, true}) {
      for (std::size_t i = 1; i < ranked.size() && found == 0; ++i) {
        const Candidate& letters = ranked[i].c;
        const std::array<char32_t, 128>* lettersKeep = CharsLastReadingKeeps(letters.chain);
        const auto letterKept = [&](std::size_t k) { return Kept(lettersKeep, letters.output[k]); };
        if (ranked[i].s != standing && letters.conversions <= signs.conversions + 2 &&
            LoneSignsReadAsCapitals(signs.output, letters.output, signKept, letterKept, otherCase)) {
          found = i;
        }
      }
      if (found != 0) break;
    }
    if (found != 0) lead(found);
  }
  // Nor does a shorter chain lead that reads a capital starting a word as
  // one that makes no word there ("Ы не знаю"), where a chain of a step or
  // two more reads it as a common word and is otherwise the same (of one
  // step more, also where it makes a rare word of two letters: "Шу, пока!"):
  // the model knows a word's first letter poorly, and a capital is all the
  // chains disagree on. While it leads, readings apart from it in those
  // capitals alone are no rivals of it: its words there are common ones.
  const Scored* commonCapitalsFirst = nullptr;
  if (leadWhere([&](const Candidate& first, const Candidate& other) {
        const int steps = other.conversions - first.conversions;
        return steps >= 1 && steps <= 2 && first.score - other.score < settings_.conversionPenalty * steps &&
               CapitalsMakeLikelierWords(first.output, other.output, steps == 1);
      })) {
    commonCapitalsFirst = ranked[0].s;
  }
  // A reading that undoes a layer of UTF-8 read as a code page, and changes
  // nothing else, leads when the layer was valid UTF-8 with a few sequences
  // and held nothing implausible: a few words among signs say little to the
  // model, but such a layer is no coincidence.
  const auto UndoesMojibake = [&](const Ranked& r) {
    return UndoesLayerOnly(*r.s) && !FoldedLetters(r.c.output).empty();
  };
  if (utf8) {
    // The best of them takes part even when its letters kept it out of the head.
    if (undone_ && std::none_of(ranked.begin(), ranked.end(), [&](const Ranked& r) {
          return r.s->base == undone_->base && r.s->perm == undone_->perm;
        })) {
      ranked.push_back({materialise(*undone_), &*undone_});
    }
    const auto undone = std::find_if(ranked.begin(), ranked.end(), UndoesMojibake);
    if (undone != ranked.end()) std::rotate(ranked.begin(), undone, undone + 1);
  }
  auto atStanding = std::find_if(ranked.begin(), ranked.end(), [&](const Ranked& r) { return r.s == standing; });
  if (atStanding == ranked.end()) {
    ranked.push_back({standingRead ? std::move(*standingRead) : materialise(*standing), standing});
    atStanding = ranked.end() - 1;
  }
  // A letter alone that no language of these code pages writes alone is the
  // common word of one letter that a reading of one step makes of it ("Ч" is
  // KOI8-R's "в", "Т" ISO 8859-5's): one letter says nothing to the model.
  bool loneLetterRead = false;
  if (!utf8) {
    const auto word = std::find_if(ranked.begin(), ranked.end(), [&](const Ranked& r) {
      return r.c.conversions == 1 && LoneLetterBecomesWord(atStanding->c.output, r.c.output);
    });
    if (word != ranked.end()) {
      std::rotate(ranked.begin(), word, word + 1);
      atStanding = std::find_if(ranked.begin(), ranked.end(), [&](const Ranked& r) { return r.s == standing; });
      loneLetterRead = true;
    }
  }

  // Names ("Байрон", "М.Ларни") are words no dictionary holds: a reading
  // whose other words it knows reads as Russian, and one of names alone is
  // judged by the letter model as leniently as a short text.
  // In a text all in capitals names are in capitals too ("-- ЭРВЕ БАЗЕН"):
  // they count as names where the reading makes them of signs that the text
  // as it stands holds ("-- ќђ‚… ЃЂ‡…Ќ"), not of other letters ("с обратнрй"
  // is no "Я НАПЮРМПИ").
  auto looksRussian = [&, this](const Ranked& r) {
    const std::size_t readLetters = FoldedLetters(r.c.output).size();
    if (readLetters == 0) return false;
    if (r.c.wordLetters > 0 && r.c.dictionary >= settings_.minDictionary) return true;
    int names = r.c.nameLetters;
    if (names == 0 && r.c.capitalNameLetters > 0 && !utf8 &&
        readLetters > FoldedLetters(bases_[standingBase_].bytes).size()) {
      names = r.c.capitalNameLetters;
    }
    if (names > 0 && r.c.casingFaults == 0) {
      const int others = r.c.wordLetters - names;
      if (others == 0) return r.s->average >= settings_.minShortAverage;
      if (r.c.knownLetters >= settings_.minDictionary * others) return true;
    }
    return r.s->average >= (r.s->shortText ? settings_.minShortAverage : settings_.minLetterAverage);
  };
  // Where the text as it stands shows Mac Cyrillic's capitals as signs that
  // Russian text never holds there, the reading of one step that gives them
  // back, if it reads as Russian and knows as many words, leads one that
  // reads those capitals otherwise ("€того" is "Итого", not "Этого" after
  // two steps; DOS 866 shares Mac Cyrillic's capitals, "-- ‡.”аткудинов"),
  // and the text as it stands, which the model may like better ("-- ”.
  // ‘тендаль"); such readings are no rivals of it.
  bool macCapitalsFirst = false;
  if (!utf8 && !loneLetterRead &&
      (ranked.front().c.conversions != 1 || !MacCapitalsReadAsSigns(atStanding->c.output, ranked.front().c.output))) {
    const auto mac = std::find_if(ranked.begin() + 1, ranked.end(), [&](const Ranked& r) {
      return r.s != standing && r.c.conversions == 1 && looksRussian(r) &&
             r.c.knownLetters >= ranked.front().c.knownLetters &&
             MacCapitalsReadAsSigns(atStanding->c.output, r.c.output);
    });
    if (mac != ranked.end()) {
      std::rotate(ranked.begin(), mac, mac + 1);
      atStanding = std::find_if(ranked.begin(), ranked.end(), [&](const Ranked& r) { return r.s == standing; });
      macCapitalsFirst = true;
    }
  }
  // Mac Cyrillic of small letters reads as Windows-1251 but for its "я",
  // which is "Я" there: a reading that differs only in case, so never one
  // of the candidates, though a word of small letters capitalised in the
  // middle of a sentence shows it.
  bool macSmallLetters = false;
  if (!utf8 && !loneLetterRead && ranked.front().s == standing && ReadsAsMacSmallLetters(atStanding->c.output)) {
    macSmall_ = *standing;
    macSmall_.perm = MacToWindowsStep();
    macSmall_.conversions = 1;
    macSmall_.letterScore -= ChainPenalty(bases_[standing->base], macSmall_.perm);
    ranked.insert(ranked.begin(), {materialise(macSmall_), &macSmall_});
    atStanding = ranked.begin() + 1;
    macSmallLetters = true;
  }
  const Ranked& best = ranked.front();
  const std::string bestLetters = FoldedLetters(best.c.output);
  // A reading of one step that only makes common one-letter words of signs
  // standing alone where sentences start, as the text stands ("‘ уважением"
  // for "С уважением"), reads as people write: no sentence starts with a
  // lone quote or euro sign. The text as it stands is then no rival.
  const bool oneLetterWordsMended = !utf8 && best.s != standing && best.c.conversions == 1 &&
                                    SignsBecomeOneLetterWordsOnly(atStanding->c.output, best.c.output);
  // Nor is it where the reading of one step gives Mac Cyrillic's capitals
  // back, as the signs and Serbian letters that Windows-1251 reads them as
  // show ("Ѓиант Ћ богах" for "Биант О богах").
  const bool macCapitalsMended = macSmallLetters || (!utf8 && best.s != standing && best.c.conversions == 1 &&
                                                     MacCapitalsReadAsSigns(atStanding->c.output, best.c.output));
  const bool standingNoRival = oneLetterWordsMended || macCapitalsMended;
  // The lead over the next reading that reads some letter differently.
  const Ranked* rival = nullptr;
  for (std::size_t i = 1; i < ranked.size() && rival == nullptr; ++i) {
    if (standingNoRival && ranked[i].s == standing) continue;
    if (macCapitalsFirst && ApartOnlyAtMacCapitals(atStanding->c.output, ranked[i].c.output, best.c.output)) continue;
    const bool commonCapitalsLead = commonCapitalsFirst != nullptr && commonCapitalsFirst == best.s;
    if (commonCapitalsLead && StartingCapitalsApartOnly(best.c.output, ranked[i].c.output)) continue;
    if (ReadDifferently(ranked[i].c.output, best.c.output)) rival = &ranked[i];
  }
  result.margin = rival ? best.c.score - rival->c.score : std::numeric_limits<double>::infinity();
  // The lead a conversion of this many letters needs, by the short-text term of the settings.
  auto marginFor = [&](double shortTerm) {
    return settings_.marginFloor + shortTerm / static_cast<double>(std::max<std::size_t>(1, bestLetters.size()));
  };
  const double required = marginFor(settings_.marginShort);

  // A reading with the standing text's letters changes nothing worth a
  // conversion (capitals, a sign): the text as it stands wins.
  const bool sameLetters = bestLetters == FoldedLetters(atStanding->c.output);
  const bool undoesMojibake = utf8 && UndoesMojibake(best);
  // The text as it stands also wins when it reads as Russian and the best
  // conversion is not clearly ahead of it. Nor does a conversion win that
  // only turns signs standing alone in valid UTF-8 into one-letter words
  // ("» → и" as "И → и"): signs are what such text holds. Nor, in text
  // that reads as Russian and is cased as Russian is (valid UTF-8, or an
  // 8-bit text long enough to judge by its words), one that brings no word
  // more into the dictionary: such text was written as it stands.
  const bool standingRussian = looksRussian(*atStanding);
  // Words in capitals that the dictionary knows, as the text stands, are
  // often abbreviations whose letters the model finds unlikely ("РФ", which
  // ISO 8859-5 reads as "ад"): against a conversion they earn what a word in
  // capitals costs a reading that differs from another only in case.
  double capitalsCredit = 0.0;
  if (!utf8 && atStanding->c.casingFaults == 0 && atStanding->c.wordLetters > 0 &&
      atStanding->c.dictionary >= settings_.minDictionary) {
    capitalsCredit = std::min(settings_.capitalsPenalty * standing->paid.capitalWords, settings_.maxCapitalsPenalty);
  }
  // Common words rank conversions among themselves; against the text as it
  // stands they count for nothing ("Шанель" is no "Панель").
  const double leadOverStanding = (best.c.score - best.c.frequentBonus) -
                                  (atStanding->c.score + capitalsCredit - atStanding->c.frequentBonus);
  // Letters in known words decide whether a conversion brings words into
  // the dictionary (as a share they would rise where an unknown word loses a
  // letter to a sign).
  const bool bringsKnownWords = best.c.knownLetters > atStanding->c.knownLetters;
  // A conversion that the letter model alone does not favour still wins when
  // it brings words into the dictionary and is clearly ahead with them.
  // One that only gives words their capitals back, where the text as it
  // stands has signs glued before them ("‚кратце", "”ото 001.jpg": Mac
  // Cyrillic read as Windows-1251), needs no more than the margin: the model
  // likes a quote before small letters about as well as a capital. So does
  // one of a step or two that only swaps capitals starting words for others
  // that make common words ("Лни" as "Они", "Стобы" as "Чтобы"): the model
  // knows a word's first letter poorly. In UTF-8 too: Windows-1251 read as
  // Mac Cyrillic and saved so ("„ем дальше") is valid UTF-8.
  const bool capitalsMended =
      (best.c.conversions == 1 && SignsBecomeCapitalsOnly(atStanding->c.output, best.c.output)) ||
      (best.c.conversions <= 2 && CapitalsOnlySwapped(atStanding->c.output, best.c.output));
  const bool casingMended = best.c.casingFaults < atStanding->c.casingFaults;
  const bool knownWordsMended = bringsKnownWords &&
                                best.c.casingFaults <= atStanding->c.casingFaults &&
                                leadOverStanding >= required + (capitalsMended || casingMended ? 0.0 : kDictionaryLead);
  const bool readableAsItStands =
      standingRussian && atStanding->c.casingFaults == 0 && !bringsKnownWords &&
      (utf8 ? strictUtf8 && !undoesMojibake : atStanding->c.wordLetters >= kWordsToJudge);
  // A conversion that changes the letters of Ukrainian alone ("слід" as
  // "слёд") mends no Russian text unless it brings words into the
  // dictionary: it Russifies a Ukrainian one that has too few of those
  // letters for the Ukrainian rule.
  const bool russifies = !bringsKnownWords && ChangesUkrainianLettersOnly(atStanding->c.output, best.c.output);
  // Nor does one that puts words in mixed case ("кълбест" as "кОлбест")
  // where the text as it stands has fewer, unless it brings words into the
  // dictionary (which knows some: "кОм").
  const bool mixesCase = !bringsKnownWords && best.c.casingFaults > atStanding->c.casingFaults;
  // Valid UTF-8 of a few characters or more (fewer can be a coincidence of
  // 8-bit text) was written by a program that knows its characters: a
  // conversion between code pages inside it ("Т. Герен" as "У. Верен") must
  // lead the text as it stands clearly, as one into known words must,
  // unless it only gives words their capitals back.
  // So must a reading of its characters as bytes of another page ("Þú ert"
  // as "ПО ert"): valid UTF-8 of Latin letters alone is Western European text
  // unless that reading is clearly Russian ("Ïðèâåò").
  const Chain& bestPrefix = bases_[best.s->base].prefix;
  const bool readsLayerBytes = bestPrefix.size() == 1 && bestPrefix[0].kind == StepKind::Utf8Layer;
  const bool unclearInUtf8 = strictUtf8 && utf8Counts.multibyte >= kUtf8NoCoincidence && !undoesMojibake &&
                             (best.s->perm != 0 || readsLayerBytes) &&
                             leadOverStanding < required + (capitalsMended ? 0.0 : kDictionaryLead);
  // Nor does one that only takes letters away, turning them into signs
  // ("-- Г.Фильдинг" as "-- ‚.‘ильдинг"), unless it brings words into the
  // dictionary: the model merely likes an unknown name the less for them.
  const bool takesLettersAway = (!utf8 || (strictUtf8 && !undoesMojibake)) && !bringsKnownWords &&
                                LettersBecomeSignsOnly(atStanding->c.output, best.c.output);
  // Nor, unless it leads clearly, one that changes only words the
  // dictionary knows in neither reading (names, typos: "Кемпбелл - челвоек"
  // as "Сеотченн - бенюрем") and sets no casing right: the letter model
  // alone speaks for it, and must lead as the dictionary alone must.
  const bool mendsNoWord = !utf8 && best.c.casingFaults >= atStanding->c.casingFaults &&
                           leadOverStanding < required + kDictionaryLead &&
                           EditsUnknownWordsOnly(atStanding->c.output, best.c.output);
  // Nor one that only makes a capital of a dash, bullet or ellipsis glued
  // before a word the dictionary knows ("—да, конечно" as "Зда, конечно",
  // "•в квадрате" as "Ев квадрате"): people glue such signs to words, and
  // few words that Mac Cyrillic's Ч Ц Х Е begin (the capitals those signs
  // are) are words without them.
  const bool capitalsBeforeWords = !utf8 && CapitalsOnlyReplaceSignsBeforeWords(atStanding->c.output, best.c.output);
  // Nor one that only changes words glued to signs, unmaking each ("—Этот"
  // as "‘Отот", "…Южный" as "Еёжный"): the dictionary is not asked about
  // such words, and the model likes the one about as well as the other.
  const bool unmakesGluedWords = !utf8 && best.s != standing && !bringsKnownWords &&
                                 UnmakesGluedWordsOnly(atStanding->c.output, best.c.output, best.c.conversions >= 2);
  // Nor one that reads every letter as the text stands but in the other
  // case, whatever signs it makes letters of or letters of signs ("свежий,
  // € № последний" as "СВЕЖИЙ, ‚ а ПОСЛЕДНИЙ"), unless it sets casing right:
  // letters tell the code page, and case alone tells none.
  const bool flipsCaseOnly = !sameLetters && best.s != standing &&
                             best.c.casingFaults >= atStanding->c.casingFaults &&
                             FlipsCaseOnly(atStanding->c.output, best.c.output);
  // Nor, where the text reads as Russian, one that only reads signs standing
  // alone or before a full stop as letters and brings no word ("5 €." as
  // "5 И."), unless those signs show Mac Cyrillic's capitals: the model
  // merely likes a letter there better than a sign.
  const bool lettersForLoneSigns = !utf8 && standingRussian && !bringsKnownWords && !oneLetterWordsMended &&
                                   !macCapitalsMended &&
                                   LoneSignsBecomeLettersOnly(atStanding->c.output, best.c.output);
  // Small letters in words that the dictionary knows none of ("эш
  // Firebird.") read as Russian to the letter model, yet a reading that
  // makes common words of all of them ("ни Firebird.") need not lead by
  // more than the margin: few texts hold nothing but rare words.
  const auto allSmall = [](std::string_view s) {
    return std::none_of(s.begin(), s.end(), [](char ch) {
      const auto b = static_cast<std::uint8_t>(ch);
      return IsCyrillic1251(b) && IsUpper1251(b);
    });
  };
  const bool commonWordsOfUnknown =
      !utf8 && best.s != standing && atStanding->c.knownLetters == 0 && atStanding->c.wordLetters > 0 &&
      best.c.wordLetters > 0 && best.c.knownLetters == best.c.wordLetters &&
      static_cast<std::size_t>(best.c.frequentLetters) == bestLetters.size() && allSmall(atStanding->c.output) &&
      allSmall(best.c.output);
  // Nor, in valid UTF-8 that holds words the dictionary knows, one that
  // brings none: correct lines beside lines of UTF-8 read as Windows-1251
  // read the better for a chain that turns the damaged lines into other
  // damage ("Мђ СЌС‚" for "Рђ СЌС‚"), the correct ones kept or garbled a
  // little ("§та строка" for "Эта строка"); such text is read part by part.
  // One that sets every word's casing right and loses no word needs none
  // ("папьЯменто": Mac Cyrillic's "я" read as Windows-1251); mojibake read
  // as other mojibake stays in mixed case ("МёМА").
  const bool losesWordsOfUtf8 =
      strictUtf8 && best.s != standing && atStanding->c.knownLetters > 0 &&
      (best.c.knownLetters < atStanding->c.knownLetters ||
       (best.c.knownLetters == atStanding->c.knownLetters && !(casingMended && best.c.casingFaults == 0)));
  const bool standingPreferred =
      readableAsItStands || takesLettersAway || flipsCaseOnly || lettersForLoneSigns || capitalsBeforeWords ||
      unmakesGluedWords || losesWordsOfUtf8 ||
      mendsNoWord || russifies || mixesCase ||
      unclearInUtf8 || (utf8 && standingRussian && OnlyLoneSignsBecomeLetters(atStanding->c.output, best.c.output)) ||
      (sameLetters ? best.c.casingFaults >= atStanding->c.casingFaults
                   : !oneLetterWordsMended &&
                         ((!utf8 && best.c.letterScore <= standing->letterScore + capitalsCredit && !knownWordsMended &&
                           !commonWordsOfUnknown) ||
                          (leadOverStanding < required && standingRussian && !commonWordsOfUnknown)));
  // Mac Cyrillic's capitals given back outweigh all of these: the signs they were are no Russian.
  const bool bestIsStanding = best.s == standing || (standingPreferred && !macCapitalsMended);
  // Capitals of KOI8-R read as Windows-1251 can pass for Bulgarian; a
  // conversion into far more words the dictionary knows tells them apart.
  const bool convertsToKnownWords = best.s != standing && best.c.wordLetters > 0 &&
                                    best.c.dictionary >= atStanding->c.dictionary + settings_.minDictionary;
  // Words in mixed case all through the text ("рЙФБ рШАТБ": KOI8-R read as
  // Windows-1251) that a reading sets right speak for it even where the
  // model knows its words poorly (names, terms).
  const bool mendsCasing = !utf8 && best.c.casingFaults == 0 && atStanding->c.casingFaults >= 2 &&
                           2 * atStanding->c.casingFaults >= CountWords(atStanding->c.output);
  // The lead over the next reading that the gate below asks for: less
  // where leaving the text alone keeps nothing readable.
  const bool unreadableAsItStands = !utf8 && !standingRussian && atStanding->c.knownLetters == 0;
  // Two wrong conversions take three steps to undo (two where the text was
  // Windows-1251). Such a chain gets the smaller lead too where the text
  // holds signs that no Russian text holds or words in mixed case ("Х®Ѕ."
  // is "раз."): a short text of Russian letters alone may be Bulgarian or a
  // slip ("във", "дге"), which three steps make many a word of. Where the
  // text holds them and the reading makes known words of every word, the
  // lead may be smaller still: a typist's slip or a sign glued to a word
  // ("ща", "•в") makes neither. Only text that reads as nothing is scanned
  // for such signs.
  const bool unlikeRussian = unreadableAsItStands && (atStanding->c.casingFaults > 0 ||
                                                      HoldsNoRussianSign(atStanding->c.output));
  const bool knownWordsOfUnlike =
      unlikeRussian && best.c.wordLetters > 0 && best.c.knownLetters == best.c.wordLetters;
  double needed = required;
  if (unreadableAsItStands && (best.c.conversions <= 2 || (best.c.conversions == 3 && unlikeRussian))) {
    needed = marginFor(knownWordsOfUnlike ? settings_.marginShortUnlikeRussian : settings_.marginShortUnreadable);
  }
  // A letter or two can make a Russian text pass for Ukrainian: KOI8-R's
  // capital Ё read as Windows-1251 is "і" ("ДАЁТ" as "дбіф"), ISO 8859-5's
  // П is "ї" ("Путь" as "їгвм"). One conversion into words the dictionary
  // knows tells such a text from Ukrainian; longer chains do not, for they
  // can bend Ukrainian into Russian words ("типів" into "типов").
  const bool oneStepToKnownWords = convertsToKnownWords && best.c.conversions == 1;
  // Nor do they bend a whole text of five letters or more, each letter as
  // another, into words the dictionary knows, all of them ("ВХЖЕТ ПВНЕОБ.
  // ЇБЛЙН" is "буфер обмена. Таким" after two wrong conversions).
  const auto readsAllOverAsKnownWords = [&] {
    return !utf8 && best.s != standing && best.c.wordLetters >= 5 && best.c.knownLetters == best.c.wordLetters &&
           ReadsAllOverAsOtherLetters(atStanding->c.output, best.c.output);
  };
  // Nor is text Bulgarian that a conversion reads far better, letter for
  // letter, than the letter model reads it as it stands: KOI8-R's capitals
  // read as Windows-1251 ("оетбурпъобоощк бфтйвхф" for "НЕРАСПОЗНАННЫЙ
  // АТРИБУТ"). Bulgarian, which the model of Russian knows fairly well, trails
  // no reading by half as much.
  const auto farAheadOfBulgarian = [&] {
    return best.s != standing &&
           best.c.score - atStanding->c.score >=
               kBulgarianLeadPerLetter * static_cast<double>(FoldedLetters(atStanding->c.output).size());
  };
  // Text that is UTF-8 but for "?" where a strict reading lost a byte
  // reads as it stands, but for those bytes: no Ukrainian or Bulgarian look
  // of it speaks against putting them back.
  const bool putsBackLostBytesOnly =
      undoesMojibake && best.s->perm == 0 && bases_[best.s->base].prefix == Chain{{StepKind::Utf8, 'A', 0}};
  // The rules of other languages read UTF-8 in Windows-1251, each character
  // it lacks marked: KOI8-R read as DOS 866 is frames around a letter or two
  // ("є┼╟╧─╬╤" for "Сегодня"), no Ukrainian word "є".
  std::string_view forRules = bytes;
  if (utf8) {
    rulesText_.assign(bases_[1].bytes);
    for (const KeptChar& k : bases_[1].kept) rulesText_[k.at] = static_cast<char>(kLacked1251);
    forRules = rulesText_;
  }
  bool standingFirst = false;
  auto leaveAlone = [&](Verdict v, std::string why) {
    result.verdict = v;
    result.reason = std::move(why);
    standingFirst = v == Verdict::AlreadyReadable;
  };
  // UTF-8 read as Western European text is Latin letters too ("Ð¡Ð¼ÐµÐ½Ð°"):
  // the valid UTF-8 that undoing that reading finds outweighs their look.
  if ((utf8 && utf8Western && !undoesMojibake) || (!utf8 && IsWesternEuropean8(bytes))) {
    leaveAlone(utf8 ? Verdict::AlreadyReadable : Verdict::NoConfidentConversion, "Western European text");
  } else if (!putsBackLostBytesOnly && !oneStepToKnownWords &&
             IsUkrainian1251(forRules) && !readsAllOverAsKnownWords()) {
    leaveAlone(Verdict::AlreadyReadable, "Ukrainian text");
  } else if (!putsBackLostBytesOnly && !convertsToKnownWords &&
             IsBulgarian1251(forRules) && !farAheadOfBulgarian()) {
    leaveAlone(Verdict::AlreadyReadable, "Bulgarian text");
  } else if (undoesMojibake && LeavesUtf8Layer(best.c.output)) {
    // Two layers, the inner of which lost bytes that no reading puts back:
    // undoing the outer alone is no text either.
    leaveAlone(Verdict::NoConfidentConversion,
               "the best reading undoes one layer of UTF-8 read as a code page and leaves another, which lost bytes");
  } else if (undoesMojibake || loneLetterRead) {
    result.verdict = Verdict::Apply;
  } else if (bestIsStanding) {
    if (utf8 && standingRussian) {
      // Russian UTF-8 is written in Windows-1251 for the window; its text is the input itself.
      result.verdict = Verdict::Apply;
      standingFirst = true;
    } else if (utf8) {
      leaveAlone(Verdict::AlreadyReadable, "readable UTF-8");
    } else if (standingRussian) {
      leaveAlone(Verdict::AlreadyReadable, "the text reads as Russian already");
    } else if (capitalsBeforeWords && looksRussian(best)) {
      // The two readings differ only in those signs: the text reads as well as it stands.
      leaveAlone(Verdict::AlreadyReadable, "the best reading only makes capitals of signs glued before words");
    } else if (takesLettersAway) {
      leaveAlone(Verdict::NoConfidentConversion, "the best reading only turns letters into signs");
    } else if (mendsNoWord) {
      leaveAlone(Verdict::NoConfidentConversion,
                 "the best reading changes only words the dictionary knows in neither reading, and its lead is too small");
    } else {
      leaveAlone(Verdict::NoConfidentConversion, "no reading looks like Russian");
    }
  } else if (!looksRussian(best) && !(mendsCasing && best.s->average >= settings_.minShortAverage)) {
    if (utf8) {
      leaveAlone(Verdict::AlreadyReadable, "readable UTF-8");
    } else {
      leaveAlone(Verdict::NoConfidentConversion, "no reading looks like Russian");
    }
  } else if (strictUtf8 && best.s->base == standingBase_ && best.s->perm != 0 &&
             AbbreviationsOnly(atStanding->c.output)) {
    // Valid UTF-8 of short words in capitals ("ОГРН", "ПФР, ФНС, ФСС") is
    // abbreviations as it stands: the program that wrote it knew its
    // characters, and a conversion inside it only makes other words of
    // them ("СЮДА", "Вка, кли, кии"), however well the model likes those.
    leaveAlone(Verdict::AlreadyReadable, "readable UTF-8 of capitals, perhaps abbreviations");
  } else if (!utf8 && best.c.frequentBonus == 0 &&
             (best.c.knownLetters == 0 ||
              (leadOverStanding < required + kAbbreviationLead &&
               !(bestLetters.size() >= 5 && best.c.knownLetters == best.c.wordLetters))) &&
             (FewCapitalsOnly(atStanding->c.output) || AbbreviationsOnly(atStanding->c.output))) {
    // "ЕНВД", "ПАО": as likely an abbreviation as a word read in the wrong
    // code page ("ембд", "ста"), unless the reading makes common words
    // ("для", "и в"), known words far ahead, or known words of five letters
    // or more ("ЕТХОДБ," as "ерунда,"), which few abbreviations read as.
    leaveAlone(Verdict::NoConfidentConversion, "a few capitals, perhaps an abbreviation, that no reading makes a common word");
  } else if (!HasTwoLetters(bestLetters)) {
    // "шшш", "ааааа": one letter over and over says nothing of the code page,
    // whatever the model makes of it; valid UTF-8 reads as it stands ("1–5",
    // not "1Ц5").
    if (strictUtf8) {
      leaveAlone(Verdict::AlreadyReadable, "readable UTF-8");
    } else {
      leaveAlone(Verdict::NoConfidentConversion, "too few different letters to judge");
    }
  } else if (!utf8 && best.c.wordLetters == 0 && !LettersAreOneLetterWordsOnly(best.c.output)) {
    // "в. В. ° в. х." for "т. е. и т. д.": initials and abbreviations of one
    // letter give the dictionary nothing and the model too little.
    leaveAlone(Verdict::NoConfidentConversion, "no word of two letters or more, and letters that are no words alone");
  } else if (!utf8 && best.s != standing && rival != nullptr && rival->s != standing &&
             StartingCapitalsApartOnly(atStanding->c.output, best.c.output) &&
             StartingCapitalsApartOnly(best.c.output, rival->c.output) &&
             rival->c.knownLetters >= best.c.knownLetters) {
    // Readings apart from the text as it stands, and from each other, only
    // in the capitals that start its words, each into words the dictionary
    // knows as well ("Плик" as "Алик" or "Клик": a Bulgarian word), are a
    // guess at those capitals, which the model knows poorly.
    leaveAlone(Verdict::NoConfidentConversion, "the readings differ only in the capitals that start words");
  } else if (result.margin < needed && readsLayerBytes) {
    // Characters that no reading of their bytes makes Russian clearly enough read as they stand.
    leaveAlone(Verdict::AlreadyReadable, "readable UTF-8");
  } else if (result.margin < needed) {
    std::string alternative = rival->c.chain.empty() ? std::string("the text as it stands") : ChainText(rival->c.chain);
    while (!alternative.empty() && alternative.back() == ' ') alternative.pop_back();
    std::string preview = Win1251ToText(std::string_view(rival->c.output).substr(0, 40), {});
    std::replace_if(preview.begin(), preview.end(), [](char ch) { return ch >= 0 && ch < ' '; }, ' ');  // one line
    char figures[64];
    std::snprintf(figures, sizeof figures, " is within %.1f of it (%.1f needed)", result.margin, needed);
    leaveAlone(Verdict::NoConfidentConversion, "too close to call: " + alternative + " (\"" + preview + "\")" + figures);
  } else {
    result.verdict = Verdict::Apply;
  }

  // A conversion that leaves characters no code page of these holds inside
  // its words ("У¢ажа¥мëй" read as "У?ажа?м?й": DOS 866 read as Windows-1252
  // by a reader that dropped what it lacked, which no reading undoes) is
  // half a reading, however the rest of it reads.
  if (result.verdict == Verdict::Apply && best.s != standing &&
      KeptInsideWords(best.c.output, bases_[best.s->base].kept) >= kHalfReadWords) {
    leaveAlone(Verdict::NoConfidentConversion,
               "the best reading leaves characters that no Cyrillic code page holds inside its words");
  }
  // Valid UTF-8 that is Cyrillic read as Western European, but for the
  // letters that reading lost, is no readable text, though nothing restores it.
  if (result.verdict == Verdict::AlreadyReadable && strictUtf8 && LostInWesternReading(decoded_[0])) {
    leaveAlone(Verdict::NoConfidentConversion,
               "UTF-8 read as Western European text that lost letters (\"\u00D1\uFFFD\"), which no reading tells apart");
  }
  if (result.verdict == Verdict::AlreadyReadable && strictUtf8 && EightBitLostInWesternReading(decoded_[0])) {
    leaveAlone(Verdict::NoConfidentConversion,
               "a code page read as Western European text that lost characters (\"\uFFFD\"), which no reading restores");
  }
  if (standingFirst && atStanding != ranked.begin()) {
    // The text as it stands goes first, and the margin is its own (negative when it is behind).
    std::rotate(ranked.begin(), atStanding, atStanding + 1);
    result.margin = std::numeric_limits<double>::infinity();
    for (std::size_t i = 1; i < ranked.size(); ++i) {
      if (ReadDifferently(ranked[i].c.output, ranked[0].c.output)) {
        result.margin = ranked[0].c.score - ranked[i].c.score;
        break;
      }
    }
  }
  for (std::size_t i = 0; i < ranked.size() && result.candidates.size() < kMaxCandidates; ++i) {
    Candidate& c = ranked[i].c;
    if (c.chain.empty()) {
      c.text = std::string(bytes);
    } else {
      std::vector<KeptChar> kept = bases_[ranked[i].s->base].kept;
      KeepReadingChars(c.chain, c.output, kept);
      c.text = Win1251ToText(c.output, kept);
    }
    // Readings that set aside the same frames ("dos—>win" of the bytes and of
    // the text with its frames set aside, or "dos=>win") are one, and so are
    // readings apart only in characters that Windows-1251 lacks: the
    // candidates are told apart by their Windows-1251 text.
    if (std::any_of(result.candidates.begin(), result.candidates.end(),
                    [&](const Candidate& o) { return o.output == c.output; })) {
      continue;
    }
    result.candidates.push_back(std::move(c));
  }
  result.utf8Input = utf8;
  return result;
}

std::string StepText(const Step& step) {
  static const char* const names[5] = {"win", "koi", "dos", "iso", "mac"};
  auto name = [](char code) {
    if (code == kWesternPage) return "lat";
    if (code == kDosLatinPage) return "437";
    return (code >= 'A' && code <= 'E') ? names[code - 'A'] : "?";
  };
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

const std::array<char32_t, 128>* CharsLastReadingKeeps(const Chain& chain) {
  if (chain.empty()) return nullptr;
  const Step& last = chain.back();
  if ((last.kind != StepKind::Table && last.kind != StepKind::Standard) || last.to != 'A') return nullptr;
  // By the step's kind and page, made on first need.
  static std::array<std::array<char32_t, 128>, 10> lacking{};
  static std::array<std::once_flag, 10> made;
  const std::size_t slot = (last.kind == StepKind::Table ? 0 : 5) + static_cast<std::size_t>(last.from - 'A');
  std::call_once(made[slot], [&] {
    const std::uint8_t* t = StepTable(last);
    for (int b = 0x80; b < 256; ++b) {
      const char32_t c = CodePageChar(last.from, static_cast<std::uint8_t>(b));
      if (c != 0 && EncFun::UnicodeToWin1251(c) < 0) lacking[slot][t[b] - 0x80u] = c;
    }
  });
  return &lacking[slot];
}

void KeepReadingChars(const Chain& chain, std::string& out, std::vector<KeptChar>& kept) {
  const std::array<char32_t, 128>* keeps = CharsLastReadingKeeps(chain);
  if (keeps == nullptr) return;
  const std::array<char32_t, 128>& of = *keeps;
  std::vector<KeptChar> read;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(out[i]);
    if (b < 0x80 || of[b - 0x80u] == 0) continue;
    read.push_back({static_cast<std::uint32_t>(i), of[b - 0x80u]});
    out[i] = '?';
  }
  if (read.empty()) return;
  std::vector<KeptChar> merged;
  merged.reserve(kept.size() + read.size());
  std::merge(kept.begin(), kept.end(), read.begin(), read.end(), std::back_inserter(merged),
             [](const KeptChar& a, const KeptChar& b) { return a.at < b.at; });
  kept = std::move(merged);
}

namespace {

// Applies a chain, keeping beside the Windows-1251 bytes the characters they lack.
bool ApplyChainKeeping(std::string_view bytes, const Chain& chain, std::string& out, std::vector<KeptChar>& kept,
                       const Dictionary* words) {
  out.assign(bytes);
  kept.clear();
  std::vector<char32_t> cps;
  char layerPage = 0;  // the code page a layer wrote `out` in; 0: none did
  bool resolvesLost = false;  // a layer marked letters lost to "�" or "?"
  for (const Step& s : chain) {
    switch (s.kind) {
      case StepKind::Table:
      case StepKind::Standard: {
        // Characters kept beside the bytes sit on low bytes, which no table moves.
        const std::uint8_t* t = StepTable(s);
        for (char& ch : out) ch = static_cast<char>(t[static_cast<std::uint8_t>(ch)]);
        layerPage = 0;
        break;
      }
      case StepKind::Utf8Layer: {
        cps.clear();
        if (!kept.empty()) return false;
        // Bytes that make no UTF-8 have no byte in the page (layers keep a
        // character cut short at their end as they read it).
        DecodeUtf8Lenient(out, cps);
        if (layerPage != 0) ReadEscapedBytesIn(cps, layerPage);
        std::string next;
        int restored = 0;
        const bool marks = s.from == kWesternPage && MarksLostLetters(s.to);
        // Letters a layer before marked, in one that is UTF-8 read as Windows-1251 again.
        if (resolvesLost && s.from >= 'A' && s.from <= 'E') {
          if (ChooseLostInLayer(cps, s.from) < 0) return false;
          resolvesLost = false;
        }
        if (!(marks ? EncodeWesternMarkingLost(cps, next, restored, s.to == kDroppedLetters)
                    : EncodeLayer(cps, s.from, next, restored))) {
          return false;
        }
        resolvesLost = resolvesLost || marks;
        out = std::move(next);
        layerPage = s.from;
        break;
      }
      case StepKind::Utf8: {
        if (!kept.empty()) return false;
        cps.clear();
        if (s.from == 'A') {
          std::string filled;
          FillLostBytes(out, filled);
          out = std::move(filled);
          layerPage = 'A';
        }
        DecodeUtf8Lenient(out, cps);
        if (layerPage != 0) ReadEscapedBytesIn(cps, layerPage);
        layerPage = 0;
        std::string next;
        EncodeCodePageKeeping(cps, 'A', next, kept);
        out = std::move(next);
        break;
      }
    }
  }
  KeepReadingChars(chain, out, kept);
  if (resolvesLost) ResolveLostLetters(out, kept, words);
  return true;
}

}  // namespace

bool ReadsAsItStands(const Chain& chain) { return chain.empty() || chain == Chain{{StepKind::Utf8, 0, 0}}; }

bool ApplyChain(std::string_view bytes, const Chain& chain, std::string& out, const Dictionary* words) {
  std::vector<KeptChar> kept;
  return ApplyChainKeeping(bytes, chain, out, kept, words);
}

bool ApplyChainText(std::string_view bytes, const Chain& chain, std::string& text, const Dictionary* words) {
  if (chain.empty()) {
    text.assign(bytes);
    return true;
  }
  std::string out;
  std::vector<KeptChar> kept;
  if (!ApplyChainKeeping(bytes, chain, out, kept, words)) return false;
  text = Win1251ToText(out, kept);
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
