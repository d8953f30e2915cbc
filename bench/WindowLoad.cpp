// What a big file costs the window: Load of a KOI8-R file of the given size
// (read, recognition, the editor filled), then a press of KOI (the same bytes
// viewed in another code page), each timed, with the process's peak resident
// memory after each. One size per process, so that the peak is that file's.
//
//   kv_bench_window_load MEGABYTES      e.g. for m in 8 16 32 64; do kv_bench_window_load $m; done
//
// Runs under the offscreen platform; not a test.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Codepages.h"
#include "DecForm.h"
#include "Dialogs.h"
#include "ProgrForm.h"
#include "Text200.h"

namespace {

class TBenchDialogs : public TDialogs {
 public:
  QString OpenName;
  QString Error;
  QString OpenFileName(QWidget*, const TFileDialogSetup&) override { return OpenName; }
  QString SaveFileName(QWidget*, const TFileDialogSetup&) override { return {}; }
  std::optional<QFont> ChooseFont(QWidget*, const QFont&) override { return std::nullopt; }
  void ShowError(QWidget*, const QString& text) override { Error = text; }
  QString ClipboardText() override { return {}; }
  void SetClipboardText(const QString&) override {}
};

// CPU time of the process so far, in milliseconds: on a shared machine it
// says more than the wall time.
long long CpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (static_cast<long long>(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

double PeakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::atoi(argv[1]) <= 0) {
    std::fprintf(stderr, "usage: kv_bench_window_load MEGABYTES\n");
    return 2;
  }
  const qint64 size = static_cast<qint64>(std::atoi(argv[1])) << 20;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  qputenv("KVADRELOT_SETTINGS", dir.filePath(QStringLiteral("bench.ini")).toLocal8Bit());
  const QString path = dir.filePath(QStringLiteral("big.txt"));
  {
    std::string koi = KvBench::ToWin1251(KvBench::kText200Utf8);
    EncFun::RecodeStr(koi, EncFun::kWin, EncFun::kKoi);
    koi += "\r\n";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return 1;
    for (qint64 written = 0; written < size; written += static_cast<qint64>(koi.size()))
      file.write(koi.data(), std::min(static_cast<qint64>(koi.size()), size - written));
  }
  const double before = PeakMiB();

  TDecForm form;
  TProgrForm progress;
  form.SetProgressWindow(&progress);
  auto dialogs = std::make_unique<TBenchDialogs>();
  TBenchDialogs* answers = dialogs.get();
  form.SetDialogs(std::move(dialogs));
  form.show();
  QApplication::processEvents();

  answers->OpenName = path;
  QElapsedTimer timer;
  timer.start();
  long long cpu = CpuMs();
  form.Load1Click();
  QApplication::processEvents();
  const qint64 loadMs = timer.elapsed();
  const long long loadCpu = CpuMs() - cpu;
  const double afterLoad = PeakMiB();
  if (!answers->Error.isEmpty()) {
    std::printf("%4d MiB: refused in %lld ms: %s\n", std::atoi(argv[1]), static_cast<long long>(loadMs),
                qPrintable(answers->Error));
    return 0;
  }
  timer.restart();
  cpu = CpuMs();
  form.EncBtnClick(form.KoiBtn);
  QApplication::processEvents();
  const qint64 viewMs = timer.elapsed();
  const long long viewCpu = CpuMs() - cpu;
  std::printf("%4d MiB: Load %6lld ms (CPU %lld ms), peak %6.0f MiB; KOI view %6lld ms (CPU %lld ms), peak %6.0f MiB "
              "(before: %.0f MiB)\n",
              std::atoi(argv[1]), static_cast<long long>(loadMs), loadCpu, afterLoad, static_cast<long long>(viewMs),
              viewCpu, PeakMiB(), before);
  return 0;
}
