// The conversions the recogniser tries: the program's own tables, the
// standard tables of ordinary converters, and every distinct byte
// permutation that up to three of them make.
//
// The tables are built once, when the program is compiled (kv_bake_tables
// runs the Build functions below); the program reads them as linked-in data.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace kvrecog {

// What one step of a recovery chain does to the bytes.
enum class StepKind : std::uint8_t {
  Table,     // the program's own table from `from` to `to`
  Standard,  // the standard table from `from` to `to`
  Utf8,      // read the bytes as UTF-8 and write them in Windows-1251; with
             // `from` 'A', UTF-8 that a strict reading as Windows-1251 lost
             // bytes of and that was saved in it again (LostByteFill)
  Utf8Layer  // read the bytes as UTF-8 and write them in code page `from`,
             // undoing one "UTF-8 read as `from`"
};

struct Step {
  StepKind kind = StepKind::Table;
  char from = 0;  // 'A'..'E'; for Utf8Layer the code page the UTF-8 was read as, or a Latin page
  char to = 0;    // 'A'..'E'; unused by the UTF-8 steps
  bool operator==(const Step&) const = default;
};

// A byte permutation that keeps bytes below 0x80 and maps the high half onto
// itself, stored as its high half.
using HighPermutation = std::array<std::uint8_t, 128>;

// The standard table from `from` to `to` ('A'..'E', from != to): each byte goes
// to the byte of the same character in the other code page. Bytes whose
// character the other code page lacks are placed so that the table stays a
// permutation, preferring the program's own table's choice.
const std::array<std::uint8_t, 256>& StandardTable(char from, char to);

// The 256-byte table of a Table or Standard step.
const std::uint8_t* StepTable(const Step& step);

struct PermutationSet {
  // Distinct permutations reachable in 0..3 steps of one kind, shortest first;
  // entry 0 is the identity.
  std::span<const HighPermutation> perms;
  // The model symbol of each permutation's image of each high byte, a row
  // per byte: a text reads only the rows of the bytes it holds.
  std::span<const std::uint8_t> symbolsByByte;
  // The chain of each permutation (its steps, up to three) and its length.
  std::span<const std::array<Step, 3>> chains;
  std::span<const std::uint8_t> lengths;

  // The symbols of byte 0x80 + `high` under every permutation.
  const std::uint8_t* SymbolsOf(std::size_t high) const { return symbolsByByte.data() + high * perms.size(); }
};

// The one permutation set of the program (linked-in data).
const PermutationSet& Permutations();

// Builds the standard table from `from` to `to` (see StandardTable).
std::array<std::uint8_t, 256> BuildStandardTable(char from, char to);

// The storage of a permutation set built from scratch, as the build of the
// program does it.
struct PermutationStore {
  std::vector<HighPermutation> perms;
  std::vector<std::uint8_t> symbolsByByte;
  std::vector<std::array<Step, 3>> chains;
  std::vector<std::uint8_t> lengths;
  PermutationSet View() const { return {perms, symbolsByByte, chains, lengths}; }
};
PermutationStore BuildPermutations();

}  // namespace kvrecog
