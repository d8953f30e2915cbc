#include "Commands.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>

#include "ChainStream.h"
#include "Batch.h"
#include "CliHost.h"
#include "Codepages.h"
#include "Cp1251.h"
#include "DetectReport.h"
#include "FileIo.h"
#include "LongText.h"
#include "Platform.h"
#include "RecogOutput.h"
#include "Utf8.h"

namespace KvCli {

namespace {

// Where messages of the file at work go: standard error, or a batch's
// buffer that keeps them in the order of the inputs.
thread_local std::ostream* tMessages = nullptr;
std::ostream& Messages() { return tMessages != nullptr ? *tMessages : std::cerr; }

int Fail(const std::string& error) {
  Messages() << "kvadrelot-cli: " << error << '\n';
  return kExitError;
}

bool StderrIsTerminal() { return Sys::IsTerminal(STDERR_FILENO); }

// A search that Ctrl+C cut short is told whether or not standard error is a
// terminal: a script must not take it for a finished one. The time limit
// stops a search too, but as asked, so it is not an interruption.
bool ReportStopped(const std::string& file, const TDetectOutcome& outcome) {
  if (!outcome.Stopped || !InterruptRequested()) return false;
  std::cerr << "kvadrelot-cli: " << file << ": search stopped by Ctrl+C; the best result found so far is used\n"
            << std::flush;
  return true;
}

constexpr std::size_t kBlockBytes = 1 << 20;

const char* CodePageName(EncFun::TEncCode code) {
  static const char* const names[EncFun::kCodeCount] = {"Windows-1251", "KOI8-R", "DOS 866", "ISO 8859-5",
                                                        "Mac Cyrillic"};
  return names[EncFun::CodeIndex(code)];
}

char TargetOf(const TEncoding& to) { return to.Utf8 ? kvrecog::kToUtf8 : to.Code; }

// One line naming the first character that the output code page lacks.
std::string UnmappableLine(const kvrecog::Unmappable& u, EncFun::TEncCode target) {
  char where[80];
  std::snprintf(where, sizeof where, " at line %llu, column %llu", static_cast<unsigned long long>(u.line),
                static_cast<unsigned long long>(u.column));
  std::string what;
  if (u.character == 0) {
    char byte[40];
    std::snprintf(byte, sizeof byte, "byte 0x%02X, which is not UTF-8,", u.byte);
    what = byte;
  } else {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(u.character));
    what = std::string("character ") + code;
    // Show the character itself unless it is a control character.
    if (u.character >= 0x20 && !(u.character >= 0x7F && u.character < 0xA0)) {
      std::string shown;
      kvrecog::AppendUtf8(shown, u.character);
      what += " '" + shown + "'";
    }
  }
  return what + where + " has no place in " + CodePageName(target) +
         "; nothing was written (--lossy writes '?' instead)";
}

// What a conversion guessed or gave up, on standard error: the user hears of
// every guess, however safe, and of every '?' written. Among many files,
// each says which it is.
void ReportGuesses(const std::string& name, const TEncoding& to, std::uint64_t restored, std::uint64_t guessed,
                   std::uint64_t replaced) {
  const std::string from = "kvadrelot-cli: " + (name == "-" ? std::string() : name + ": ");
  if (restored > 0) Messages() << from << RestoredText(restored) << '\n';
  if (guessed > 0) Messages() << from << GuessedText(guessed) << '\n';
  if (replaced > 0) {
    Messages() << from << replaced << (replaced == 1 ? " character" : " characters") << " with no place in "
               << CodePageName(to.Code) << " written as '?'\n";
  }
}

// What a decode reads past its head by a LongTextReader, and what it has
// converted so far.
struct TReading {
  kvrecog::LongTextReader* Reader = nullptr;
  // The parts converted so far (lines of the whole input), and what their
  // streams restored, guessed and replaced.
  std::vector<kvrecog::Part> Read;
  std::uint64_t Restored = 0, Guessed = 0, Replaced = 0;
  // Where the reading changed ("lines 1-900 koi->win; lines 901-950 as they
  // stand"), when it did; else empty.
  std::string Switches;
};

// Sends `pending` and then the rest of `input` through `stream` (or unchanged
// when it is null) to `output`, and commits it. With a `reading`, the text goes
// through its reader chunk by chunk, and a chunk read otherwise than the
// stream's chain goes through a stream of its own reading. `linesBefore`:
// lines already written. Returns 0 or kExitError after reporting the error.
int ConvertAll(TInputStream& input, std::string pending, bool ended, std::unique_ptr<kvrecog::ChainStream> stream,
               std::uint64_t linesBefore, TOutputStream& output, const TEncoding& to, const std::string& name,
               TReading* reading = nullptr) {
  std::string error;
  std::string converted;
  TReading none;
  TReading& r = reading != nullptr ? *reading : none;
  kvrecog::LongTextReader* const reader = r.Reader;
  std::uint64_t& restored = r.Restored;
  std::uint64_t& guessed = r.Guessed;
  std::uint64_t& replaced = r.Replaced;
  std::vector<kvrecog::Part>& read = r.Read;
  std::uint64_t streamLines = linesBefore;  // lines before the stream's first
  std::uint64_t lines = linesBefore;        // lines before the chunk at work
  auto tally = [&] {
    restored += stream->Restored();
    guessed += stream->Guessed();
    replaced += stream->Replaced();
  };
  auto failed = [&] {
    output.Abort();
    kvrecog::Unmappable failure = stream->Failure();
    failure.line += streamLines;
    return Fail(UnmappableLine(failure, to.Code));
  };
  // Converts the bytes of one reading; a new chain ends the stream before it.
  auto convert = [&](std::string_view bytes, const kvrecog::Chain& chain, std::uint64_t firstLine) {
    if (stream->Steps() != chain) {
      if (!stream->Finish(converted)) return false;
      tally();
      stream = std::make_unique<kvrecog::ChainStream>(chain, TargetOf(to), stream->Lossy());
      stream->SetWords(&SharedRecogniser().Words());
      streamLines = firstLine - 1;
    }
    return stream->Convert(bytes, converted);
  };
  for (;;) {
    converted.clear();
    if (stream == nullptr) {
      if (!output.Write(pending, error)) return Fail(error);
    } else if (reader == nullptr) {
      if (!stream->Convert(pending, converted) || (ended && !stream->Finish(converted))) return failed();
      pending.clear();
    } else {
      // Whole chunks only, but at the end; the rest waits for more input.
      std::size_t at = 0;
      while (at < pending.size()) {
        const std::string_view rest = std::string_view(pending).substr(at);
        const std::size_t size = kvrecog::ChunkEnd(rest, kvrecog::LongTextReader::kChunkBytes);
        if (!ended && size == rest.size() && rest.size() < kvrecog::LongTextReader::kChunkBytes) break;
        const std::string_view chunk = rest.substr(0, size);
        for (kvrecog::Part& part : reader->Next(chunk)) {
          const std::uint64_t first = lines + part.firstLine;
          if (!convert(chunk.substr(part.start, part.length), part.chain, first)) return failed();
          part.firstLine = first;
          part.lastLine += lines;
          if (!read.empty() && read.back().chain == part.chain) {
            read.back().lastLine = part.lastLine;
          } else {
            read.push_back(std::move(part));
          }
        }
        // The chunk's lines, less the one it leaves unfinished.
        lines = read.back().lastLine - (chunk.empty() || chunk.back() != '\n' ? 1 : 0);
        at += size;
      }
      pending.erase(0, at);
      if (ended && !stream->Finish(converted)) return failed();
    }
    if (stream != nullptr && !output.Write(converted, error)) return Fail(error);
    if (ended) break;
    if (stream == nullptr) pending.clear();
    if (!input.Read(pending, kBlockBytes, ended, error)) {
      output.Abort();
      return Fail(error);
    }
  }
  input.Close();
  if (!output.Commit(error)) return Fail(error);
  if (stream != nullptr) {
    tally();
    ReportGuesses(name, to, restored, guessed, replaced);
  }
  if (read.size() > 1) r.Switches = PartsText(read);
  return 0;
}

// Writes `pending` up to `end` part by part: each part of the recognised
// head (which starts at `headStart`) by its own chain, the ASCII before the
// head with the first part, the last part to `end`. `linesBefore`: lines
// already written. The parts, in lines of the whole input, and what their
// streams did go to `reading`. Returns 0 or kExitError after reporting the error.
int WriteParts(std::string_view pending, std::size_t headStart, std::size_t end, const std::vector<kvrecog::Part>& parts,
               std::uint64_t linesBefore, TOutputStream& output, const TCliOptions& options, TReading& reading) {
  std::string error;
  std::string converted;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::size_t from = i == 0 ? 0 : headStart + parts[i].start;
    const std::size_t to = i + 1 == parts.size() ? end : headStart + parts[i + 1].start;
    const auto linesAt = linesBefore + static_cast<std::uint64_t>(std::count(
                                           pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(from), '\n'));
    kvrecog::ChainStream stream(parts[i].chain, TargetOf(options.DecodeTo), options.Lossy);
    stream.SetWords(&SharedRecogniser().Words());
    converted.clear();
    const std::string_view piece = pending.substr(from, to - from);
    if (!stream.Convert(piece, converted) || !stream.Finish(converted)) {
      output.Abort();
      kvrecog::Unmappable failure = stream.Failure();
      failure.line += linesAt;
      return Fail(UnmappableLine(failure, options.DecodeTo.Code));
    }
    if (!output.Write(converted, error)) return Fail(error);
    reading.Restored += stream.Restored();
    reading.Guessed += stream.Guessed();
    reading.Replaced += stream.Replaced();
    const auto breaks = static_cast<std::uint64_t>(std::count(piece.begin(), piece.end(), '\n'));
    const bool unfinished = !piece.empty() && piece.back() != '\n';
    reading.Read.push_back({from, piece.size(), linesAt + 1, linesAt + breaks + (unfinished ? 1 : 0), parts[i].chain});
  }
  return 0;
}

