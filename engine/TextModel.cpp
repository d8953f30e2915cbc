#include "TextModel.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "RunState.h"
#include "WordList.h"

namespace EncFun::detail {

namespace {

// The word list as an automaton over the key of each mapped byte (the first
// byte OR 0x20, the rest OR the case mask), read in 33 classes: the 32 small
// letters and everything else. It walks every byte of a word without an early
// exit, so that scoring a word takes no branch on its letters; a word is in
// the list when the walk ends in an accepting state. No stem is a prefix of
// another entry, so after a stem only the stem loop follows (letters, up to
// the word's end).
class WordAutomaton {
 public:
  static constexpr int kClasses = 33;
  static constexpr std::uint8_t kOther = 32;
  static constexpr std::uint32_t kDeadOffset = kClasses;  // the dead state is row 1

  WordAutomaton() {
    struct Node {
      std::array<int, 32> next;
      bool word = false, stem = false;
      Node() { next.fill(-1); }
    };
    std::vector<Node> trie(1);
    for (const char* entry : WordList) {
      int node = 0;
      const auto* e = reinterpret_cast<const std::uint8_t*>(entry);
      for (; *e != 0 && *e != '.'; ++e) {
        int next = trie[static_cast<std::size_t>(node)].next[*e - 0xE0];
        if (next < 0) {
          next = static_cast<int>(trie.size());
          trie[static_cast<std::size_t>(node)].next[*e - 0xE0] = next;
          trie.emplace_back();
        }
        node = next;
      }
      (*e == '.' ? trie[static_cast<std::size_t>(node)].stem : trie[static_cast<std::size_t>(node)].word) = true;
    }
    // Rows: the root first, the dead state, the trie's other nodes that do not
    // accept, then every accepting one and the stem loop last.
    const int count = static_cast<int>(trie.size());
    std::vector<int> row(static_cast<std::size_t>(count));
    int next = 0;
    row[0] = next++;
    const int dead = next++;
    for (int n = 1; n < count; ++n)
      if (!trie[static_cast<std::size_t>(n)].word && !trie[static_cast<std::size_t>(n)].stem)
        row[static_cast<std::size_t>(n)] = next++;
    firstAccepting_ = static_cast<std::uint32_t>(next);
    for (int n = 1; n < count; ++n)
      if (trie[static_cast<std::size_t>(n)].word || trie[static_cast<std::size_t>(n)].stem)
        row[static_cast<std::size_t>(n)] = next++;
    const int stemLoop = next++;

    next_.assign(static_cast<std::size_t>(next * kClasses), static_cast<std::uint16_t>(dead * kClasses));
    const auto set = [&](int from, int cls, int to) {
      next_[static_cast<std::size_t>(from * kClasses + cls)] = static_cast<std::uint16_t>(to * kClasses);
    };
    for (int n = 0; n < count; ++n) {
      const Node& node = trie[static_cast<std::size_t>(n)];
      for (int k = 0; k < 32; ++k) {
        if (node.stem) set(row[static_cast<std::size_t>(n)], k, stemLoop);
        else if (node.next[static_cast<std::size_t>(k)] >= 0)
          set(row[static_cast<std::size_t>(n)], k, row[static_cast<std::size_t>(node.next[static_cast<std::size_t>(k)])]);
      }
    }
    for (int k = 0; k < 32; ++k) set(stemLoop, k, stemLoop);
    firstAccepting_ *= kClasses;
    stemLoop_ = static_cast<std::uint32_t>(stemLoop * kClasses);
  }

  // The class of a key byte.
  static std::uint8_t ClassOf(std::uint8_t key) { return key >= 0xE0 ? static_cast<std::uint8_t>(key - 0xE0) : kOther; }

  // Walks a word whose bytes are read through the class tables of the first
  // byte and of the rest; returns its length when the list knows it, else 0.
  std::int32_t Walk(const std::uint8_t* word, std::int32_t length, const std::uint8_t* firstClass,
                    const std::uint8_t* restClass) const {
    if (length > kLongWord) return WalkLong(word, length, firstClass, restClass);
    std::uint32_t state = next_[firstClass[word[0]]];
    for (std::int32_t i = 1; i < length; ++i) state = next_[state + restClass[word[i]]];
    return state >= firstAccepting_ ? length : 0;
  }

  // A text without spaces is one word of any length, walked once for every
  // map the search tries: a long word stops as soon as its fate is known.
  // Past the dead state nothing is known; past a stem, the word is known
  // when every byte after its first is a letter, which the caller may know
  // from the set of those bytes (allRestLetters < 0: not known).
  std::int32_t WalkLong(const std::uint8_t* word, std::int32_t length, const std::uint8_t* firstClass,
                        const std::uint8_t* restClass, int allRestLetters = -1) const {
    std::uint32_t state = next_[firstClass[word[0]]];
    for (std::int32_t i = 1; i < length; ++i) {
      state = next_[state + restClass[word[i]]];
      if ((i & 15) == 0) {
        if (state == kDeadOffset) return 0;
        if (state == stemLoop_ && allRestLetters >= 0) return allRestLetters != 0 ? length : 0;
      }
    }
    return state >= firstAccepting_ ? length : 0;
  }

