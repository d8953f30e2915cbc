#include "Batch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <system_error>
#include <thread>

#include "CodeNames.h"
#include "Commands.h"
#include "FileIo.h"
#include "Platform.h"

namespace fs = std::filesystem;

namespace KvCli {

namespace {

constexpr const char* kProgram = "kvadrelot-cli: ";

int Report(const std::string& error) {
  std::cerr << kProgram << error << '\n';
  return kExitError;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// Without patterns every file passes. Patterns see only the last part of the path, so "*.txt"
// matches at any depth. Only files found by a folder walk are tested; a file named on the command
// line is taken whatever its name.
bool Included(const TCliOptions& options, const fs::path& file) {
  if (options.Include.empty()) return true;
  const std::string name = Sys::Utf8Of(file.filename());
  return std::any_of(options.Include.begin(), options.Include.end(),
                     [&](const std::string& glob) { return Sys::MatchesGlob(glob, name); });
}

// The files under `root`, sorted by path so that every run and every -j
// takes them in the same order. Links to folders are not followed. A folder
// that cannot be read is reported by its own path, and the rest are walked.
void WalkFolder(const TCliOptions& options, const std::string& root, std::vector<TInputFile>& files, std::size_t& failures) {
  std::vector<fs::path> found;
  const fs::path rootPath = Sys::PathOf(root);
  std::vector<fs::path> folders{rootPath};
  while (!folders.empty()) {
    const fs::path folder = std::move(folders.back());
    folders.pop_back();
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
      std::error_code typeEc;
      if (fs::is_directory(it->symlink_status(typeEc))) {
        folders.push_back(it->path());
      } else if (it->is_regular_file(typeEc) && Included(options, it->path())) {
        found.push_back(it->path());
      }
    }
    if (ec) {
      Report("cannot read folder " + Quoted(Sys::Utf8Of(folder)) + ": " + ec.message());
      ++failures;
    }
  }
  std::sort(found.begin(), found.end());
  const std::string base = RelativeOutputPath(root);
  for (const fs::path& file : found) {
    const fs::path below = file.lexically_relative(rootPath);
    files.push_back({Sys::Utf8Of(file), Sys::Utf8Of((Sys::PathOf(base) / below).lexically_normal())});
  }
}

}  // namespace

// The result is meant to be appended to an output folder, so it must not lead out of it.
// "a/../b/c.txt" becomes "b/c.txt", whereas an absolute path or one that still starts with ".."
// after normalising is cut to its last part: "../x/y.txt" gives "y.txt". The result is empty for
// "." and "..", which leave no usable name.
std::string RelativeOutputPath(const std::string& path) {
  const fs::path normal = Sys::PathOf(path).lexically_normal();
  const bool escapes = normal.is_absolute() || (!normal.empty() && *normal.begin() == "..");
  if (!escapes) return normal == "." ? std::string() : Sys::Utf8Of(normal);
  fs::path name = normal.filename();
  if (name.empty()) name = normal.parent_path().filename();  // "dir/" ends in an empty name
  return name == ".." ? std::string() : Sys::Utf8Of(name);
}

std::vector<TInputFile> ExpandInputs(const TCliOptions& options, std::size_t& failures) {
  std::vector<TInputFile> files;
  for (const std::string& input : options.Inputs) {
    std::error_code ec;
    // "-" stays standard input even if a folder has that name. A path that doesn't exist is no
    // directory either, so it goes on as an ordinary input.
    if (input != "-" && fs::is_directory(Sys::PathOf(input), ec)) {
      if (options.Recursive) {
        WalkFolder(options, input, files, failures);
      } else {
        Report(Quoted(input) + " is a directory (-r walks directories)");
        ++failures;
      }
      continue;
    }
    files.push_back({input, RelativeOutputPath(input)});
  }
  return files;
}

namespace {

// One input from planning to summary. While workers run, a job belongs to the worker that took its
// index; the main thread reads its messages and result only after it is marked done.
struct TJob {
  TInputFile Input;
  std::string Output;  // "" for standard output
  std::string Error;   // set before the run: the job fails with it
  std::ostringstream Messages;
  int Status = 0;
  TFileResult Result = TFileResult::Failed;
};

// Fills in where each job writes, or why it cannot run. Two inputs of one
// name from different folders (absolute or ../ paths, walked folders of one
// name) would have one output under -O: the first in input order keeps it,
// and each later one fails, so that no output is lost to another unseen.
void PlanOutputs(const TCliOptions& options, std::vector<std::unique_ptr<TJob>>& jobs) {
  std::map<std::string, const TJob*> outputOwners;  // by Sys::PathKey of the path under -O
  for (auto& job : jobs) {
    const std::string& path = job->Input.Path;
    if (options.OutputDir.empty() && !options.InPlace) {
      job->Output = options.Output;
      continue;
    }
    if (path == "-") {
      job->Error = std::string("standard input has no file name to write under ") +
                   (options.InPlace ? "--in-place" : "-O") + "; use -o or standard output";
      continue;
    }
    if (options.InPlace) {
      std::error_code ec;
      if (!fs::is_regular_file(Sys::PathOf(path), ec)) {
        job->Error = fs::exists(Sys::PathOf(path), ec) ? Quoted(path) + " is not a regular file; --in-place replaces files only"
                                          : "cannot read " + Quoted(path) + ": No such file or directory";
      }
      job->Output = path;
      continue;
    }
    job->Output = Sys::Utf8Of(Sys::PathOf(options.OutputDir) / Sys::PathOf(job->Input.Relative));
    if (job->Input.Relative.empty()) {
      job->Error = "no output name for " + Quoted(path) + " under -O";
      continue;
    }
    const auto [owner, first] = outputOwners.emplace(Sys::PathKey(job->Input.Relative), job.get());
    if (!first) {
      job->Error = Quoted(path) + " not converted: " + Quoted(job->Output) + " is already the output of " +
                   Quoted(owner->second->Input.Path);
    }
  }
}

// Runs one job; its messages go to `messages` (standard error when null).
void RunJob(const TCliOptions& options, TJob& job, bool buffered) {
  std::ostream& messages = buffered ? static_cast<std::ostream&>(job.Messages) : std::cerr;
  auto fail = [&](const std::string& error) {
    messages << kProgram << error << '\n';
    job.Status = kExitError;
    job.Result = TFileResult::Failed;
  };
  if (!job.Error.empty()) return fail(job.Error);
  if (!options.OutputDir.empty()) {
    std::error_code ec;
    const fs::path folder = Sys::PathOf(job.Output).parent_path();
    if (!folder.empty()) fs::create_directories(folder, ec);
    if (ec) return fail("cannot make folder " + Quoted(Sys::Utf8Of(folder)) + ": " + ec.message());
  }
  TCliOptions one = options;
  one.Inputs = {job.Input.Path};
  one.Output = job.Output;
  // In place, a file that its output would not change is left alone, and
  // the backup is made only of one that changes.
  std::optional<TReplacingInput> replacing;
  if (options.InPlace) {
    replacing.emplace(job.Output, options.BackupSuffix.empty() ? std::string() : job.Input.Path + options.BackupSuffix);
  }
  job.Status = DecodeFile(one, buffered ? &job.Messages : nullptr, job.Result);
}

// "12/340 files" on one terminal row, redrawn at most ten times a second and
// only once a batch has run for half a second.
class TProgressLine {
 public:
  TProgressLine(std::size_t total, bool terminal) : total_(total), on_(terminal && total > 1) {}
  // To be called before anything else is written to standard error, or the text would land on the
  // progress row.
  void Clear() {
    if (drawn_) std::cerr << "\r\x1b[K" << std::flush;
    drawn_ = false;
  }
  void Show(std::size_t done) {
    if (!on_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - start_ < std::chrono::milliseconds(500) || (drawn_ && now - last_ < std::chrono::milliseconds(100))) return;
    last_ = now;
    std::cerr << "\r\x1b[K" << kProgram << done << '/' << total_ << " files" << std::flush;
    drawn_ = true;
  }

