/*
 * Prints plain text page by page under a centred file name. PrintText asks the dialog for a
 * choice, sets the printer to one copy in forward order, splits the text into lines and gives them
 * to LayOutPages, which writes copies, collation and reverse order out as single sheets. The
 * layout draws through TPrintCanvas, here a QPainter already begun on the printer. Exec must read
 * the copies and order before PrintText overwrites them.
 */
#include "Printing.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>

// Empty lines count as blank, as do lines of spaces; a tab makes a line count as text.
void TrimBlankTail(QStringList& lines) {
  while (!lines.isEmpty()) {
    const QString& last = lines.last();
    const bool blank = std::all_of(last.cbegin(), last.cend(),
                                   [](QChar c) { return c == QLatin1Char(' '); });
    if (!blank) break;
    lines.removeLast();
  }
}

QStringList SplitLines(const QString& text) {
  // The two-character break stands first so that it counts as one break, not two.
  static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n|\u2029|\u2028"));
  if (text.isEmpty()) return {};
  // Text that ends in two breaks splits into two empty strings at the end; dropping one keeps the
  // real empty line.
  QStringList lines = text.split(breaks);
  // The break after the last line starts no further line.
  if (lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// One line goes to the top margin, one to the header, one to the gap below it and one stays free
// at the foot: a height of 1000 with lines of 20 gives 50 - 4 = 46. The result is at least 1,
// which keeps LayOutPages from dividing by zero.
int LinesPerPage(int pageHeight, int lineHeight) {
  if (lineHeight <= 0) return 1;
  return std::max(1, pageHeight / lineHeight - 4);
}

QString PageHeader(const QString& fileName, int page, int pages) {
  if (pages <= 1) return fileName;
  return fileName + QStringLiteral(" (") + QString::number(page) + QLatin1Char(')');
}

// Sheets and pages count from 1. With 3 pages and 2 copies the sheets show 1 2 3 1 2 3 when
// collated and 1 1 2 2 3 3 when not.
int PageOfSheet(int sheet, int pages, int copies, bool collate) {
  if (collate) return (sheet - 1) % pages + 1;
  return (sheet - 1) / copies + 1;
}

int LayOutPages(TPrintCanvas& canvas, TPrintLayout layout) {
  TrimBlankTail(layout.Lines);
  const int pageWidth = canvas.PageWidth();
  const int lineHeight = std::max(1, canvas.TextHeight(kLineHeightSample));
  const int perPage = LinesPerPage(canvas.PageHeight(), lineHeight);
  const auto count = static_cast<int>(layout.Lines.size());
  // Rounds up: 47 lines at 46 a page make 2 pages. With no lines left after trimming there are 0
  // sheets and nothing is drawn, not even a header.
  const int pages = (count + perPage - 1) / perPage;
  const int copies = std::max(1, layout.Copies);
  const int sheets = pages * copies;
  for (int i = 1; i <= sheets; ++i) {
    // Reverse counts from the last sheet, so 3 collated pages in 2 copies come out as 3 2 1 3 2 1.
    const int sheet = layout.Reverse ? sheets + 1 - i : i;
    const int page = PageOfSheet(sheet, pages, copies, layout.Collate);
    const QString header = PageHeader(layout.FileName, page, pages);
    canvas.TextOut((pageWidth - canvas.TextWidth(header)) / 2, lineHeight, header);
    for (int n = 0; n < perPage; ++n) {
      const int k = (page - 1) * perPage + n;
      if (k >= count) break;
      canvas.TextOut(pageWidth / 10, lineHeight * (n + 3), layout.Lines[k]);
    }
    // No page break after the last sheet, or a blank one would follow.
    if (i < sheets) canvas.NewPage();
  }
  return sheets;
}

QString PrintJobTitle(const QString& fileName) {
  return QStringLiteral("Kvadrelot: ") + QFileInfo(fileName).fileName();
}

namespace {

// The canvas of a painter that is printing.
class TPrinterCanvas : public TPrintCanvas {
 public:
  TPrinterCanvas(QPainter& painter, QPrinter& printer) : FPainter(painter), FPrinter(printer) {}
  int PageWidth() const override { return FPainter.device()->width(); }
  int PageHeight() const override { return FPainter.device()->height(); }
  int TextWidth(const QString& text) const override {
    return FPainter.fontMetrics().horizontalAdvance(text);
  }
  // The font's line height, the same for every text.
  int TextHeight(const QString& /*text*/) const override { return FPainter.fontMetrics().height(); }
  void TextOut(int x, int y, const QString& text) override {
    // The layout gives y as the top of the text, while drawText wants the baseline.
    FPainter.drawText(QPoint(x, y + FPainter.fontMetrics().ascent()), text);
  }
  void NewPage() override { FPrinter.newPage(); }

 private:
  QPainter& FPainter;
  QPrinter& FPrinter;
};

}  // namespace

void SetUpPrintDialog(QPrintDialog& dialog, bool offerSelection) {
  // setMinMax turns the page range back on, so it comes first.
  dialog.setMinMax(1, 1);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, offerSelection);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
}

TPrintChoice TQtPrintDialog::Exec(QPrinter& printer, bool offerSelection, QWidget* parent) {
  // Clears a selection range that an earlier run may have left in the printer.
  printer.setPrintRange(QPrinter::AllPages);
  QPrintDialog dialog(&printer, parent);
  SetUpPrintDialog(dialog, offerSelection);
  TPrintChoice choice;
  if (dialog.exec() != QDialog::Accepted) return choice;
  choice.Accepted = true;
  choice.SelectionOnly = offerSelection && printer.printRange() == QPrinter::Selection;
  choice.Copies = printer.copyCount();
  choice.Collate = printer.collateCopies();
  choice.Reverse = printer.pageOrder() == QPrinter::LastPageFirst;
  return choice;
}

bool PrintText(QPrinter& printer, const TPrintSource& source, TPrintDialogSeam& dialog,
               QWidget* parent, QString* errorText) {
  const TPrintChoice choice = dialog.Exec(printer, !source.SelectedText.isEmpty(), parent);
  if (!choice.Accepted) return false;
  printer.setDocName(PrintJobTitle(source.FileName));
  // The copies are laid out here; a driver must not multiply them again.
  printer.setCopyCount(1);
  printer.setCollateCopies(false);
  // So is the order of the sheets.
  printer.setPageOrder(QPrinter::FirstPageFirst);
  QPainter painter;
  if (!painter.begin(&printer)) {
    if (errorText != nullptr)
      *errorText = QStringLiteral("Не удалось начать печать на принтере «%1».")
                       .arg(printer.printerName().isEmpty() ? printer.outputFileName()
                                                            : printer.printerName());
    return false;
  }
  // begin resets the painter's font, so it is set only now, before the canvas measures with it.
  painter.setFont(source.Font);
  TPrinterCanvas canvas(painter, printer);
  TPrintLayout layout;
  layout.Lines = SplitLines(choice.SelectionOnly ? source.SelectedText : source.Text);
  layout.FileName = QFileInfo(source.FileName).fileName();
  layout.Copies = choice.Copies;
  layout.Collate = choice.Collate;
  layout.Reverse = choice.Reverse;
  LayOutPages(canvas, layout);
  painter.end();
  return true;
}
