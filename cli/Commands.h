// The three commands of kvadrelot-cli. Each returns the exit status.
#pragma once

#include "CliOptions.h"

namespace KvCli {

int RunDetect(const TCliOptions& options);
int RunDecode(const TCliOptions& options);
int RunRecode(const TCliOptions& options);

}  // namespace KvCli