 private:
  std::size_t total_;
  bool on_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace

int RunDecode(const TCliOptions& options) {
  std::size_t refused = 0;
  const std::vector<TInputFile> files = ExpandInputs(options, refused);
  // A refused input fixes the error status at the start; `finish` only ever raises it, so later
  // successes can't hide it.
  int status = refused == 0 ? 0 : kExitError;
  std::vector<std::unique_ptr<TJob>> jobs;
  for (const TInputFile& file : files) {
    jobs.push_back(std::make_unique<TJob>());
    jobs.back()->Input = file;
  }
  PlanOutputs(options, jobs);

  // The classic search keeps its state in the engine, one run at a time, and
  // outputs on standard output must follow one another: both go one by one.
  const bool toStdout = options.OutputDir.empty() && !options.InPlace;
  // hardware_concurrency may return 0 when the count is unknown, hence the lower bound of 1. The
  // cap by the number of jobs below gives 0 for an empty list, which takes the sequential branch
  // and does nothing.
  unsigned threads = options.Jobs != 0 ? options.Jobs : std::max(1u, std::thread::hardware_concurrency());
  if (options.Method == TDecodeMethod::Classic || toStdout) threads = 1;
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, jobs.size()));

  TProgressLine progress(jobs.size(), Sys::IsTerminal(STDERR_FILENO));
  std::size_t counts[4] = {0, 0, 0, 0};
  // Called only from the main thread, so the status and the counts need no lock. The result's
  // value is the index into `counts` and must stay below 4.
  auto finish = [&](const TJob& job) {
    status = std::max(status, job.Status);
    ++counts[static_cast<int>(job.Result)];
  };

