// The options panel under the toolbar: detection settings on the first page,
// the status bar, hints, file filter and font on the second, chosen by a
// hand-drawn page list at its left.
#pragma once

#include <QListWidget>
#include <QPointer>
#include <QString>
#include <QStyledItemDelegate>
#include <QWidget>

#include "RunState.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
class QStackedWidget;
class QToolButton;
class TCrazyBtn;

// The filter the open dialog has before the options panel gives it one.
inline const QString kOpenDlgFilter =
    QStringLiteral("Текстовые файлы (*.txt)|*.txt|Всякие файлы (*.*)|*.*");

// Where hints are shown: the index of the hint mode list. Any other index
// (no item chosen) behaves as kHintsNone.
enum THintMode : int { kHintsPopup = 0, kHintsOnPanel = 1, kHintsNone = 2 };

// Depth limits of the up-down control.
inline constexpr int kMinDepth = 1;
inline constexpr int kMaxDepth = 10;

// The up-down control coupled to the depth edit box. Its arrows (and the Up
// and Down keys in the box) step the position within 1..10 without wrapping
// and write it into the box; text typed into the box that is a whole number
// from 1 to 10 becomes the position, any other text leaves the position in
// force and is replaced by it when editing finishes.
class TUpDown : public QWidget {
  Q_OBJECT
 public:
  TUpDown(QLineEdit* buddy, QWidget* parent);

  int Position() const { return FPosition; }
  // Clamps to 1..10 and writes the number into the box.
  void SetPosition(int position);
  // Sets the box's text as the program does: a valid number moves the
  // position, any other text is replaced by the position in force.
  void SetBuddyText(const QString& text);
  void StepBy(int delta);

 signals:
  void PositionChanged(int position);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuddyTextChanged(const QString& text);
  void SetPositionQuietly(int position);

  QLineEdit* FBuddy;
  QToolButton* FUp;
  QToolButton* FDown;
  int FPosition = 2;
  // The depth last settled: set by the program or the arrows, or typed and
  // confirmed. Text that is not a valid depth falls back to it.
  int FSettled = 2;
};

// Draws the page list's items: the selected one as a tab joined to the page
// at its right, the others as grey embossed text on the list's background.
class TPageItemDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The page list: every item is half as high as the list, so two fill it.
class TPageList : public QListWidget {
  Q_OBJECT
 public:
  explicit TPageList(QWidget* parent);
  // Height of every item for a list of the given height (ListBox1MeasureItem).
  static int ItemHeight(int listHeight) { return listHeight / 2; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

// One item of the page list drawn on painter (ListBox1DrawItem). rect is the
// item's rectangle; buttonFace is the fill of the selected item.
void DrawPageItem(QPainter& painter, const QRect& rect, const QString& text, bool selected,
                  bool focused, const QFont& font, const QColor& buttonFace);

// Colours of the page list.
inline const QColor kPageListBack(223, 223, 223);
inline const QColor kPageListGrey(128, 128, 128);

class TOptionsPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TOptionsPanel(QWidget* parent = nullptr);

  // The page list and the notebook.
  TPageList* ListBox1;
  QStackedWidget* Noteb;
  QWidget* Page0;  // "Распознавание", help context 3
  QWidget* Page1;  // "Дополнительно", help context 4

  // Page 0.
  QCheckBox* CheckBox1;  // autodetect on Paste and Load
  QCheckBox* CheckBox2;  // case sensitive
  QCheckBox* CheckBox3;  // word list
  QCheckBox* CheckBox5;  // limited length
  QLabel* Label3;
  QLineEdit* Edit1;      // the depth as text
  TUpDown* UpDn;         // the depth in force
  QSlider* Track;        // strictness grade, 0 at the top
  QLabel* Label5;
  QLabel* Label7;
  QCheckBox* CheckBox6;  // apply the recogniser's best reading at once

  // Page 1.
  QCheckBox* CheckBox4;  // status bar shown
  QLabel* Label2;
  QComboBox* HintBox;
  QLabel* Label1;
  QLineEdit* Edit2;      // file dialog filter, "description|patterns|..."
  TCrazyBtn* FontBtn;
  TCrazyBtn* DefBtn;

  // The five controls a detection run reads.
  EncFun::TOptionControls ReadOptionControls() const;
  bool Autodetect() const;
  bool ApplyBest() const;

  // The index of HintBox (-1 when none is chosen).
  int HintMode() const;
  bool HintsOnPanel() const { return HintMode() == kHintsOnPanel; }

  // The filter the file dialogs hold: kOpenDlgFilter until Edit2's text first
  // changes, from then on Edit2's text.
  QString DialogFilter() const { return FDialogFilter; }

  // Opens the panel when hidden and hides it when shown; returns whether it
  // is shown now (Panel1DblClick, apart from the menu check and the focus).
  bool Toggle();

  // Shows the given notebook page and selects its list item; focuses the
  // page's first control (ListBox1Click).
  void ShowPage(int page);

  // Containers whose pop-up hints follow the hint mode besides this panel:
  // the toolbar and the progress window.
  void AddHintContainer(QWidget* container);

  // Applies the hint mode to this panel and to the added containers
  // (ChangeHintDisplay); also emits HintModeChanged.
  void ChangeHintDisplay();

  // N3Click: the menu item's new state is the opposite of its check mark.
  void N3Click(bool n3Checked);

 signals:
  void StatusBarToggled(bool visible);     // CheckBox4Click: show/hide bar, check N3
  void FilterChanged(const QString& filter);  // Edit2Change: both file dialogs
  void HintModeChanged(int mode);          // after ChangeHintDisplay
  void FontClicked();                      // FontBtn: Font1Click
  void DefaultsClicked();                  // DefBtn: DefBtnClick

 private:
  void BuildPage0();
  void BuildPage1();

  QString FDialogFilter = kOpenDlgFilter;
  QList<QPointer<QWidget>> FHintContainers;
};

// Pop-up hints per container. An application-wide filter swallows the
// tool-tip events of every widget whose nearest container with a setting
// has its hints off; widgets under no such container keep theirs.
void SetPopupHints(QWidget* container, bool on);
bool PopupHintsOn(const QWidget* widget);
