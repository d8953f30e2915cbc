#include "RecodeBytes.h"

#include <immintrin.h>

#include <atomic>

// The zero-terminated conversions read whole aligned vectors, which may run
// past the terminating zero (never past the page that holds it, as strlen
// does). AddressSanitizer and ThreadSanitizer would take that for an overflow.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KV_CLANG_SANITIZER 1
#endif
#endif
#if defined(KV_CLANG_SANITIZER)
// clang: one attribute for either sanitizer.
#define KV_WHOLE_VECTOR_READS __attribute__((no_sanitize("address", "thread")))
#elif defined(__SANITIZE_ADDRESS__)
#define KV_WHOLE_VECTOR_READS __attribute__((no_sanitize_address))
#elif defined(__SANITIZE_THREAD__)
#define KV_WHOLE_VECTOR_READS __attribute__((no_sanitize_thread))
#else
#define KV_WHOLE_VECTOR_READS
#endif

namespace EncFun {

namespace {

// ---- scalar: the reference ------------------------------------------------

void BytesScalar(const std::uint8_t* src, std::uint8_t* dst, std::size_t n, const std::uint8_t* table) {
  for (std::size_t i = 0; i < n; ++i) dst[i] = table[src[i]];
}

std::size_t ZeroScalar(const std::uint8_t* src, std::uint8_t* dst, const std::uint8_t* table) {
  std::size_t i = 0;
  for (; src[i] != 0; ++i) dst[i] = table[src[i]];
  dst[i] = 0;
  return i;
}

// Converts bytes one by one until `src` is aligned to `align`; returns false
// (with the zero written) when the text ends first.
bool ScalarUntilAligned(const std::uint8_t*& src, std::uint8_t*& dst, std::size_t align, const std::uint8_t* table) {
  for (; reinterpret_cast<std::uintptr_t>(src) % align != 0; ++src, ++dst) {
    if (*src == 0) {
      *dst = 0;
      return false;
    }
    *dst = table[*src];
  }
  return true;
}

// ---- SSSE3 and AVX2: the high half as eight 16-byte nibble tables ---------
// A byte shuffle looks up 16 entries by the low nibble and gives zero where
// the index's sign bit is set. With y = v ^ 0x80, a high byte v has
// y = 16h + low (h = 0..7) and a byte below 0x80 has y's sign bit set.
// Subtracting 16 per table with signed saturation, index y - 16j is
// non-negative exactly for the tables j <= h, and stays negative for bytes
// below 0x80. Table j holds entries of block j XOR those of block j - 1, so
// the XOR of the looked-up entries telescopes to block h's entry. Bytes below
// 0x80 get zero from every table and are put back as they were.

struct TNibbleTables {
  alignas(16) std::uint8_t t[8][16];
  explicit TNibbleTables(const std::uint8_t* table) {
    for (int j = 0; j < 8; ++j)
      for (int i = 0; i < 16; ++i)
        t[j][i] = static_cast<std::uint8_t>(table[0x80 + 16 * j + i] ^ (j > 0 ? table[0x70 + 16 * j + i] : 0));
  }
};

struct TNibbleTables128 {
  __m128i t[8];
};

__attribute__((target("ssse3"))) TNibbleTables128 LoadNibbles128(const std::uint8_t* table) {
  const TNibbleTables tables(table);
  TNibbleTables128 n;
  for (int j = 0; j < 8; ++j) n.t[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(tables.t[j]));
  return n;
}

__attribute__((target("ssse3"), always_inline)) inline __m128i Lookup128(__m128i v, const TNibbleTables128& n) {
  const __m128i sixteen = _mm_set1_epi8(16);
  __m128i index = _mm_xor_si128(v, _mm_set1_epi8(static_cast<char>(0x80)));
  __m128i r = _mm_andnot_si128(_mm_cmplt_epi8(v, _mm_setzero_si128()), v);  // the low half as it is
#pragma GCC unroll 8
  for (int j = 0; j < 8; ++j) {
    r = _mm_xor_si128(r, _mm_shuffle_epi8(n.t[j], index));
    index = _mm_subs_epi8(index, sixteen);
  }
  return r;
}

__attribute__((target("ssse3"))) void BytesSsse3(const std::uint8_t* src, std::uint8_t* dst, std::size_t n,
                                                 const std::uint8_t* table) {
  const TNibbleTables128 t = LoadNibbles128(table);
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), Lookup128(v, t));
  }
  BytesScalar(src + i, dst + i, n - i, table);
}

