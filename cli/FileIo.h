// Reading inputs whole and writing outputs without ever leaving a partial file.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace KvCli {

// Reads the whole of the file `name` ("-": standard input) into `data`.
// On failure returns false and sets `error` to one line naming the file and
// the system's reason.
bool ReadInput(const std::string& name, std::string& data, std::string& error);

// Replaces the file at `path` with `data`: the bytes go to a temporary file in
// the same folder, which is flushed to disk and then renamed over `path`. An
// existing file keeps its permissions. On failure the old file (if any) is
// untouched, no temporary file remains, and `error` holds one line.
bool WriteFileAtomically(const std::string& path, const std::string& data, std::string& error);

// Streams the file `input` ("-": standard input) to `output` ("" or "-":
// standard output, else a file replaced as WriteFileAtomically does) in blocks
// of a fixed size, passing each block through `convert` (in place) on the way:
// memory stays the same whatever the size. A missing input is reported before
// anything is written; on a later failure a file output is left untouched.
// On failure returns false with `error` set to one line.
bool StreamThrough(const std::string& input, const std::string& output,
                   const std::function<void(char*, std::size_t)>& convert, std::string& error);

// Writes `data` to standard output. Returns false with `error` set when it
// cannot.
bool WriteStdout(const std::string& data, std::string& error);

}  // namespace KvCli
