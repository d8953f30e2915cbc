// How soon the window is there: the time from the program's start to the main
// window's first paint, and from a Paste of a garbled 200-word text to the
// restored text painted in the editor.
//
// The driver starts itself again as a child for every run, noting the
// monotonic clock just before it does; the child starts the way the program's
// main() does (application, main window, progress window, the settings read at
// the first show), watches the paint events and prints its figures. Runs under
// the offscreen platform and, when Xvfb is installed, under a virtual X server.
//
//   kv_bench_window [runs]      (default 10 runs per platform)
//   KV_BENCH_STAGES=1 kv_bench_window 1    (also the time of each start-up stage)
#include <QApplication>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Codepages.h"
#include "Cp1251.h"
#include "DecForm.h"
#include "Dialogs.h"
#include "ProgrForm.h"
#include "Text200.h"

extern char** environ;

namespace {

constexpr int kPastes = 10;  // per child
constexpr double kFirstPaintLimitMs = 300.0;
constexpr double kPasteLimitMs = 50.0;

double NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Notes when a widget of the watched window has painted, and ends the wait
// once the event loop is back from that round of painting.
class TPaintWatch : public QObject {
 public:
  explicit TPaintWatch(QWidget* watched) : watched_(watched) { qApp->installEventFilter(this); }

  // Runs the event loop until the watched widget (or one inside it) paints;
  // returns the time then, or a negative value after 10 s.
  double WaitForPaint() {
    painted_ = false;
    QEventLoop loop;
    loop_ = &loop;
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    loop_ = nullptr;
    return painted_ ? paintedAt_ : -1.0;
  }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Paint && loop_ != nullptr && !painted_) {
      auto* widget = qobject_cast<QWidget*>(object);
      if (widget != nullptr && (widget == watched_ || watched_->isAncestorOf(widget))) {
        painted_ = true;
        // The rest of this round paints before the loop runs the timer.
        QTimer::singleShot(0, this, [this] {
          paintedAt_ = NowMs();
          if (loop_ != nullptr) loop_->quit();
        });
      }
    }
    return false;
  }

 private:
  QWidget* watched_;
  QEventLoop* loop_ = nullptr;
  bool painted_ = false;
  double paintedAt_ = 0.0;
};

// The clipboard holds the garbled text; nothing else is asked for.
class TBenchDialogs : public TDialogs {
 public:
  explicit TBenchDialogs(QString clipboard) : clipboard_(std::move(clipboard)) {}
  QString OpenFileName(QWidget*, const TFileDialogSetup&) override { return {}; }
  QString SaveFileName(QWidget*, const TFileDialogSetup&) override { return {}; }
  std::optional<QFont> ChooseFont(QWidget*, const QFont&) override { return std::nullopt; }
  void ShowError(QWidget*, const QString&) override {}
  QString ClipboardText() override { return clipboard_; }
  void SetClipboardText(const QString& text) override { clipboard_ = text; }

 private:
  QString clipboard_;
};

// One start of the program: prints "first_paint <ms>" and "paste <ms>" lines.
int Child(int argc, char** argv) {
  const char* launched = std::getenv("KV_BENCH_LAUNCHED_MS");
  const double start = launched != nullptr ? std::atof(launched) : NowMs();

  // With KV_BENCH_STAGES set, where the time goes goes to standard error.
  const bool stages = std::getenv("KV_BENCH_STAGES") != nullptr;
  const auto stage = [&](const char* name) {
    if (stages) std::fprintf(stderr, "%-12s %7.1f ms\n", name, NowMs() - start);
  };
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Kvadrelot"));
  stage("application");
  TDecForm form;
  TProgrForm progress;
  form.SetProgressWindow(&progress);
  form.EnableStartup(QStringList{QApplication::applicationFilePath()});
  stage("windows");
  TPaintWatch formPaint(&form);
  form.show();
  stage("shown");
  const double firstPaint = formPaint.WaitForPaint();
  if (firstPaint < 0) {
    std::fprintf(stderr, "the main window never painted\n");
    return 1;
  }
  std::printf("first_paint %.2f\n", firstPaint - start);

  // Paste the text as a KOI8-R clipboard reads in Windows-1251.
  const std::string win = QStringToWin1251(QString::fromUtf8(KvBench::kText200Utf8));
  std::string koi = win;
  EncFun::RecodeStr(koi, EncFun::kWin, EncFun::kKoi);
  form.SetDialogs(std::make_unique<TBenchDialogs>(Win1251ToQString(koi)));
  TPaintWatch editorPaint(form.Editor->viewport());
  for (int i = 0; i < kPastes; ++i) {
    form.Editor->clear();
    editorPaint.WaitForPaint();
    const double t0 = NowMs();
    form.Paste1Click();
    const double painted = editorPaint.WaitForPaint();
    std::string restored = form.EditorBytes();
    restored.erase(std::remove(restored.begin(), restored.end(), '\r'), restored.end());
    if (painted < 0 || restored != win) {
      std::fprintf(stderr, "the pasted text was not restored and painted\n");
      return 1;
    }
    std::printf("paste %.2f\n", painted - t0);
  }
  return 0;
}

