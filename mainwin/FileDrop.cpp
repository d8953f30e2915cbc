/*
 * Filters the drag events of several widgets so that a dropped local file is loaded instead of
 * reaching the widget. Drags without a local file pass through untouched. The permission callback
 * is asked on each enter, move and drop, and the load callback runs only after a drop is accepted.
 */
#include "FileDrop.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

TFileDrop::TFileDrop(QObject* parent, std::initializer_list<QWidget*> targets, std::function<bool()> canTake,
                     std::function<void(const QString&)> load)
    : QObject(parent), FCanTake(std::move(canTake)), FLoad(std::move(load)) {
  for (QWidget* target : targets) {
    target->setAcceptDrops(true);
    target->installEventFilter(this);
  }
}

QString TFileDrop::DroppedFile(const QMimeData* mime) {
  if (mime == nullptr || !mime->hasUrls()) return {};
  for (const QUrl& url : mime->urls()) {
    if (url.isLocalFile()) return url.toLocalFile();
  }
  return {};
}

bool TFileDrop::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (DroppedFile(drag->mimeData()).isEmpty()) break;  // text and the like: the editor's own
      if (FCanTake()) {
        drag->acceptProposedAction();
      } else {
        drag->ignore();
      }
      // True stops the event here even when refused, so the widget cannot accept the file itself.
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const QString name = DroppedFile(drop->mimeData());
      if (name.isEmpty()) break;
      // Asked again because the answer may have changed since the last move.
      if (!FCanTake()) {
        drop->ignore();
        return true;
      }
      drop->acceptProposedAction();
      FLoad(name);
      return true;
    }
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}