__attribute__((target("ssse3"))) KV_WHOLE_VECTOR_READS std::size_t ZeroSsse3(const std::uint8_t* src,
                                                                            std::uint8_t* dst,
                                                                            const std::uint8_t* table) {
  const std::uint8_t* const start = src;
  if (!ScalarUntilAligned(src, dst, 16, table)) return static_cast<std::size_t>(src - start);
  const TNibbleTables128 t = LoadNibbles128(table);
  for (;; src += 16, dst += 16) {
    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(src));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) != 0) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), Lookup128(v, t));
  }
  return static_cast<std::size_t>(src - start) + ZeroScalar(src, dst, table);
}

struct TNibbleTables256 {
  __m256i t[8];
};

__attribute__((target("avx2"))) TNibbleTables256 LoadNibbles256(const std::uint8_t* table) {
  const TNibbleTables tables(table);
  TNibbleTables256 n;
  for (int j = 0; j < 8; ++j)
    n.t[j] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(tables.t[j])));
  return n;
}

__attribute__((target("avx2"), always_inline)) inline __m256i Lookup256(__m256i v, const TNibbleTables256& n) {
  const __m256i sixteen = _mm256_set1_epi8(16);
  __m256i index = _mm256_xor_si256(v, _mm256_set1_epi8(static_cast<char>(0x80)));
  // The low half as it is. Not a blendv on the sign bit: g++ 12 folds that
  // into a comparison of char with zero, never true under -funsigned-char.
  __m256i r = _mm256_andnot_si256(_mm256_cmpgt_epi8(_mm256_setzero_si256(), v), v);
#pragma GCC unroll 8
  for (int j = 0; j < 8; ++j) {
    r = _mm256_xor_si256(r, _mm256_shuffle_epi8(n.t[j], index));
    index = _mm256_subs_epi8(index, sixteen);
  }
  return r;
}

__attribute__((target("avx2"))) void BytesAvx2(const std::uint8_t* src, std::uint8_t* dst, std::size_t n,
                                               const std::uint8_t* table) {
  const TNibbleTables256 t = LoadNibbles256(table);
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), Lookup256(v, t));
  }
  BytesScalar(src + i, dst + i, n - i, table);
}

__attribute__((target("avx2"))) KV_WHOLE_VECTOR_READS std::size_t ZeroAvx2(const std::uint8_t* src,
                                                                          std::uint8_t* dst,
                                                                          const std::uint8_t* table) {
  const std::uint8_t* const start = src;
  if (!ScalarUntilAligned(src, dst, 32, table)) return static_cast<std::size_t>(src - start);
  const TNibbleTables256 t = LoadNibbles256(table);
  for (;; src += 32, dst += 32) {
    const __m256i v = _mm256_load_si256(reinterpret_cast<const __m256i*>(src));
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_setzero_si256())) != 0) break;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), Lookup256(v, t));
  }
  return static_cast<std::size_t>(src - start) + ZeroScalar(src, dst, table);
}

// ---- AVX-512 VBMI: the high half in two registers -------------------------
// A two-table byte permute looks up all 128 high entries at once by the low
// seven bits; the sign bit of each byte picks the result or the byte itself.

#define KV_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))

KV_AVX512 inline __m512i Lookup512(__m512i v, __m512i high0, __m512i high1) {
  return _mm512_mask2_permutex2var_epi8(high0, v, _mm512_movepi8_mask(v), high1);
}

KV_AVX512 void BytesAvx512(const std::uint8_t* src, std::uint8_t* dst, std::size_t n, const std::uint8_t* table) {
  const __m512i h0 = _mm512_loadu_si512(table + 0x80);
  const __m512i h1 = _mm512_loadu_si512(table + 0xC0);
  std::size_t i = 0;
  for (; i + 128 <= n; i += 128) {
    const __m512i a = _mm512_loadu_si512(src + i);
    const __m512i b = _mm512_loadu_si512(src + i + 64);
    _mm512_storeu_si512(dst + i, Lookup512(a, h0, h1));
    _mm512_storeu_si512(dst + i + 64, Lookup512(b, h0, h1));
  }
  for (; i < n; i += 64) {
    // Masked loads and stores touch only the bytes left.
    const std::size_t left = n - i;
    const __mmask64 k = left >= 64 ? ~__mmask64{0} : (__mmask64{1} << left) - 1;
    const __m512i v = _mm512_maskz_loadu_epi8(k, src + i);
    _mm512_mask_storeu_epi8(dst + i, k, Lookup512(v, h0, h1));
  }
}