struct TFigures {
  std::vector<double> FirstPaint, Paste;
};

// Starts the child `runs` times with the given environment additions.
bool RunChildren(const char* self, const std::vector<std::string>& env, int runs, TFigures& figures) {
  for (int r = 0; r < runs; ++r) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::vector<std::string> strings;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      if (entry.rfind("QT_QPA_PLATFORM=", 0) != 0 && entry.rfind("DISPLAY=", 0) != 0) strings.push_back(entry);
    }
    strings.insert(strings.end(), env.begin(), env.end());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "KV_BENCH_LAUNCHED_MS=%.3f", NowMs());
    strings.emplace_back(buffer);
    std::vector<char*> envp;
    for (auto& s : strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    char child[] = "--child";
    char* args[] = {const_cast<char*>(self), child, nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self, &actions, nullptr, args, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
      close(fds[0]);
      return false;
    }
    std::string out;
    char chunk[4096];
    for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) > 0;) out.append(chunk, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    char name[32];
    double ms = 0;
    for (const char* p = out.c_str(); std::sscanf(p, "%31s %lf", name, &ms) == 2;) {
      (std::string(name) == "first_paint" ? figures.FirstPaint : figures.Paste).push_back(ms);
      p = std::strchr(p, '\n');
      if (p == nullptr) break;
      ++p;
    }
  }
  return true;
}

double Percentile(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5);
  return values[index];
}

void Report(const char* platform, const TFigures& f) {
  std::printf("%-10s first paint  median %7.1f ms  p95 %7.1f ms  (limit %.0f ms, %zu starts)\n", platform,
              Percentile(f.FirstPaint, 0.5), Percentile(f.FirstPaint, 0.95), kFirstPaintLimitMs, f.FirstPaint.size());
  std::printf("%-10s paste->paint median %7.1f ms  p95 %7.1f ms  (limit %.0f ms, %zu pastes)\n", platform,
              Percentile(f.Paste, 0.5), Percentile(f.Paste, 0.95), kPasteLimitMs, f.Paste.size());
}

// A virtual X server on a free display number, for as long as it lives.
class TXvfb {
 public:
  TXvfb() {
    for (int n = 90; n < 110 && pid_ == 0; ++n) {
      const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
      if (access(socket.c_str(), F_OK) == 0) continue;
      const std::string display = ":" + std::to_string(n);
      char xvfb[] = "Xvfb";
      char screen[] = "-screen", number[] = "0", size[] = "1280x1024x24", nolisten[] = "-nolisten", tcp[] = "tcp";
      std::string displayArg = display;
      char* args[] = {xvfb, displayArg.data(), screen, number, size, nolisten, tcp, nullptr};
      if (posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, args, environ) != 0) {
        pid_ = 0;
        return;
      }
      for (int i = 0; i < 100 && access(socket.c_str(), F_OK) != 0; ++i) usleep(50000);
      display_ = display;
    }
  }
  ~TXvfb() {
    if (pid_ != 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  TXvfb(const TXvfb&) = delete;
  TXvfb& operator=(const TXvfb&) = delete;
  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = 0;
  std::string display_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--child") return Child(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 1;
  self[n] = '\0';

  // The settings of a first start, in a folder of their own.
  QTemporaryDir settings;
  const std::string settingsVar = "KVADRELOT_SETTINGS=" + settings.filePath("kvadrelot.ini").toStdString();

  TFigures offscreen;
  if (!RunChildren(self, {"QT_QPA_PLATFORM=offscreen", settingsVar}, runs, offscreen)) {
    std::fprintf(stderr, "kv_bench_window: a start under the offscreen platform failed\n");
    return 1;
  }
  Report("offscreen", offscreen);

  const TXvfb xvfb;
  if (xvfb.Display().empty()) {
    std::printf("xvfb       not available (install the xvfb package)\n");
    return 0;
  }
  TFigures x11;
  if (!RunChildren(self, {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + xvfb.Display(), settingsVar}, runs, x11)) {
    std::fprintf(stderr, "kv_bench_window: a start under Xvfb failed\n");
    return 1;
  }
  Report("xvfb", x11);
  return 0;
}
