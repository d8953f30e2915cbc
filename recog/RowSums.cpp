#include "RowSums.h"

namespace kvrecog {

namespace {

// R rows at a time: the permutations are passed over once for every R rows,
// not once for every row. (Eight permutations at a time by AVX2, whose
// gathers fetch the log-probabilities, took as long on an AMD EPYC: 193
// against 205 microseconds for 34 rows of 11,779 permutations.)
template <std::size_t R>
void AddRows(const std::uint8_t* const* rows, const float* weights, const float* logUnigram, std::uint32_t* hashes,
             float* unigram, std::size_t count) {
  for (std::size_t p = 0; p < count; ++p) {
    std::uint32_t h = hashes[p];
    float u = unigram[p];
#pragma GCC unroll 8
    for (std::size_t r = 0; r < R; ++r) {
      const std::uint8_t symbol = rows[r][p];
      h = (h ^ symbol) * 16777619u;
      u += weights[r] * logUnigram[symbol];
    }
    hashes[p] = h;
    unigram[p] = u;
  }
}

}  // namespace

void AddSymbolRows(const std::uint8_t* const* rows, const float* weights, std::size_t rowCount,
                   const float* logUnigram, std::uint32_t* hashes, float* unigram, std::size_t count) {
  std::size_t r = 0;
  for (; r + 8 <= rowCount; r += 8) AddRows<8>(rows + r, weights + r, logUnigram, hashes, unigram, count);
  for (; r < rowCount; ++r) AddRows<1>(rows + r, weights + r, logUnigram, hashes, unigram, count);
}

}  // namespace kvrecog