  static constexpr std::int32_t kLongWord = 64;

  // Four words of one length at once: four independent walks, so that the
  // processor overlaps their loads.
  void Walk4(const std::uint8_t* const (&words)[4], std::int32_t length, const std::uint8_t* firstClass,
             const std::uint8_t* restClass, std::int32_t (&found)[4]) const {
    std::uint32_t s0 = next_[firstClass[words[0][0]]], s1 = next_[firstClass[words[1][0]]];
    std::uint32_t s2 = next_[firstClass[words[2][0]]], s3 = next_[firstClass[words[3][0]]];
    for (std::int32_t i = 1; i < length; ++i) {
      // Most words leave the list within two letters: stop when all four have.
      if (((s0 ^ kDeadOffset) | (s1 ^ kDeadOffset) | (s2 ^ kDeadOffset) | (s3 ^ kDeadOffset)) == 0) break;
      s0 = next_[s0 + restClass[words[0][i]]];
      s1 = next_[s1 + restClass[words[1][i]]];
      s2 = next_[s2 + restClass[words[2][i]]];
      s3 = next_[s3 + restClass[words[3][i]]];
    }
    found[0] = s0 >= firstAccepting_ ? length : 0;
    found[1] = s1 >= firstAccepting_ ? length : 0;
    found[2] = s2 >= firstAccepting_ ? length : 0;
    found[3] = s3 >= firstAccepting_ ? length : 0;
  }

 private:
  std::vector<std::uint16_t> next_;  // by row offset (row * kClasses) + class, the next row's offset
  std::uint32_t firstAccepting_ = 0; // offset of the first accepting row
  std::uint32_t stemLoop_ = 0;       // offset of the stem loop's row
};

const WordAutomaton& Automaton() {
  static const WordAutomaton automaton;
  return automaton;
}

// The classes of the keys that map makes of every source byte: of a word's
// first byte, and of the others under the case mask.
struct TKeyClasses {
  std::uint8_t first[256];
  std::uint8_t rest[256];

  TKeyClasses(const std::uint8_t* map, std::uint8_t mask) {
    for (int b = 0; b < 256; ++b) {
      const std::uint8_t m = map[b];
      first[b] = WordAutomaton::ClassOf(static_cast<std::uint8_t>(m | 0x20));
      rest[b] = WordAutomaton::ClassOf(static_cast<std::uint8_t>(m | mask));
    }
  }
};

}  // namespace

void BuildTextModel(const std::uint8_t* text, TTextModel& model) {
  model = TTextModel{};
  model.text = text;
  std::unordered_map<std::string_view, std::size_t> seen;
  std::vector<std::pair<const std::uint8_t*, std::int32_t>> spans;
  const std::uint8_t* p = text;
  while (*p != 0) {
    // As the scoring reads it: the first byte always belongs to the word,
    // the word then runs up to a space or the end.
    const std::uint8_t* start = p++;
    while (*p != ' ' && *p != 0) ++p;
    const auto length = static_cast<std::int32_t>(p - start);
    if (*p == ' ') ++p;
    for (const std::uint8_t* q = start; q < start + length; ++q)
      if (*q >= 0x80) {
        ++model.histogram[*q - 0x80];
        ++model.highCount;
      }
    // A word that starts below 0x80 neither shapes nor matches under any map.
    if (*start < 0x80) continue;
    const std::string_view key(reinterpret_cast<const char*>(start), static_cast<std::size_t>(length));
    const auto [it, fresh] = seen.emplace(key, model.words.size());
    if (!fresh) {
      ++model.words[it->second].occurrences;
      continue;
    }
    TModelWord word;
    word.length = length;
    word.occurrences = 1;
    word.first = *start;
    for (std::int32_t i = 1; i < length; ++i) {
      const std::uint8_t b = start[i];
      if (b >= 0x80) word.rest[(b - 0x80) >> 6] |= std::uint64_t{1} << ((b - 0x80) & 63);
      else word.restHasLow = true;
    }
    model.words.push_back(word);
    spans.emplace_back(start, length);
  }
  // Shortest words first: the walks of one length follow each other, so the
  // loop over a word's bytes ends where the processor expects it.
  std::vector<std::size_t> order(model.words.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return model.words[a].length < model.words[b].length; });
  std::vector<TModelWord> sorted;
  sorted.reserve(order.size());
  for (const std::size_t i : order) {
    sorted.push_back(model.words[i]);
    if (spans[i].second > WordAutomaton::kLongWord) {
      sorted.back().offset = static_cast<std::size_t>(spans[i].first - text);
      continue;
    }
    sorted.back().offset = model.bytes.size();
    model.bytes.append(reinterpret_cast<const char*>(spans[i].first), static_cast<std::size_t>(spans[i].second));
    model.bytes += ' ';
  }
  model.words = std::move(sorted);
}

