/*
 * Builds the set of byte permutations that chains of up to three conversions can produce, with the
 * model symbol of every image worked out in advance. Standard tables are made first, by matching
 * characters between code pages; a breadth-first search then composes them, or the program's own
 * tables from EncFun, step by step. The result's vectors for permutations, chains and lengths run
 * in parallel, and the symbol rows use the same index. Search order matters, because the first
 * chain to reach a permutation is the one kept.
 */
#include "Permutations.h"

#include <memory>
#include <string_view>
#include <unordered_set>

#include "EncFun.h"
#include "LetterModel.h"
#include "RecogData.h"

namespace kvrecog {

namespace {

using Table = std::array<std::uint8_t, 256>;

Table BuildStandard(int from, int to) {
  Table table{};
  for (int i = 0; i < 128; ++i) table[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  std::array<int, 256> target;
  target.fill(-1);
  std::array<bool, 256> taken{};
  // Like with like first.
  for (int x = 0x80; x < 0x100; ++x) {
    const char16_t u = data::kCodePageChars[from][x - 0x80];
    if (u == 0) continue;
    for (int y = 0x80; y < 0x100; ++y) {
      // Skipping taken bytes keeps the table one to one even if a character occurs twice in a code
      // page.
      if (data::kCodePageChars[to][y - 0x80] == u && !taken[static_cast<std::size_t>(y)]) {
        target[static_cast<std::size_t>(x)] = y;
        taken[static_cast<std::size_t>(y)] = true;
        break;
      }
    }
  }
  // A byte without a counterpart takes the program's own table's choice; when
  // that is taken, the walk follows the own table from the byte that took it,
  // which ends at a free byte because the own table is a permutation.
  const std::uint8_t* own = EncFun::RecodeTable(EncFun::CodeAt(from), EncFun::CodeAt(to));
  std::array<int, 256> takenBy;
  takenBy.fill(-1);
  for (int x = 0x80; x < 0x100; ++x) {
    if (target[static_cast<std::size_t>(x)] >= 0) takenBy[static_cast<std::size_t>(target[static_cast<std::size_t>(x)])] = x;
  }
  for (int x = 0x80; x < 0x100; ++x) {
    if (target[static_cast<std::size_t>(x)] >= 0) continue;
    int y = own[x];
    // For example, if own sends 0x90 to 0xA0 but 0xB5 already holds 0xA0, the next byte tried is
    // own[0xB5].
    for (int guard = 0; guard < 256 && taken[static_cast<std::size_t>(y)]; ++guard) {
      y = own[takenBy[static_cast<std::size_t>(y)]];
    }
    if (taken[static_cast<std::size_t>(y)]) {
      // A free byte must exist: x is still unplaced, so fewer than 128 of the 128 high targets are
      // taken.
      for (y = 0x80; taken[static_cast<std::size_t>(y)]; ++y) {
      }
    }
    target[static_cast<std::size_t>(x)] = y;
    taken[static_cast<std::size_t>(y)] = true;
    takenBy[static_cast<std::size_t>(y)] = x;
  }
  for (int x = 0x80; x < 0x100; ++x) {
    table[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(target[static_cast<std::size_t>(x)]);
  }
  return table;
}

// The diagonal stays all zero, so a step must have different `from` and `to`.
struct StandardTables {
  std::array<std::array<Table, 5>, 5> tables{};
  StandardTables() {
    for (int a = 0; a < 5; ++a) {
      for (int b = 0; b < 5; ++b) {
        if (a != b) tables[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)] = BuildStandard(a, b);
      }
    }
  }
  // Takes Table and Standard steps only. StepTable would read the linked-in standard tables, which
  // are themselves made from this build, so the search uses the ones held here.
  const std::uint8_t* Of(const Step& step) const {
    if (step.kind == StepKind::Table) return EncFun::RecodeTable(step.from, step.to);
    return tables[static_cast<std::size_t>(step.from - 'A')][static_cast<std::size_t>(step.to - 'A')].data();
  }
};

struct PermHash {
  std::size_t operator()(const HighPermutation& p) const {
    std::size_t h = 1469598103934665603ull;
    for (std::uint8_t b : p) h = (h ^ b) * 1099511628211ull;
    return h;
  }
};

}  // namespace

Table BuildStandardTable(char from, char to) { return BuildStandard(from - 'A', to - 'A'); }

PermutationStore BuildPermutations() {
  const auto standard = std::make_unique<StandardTables>();
  PermutationStore set;
  std::unordered_set<HighPermutation, PermHash> seen;
  auto add = [&](const HighPermutation& p, const std::array<Step, 3>& chain, std::uint8_t length) {
    // A repeat is dropped whole, which keeps the three vectors the same length.
    if (!seen.insert(p).second) return;
    set.perms.push_back(p);
    set.chains.push_back(chain);
    set.lengths.push_back(length);
  };
  HighPermutation identity{};
  for (std::size_t i = 0; i < 128; ++i) identity[i] = static_cast<std::uint8_t>(0x80 + i);
  // Added before any step so that index 0 means "unchanged", which the recogniser tests for.
  add(identity, {}, 0);

  // Every step of both kinds.
  std::vector<Step> steps[2];
  for (int k = 0; k < 2; ++k) {
    for (int a = 0; a < 5; ++a) {
      for (int b = 0; b < 5; ++b) {
        if (a != b) {
          steps[k].push_back({k == 0 ? StepKind::Table : StepKind::Standard, EncFun::CodeAt(a), EncFun::CodeAt(b)});
        }
      }
    }
  }
  // Breadth first, so that each permutation keeps its shortest chain; one
  // kind of table per chain.
  struct Partial {
    HighPermutation perm;
    std::array<Step, 3> chain;
  };
  std::vector<Partial> level[2];
  for (int k = 0; k < 2; ++k) level[k].push_back({identity, {}});
  // Pruning repeats is sound only within one kind of table.
  std::unordered_set<HighPermutation, PermHash> seenKind[2];
  for (int k = 0; k < 2; ++k) seenKind[k].insert(identity);
  for (std::uint8_t length = 1; length <= 3; ++length) {
    // Own tables go first at each length, so a permutation that both kinds reach in equally many
    // steps is recorded with the own-table chain.
    for (int k = 0; k < 2; ++k) {
      std::vector<Partial> next;
      for (const Partial& p : level[k]) {
        for (const Step& s : steps[k]) {
          const std::uint8_t* t = standard->Of(s);
          Partial q;
          // The new step acts on the earlier result: if p sends 0x80 to 0xC0 and t sends 0xC0 to
          // 0xE1, q.perm[0] is 0xE1.
          for (std::size_t i = 0; i < 128; ++i) q.perm[i] = t[p.perm[i]];
          q.chain = p.chain;
          // Slots past `length` keep default steps, which look like Table steps, so readers must
          // stop at the stored length.
          q.chain[length - 1] = s;
          add(q.perm, q.chain, length);
          // Tests this kind's own set, not whether add kept q: a permutation first found through
          // the other kind must still be extended here.
          if (seenKind[k].insert(q.perm).second && length < 3) next.push_back(q);
        }
      }
      level[k] = std::move(next);
    }
  }
  const std::size_t n = set.perms.size();
  set.symbolsByByte.resize(128 * n);
  for (std::size_t p = 0; p < n; ++p) {
    // Rows are n wide, so this waits until the search has fixed n; with n = 1000, byte 0x82 under
    // permutation 5 is at 2005.
    for (std::size_t b = 0; b < 128; ++b) set.symbolsByByte[b * n + p] = SymbolOfByte(set.perms[p][b]);
  }
  return set;
}

}  // namespace kvrecog
