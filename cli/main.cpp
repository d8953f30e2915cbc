// kvadrelot-cli: the command-line face of the detection engine.
#include <iostream>
#include <new>

#include "CliOptions.h"
#include "Commands.h"
#include "Platform.h"
#include "Signals.h"

int main(int argc, char** argv) {
  KvCli::Sys::PrepareProcess(argc, argv);
  KvCli::InstallSignalHandlers();
  KvCli::TCliOptions options;
  if (const int status = KvCli::ParseCommandLine(argc, argv, options); status >= 0) return status;
  try {
    switch (options.Command) {
      case KvCli::TCommand::Detect: return KvCli::RunDetect(options);
      case KvCli::TCommand::Decode: return KvCli::RunDecode(options);
      case KvCli::TCommand::Recode: return KvCli::RunRecode(options);
      case KvCli::TCommand::List: return KvCli::RunList();
    }
  } catch (const std::bad_alloc&) {
    // An output file is removed by its destructor on the way here.
    std::cerr << "kvadrelot-cli: out of memory\n";
  }
  return KvCli::kExitError;
}
