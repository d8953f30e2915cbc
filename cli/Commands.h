// The three commands of kvadrelot-cli. Each returns the exit status.
#pragma once

#include <iosfwd>

#include "CliOptions.h"

namespace KvCli {

int RunDetect(const TCliOptions& options);
int RunDecode(const TCliOptions& options);  // in Batch.cpp
int RunRecode(const TCliOptions& options);
int RunList();

// What decoding one file came to.
enum class TFileResult { Converted, AlreadyReadable, Unchanged, Failed };

// Decodes options.Inputs.front() to options.Output, with its messages sent
// to `messages` (standard error when null). Returns the exit status.
int DecodeFile(const TCliOptions& options, std::ostream* messages, TFileResult& result);

}  // namespace KvCli
