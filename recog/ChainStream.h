// Converting a whole text, block by block, with the chain the recogniser chose:
// bytes in, UTF-8 or a code page out, every character kept. No I/O.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "LostLetters.h"
#include "Recog.h"

namespace kvrecog {

// The target of a conversion: UTF-8, or a code page 'A'..'E'.
inline constexpr char kToUtf8 = 0;

// The first character of the converted text that the target code page lacks.
struct Unmappable {
  char32_t character = 0;    // 0 when it is a byte that was not valid UTF-8
  std::uint8_t byte = 0;     // that byte, when `character` is 0
  std::uint64_t line = 0;    // 1-based
  std::uint64_t column = 0;  // 1-based, in characters of the converted text
};

// Applies a chain to a text fed in blocks of any size, cut anywhere, and writes
// the result in UTF-8 or in a code page.
//
// What comes out is the chain's result with nothing lost:
// - a UTF-8 step keeps the characters that the code page it writes lacks; they
//   pass the later steps unchanged;
// - bytes that are not valid UTF-8 stay as they are: in UTF-8 output the very
//   bytes of the input, deeper in a chain of UTF-8 layers the characters they
//   stood for;
// - the result's bytes are read in the code page the chain ends in (Windows-1251
//   for the recogniser's chains, whose 0x98 stands for U+0098), but a chain
//   that ends by reading bytes in another code page ("dos—>win") keeps that
//   page's characters that Windows-1251 lacks (a DOS table's frames, "┌──┐").
// A chain that is only a reading of UTF-8 gives back the input bytes with UTF-8
// output. With a code page as the target, a leading byte-order mark is dropped;
// a character the page lacks stops the conversion, or with `lossy` becomes '?'.
class ChainStream {
 public:
  // `sourcePage`: the code page of the input bytes for a chain without steps
  // ('A' for the recogniser's reading of the bytes as they are). `target`:
  // kToUtf8 or 'A'..'E'.
  ChainStream(const Chain& chain, char target, bool lossy, char sourcePage = 'A');

  // Converts the next block, appending to `out`. Bytes of a character that the
  // block leaves unfinished wait for the next block. Returns false at the first
  // unmappable character (never when lossy); Failure() names it, and `out`
  // then holds an unspecified part of the output.
  bool Convert(std::string_view block, std::string& out);
  // Ends the text: bytes still waiting are written as bytes that were not UTF-8.
  bool Finish(std::string& out);

  const Unmappable& Failure() const { return failure_; }
  // The chain it applies, and whether it writes '?' for what the target lacks.
  const Chain& Steps() const { return steps_; }
  bool Lossy() const { return lossy_; }
  // The dictionary that chooses letters lost to a strict reading as Western
  // European (LostLetterChooser), as the recogniser's does; none by default.
  void SetWords(const Dictionary* words) { chooser_ = LostLetterChooser(words); }
  // Characters written as '?' so far (lossy only).
  std::uint64_t Replaced() const { return replaced_; }
  // Bytes that a strict reading of UTF-8 as Windows-1251 lost ("Р�" for
  // "И"), put back so far by the chain's UTF-8 layers.
  std::uint64_t Restored() const;
  // Letters that a strict reading as Western European lost ("Ñ�"), chosen
  // so far by the words around them.
  std::uint64_t Guessed() const { return chosen_; }

 private:
  // One UTF-8 decoding step with the bytes of an unfinished character.
  struct Utf8Stage {
    char writePage = 'A';  // the code page it writes the characters in
    char readPage = 0;     // the code page of the bytes it reads; 0: the input itself
    std::array<std::uint8_t, 4> pending{};
    int pendingCount = 0;
    int needed = 0;  // length of the sequence being collected
    // An undone layer of UTF-8 read as Windows-1251 puts back the bytes that
    // a strict reading lost, as the recogniser does.
    bool fills = false;
    // UTF-8 that a strict reading as Windows-1251 lost bytes of, saved in it
    // again: the lost bytes are put back before it is read.
    bool fillsInput = false;
    LostByteFill fill;
    // An undone layer of UTF-8 read as Western European marks the letters
    // that a strict reading lost ("Ñ�"), for the end of the chain to choose.
    bool marksLost = false;
    // The reader dropped such bytes (kDroppedLetters): a "?" after "Ñ" is
    // the text's own, and the byte before it was dropped too.
    bool dropsLost = false;
    // A layer after it that is UTF-8 read as Windows-1251 again chooses them
    // by the letter before each (ChooseLostInWin1251Layer).
    bool choosesMarks = false;
    int lastByte = -1;  // the last byte it wrote; -1: a character or none
  };

  bool Run(std::string_view block, bool last, std::string& out);
  void FeedUtf8(Utf8Stage& stage, const std::vector<std::uint32_t>& in, std::vector<std::uint32_t>& out, bool last);
  void EmitChar(Utf8Stage& stage, char32_t c, std::vector<std::uint32_t>& out);
  static void Emit(Utf8Stage& stage, std::uint32_t item, std::vector<std::uint32_t>& out);
  void FlushPending(Utf8Stage& stage, std::vector<std::uint32_t>& out);
  bool WriteItems(const std::vector<std::uint32_t>& items, std::string& out);
  // WriteItems with the letters that marks stand for chosen, items waiting
  // after a mark until the text after it tells.
  bool WriteChoosingLost(const std::vector<std::uint32_t>& items, bool last, std::string& out);
  bool WriteBytesFast(std::string_view block, std::string& out);
  bool Put(char32_t c, std::uint32_t item, std::string& out);
  void Advance(char32_t c);

  Chain steps_;
  char target_;
  bool lossy_;
  char page_ = 'A';           // the page of the result bytes
  bool tablesOnly_ = true;    // no UTF-8 step: bytes map one to one
  bool copy_ = false;         // the output is the input itself
  bool atStart_ = true;       // nothing written yet (a byte-order mark may be dropped)
  bool trackPosition_;        // line and column are counted for Failure()
  std::array<std::uint8_t, 256> table_{};  // tables only: input byte to result byte
  std::array<char32_t, 256> resultChar_{};  // the character a result byte reads as
  std::array<int, 256> toTarget_{};        // result byte to target byte, -1 none (code page target)
  std::array<std::array<char, 4>, 256> utf8Of_{};  // result byte as UTF-8 (UTF-8 target)
  std::array<std::uint8_t, 256> utf8Length_{};
  std::vector<Utf8Stage> stages_;
  std::vector<std::uint32_t> items_, next_, filled_;
  bool choosesLost_ = false;  // a layer marks lost letters
  LostLetterChooser chooser_{nullptr};
  std::vector<std::uint32_t> waiting_, ready_;  // the word waiting; what goes out
  std::string wordBytes_;
  std::vector<char32_t> wordMarks_;
  std::uint64_t chosen_ = 0;  // letters chosen so far
  Unmappable failure_;
  std::uint64_t replaced_ = 0;
  std::uint64_t line_ = 1;
  std::uint64_t column_ = 1;
};

// The whole of `bytes` through a ChainStream, in one go.
bool ConvertWithChain(std::string_view bytes, const Chain& chain, char target, bool lossy, std::string& out,
                      Unmappable* failure = nullptr, char sourcePage = 'A');

// The byte of `c` in `page`, or -1.
int PageByte(char page, char32_t c);

}  // namespace kvrecog
