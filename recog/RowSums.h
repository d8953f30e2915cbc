// What the recogniser first works out for every permutation of a text: the
// hash (FNV-1a) of the model symbols its bytes take under the permutation,
// and their log-probability by letter frequencies alone.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvrecog {

// The FNV-1a hash before any symbol.
constexpr std::uint32_t kRowHashStart = 2166136261u;

// Adds `rowCount` rows of the symbol table to the hashes and log-probabilities
// of `count` permutations. A row holds the symbol of one byte of the text
// under every permutation; its weight is how often the byte occurs. Each
// permutation adds the rows in their order, so the sums are the same
// however the rows are grouped.
void AddSymbolRows(const std::uint8_t* const* rows, const float* weights, std::size_t rowCount,
                   const float* logUnigram, std::uint32_t* hashes, float* unigram, std::size_t count);

}  // namespace kvrecog
