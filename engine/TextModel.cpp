#include "TextModel.h"

#include <array>
#include <unordered_map>

#include "RunState.h"
#include "WordList.h"

namespace EncFun::detail {

namespace {

// The word list as a trie over the 32 small letters. A word reaches an entry
// by its letters (the first one OR 0x20, the rest OR the case mask); no stem
// is a prefix of another entry, so a stem's node has no children.
class WordTrie {
 public:
  static constexpr std::int16_t kDead = -1;

  WordTrie() {
    nodes_.push_back(Node{});
    for (const char* entry : WordList) {
      std::int16_t node = 0;
      const auto* e = reinterpret_cast<const std::uint8_t*>(entry);
      for (; *e != 0 && *e != '.'; ++e) {
        std::int16_t next = nodes_[static_cast<std::size_t>(node)].next[*e - 0xE0];
        if (next == kDead) {
          next = static_cast<std::int16_t>(nodes_.size());
          nodes_[static_cast<std::size_t>(node)].next[*e - 0xE0] = next;
          nodes_.push_back(Node{});
        }
        node = next;
      }
      (*e == '.' ? nodes_[static_cast<std::size_t>(node)].stem : nodes_[static_cast<std::size_t>(node)].word) = true;
    }
  }

  std::int32_t Lookup(const std::uint8_t* word, std::int32_t length, const std::uint8_t* map) const {
    const std::uint8_t mask = DetectOptions.CaseMask;
    std::int16_t node = 0;
    for (std::int32_t i = 0; i < length; ++i) {
      const Node& n = nodes_[static_cast<std::size_t>(node)];
      const std::uint8_t b = map[word[i]];
      if (n.stem) {
        // The rest of the word after a stem must be letters.
        for (std::int32_t k = i; k < length; ++k)
          if (map[word[k]] < DetectOptions.LetterThreshold) return 0;
        return length;
      }
      const auto key = static_cast<std::uint8_t>(b | (i == 0 ? 0x20 : mask));
      if (key < 0xE0) return 0;
      node = n.next[key - 0xE0];
      if (node == kDead) return 0;
    }
    const Node& n = nodes_[static_cast<std::size_t>(node)];
    return n.stem || n.word ? length : 0;
  }

 private:
  struct Node {
    Node() { next.fill(kDead); }
    std::array<std::int16_t, 32> next;
    bool word = false;  // an entry ends here
    bool stem = false;  // a stem ends here
  };
  std::vector<Node> nodes_;
};

const WordTrie& Trie() {
  static const WordTrie trie;
  return trie;
}

}  // namespace

void BuildTextModel(const std::uint8_t* text, TTextModel& model) {
  model = TTextModel{};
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
    for (std::int32_t i = 1; i < length; ++i) {
      const std::uint8_t b = start[i];
      if (b >= 0x80) word.rest[(b - 0x80) >> 6] |= std::uint64_t{1} << ((b - 0x80) & 63);
      else word.restHasLow = true;
    }
    model.words.push_back(word);
    spans.emplace_back(start, length);
  }
  for (std::size_t i = 0; i < model.words.size(); ++i) {
    model.words[i].offset = static_cast<std::uint32_t>(model.bytes.size());
    model.bytes.append(reinterpret_cast<const char*>(spans[i].first), static_cast<std::size_t>(spans[i].second));
    model.bytes += ' ';
  }
}

std::int32_t LookupWordMapped(const std::uint8_t* word, std::int32_t length, const std::uint8_t* map) {
  return Trie().Lookup(word, length, map);
}

namespace {

// The source bytes that the map turns into the 33 letters of one case.
void Preimage(const std::uint8_t* inverse, int firstLetter, std::uint8_t yo, std::uint64_t (&bits)[2]) {
  bits[0] = bits[1] = 0;
  for (int t = firstLetter; t < firstLetter + 32; ++t) {
    const int b = inverse[t] - 0x80;
    bits[b >> 6] |= std::uint64_t{1} << (b & 63);
  }
  const int b = inverse[yo] - 0x80;
  bits[b >> 6] |= std::uint64_t{1} << (b & 63);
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
  const WordTrie& trie = Trie();
  for (const TModelWord& w : model.words) {
    const std::uint8_t* word = bytes + w.offset;
    const int first = CaseClass(map[word[0]]);
    // A word that starts with a non-letter is neither in the list nor shaped.
    if (first == 4) continue;
    if (useLexicon) {
      const std::int32_t found = trie.Lookup(word, w.length, map);
      if (found > 0) {
        score.LexiconLetters += found * w.occurrences;
        continue;
      }
    }
    // Shapes 8/16 (one letter), 9 (capitals only after a capital), 10 and 18
    // (small letters only after a letter).
    const bool allSmall = ((w.rest[0] & notSmall[0]) | (w.rest[1] & notSmall[1])) == 0 && !w.restHasLow;
    const bool shaped =
        allSmall || (first == 1 && ((w.rest[0] & notCapital[0]) | (w.rest[1] & notCapital[1])) == 0 && !w.restHasLow);
    if (shaped) score.ShapedLetters += w.length * w.occurrences;
  }
  return score;
}

}  // namespace EncFun::detail
