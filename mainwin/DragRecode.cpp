// Recoding by drag and drop: dropping encoding button S on button D makes D
// the outside code page without converting the editor's text, so the text's
// outside form is now in D.
#include <QPlainTextEdit>

#include "DecForm.h"
#include "OptionsPanel.h"

void TDecForm::EncBtnStartDrag(TCrazyBtn* sender) {
  sender->setColor(Qt::yellow);
  FDragText = QStringLiteral("Перекодировать из ") + StatBar->PanelText(0) + QStringLiteral(" в ");
  ShowStatus(FDragText);
  SetPopupHints(Panel1, false);
  SetPopupHints(Panel2, false);
}

void TDecForm::EncBtnDragOver(TCrazyBtn* target, TCrazyBtn* source, QPoint pos, TCrazyBtn::DragState state,
                              bool& accept) {
  accept = target != source;
  if (!accept) return;
  if (state == TCrazyBtn::DragState::Enter) {
    FDropName = target->Caption();
    target->setDragAccept(true);
  } else if (state == TCrazyBtn::DragState::Leave) {
    FDropName.clear();
    target->setDragAccept(false);
    delete FDragHint;
    return;
  }
  const QPoint pointer = target->mapToGlobal(pos);
  if (FDragHint) {
    FDragHint->FollowPointer(pointer);
  } else {
    FDragHint = new TDragHint(source->Caption(), this);
    FDragHint->FollowPointer(pointer);
    FDragHint->show();
  }
}

void TDecForm::EncBtnDragDrop(TCrazyBtn* target, TCrazyBtn* source, QPoint) {
  target->Select();
  ShowStatus(QStringLiteral("Текст перекодирован из ") + source->Caption() + QStringLiteral(" в ") +
             target->Caption());
}

void TDecForm::EncBtnEndDrag(TCrazyBtn* sender) {
  sender->setColor(QColor());  // back to the button face
  FDragText.clear();
  Panel2->ChangeHintDisplay();
}