// An error cannot take back what standard output or a device has received:
// hold a code page output until it is complete, unless --lossy rules errors out.
bool HoldOutput(const TEncoding& to, bool lossy) { return !to.Utf8 && !lossy; }

int DecodeBest(const TCliOptions& options, TFileResult& fileResult) {
  std::string error;
  TInputStream input;
  if (!input.Open(options.Inputs.front(), error)) return Fail(error);
  TOutputStream output;
  if (!output.Open(options.Output, HoldOutput(options.DecodeTo, options.Lossy), error)) return Fail(error);

  // Leading ASCII reads the same in every code page and goes out as it is,
  // however long; the recogniser reads what follows it.
  constexpr std::size_t kKeep = 4096;
  std::string pending;
  bool ended = false;
  std::uint64_t linesWritten = 0;
  auto anyHigh = [](std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; });
  };
  while (!ended && !anyHigh(pending)) {
    if (pending.size() > kBlockBytes) {
      const std::string_view sent = std::string_view(pending).substr(0, pending.size() - kKeep);
      if (!output.Write(sent, error)) return Fail(error);
      linesWritten += static_cast<std::uint64_t>(std::count(sent.begin(), sent.end(), '\n'));
      pending.erase(0, pending.size() - kKeep);
    }
    if (!input.Read(pending, kBlockBytes, ended, error)) return Fail(error);
  }
  THead head = RecognitionHead(pending, ended);
  while (!ended && pending.size() < head.Start + kHeadBytes + 4) {
    if (!input.Read(pending, kHeadBytes, ended, error)) return Fail(error);
  }
  head = RecognitionHead(pending, ended);
  kvrecog::Result result =
      SharedRecogniser().Recognise(std::string_view(pending).substr(head.Start, head.End - head.Start));
  const bool whole = ended && head.End == pending.size();
  KeepPartsToWholeText(result, whole);
  const TBestPlan plan = PlanBestDecode(result);

  // Past its head a text may change code page (files put together): its
  // bytes are checked chunk by chunk against the chain that reads the head
  // (or its last part).
  const kvrecog::Chain& goesOn = plan.Parts.empty() ? plan.Chain : plan.Parts.back().chain;
  std::unique_ptr<kvrecog::LongTextReader> reader;
  if (plan.Convert && !whole && !result.utf8Input && kvrecog::TablesOnlyChain(goesOn)) {
    reader = std::make_unique<kvrecog::LongTextReader>(SharedRecogniser(), goesOn);
  }
  TReading reading;
  reading.Reader = reader.get();
  int status = 0;
  if (plan.Convert && !plan.Parts.empty()) {
    // The head part by part; a longer text goes on by its last part's chain.
    const std::size_t end = whole ? pending.size() : head.End;
    status = WriteParts(pending, head.Start, end, plan.Parts, linesWritten, output, options, reading);
    if (status == 0 && end == pending.size()) {
      if (!output.Commit(error)) return Fail(error);
      ReportGuesses(options.Inputs.front(), options.DecodeTo, reading.Restored, reading.Guessed, reading.Replaced);
    } else if (status == 0) {
      auto stream = std::make_unique<kvrecog::ChainStream>(goesOn, TargetOf(options.DecodeTo), options.Lossy);
      stream->SetWords(&SharedRecogniser().Words());
      // Lines of the next part are counted on from the head's, an unfinished line with the next.
      if (pending[end - 1] != '\n') reading.Read.back().lastLine -= 1;
      const std::uint64_t lines = reading.Read.back().lastLine;
      status = ConvertAll(input, pending.substr(end), ended, std::move(stream), lines, output, options.DecodeTo,
                          options.Inputs.front(), &reading);
    }
  } else {
    std::unique_ptr<kvrecog::ChainStream> stream;
    if (plan.Convert) {
      stream = std::make_unique<kvrecog::ChainStream>(plan.Chain, TargetOf(options.DecodeTo), options.Lossy);
      stream->SetWords(&SharedRecogniser().Words());  // lost letters are chosen as the recogniser chose them
    }
    status = ConvertAll(input, std::move(pending), ended, std::move(stream), linesWritten, output, options.DecodeTo,
                        options.Inputs.front(), &reading);
  }
  if (status != 0) return status;
  if (!plan.Convert) {
    fileResult = TFileResult::Unchanged;
    Messages() << "kvadrelot-cli: " << (options.Inputs.front() == "-" ? "" : options.Inputs.front() + ": ") << plan.Note
               << '\n';
    return kExitNoConversion;
  }
  // UTF-8 that is only read as it stands counts as readable too, unless a
  // stretch further on was converted.
  const bool switched = reader != nullptr && reader->Switched();
  fileResult = !switched && (result.verdict == kvrecog::Verdict::AlreadyReadable || kvrecog::ReadsAsItStands(plan.Chain))
                   ? TFileResult::AlreadyReadable
                   : TFileResult::Converted;
  if (reader != nullptr && !reading.Switches.empty()) {
    // More than what was read before deciding shows: told whether or not anyone is watching.
    Messages() << "kvadrelot-cli: " << (options.Inputs.front() == "-" ? "" : options.Inputs.front() + ": ")
               << "the text changes code page; read part by part: " << reading.Switches << '\n';
  } else if (StderrIsTerminal()) {
    Messages() << options.Inputs.front() << ": " << plan.Note << '\n' << std::flush;
  }
  return 0;
}