  if (threads <= 1) {
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      progress.Clear();
      RunJob(options, *jobs[i], false);
      finish(*jobs[i]);
      progress.Show(i + 1);
    }
  } else {
    // Workers take the files in turn; this thread passes on each file's
    // messages as soon as it and every file before it are done.
    std::mutex mutex;
    std::condition_variable doneChanged;
    std::vector<char> done(jobs.size(), 0);
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
      workers.emplace_back([&] {
        // fetch_add hands each index to exactly one worker; a worker ends when it draws one past
        // the last job.
        for (std::size_t i; (i = next.fetch_add(1)) < jobs.size();) {
          RunJob(options, *jobs[i], true);
          // The lock is taken after the job has run, so decoding goes on in parallel. Setting the
          // flag under it also makes the job's messages and result visible to the main thread.
          std::lock_guard<std::mutex> lock(mutex);
          done[i] = 1;
          doneChanged.notify_one();
        }
      });
    }
    // Waits in input order, not in order of completion: if file 3 is ready before file 2, its
    // messages stay in its buffer until file 2 has been passed on.
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      {
        std::unique_lock<std::mutex> lock(mutex);
        doneChanged.wait(lock, [&] { return done[i] != 0; });
      }
      const std::string messages = jobs[i]->Messages.str();
      if (!messages.empty()) {
        progress.Clear();
        std::cerr << messages << std::flush;
      }
      finish(*jobs[i]);
      progress.Show(i + 1);
    }
    for (std::thread& worker : workers) worker.join();
  }
  progress.Clear();

  const std::size_t failed = counts[static_cast<int>(TFileResult::Failed)] + refused;
  // Refused inputs never became jobs, so they are added here: three files and one refused folder
  // make a total of 4.
  const std::size_t total = jobs.size() + refused;
  if (total > 1) {
    std::cerr << kProgram << total << " files: "
              << counts[static_cast<int>(TFileResult::Converted)] << " converted, "
              << counts[static_cast<int>(TFileResult::AlreadyReadable)] << " already readable, "
              << counts[static_cast<int>(TFileResult::Unchanged)] << " left unchanged, " << failed << " failed\n";
  }
  return status;
}

int RunList() {
  std::string error;
  return WriteStdout(CodeNameList(), error) ? 0 : Report(error);
}

}  // namespace KvCli
