// A file dropped from a file manager onto the window: the first local file
// the drag carries is handed on to be loaded.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <initializer_list>

class QMimeData;
class QWidget;

class TFileDrop : public QObject {
 public:
  // Takes drops on each of `targets` (the window and the editor's viewport,
  // which would otherwise insert the file's name as text). `load` gets the
  // file's path; `canTake` says whether a drop is welcome now (not during a run).
  TFileDrop(QObject* parent, std::initializer_list<QWidget*> targets, std::function<bool()> canTake,
            std::function<void(const QString&)> load);

  // The path of the first local file that `mime` carries; "" when none.
  static QString DroppedFile(const QMimeData* mime);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<bool()> FCanTake;
  std::function<void(const QString&)> FLoad;
};