KV_AVX512 KV_WHOLE_VECTOR_READS std::size_t ZeroAvx512(const std::uint8_t* src, std::uint8_t* dst,
                                                      const std::uint8_t* table) {
  const std::uint8_t* const start = src;
  if (!ScalarUntilAligned(src, dst, 64, table)) return static_cast<std::size_t>(src - start);
  const __m512i h0 = _mm512_loadu_si512(table + 0x80);
  const __m512i h1 = _mm512_loadu_si512(table + 0xC0);
  for (;; src += 64, dst += 64) {
    const __m512i v = _mm512_load_si512(src);
    const __mmask64 zeros = _mm512_testn_epi8_mask(v, v);
    if (zeros != 0) {
      const __mmask64 before = (zeros & (~zeros + 1)) - 1;  // bytes before the first zero
      _mm512_mask_storeu_epi8(dst, before, Lookup512(v, h0, h1));
      const auto length = static_cast<std::size_t>(__builtin_ctzll(zeros));
      dst[length] = 0;
      return static_cast<std::size_t>(src - start) + length;
    }
    _mm512_storeu_si512(dst, Lookup512(v, h0, h1));
  }
}

// ---- dispatch --------------------------------------------------------------

struct TKernels {
  void (*Bytes)(const std::uint8_t*, std::uint8_t*, std::size_t, const std::uint8_t*);
  std::size_t (*Zero)(const std::uint8_t*, std::uint8_t*, const std::uint8_t*);
};

constexpr TKernels kKernels[] = {
    {BytesScalar, ZeroScalar},
    {BytesSsse3, ZeroSsse3},
    {BytesAvx2, ZeroAvx2},
    {BytesAvx512, ZeroAvx512},
};

TRecodeLevel BestLevel() {
  for (auto level : {TRecodeLevel::Avx512Vbmi, TRecodeLevel::Avx2, TRecodeLevel::Ssse3})
    if (RecodeLevelSupported(level)) return level;
  return TRecodeLevel::Scalar;
}

// Chosen on first use; conversions may run on several threads.
std::atomic<const TKernels*> gKernels{nullptr};

const TKernels& Kernels() {
  const TKernels* k = gKernels.load(std::memory_order_relaxed);
  if (k == nullptr) {
    k = &kKernels[static_cast<int>(BestLevel())];
    gKernels.store(k, std::memory_order_relaxed);
  }
  return *k;
}

}  // namespace

const char* RecodeLevelName(TRecodeLevel level) {
  switch (level) {
    case TRecodeLevel::Scalar: return "scalar";
    case TRecodeLevel::Ssse3: return "ssse3";
    case TRecodeLevel::Avx2: return "avx2";
    case TRecodeLevel::Avx512Vbmi: return "avx512vbmi";
  }
  return "?";
}

bool RecodeLevelSupported(TRecodeLevel level) {
  __builtin_cpu_init();
  switch (level) {
    case TRecodeLevel::Scalar: return true;
    case TRecodeLevel::Ssse3: return __builtin_cpu_supports("ssse3");
    case TRecodeLevel::Avx2: return __builtin_cpu_supports("avx2");
    case TRecodeLevel::Avx512Vbmi:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512vbmi");
  }
  return false;
}

TRecodeLevel RecodeLevel() { return static_cast<TRecodeLevel>(&Kernels() - kKernels); }

bool SetRecodeLevel(TRecodeLevel level) {
  if (!RecodeLevelSupported(level)) return false;
  gKernels.store(&kKernels[static_cast<int>(level)], std::memory_order_relaxed);
  return true;
}

void RecodeBytes(const std::uint8_t* src, std::uint8_t* dst, std::size_t n, const std::uint8_t* table) {
  Kernels().Bytes(src, dst, n, table);
}

std::size_t RecodeZeroTerminated(const std::uint8_t* src, std::uint8_t* dst, const std::uint8_t* table) {
  return Kernels().Zero(src, dst, table);
}

}  // namespace EncFun