std::int32_t LookupWordMapped(const std::uint8_t* word, std::int32_t length, const std::uint8_t* map) {
  if (length <= 0) return 0;
  const TKeyClasses classes(map, DetectOptions.CaseMask);
  return Automaton().Walk(word, length, classes.first, classes.rest);
}

namespace {

// The source bytes that the map turns into the 33 letters of one case.
void Preimage(const std::uint8_t* inverse, int firstLetter, std::uint8_t yo, std::uint64_t (&bits)[2]) {
  // Two registers rather than an array indexed by the byte: no store waits
  // for the one before it.
  std::uint64_t low = 0, high = 0;
  const auto add = [&](std::uint8_t source) {
    const unsigned b = source - 0x80u;
    const std::uint64_t bit = std::uint64_t{1} << (b & 63);
    low |= b < 64 ? bit : 0;
    high |= b < 64 ? 0 : bit;
  };
  for (int t = firstLetter; t < firstLetter + 32; ++t) add(inverse[t]);
  add(inverse[yo]);
  bits[0] = low;
  bits[1] = high;
}

}  // namespace

TTextScore ScoreMapped(const TTextModel& model, const std::uint8_t* map, const std::uint8_t* inverse) {
  std::int32_t counts[128];
  for (int t = 0; t < 128; ++t) counts[t] = model.histogram[inverse[0x80 + t] - 0x80];
  // Source bytes that turn into something other than a small letter, and
  // into something other than a capital.
  std::uint64_t notSmall[2], notCapital[2];
  Preimage(inverse, 0xE0, 0xB8, notSmall);
  Preimage(inverse, 0xC0, 0xA8, notCapital);
  for (int i = 0; i < 2; ++i) {
    notSmall[i] = ~notSmall[i];
    notCapital[i] = ~notCapital[i];
  }
  TTextScore score = ScoreCounts(counts, model.highCount);

  const bool useLexicon = DetectOptions.UseLexicon;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(model.bytes.data());
  const WordAutomaton& automaton = Automaton();
  const TKeyClasses classes(map, DetectOptions.CaseMask);
  // No branch depends on a word's letters: the words are walked whole and
  // every figure is added as a product with a condition.
  const auto account = [&](const TModelWord& w, std::int32_t found) {
    const int first = CaseClass(map[w.first]);
    // Shapes 8/16 (one letter), 9 (capitals only after a capital), 10 and 18
    // (small letters only after a letter); a word that starts with a
    // non-letter is neither in the list nor shaped.
    // Bitwise, not short-circuit: the outcome varies from word to word.
    const int allSmall = ((w.rest[0] & notSmall[0]) | (w.rest[1] & notSmall[1])) == 0;
    const int allCapital = ((w.rest[0] & notCapital[0]) | (w.rest[1] & notCapital[1])) == 0;
    const int shaped = (first != 4) & !w.restHasLow & (allSmall | ((first == 1) & allCapital)) & (found == 0);
    score.LexiconLetters += found * w.occurrences;
    score.ShapedLetters += shaped * w.length * w.occurrences;
  };
  const std::size_t count = model.words.size();
  if (!useLexicon) {
    for (const TModelWord& w : model.words) account(w, 0);
    return score;
  }
  // The words are sorted by length: within a run of one length, four go
  // together; long words go one by one.
  std::uint64_t nonLetter[2] = {0, 0};  // source bytes that map to no letter after a word's first
  bool nonLetterKnown = false;
  for (std::size_t start = 0; start < count;) {
    const std::int32_t length = model.words[start].length;
    std::size_t end = start;
    while (end < count && model.words[end].length == length) ++end;
    std::size_t i = start;
    if (length > WordAutomaton::kLongWord) {
      if (!nonLetterKnown) {
        for (int b = 0x80; b < 0x100; ++b)
          if (classes.rest[b] == WordAutomaton::kOther) nonLetter[(b - 0x80) >> 6] |= std::uint64_t{1} << ((b - 0x80) & 63);
        nonLetterKnown = true;
      }
      for (; i < end; ++i) {
        const TModelWord& w = model.words[i];
        const int allRestLetters = !w.restHasLow && ((w.rest[0] & nonLetter[0]) | (w.rest[1] & nonLetter[1])) == 0;
        account(w, automaton.WalkLong(model.text + w.offset, length, classes.first, classes.rest, allRestLetters));
      }
    }
    for (; i + 4 <= end; i += 4) {
      const TModelWord* w = &model.words[i];
      const std::uint8_t* const words[4] = {bytes + w[0].offset, bytes + w[1].offset, bytes + w[2].offset,
                                            bytes + w[3].offset};
      std::int32_t found[4];
      automaton.Walk4(words, length, classes.first, classes.rest, found);
      for (int k = 0; k < 4; ++k) account(w[k], found[k]);
    }
    for (; i < end; ++i) {
      const TModelWord& w = model.words[i];
      account(w, automaton.Walk(bytes + w.offset, length, classes.first, classes.rest));
    }
    start = end;
  }
  return score;
}

}  // namespace EncFun::detail