// Strict UTF-8 in Windows-1251, the characters that lacks kept aside, a
// megabyte at a time: a big text never needs a code point for each of its
// characters at once.
void ToWin1251Keeping(std::string_view utf8, std::string& out, std::vector<kvrecog::KeptChar>& kept) {
  std::vector<char32_t> chars;
  for (std::size_t at = 0; at < utf8.size();) {
    std::size_t end = std::min(utf8.size(), at + (std::size_t{1} << 20));
    while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) ++end;
    chars.clear();
    kvrecog::DecodeUtf8(utf8.substr(at, end - at), chars);
    kvrecog::EncodeCodePageKeeping(chars, 'A', out, kept);
    at = end;
  }
}

int DecodeClassic(const TCliOptions& options, TFileResult& fileResult) {
  std::string text;
  std::string error;
  if (!ReadInput(options.Inputs.front(), text, error)) return Fail(error);
  const bool terminal = StderrIsTerminal();
  InstallInterruptHandler();
  TCliHost host(options.Detection, terminal, options.TimeLimit);
  // UTF-8 holds characters, not the bytes of an 8-bit code page: the search
  // reads its text in Windows-1251, the characters that lacks kept aside,
  // and changes it only by a chain that passes its checks, as the window
  // does (the best of those it rejected garbles a text that reads already).
  // (The characters set aside are found by 32-bit positions.)
  const bool utf8 = text.size() < (std::size_t{1} << 32) && kvrecog::IsUtf8WithNonAscii(text);
  std::vector<kvrecog::KeptChar> kept;
  const std::string asItCame = utf8 ? text : std::string();
  if (utf8) {
    text.clear();
    ToWin1251Keeping(asItCame, text, kept);
  }
  const TDetectOutcome outcome = RunDetection(text, host);
  // On a terminal, say what was found; scripts that want it ask detect.
  if (terminal) Messages() << DetectText(options.Inputs.front(), outcome) << std::flush;
  const bool interrupted = ReportStopped(options.Inputs.front(), outcome);
  TInputStream none;
  TOutputStream output;
  if (!output.Open(options.Output, HoldOutput(options.DecodeTo, options.Lossy), error)) return Fail(error);
  fileResult = outcome.Report.Result.Chain.empty() ? TFileResult::AlreadyReadable : TFileResult::Converted;
  if (utf8 && !outcome.Report.Accepted) {
    text = asItCame;
    fileResult = TFileResult::AlreadyReadable;
  } else if (utf8) {
    text = kvrecog::Win1251ToText(text, kept);
  }
  // The result is Windows-1251 text, or UTF-8, held whole already.
  auto stream = std::make_unique<kvrecog::ChainStream>(
      utf8 ? kvrecog::Chain{{kvrecog::StepKind::Utf8, 0, 0}} : kvrecog::Chain{}, TargetOf(options.DecodeTo),
      options.Lossy, EncFun::kWin);
  const int status =
      ConvertAll(none, std::move(text), true, std::move(stream), 0, output, options.DecodeTo, options.Inputs.front());
  if (status == 0 && !outcome.Report.Accepted && !interrupted && fileResult == TFileResult::Converted) {
    // The search applies its best chain even when that fails its own
    // checks, as the window does; the user hears that it is such a guess.
    std::string chain = AsciiArrows(EncFun::ChainText(outcome.Report.Result.Chain));
    while (!chain.empty() && chain.back() == ' ') chain.pop_back();
    Messages() << "kvadrelot-cli: " << (options.Inputs.front() == "-" ? "" : options.Inputs.front() + ": ") << chain
               << " applied, though it is below the classic search's acceptance checks\n";
  }
  return status == 0 && interrupted ? kExitStopped : status;
}

}  // namespace

