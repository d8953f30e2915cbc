// The Print command: page layout against a small canvas, and the glue to
// QPrinter and the print dialog.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

class QPrintDialog;
class QPrinter;
class QWidget;

// What the layout draws on. Coordinates are pixels of the printable area;
// text is placed by its top-left corner.
class TPrintCanvas {
 public:
  virtual ~TPrintCanvas() = default;
  virtual int PageWidth() const = 0;
  virtual int PageHeight() const = 0;
  virtual int TextWidth(const QString& text) const = 0;
  virtual int TextHeight(const QString& text) const = 0;
  virtual void TextOut(int x, int y, const QString& text) = 0;
  virtual void NewPage() = 0;
};

// The line height comes from this sample (Latin H, y, Cyrillic А, у).
inline const QString kLineHeightSample = QStringLiteral("HyАу");

// Removes from the end every line that is empty or holds only spaces; a line
// with any other character (a tab too) stops it.
void TrimBlankTail(QStringList& lines);

// Splits text at its line breaks (CR LF, CR, LF and the paragraph and line
// separators of rich text); a break at the very end adds no empty line.
QStringList SplitLines(const QString& text);

// Lines per page for a line height and page height: page div h - 4, but at
// least 1, so that a very large font prints a line per page.
int LinesPerPage(int pageHeight, int lineHeight);

// The header of page p of a document of pages pages.
QString PageHeader(const QString& fileName, int page, int pages);

// The page number printed on sheet i (1-based) of pages * copies sheets.
int PageOfSheet(int sheet, int pages, int copies, bool collate);

struct TPrintLayout {
  QStringList Lines;  // already split; TrimBlankTail is applied here
  QString FileName;   // name part only, as the header shows it
  int Copies = 1;     // 0 counts as 1
  bool Collate = false;
  bool Reverse = false;  // the last sheet first
};

// Draws every sheet of every copy on canvas, calling NewPage between sheets
// (not after the last). Returns the number of sheets drawn.
int LayOutPages(TPrintCanvas& canvas, TPrintLayout layout);

// What the print dialog gave back.
struct TPrintChoice {
  bool Accepted = false;
  bool SelectionOnly = false;
  int Copies = 1;
  bool Collate = false;
  bool Reverse = false;  // "last page first"
};

// The print dialog, replaceable in tests. The real one shows QPrintDialog
// with the selection choice only when offerSelection is set, no page range
// and no current page, and reads copies, collation and page order from the
// printer.
class TPrintDialogSeam {
 public:
  virtual ~TPrintDialogSeam() = default;
  virtual TPrintChoice Exec(QPrinter& printer, bool offerSelection, QWidget* parent) = 0;
};

// Offers in dialog what the Print command honours: all pages, the selection
// when offerSelection is set, copies, collation and page order; never a page
// range or the current page.
void SetUpPrintDialog(QPrintDialog& dialog, bool offerSelection);

class TQtPrintDialog : public TPrintDialogSeam {
 public:
  TPrintChoice Exec(QPrinter& printer, bool offerSelection, QWidget* parent) override;
};

// What the editor gives the Print command.
struct TPrintSource {
  QString Text;          // the editor's whole text
  QString SelectedText;  // empty when nothing is selected
  QFont Font;            // the editor's font
  QString FileName;      // FCurFileName, folders included
};

// The job title: "Kvadrelot: " and the name part of the file name.
QString PrintJobTitle(const QString& fileName);

// The Print command after the editor took the focus: dialog, job title, one
// document with every copy, each copy printed by the program itself (the
// printer's copy count is set to 1). Returns false when the dialog was
// cancelled or the printer could not begin the document; errorText then
// holds the reason in the latter case.
bool PrintText(QPrinter& printer, const TPrintSource& source, TPrintDialogSeam& dialog,
               QWidget* parent, QString* errorText = nullptr);
