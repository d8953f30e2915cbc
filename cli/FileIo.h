// Reading inputs whole and writing outputs without ever leaving a partial file.
#pragma once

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

// Writes `data` to standard output. Returns false with `error` set when it
// cannot.
bool WriteStdout(const std::string& data, std::string& error);

}  // namespace KvCli
