// Texts longer than the recogniser reads at once. Files put together (a log
// gathered from machines set up otherwise, a mailbox, an archive of letters)
// can change code page past their first pages, where the chain chosen for
// those pages garbles every word. Such a text is read chunk by chunk: a chunk
// that its chain garbles is recognised afresh and read as it says.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "Recog.h"

namespace kvrecog {

// The letters of a text, as a reading gives them, and its faults: a small
// letter before a capital ("рЙФБ"), or a sign beside a letter that Russian
// puts beside none ("Ђлександр", "╨ЁштхЄ"; quotes, dashes and "№" are no faults).
struct TextFaults {
  std::size_t letters = 0;
  std::size_t faults = 0;
  // Correct Russian has hardly a fault in a thousand letters; a wrong code
  // page six at the least (Mac Cyrillic and Windows-1251 share small letters).
  bool Garbled() const { return faults >= 4 && faults * 250 >= letters; }
};

// The faults of `bytes` as a chain of table steps reads them (none: the
// bytes as they stand, in Windows-1251).
TextFaults FaultsOf(std::string_view bytes, const Chain& chain);

// Whether a chain garbles some stretch of `bytes` (a few kilobytes of lines):
// a change of code page near the end of a long chunk is no less one.
bool GarblesSomewhere(std::string_view bytes, const Chain& chain);

// Where a chunk of at most `most` bytes from the start of `text` ends: after
// its last line break, else after its last ASCII byte (no character of any
// code page is cut there), else at `most`. The whole of a shorter text.
std::size_t ChunkEnd(std::string_view text, std::size_t most);

// How many '\n' a text holds.
std::size_t CountLineBreaks(std::string_view text);

// Reads a long text chunk by chunk (each ending where ChunkEnd says), starting
// with the chain chosen for its head. Table steps only: a chain that reads
// UTF-8 reads no byte on its own.
class LongTextReader {
 public:
  // Chunks are recognised afresh by `recogniser` (a chunk of at most its
  // part-by-part size is read in parts too).
  LongTextReader(Recogniser& recogniser, Chain chain);

  // The reading of the next chunk, part by part: starts and lines relative to
  // the chunk. The chain of its last part goes on to the next chunk.
  std::vector<Part> Next(std::string_view chunk);

  const Chain& Current() const { return current_; }
  // Whether some chunk was read otherwise than the head.
  bool Switched() const { return switched_; }

  // Chunks are cut at this size at most.
  static constexpr std::size_t kChunkBytes = 64 << 10;

 private:
  Recogniser& recogniser_;
  Chain current_;
  bool switched_ = false;
  // Chunks that looked garbled but read by the current chain all the same
  // (a text the check misjudges: Serbian, tables of signs); after two in a
  // row the check stops asking the recogniser.
  int confirmed_ = 0;
};

// Whether a chain is made of table steps alone, byte for byte.
bool TablesOnlyChain(const Chain& chain);

}  // namespace kvrecog
