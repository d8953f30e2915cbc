// Byte conversion through a 256-byte table whose low half (0x00..0x7F) is the
// identity, at the widest vector level the processor runs. RecodeBuf and
// RecodeStr convert through these; the command-line tool streams files
// through RecodeBytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace EncFun {

// Implementation levels, slowest first. Scalar is the reference every other
// level is tested against.
enum class TRecodeLevel { Scalar, Ssse3, Avx2, Avx512Vbmi };

// "scalar", "ssse3", "avx2", "avx512vbmi".
const char* RecodeLevelName(TRecodeLevel level);

// Whether this processor (and the system) runs the level.
bool RecodeLevelSupported(TRecodeLevel level);

// The level in use: the best supported one unless SetRecodeLevel chose
// another.
TRecodeLevel RecodeLevel();

// Makes every later conversion use `level` (for tests and benchmarks).
// Returns false, changing nothing, when the level is not supported.
bool SetRecodeLevel(TRecodeLevel level);

// Converts n bytes of src into dst (which may be src): dst[i] = table[src[i]].
// table[b] must be b for every b below 0x80.
void RecodeBytes(const std::uint8_t* src, std::uint8_t* dst, std::size_t n, const std::uint8_t* table);

// Converts src up to its first zero byte into dst (which may be src), writes
// one zero byte after the converted bytes and touches no byte of dst after
// it. Returns the number of bytes converted (the zero not counted). Same
// table rule as RecodeBytes.
std::size_t RecodeZeroTerminated(const std::uint8_t* src, std::uint8_t* dst, const std::uint8_t* table);

}  // namespace EncFun
