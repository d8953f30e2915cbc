// Reading inputs whole and writing outputs without ever leaving a partial file.
#pragma once

#include <string>

namespace KvCli {

// Reads the whole of the file `name` ("-": standard input) into `data`.
// On failure returns false and sets `error` to one line naming the file and
// the system's reason.
bool ReadInput(const std::string& name, std::string& data, std::string& error);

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