int RunDetect(const TCliOptions& options) {
  std::size_t refused = 0;
  const std::vector<TInputFile> files = ExpandInputs(options, refused);
  int status = refused == 0 ? 0 : kExitError;
  InstallInterruptHandler();
  TCliHost host(options.Detection, StderrIsTerminal(), options.TimeLimit);
  // Standard input is read once, however often "-" is named.
  std::string stdinText;
  bool stdinRead = false;
  std::string out;
  std::string error;
  bool stopped = false;
  for (const TInputFile& input : files) {
    std::string text;
    if (input.Path == "-" && stdinRead) {
      text = stdinText;
    } else if (!ReadInput(input.Path, text, error)) {
      // A bad input is reported and the others still are.
      status = std::max(status, Fail(error));
      continue;
    } else if (input.Path == "-") {
      stdinText = text;
      stdinRead = true;
    }
    const THead head = RecognitionHead(text, true);
    kvrecog::Result suggestion =
        SharedRecogniser().Recognise(std::string_view(text).substr(head.Start, head.End - head.Start));
    KeepPartsToWholeText(suggestion, head.End == text.size());
    const TDetectOutcome outcome = RunDetection(text, host);
    if (options.Json) {
      nlohmann::ordered_json j = DetectJson(input.Path, outcome);
      AddRecogJson(j, suggestion);
      out = JsonLine(j);
    } else {
      out = DetectText(input.Path, outcome) + RecogText(suggestion);
    }
    // Each input's report goes out as soon as it is known.
    if (!WriteStdout(out, error)) return Fail(error);
    if (ReportStopped(input.Path, outcome)) stopped = true;
  }
  return stopped ? std::max(status, kExitStopped) : status;
}

