// Shared by the fuzz targets: the reproducer print and the failed-property stop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace kvfuzz {

// With KV_FUZZ_PRINT set in the environment, a target prints each input as a
// C string literal before it runs, so that a finding can be pasted into a
// regression test as it is.
inline void PrintInput(const std::uint8_t* data, std::size_t size) {
  static const bool print = std::getenv("KV_FUZZ_PRINT") != nullptr;
  if (!print) return;
  std::fputc('"', stderr);
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned b = data[i];
    if (b == '"' || b == '\\')
      std::fprintf(stderr, "\\%c", static_cast<char>(b));
    else if (b >= 0x20 && b < 0x7F)
      std::fputc(static_cast<int>(b), stderr);
    else
      std::fprintf(stderr, "\\x%02X\"\"", b);  // "" ends the escape before a hex digit
  }
  std::fputs("\"\n", stderr);
}

// Stops the run on a broken property; libFuzzer then saves the input.
#define KV_FUZZ_CHECK(cond)                                                          \
  do {                                                                               \
    if (!(cond)) {                                                                   \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                  \
    }                                                                                \
  } while (false)

}  // namespace kvfuzz
