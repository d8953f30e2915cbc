// kvadrelot-cli's argument parser on arbitrary command lines: the input is
// split into arguments at zero bytes. What the parser accepts must be within
// the documented ranges; everything else must end with status 0 or 2.
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "CliOptions.h"
#include "FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kvfuzz::PrintInput(data, size);
  std::vector<std::string> words{"kvadrelot-cli"};
  std::string word;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word += static_cast<char>(data[i]);
    }
  }
  if (size > 0) words.push_back(word);
  if (words.size() > 64) return 0;
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  // The parser reports on the standard streams; keep them quiet.
  std::ostringstream out;
  std::ostringstream err;
  std::streambuf* const oldOut = std::cout.rdbuf(out.rdbuf());
  std::streambuf* const oldErr = std::cerr.rdbuf(err.rdbuf());
  KvCli::TCliOptions options;
  const int status = KvCli::ParseCommandLine(static_cast<int>(words.size()), argv.data(), options);
  std::cout.rdbuf(oldOut);
  std::cerr.rdbuf(oldErr);

  KV_FUZZ_CHECK(status == -1 || status == 0 || status == KvCli::kExitError);
  if (status == KvCli::kExitError) {
    // One line naming the tool.
    const std::string e = err.str();
    KV_FUZZ_CHECK(e.rfind("kvadrelot-cli: ", 0) == 0);
    KV_FUZZ_CHECK(e.find('\n') == e.size() - 1);
  }
  if (status != -1) return 0;
  KV_FUZZ_CHECK(options.Command == KvCli::TCommand::List || !options.Inputs.empty());
  KV_FUZZ_CHECK(options.Detection.Depth >= 1 && options.Detection.Depth <= 10);
  KV_FUZZ_CHECK(options.Detection.Grade >= 0 && options.Detection.Grade <= 4);
  for (const KvCli::TEncoding& e : {options.DecodeTo, options.RecodeFrom, options.RecodeTo}) {
    KV_FUZZ_CHECK(e.Utf8 || EncFun::IsCode(e.Code));
  }
  KV_FUZZ_CHECK(options.TimeLimit >= 0);
  return 0;
}