int DecodeFile(const TCliOptions& options, std::ostream* messages, TFileResult& result) {
  tMessages = messages;
  result = TFileResult::Failed;
  const int status =
      options.Method == TDecodeMethod::Best ? DecodeBest(options, result) : DecodeClassic(options, result);
  if (status == kExitError) result = TFileResult::Failed;
  tMessages = nullptr;
  return status;
}

int RunRecode(const TCliOptions& options) {
  std::string error;
  TInputStream input;
  if (!input.Open(options.Inputs.front(), error)) return Fail(error);
  TOutputStream output;
  if (!output.Open(options.Output, HoldOutput(options.RecodeTo, options.Lossy), error)) return Fail(error);
  // UTF-8 in is one reading step: what it decodes goes out character by character.
  const kvrecog::Chain chain =
      options.RecodeFrom.Utf8 ? kvrecog::Chain{{kvrecog::StepKind::Utf8, 0, 0}} : kvrecog::Chain{};
  auto stream = std::make_unique<kvrecog::ChainStream>(chain, TargetOf(options.RecodeTo), options.Lossy,
                                                       options.RecodeFrom.Code);
  return ConvertAll(input, {}, false, std::move(stream), 0, output, options.RecodeTo, options.Inputs.front());
}

}  // namespace KvCli
