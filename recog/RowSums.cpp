#include "RowSums.h"

#include <immintrin.h>

#include <cstring>

namespace kvrecog {

namespace {

// R rows at a time, from permutation `from` on: the permutations are passed
// over once for every R rows, not once for every row.
template <std::size_t R>
void AddPlain(std::size_t from, const std::uint8_t* const* rows, const float* weights, const float* logUnigram,
              std::uint32_t* hashes, float* unigram, std::size_t count) {
  for (std::size_t p = from; p < count; ++p) {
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

// Eight permutations at a time, each as AddPlain adds it: a product and a
// sum rounded apart (no fused multiply-add), so the sums are the same.
template <std::size_t R>
__attribute__((target("avx2"))) void AddAvx2(const std::uint8_t* const* rows, const float* weights,
                                             const float* logUnigram, std::uint32_t* hashes, float* unigram,
                                             std::size_t count) {
  const __m256i prime = _mm256_set1_epi32(16777619);
  std::size_t p = 0;
  for (; p + 8 <= count; p += 8) {
    __m256i h = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hashes + p));
    __m256 u = _mm256_loadu_ps(unigram + p);
#pragma GCC unroll 8
    for (std::size_t r = 0; r < R; ++r) {
      std::uint64_t eight;
      std::memcpy(&eight, rows[r] + p, sizeof eight);
      const __m256i symbols = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(eight)));
      h = _mm256_mullo_epi32(_mm256_xor_si256(h, symbols), prime);
      const __m256 logs = _mm256_i32gather_ps(logUnigram, symbols, 4);
      u = _mm256_add_ps(u, _mm256_mul_ps(_mm256_set1_ps(weights[r]), logs));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(hashes + p), h);
    _mm256_storeu_ps(unigram + p, u);
  }
  AddPlain<R>(p, rows, weights, logUnigram, hashes, unigram, count);
}

template <std::size_t R>
void AddGroup(bool avx2, const std::uint8_t* const* rows, const float* weights, const float* logUnigram,
              std::uint32_t* hashes, float* unigram, std::size_t count) {
  if (avx2) {
    AddAvx2<R>(rows, weights, logUnigram, hashes, unigram, count);
  } else {
    AddPlain<R>(0, rows, weights, logUnigram, hashes, unigram, count);
  }
}

bool Avx2Supported() {
  static const bool supported = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return supported;
}

void Add(bool avx2, const std::uint8_t* const* rows, const float* weights, std::size_t rowCount,
         const float* logUnigram, std::uint32_t* hashes, float* unigram, std::size_t count) {
  std::size_t r = 0;
  for (; r + 8 <= rowCount; r += 8) AddGroup<8>(avx2, rows + r, weights + r, logUnigram, hashes, unigram, count);
  for (; r < rowCount; ++r) AddGroup<1>(avx2, rows + r, weights + r, logUnigram, hashes, unigram, count);
}

}  // namespace

void AddSymbolRows(const std::uint8_t* const* rows, const float* weights, std::size_t rowCount,
                   const float* logUnigram, std::uint32_t* hashes, float* unigram, std::size_t count) {
  Add(Avx2Supported(), rows, weights, rowCount, logUnigram, hashes, unigram, count);
}

bool AddSymbolRowsAt(RowSumsLevel level, const std::uint8_t* const* rows, const float* weights,
                     std::size_t rowCount, const float* logUnigram, std::uint32_t* hashes, float* unigram,
                     std::size_t count) {
  if (level == RowSumsLevel::Avx2 && !Avx2Supported()) return false;
  Add(level == RowSumsLevel::Avx2, rows, weights, rowCount, logUnigram, hashes, unigram, count);
  return true;
}

}  // namespace kvrecog
