// Many inputs at once: folders walked, outputs placed beside a folder or in
// place, files converted on several threads with their messages in order.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "CliOptions.h"

namespace KvCli {

struct TInputFile {
  std::string Path;      // as it is opened; "-" for standard input
  std::string Relative;  // where its output goes under decode -O
};

// The inputs of `options` with the folders among them walked (with -r; the
// files of each folder in name order, and only those whose name matches one
// of the --include patterns when there are any). A folder without -r, or one
// that cannot be read, is reported on standard error and counted in
// `failures`; the other inputs are still returned.
std::vector<TInputFile> ExpandInputs(const TCliOptions& options, std::size_t& failures);

// Where decode -O DIR writes the output of an input named `path`: its path
// when that is relative and stays below the current folder, else its name.
// A file found under a walked folder keeps its path below that folder too.
std::string RelativeOutputPath(const std::string& path);

}  // namespace KvCli
