// Reading inputs whole and writing outputs without ever leaving a partial file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace KvCli {

// The most the tool holds in memory of one input or one output: a share of
// the machine's memory, so that /dev/zero or a huge file gives a clear error
// instead of exhausting it.
std::size_t HoldLimit();

// Reads the whole of the file `name` ("-": standard input) into `data`.
// On failure returns false and sets `error` to one line naming the file and
// the system's reason, or saying that it is larger than HoldLimit().
bool ReadInput(const std::string& name, std::string& data, std::string& error);

// An input read in blocks: standard input ("-") or a file.
class TInputStream {
 public:
  TInputStream() = default;
  ~TInputStream();
  TInputStream(const TInputStream&) = delete;
  TInputStream& operator=(const TInputStream&) = delete;

  bool Open(const std::string& name, std::string& error);
  // Appends up to `most` bytes to `data`; fewer only at the end of the
  // input, which sets `end`. False with `error` set when reading fails.
  bool Read(std::string& data, std::size_t most, bool& end, std::string& error);
  // The size of a regular file as it was opened; 0 for anything else.
  std::size_t FileSize() const { return fileSize_; }
  // Closes a file early (standard input stays open). Windows will not
  // replace a file that is still open, as an output in place must.
  void Close();

 private:
  std::string name_;
  int fd_ = -1;
  std::size_t fileSize_ = 0;
};

// decode --in-place: while one lives, an output that this thread opens at
// `path` (the very string) replaces the file it was made from. When the new
// bytes are the old ones, Commit leaves the file as it was, and its backup
// too. Otherwise, with `backup` not empty, Commit first copies the old file
// to `backup`; when that name is taken it fails and leaves the file as it
// was, since an older backup may be the only copy of an original.
class TReplacingInput {
 public:
  TReplacingInput(std::string path, std::string backup);
  ~TReplacingInput();
  TReplacingInput(const TReplacingInput&) = delete;
  TReplacingInput& operator=(const TReplacingInput&) = delete;

 private:
  friend class TOutputStream;
  std::string path_;
  std::string backup_;
  const TReplacingInput* outer_;
};

// An output written piece by piece. A regular file is written to a temporary
// file beside it and renamed over it at Commit, so that it changes only when
// everything went well. Standard output and devices are written as the pieces
// come, or, with `holdAll`, kept in memory until Commit, so that a failure
// on the way writes nothing there either; standard output that ends a regular
// file is written at once and cut back on failure. A symbolic link is written
// through to the file it ends in (created when the link dangles; a loop is an
// error); a file with other hard links, or whose owner and group this process
// cannot give a new file, is held whole and rewritten in place at Commit, its
// old bytes put back if the new ones do not fit. SIGINT, SIGTERM and SIGHUP
// remove the temporary file (see Signals.h).
class TOutputStream {
 public:
  TOutputStream() = default;
  ~TOutputStream();  // an output neither committed nor aborted is aborted
  TOutputStream(const TOutputStream&) = delete;
  TOutputStream& operator=(const TOutputStream&) = delete;

  // `path`: "" or "-" for standard output.
  bool Open(const std::string& path, bool holdAll, std::string& error);
  bool Write(std::string_view data, std::string& error);
  bool Commit(std::string& error);
  // Drops what was held and removes the temporary file.
  void Abort();

 private:
  bool Fail(int err, std::string& error);
  // Closes and removes the temporary file, if any.
  void DropTemp();
  // Replacing its input: whether `data` is what the old file holds next.
  bool OldFileGoesOn(std::string_view data);
  void CloseOldFile();

  std::string path_;
  std::string target_;  // the file that is replaced
  std::string temp_;    // the temporary file, while open
  int fd_ = -1;
  bool ownsFd_ = false;
  bool hold_ = false;
  bool inPlace_ = false;  // held, then written over the old file's bytes
  long long truncateAt_ = -1;  // standard output: where to cut a failed output back to
  unsigned mode_ = 0;
  std::string held_;
  std::string backup_;   // replacing its input: where the old file is kept; "" for nowhere
  bool replacing_ = false;
  int oldFd_ = -1;       // replacing: the old file, read along with the output while they agree
};

// Replaces the file at `path` with `data`: the bytes go to a temporary file in
// the same folder, which is flushed to disk and then renamed over `path`, and
// the folder is flushed after. An existing file keeps its permissions and,
// where the process may give it, its owner and group. A symbolic link is
// written through to the file it ends in (created when the link dangles); a
// link loop is an error. A file with other hard links, or whose owner cannot
// be kept, is rewritten in place, its old bytes put back if the new ones do
// not fit. A device or pipe is written directly. On failure the old file (if
// any) is untouched, no temporary file remains, and `error` holds one line;
// SIGINT, SIGTERM and SIGHUP during the write remove the temporary file too
// (see Signals.h). A folder that cannot be flushed is reported after the file
// was replaced.
bool WriteFileAtomically(const std::string& path, const std::string& data, std::string& error);

// Writes `data` to standard output. Returns false with `error` set when it
// cannot.
bool WriteStdout(const std::string& data, std::string& error);

}  // namespace KvCli
