// The bar between the toolbar and the editor that offers the recogniser's
// reading of a text: a one-line preview, its chain of conversions, "Применить",
// "Другие варианты" (every reading with its preview and chain) and a close box.
#pragma once

#include <QFrame>
#include <QString>
#include <vector>

class QLabel;
class QMenu;
class QToolButton;
class TCrazyBtn;

class TSuggestionBar : public QFrame {
  Q_OBJECT
 public:
  // One reading: its text and the chain that gives it, as shown.
  struct TItem {
    QString Text;
    QString Chain;
  };
  // Characters of a preview before it is cut with "…".
  static constexpr int kPreviewChars = 200;

  explicit TSuggestionBar(QWidget* parent = nullptr);

  // Shows the bar with the readings, best first (at least one).
  void ShowItems(const std::vector<TItem>& items);

  // A text on one line: runs of line breaks, tabs and spaces as one space,
  // at most `chars` characters, then "…".
  static QString OneLine(const QString& text, int chars = kPreviewChars);

  QLabel* Intro;
  QLabel* Preview;
  QLabel* ChainLabel;
  TCrazyBtn* ApplyBtn;
  TCrazyBtn* MoreBtn;
  QToolButton* CloseBtn;
  QMenu* MoreMenu;

 signals:
  // The user chose reading `index` (0 the first).
  void ApplyRequested(int index);
  void CloseRequested();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ElidePreview();

  QString FPreviewText;
};
