/*
 * Converts text through a chain of code page tables and UTF-8 decodings, block by block, and
 * writes it in a code page or as UTF-8. The constructor folds a chain without UTF-8 steps into one
 * byte table and gives any other chain a row of decoding stages. Convert and Finish both go
 * through Run, which copies the block, looks its bytes up, or passes tagged items from step to
 * step before writing them. Unfinished sequences, words with lost letters and the line position
 * are carried between calls, so blocks must come in order and Finish last.
 */
#include "ChainStream.h"

#include <algorithm>

#include "LetterModel.h"
#include "Unicode.h"
#include "Utf8.h"

namespace kvrecog {

namespace {

// A text between steps is a row of items: a byte of the current code page, a
// character set aside (its code page lacks it), or an input byte that was not
// UTF-8. The kind sits in the two top bits.
constexpr std::uint32_t kByteItem = 0;
// The low 30 bits hold the value, more than the 21 a Unicode character needs. A byte item equals
// its byte, so it can index a 256-entry table without masking.
constexpr std::uint32_t kCharItem = 1u << 30;
constexpr std::uint32_t kRawItem = 2u << 30;
constexpr std::uint32_t kKindMask = 3u << 30;

constexpr char32_t kByteOrderMark = 0xFEFF;

bool IsUtf8Step(const Step& s) { return s.kind == StepKind::Utf8 || s.kind == StepKind::Utf8Layer; }

}  // namespace

// The result is negative when the page has no byte for c; callers test for that before using it.
int PageByte(char page, char32_t c) {
  if (page == 'A') return EncFun::UnicodeToWin1251(c);
  return CodePageByte(page, c);
}

// Positions are tracked only for a strict code page target, the one case where a character can be
// refused and its place reported.
ChainStream::ChainStream(const Chain& chain, char target, bool lossy, char sourcePage)
    : steps_(chain), target_(target), lossy_(lossy), trackPosition_(target != kToUtf8 && !lossy) {
  // Whatever the tables' names, a chain's result is read as Windows-1251.
  char page = 'A';
  for (std::size_t i = 0; i < steps_.size(); ++i) {
    const Step& s = steps_[i];
    if (IsUtf8Step(s)) {
      tablesOnly_ = false;
      Utf8Stage stage;
      // Page 0 marks the first step, whose bytes are the input's own. Later stages need the page
      // their bytes were written in, to turn a broken sequence back into characters.
      stage.readPage = i == 0 ? 0 : page;
      stage.writePage = s.kind == StepKind::Utf8 ? 'A' : s.from;
      stage.fills = s.kind == StepKind::Utf8Layer && s.from == 'A';
      stage.fillsInput = s.kind == StepKind::Utf8 && s.from == 'A';
      stage.marksLost = s.kind == StepKind::Utf8Layer && s.from == kWesternPage && MarksLostLetters(s.to);
      stage.dropsLost = stage.marksLost && s.to == kDroppedLetters;
      // A layer that follows a marking stage settles the marks itself, byte by byte, so the choice
      // by whole words at the end is switched off for them.
      stage.choosesMarks = s.kind == StepKind::Utf8Layer && s.from >= 'A' && s.from <= 'E' && !stages_.empty() &&
                           stages_.back().marksLost;
      if (stage.choosesMarks) choosesLost_ = false;
      choosesLost_ = choosesLost_ || stage.marksLost;
      // Such input is Windows-1251 text: bytes that make no UTF-8 are its characters.
      if (stage.fillsInput) stage.readPage = 'A';
      page = stage.writePage;
      stages_.push_back(stage);
    } else {
      page = 'A';
    }
  }
  page_ = steps_.empty() ? sourcePage : 'A';
  // Here the output would equal the input, so blocks are passed on untouched, without checking
  // that they are valid UTF-8.
  copy_ = (target == kToUtf8 && steps_.size() == 1 && steps_[0] == Step{StepKind::Utf8, 0, 0}) ||
          (steps_.empty() && target == sourcePage);

  for (int b = 0; b < 256; ++b) table_[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(b);
  // Folds the table steps in chain order: with steps t1 and t2, table_[b] becomes t2[t1[b]], and a
  // chain of any length costs one lookup per byte.
  if (tablesOnly_) {
    for (const Step& s : steps_) {
      const std::uint8_t* t = StepTable(s);
      for (std::uint8_t& x : table_) x = t[x];
    }
  }
  // A chain that ends by reading its bytes in a code page reads them with
  // that page's characters, those Windows-1251 lacks included (the frames
  // of a table drawn in DOS 866).
  for (int b = 0; b < 256; ++b) resultChar_[static_cast<std::size_t>(b)] = PageChar(page_, static_cast<std::uint8_t>(b));
  // The 128 entries stand for bytes 0x80 to 0xFF; a zero entry leaves the character of page_ in
  // place.
  if (const std::array<char32_t, 128>* keeps = CharsLastReadingKeeps(steps_)) {
    for (std::size_t r = 0; r < 128; ++r) {
      if ((*keeps)[r] != 0) resultChar_[0x80 + r] = (*keeps)[r];
    }
  }
  for (int b = 0; b < 256; ++b) {
    const auto x = static_cast<std::uint8_t>(b);
    const char32_t c = resultChar_[x];
    // A byte already in the target page is written as itself, without a search by character. This
    // holds only while its character was not replaced above.
    const bool ownByte = target == page_ && c == PageChar(page_, x);
    toTarget_[x] = target == kToUtf8 ? -1 : (ownByte ? b : PageByte(target, c));
    std::string utf8;
    AppendUtf8(utf8, c);
    utf8Length_[x] = static_cast<std::uint8_t>(utf8.size());
    std::copy(utf8.begin(), utf8.end(), utf8Of_[x].begin());
  }
}

bool ChainStream::Convert(std::string_view block, std::string& out) { return Run(block, false, out); }

bool ChainStream::Finish(std::string& out) { return Run({}, true, out); }

bool ChainStream::Run(std::string_view block, bool last, std::string& out) {
  if (copy_) {
    out.append(block);
    return true;
  }
  if (tablesOnly_) return WriteBytesFast(block, out);

  // Bytes are widened to items because a UTF-8 step can yield characters that no byte of the page
  // can hold.
  items_.resize(block.size());
  for (std::size_t i = 0; i < block.size(); ++i) items_[i] = static_cast<std::uint8_t>(block[i]);
  std::size_t stage = 0;
  for (std::size_t i = 0; i < steps_.size(); ++i) {
    // stage counts UTF-8 steps only, so it stays in line with stages_, which has no entry for a
    // table step.
    if (IsUtf8Step(steps_[i])) {
      FeedUtf8(stages_[stage++], items_, next_, last);
      items_.swap(next_);
    } else {
      const std::uint8_t* t = StepTable(steps_[i]);
      for (std::uint32_t& item : items_) {
        // Characters set aside and raw bytes have no place in a code page table and pass through
        // unchanged.
        if ((item & kKindMask) == kByteItem) item = t[item];
      }
    }
  }
  return choosesLost_ ? WriteChoosingLost(items_, last, out) : WriteItems(items_, out);
}

// Holds back each word until the item after it is known, since that item helps to choose its lost
// letters. A word cut by a block's end stays in waiting_ for the next call.
bool ChainStream::WriteChoosingLost(const std::vector<std::uint32_t>& items, bool last, std::string& out) {
  ready_.clear();
  auto byteOf = [](std::uint32_t item) { return (item & kKindMask) == kByteItem ? static_cast<int>(item) : -1; };
  // The word waiting, chosen once what follows it is known.
  auto endWord = [&](std::uint8_t after) {
    if (waiting_.empty()) return;
    wordBytes_.clear();
    wordMarks_.clear();
    for (const std::uint32_t item : waiting_) {
      const bool mark = (item & kKindMask) == kCharItem;
      // The '?' only keeps the place of a lost letter; the non-zero entry in wordMarks_ tells it
      // from a real question mark.
      wordBytes_.push_back(mark ? '?' : static_cast<char>(item));
      wordMarks_.push_back(mark ? (item & ~kKindMask) : 0);
    }
    chooser_.ChooseWord(wordBytes_, wordMarks_, after);
    for (std::size_t j = 0; j < wordBytes_.size(); ++j) {
      const auto b = static_cast<std::uint8_t>(wordBytes_[j]);
      if (wordMarks_[j] != 0) ++chosen_;
      // The chooser is told of every symbol in output order, inside words and between them, so its
      // context matches the text written so far.
      chooser_.Written(SymbolOfByte(b));
      ready_.push_back(b);
    }
    waiting_.clear();
  };
  for (const std::uint32_t item : items) {
    if (LostLetterChooser::InWord(byteOf(item), item & ~kKindMask)) {
      waiting_.push_back(item);
      // Caps the wait: a run of kLostWordLetters letters is settled as if a space followed, which
      // keeps waiting_ bounded on text without breaks.
      if (waiting_.size() == kLostWordLetters) endWord(kSpace);
      continue;
    }
    endWord(LostLetterChooser::SymbolOfItem(byteOf(item)));
    chooser_.Written(LostLetterChooser::SymbolOfItem(byteOf(item)));
    ready_.push_back(item);
  }
  if (last) endWord(kSpace);
  return WriteItems(ready_, out);
}

std::uint64_t ChainStream::Restored() const {
  std::uint64_t restored = 0;
  for (const Utf8Stage& stage : stages_) restored += static_cast<std::uint64_t>(stage.fill.Restored());
  return restored;
}

namespace {

// Writes one item through a LostByteFill: 0x98 before it or in its place
// where the fill puts a lost byte back.
void PutFilled(LostByteFill& fill, std::uint32_t item, std::vector<std::uint32_t>& out) {
  const std::uint32_t kind = item & kKindMask;
  // A raw byte stands for no character, so the fill is given 0 and -1 for it.
  const char32_t c = kind == kRawItem ? 0 : (item & ~kKindMask);
  const int byte = kind == kByteItem ? static_cast<int>(item) : -1;
  const LostByteFill::Action action = fill.Next(c, byte);
  if (action.lostBefore) out.push_back(LostByteFill::kLostByte);
  out.push_back(action.replaces ? LostByteFill::kLostByte : item);
}

}  // namespace

// Writes one item of a stage's output, through the stage's LostByteFill
// where it has one, or marking letters lost where it marks them (a layer of
// Windows-1251 fills, one of the Western page marks).
void ChainStream::Emit(Utf8Stage& stage, std::uint32_t item, std::vector<std::uint32_t>& out) {
  if (stage.choosesMarks) stage.lastByte = (item & kKindMask) == kByteItem ? static_cast<int>(item) : -1;
  if (stage.fills) {
    PutFilled(stage.fill, item, out);
    return;
  }
  if (stage.marksLost) {
    const std::uint32_t kind = item & kKindMask;
    const char32_t c = kind == kRawItem ? 0 : (item & ~kKindMask);
    // 0xD0 and 0xD1 start two-byte Cyrillic letters, so a continuation byte must follow. D0 9F
    // passes unchanged; D0 and U+FFFD get the mark in place of U+FFFD; D0 and a space get the mark
    // between them. A '?' is replaced too, unless the stage expects dropped letters, when it
    // counts as the next character.
    if (stage.lastByte == 0xD0 || stage.lastByte == 0xD1) {
      const std::uint32_t mark = LostLetterMark(static_cast<std::uint8_t>(stage.lastByte));
      if (c == 0xFFFD || (c == '?' && !stage.dropsLost)) {
        item = mark;
      } else if (kind != kByteItem || (item & 0xC0u) != 0x80u) {
        out.push_back(mark);  // a reader that dropped the byte: the mark goes before what follows
      }
    }
    stage.lastByte = (item & kKindMask) == kByteItem ? static_cast<int>(item) : -1;
  }
  out.push_back(item);
}

void ChainStream::EmitChar(Utf8Stage& stage, char32_t c, std::vector<std::uint32_t>& out) {
  if (stage.choosesMarks && IsLostLetter(c) && stage.lastByte >= 0) {
    // In Windows-1251 "Ё" after "Р", "Џ" after "С": the second bytes of "Ш" and "я".
    const int chosen = LostInLayerByte(stage.writePage, static_cast<std::uint8_t>(stage.lastByte), c);
    if (chosen >= 0) {
      ++chosen_;
      Emit(stage, static_cast<std::uint32_t>(chosen), out);
      return;
    }
  }
  // ASCII is the same byte in each page, so the search is skipped. A character the page lacks is
  // set aside whole for the later steps.
  const int b = c < 0x80 ? static_cast<int>(c) : PageByte(stage.writePage, c);
  Emit(stage, b >= 0 ? static_cast<std::uint32_t>(b) : kCharItem | c, out);
}

// Bytes that do not make a character: raw when they are the input's own,
// otherwise the characters they stood for in the layer they came from,
// written like any other character.
void ChainStream::FlushPending(Utf8Stage& stage, std::vector<std::uint32_t>& out) {
  for (int k = 0; k < stage.pendingCount; ++k) {
    const std::uint8_t b = stage.pending[static_cast<std::size_t>(k)];
    if (stage.readPage == 0) {
      Emit(stage, kRawItem | b, out);
    } else {
      EmitChar(stage, PageChar(stage.readPage, b), out);
    }
  }
  stage.pendingCount = 0;
  stage.needed = 0;
}

void ChainStream::FeedUtf8(Utf8Stage& stage, const std::vector<std::uint32_t>& input,
                           std::vector<std::uint32_t>& out, bool last) {
  const std::vector<std::uint32_t>* source = &input;
  // Lost bytes must be back before sequences are joined: "И" is D0 98, and without its 98 the D0
  // would be taken as invalid.
  if (stage.fillsInput) {
    filled_.clear();
    for (const std::uint32_t item : input) PutFilled(stage.fill, item, filled_);
    if (last && stage.fill.Finish()) filled_.push_back(LostByteFill::kLostByte);
    source = &filled_;
  }
  const std::vector<std::uint32_t>& in = *source;
  out.clear();
  out.reserve(in.size() + 4);
  for (const std::uint32_t item : in) {
    // Such an item cannot continue a sequence. The bytes collected before it go out first, to keep
    // the text in order.
    if ((item & kKindMask) != kByteItem) {
      FlushPending(stage, out);
      Emit(stage, item, out);
      continue;
    }
    const auto b = static_cast<std::uint8_t>(item);
    if (stage.pendingCount > 0) {
      const bool fits = stage.pendingCount == 1 ? Utf8SecondByteFits(stage.pending[0], b) : (b & 0xC0u) == 0x80u;
      if (fits) {
        stage.pending[static_cast<std::size_t>(stage.pendingCount++)] = b;
        if (stage.pendingCount == stage.needed) {
          // The shift strips the length bits from the lead byte. For D0 98, needed is 2 and the
          // mask 0x1F, leaving 0x10; then 0x10 << 6 | 0x18 gives U+0418, "И".
          char32_t c = stage.pending[0] & (0x7Fu >> stage.needed);
          for (int k = 1; k < stage.needed; ++k) c = (c << 6) | (stage.pending[static_cast<std::size_t>(k)] & 0x3Fu);
          stage.pendingCount = 0;
          stage.needed = 0;
          EmitChar(stage, c, out);
        }
        continue;
      }
      // A continuation byte never starts a character: the bytes collected so
      // far are all invalid, and this one starts afresh.
      FlushPending(stage, out);
    }
    if (b < 0x80) {
      Emit(stage, b, out);
      continue;
    }
    stage.needed = Utf8SequenceLength(b);
    stage.pending[0] = b;
    stage.pendingCount = 1;
    // Length 0 means the byte cannot start a sequence, so it is passed on at once as invalid.
    if (stage.needed == 0) FlushPending(stage, out);
  }
  if (last) {
    // The cut-off sequence goes first, because its characters still pass through the stage's fill
    // and can change lastByte, both looked at below.
    FlushPending(stage, out);
    if (stage.fills && stage.fill.Finish()) out.push_back(LostByteFill::kLostByte);
    if (stage.marksLost && (stage.lastByte == 0xD0 || stage.lastByte == 0xD1)) {
      out.push_back(LostLetterMark(static_cast<std::uint8_t>(stage.lastByte)));  // at the end, dropped too
      stage.lastByte = -1;
    }
  }
}

void ChainStream::Advance(char32_t c) {
  if (c == '\n') {
    ++line_;
    column_ = 1;
  } else {
    ++column_;
  }
}

// One character or raw byte to a code page target.
bool ChainStream::Put(char32_t c, std::uint32_t item, std::string& out) {
  // A raw byte keeps b at -1: it has no character to look up, so it is refused, or becomes '?'
  // when lossy.
  const bool raw = (item & kKindMask) == kRawItem;
  int b = -1;
  if ((item & kKindMask) == kByteItem) {
    b = toTarget_[item];
  } else if (!raw) {
    b = PageByte(target_, c);
  }
  if (b < 0) {
    if (!lossy_) {
      // The position is that of the refused character itself, as Advance runs only after a
      // successful Put.
      failure_.character = raw ? 0 : c;
      failure_.byte = raw ? static_cast<std::uint8_t>(item) : 0;
      failure_.line = line_;
      failure_.column = column_;
      return false;
    }
    ++replaced_;
    b = '?';
  }
  out.push_back(static_cast<char>(static_cast<std::uint8_t>(b)));
  return true;
}

bool ChainStream::WriteItems(const std::vector<std::uint32_t>& items, std::string& out) {
  for (const std::uint32_t item : items) {
    const std::uint32_t kind = item & kKindMask;
    const char32_t c = kind == kByteItem ? resultChar_[item] : (item & ~kKindMask);
    const bool first = atStart_;
    atStart_ = false;
    if (target_ == kToUtf8) {
      if (kind == kByteItem) {
        out.append(utf8Of_[item].data(), utf8Length_[item]);
      } else if (kind == kRawItem) {
        out.push_back(static_cast<char>(static_cast<std::uint8_t>(item)));
      } else {
        AppendUtf8(out, c);
      }
      continue;
    }
    // A byte order mark has no use in a code page and would make a strict conversion fail on its
    // first character. It is skipped without moving the column.
    if (first && kind == kCharItem && c == kByteOrderMark) continue;
    if (!Put(c, item, out)) return false;
    if (trackPosition_) Advance(c);
  }
  return true;
}

bool ChainStream::WriteBytesFast(std::string_view block, std::string& out) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(block.data());
  const std::size_t n = block.size();
  const std::size_t start = out.size();
  if (target_ == kToUtf8) {
    // Three bytes per input byte is the most this loop needs, so it can copy three each time and
    // step on by the true length; the surplus is cut off afterwards.
    out.resize(start + 3 * n);
    char* w = out.data() + start;
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t x = table_[p[i]];
      if (x < 0x80) {
        *w++ = static_cast<char>(x);
        continue;
      }
      const auto& u = utf8Of_[x];
      w[0] = u[0];
      w[1] = u[1];
      w[2] = u[2];
      w += utf8Length_[x];
    }
    out.resize(static_cast<std::size_t>(w - out.data()));
    return true;
  }
  out.resize(start + n);
  char* w = out.data() + start;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t x = table_[p[i]];
    const int b = toTarget_[x];
    if (b >= 0) {
      w[i] = static_cast<char>(static_cast<std::uint8_t>(b));
      continue;
    }
    if (!lossy_) {
      // Where it stands: one character per byte here.
      const std::string_view before = block.substr(0, i);
      const auto newlines = static_cast<std::uint64_t>(std::count(before.begin(), before.end(), '\n'));
      const std::size_t lineStart = before.rfind('\n');
      failure_.character = resultChar_[x];
      failure_.line = line_ + newlines;
      // Columns count from 1. In "ab\ncd" a failure at "d" has i = 4 and lineStart = 2, hence
      // column 2; without a newline the column continues from the previous block.
      failure_.column = lineStart == std::string_view::npos ? column_ + i : i - lineStart;
      // Keeps what was converted before the refused byte and drops the unwritten rest.
      out.resize(start + i);
      return false;
    }
    ++replaced_;
    w[i] = '?';
  }
  // Moves the position once per block, to where the next block begins: after "ab\ncd" the column
  // is 5 - 2 = 3.
  if (trackPosition_) {
    const auto newlines = static_cast<std::uint64_t>(std::count(block.begin(), block.end(), '\n'));
    const std::size_t lineStart = block.rfind('\n');
    line_ += newlines;
    column_ = lineStart == std::string_view::npos ? column_ + n : n - lineStart;
  }
  return true;
}

// Replaces the contents of out. After a failure out holds the text converted up to that point, and
// failure, if given, is filled in; on success failure is left as it was.
bool ConvertWithChain(std::string_view bytes, const Chain& chain, char target, bool lossy, std::string& out,
                      Unmappable* failure, char sourcePage) {
  ChainStream stream(chain, target, lossy, sourcePage);
  out.clear();
  const bool ok = stream.Convert(bytes, out) && stream.Finish(out);
  if (!ok && failure != nullptr) *failure = stream.Failure();
  return ok;
}

}  // namespace kvrecog
