// The Print command: page layout on a recording canvas, and real PDF output
// through QPrinter read back with pdftotext.
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "Printing.h"

namespace {

// Records what the layout draws, sheet by sheet.
class TRecordingCanvas : public TPrintCanvas {
 public:
  struct TText {
    int X;
    int Y;
    QString Text;
  };
  int Width = 1000;
  int Height = 440;  // with a line height of 10: 44 - 4 = 40 lines a page
  int LineHeight = 10;
  // Starts with one empty sheet, as a printer starts on its first page. NewPage() is thus needed
  // only between pages, and a job that draws nothing still leaves one sheet.
  QList<QList<TText>> Sheets{{}};

  int PageWidth() const override { return Width; }
  int PageHeight() const override { return Height; }
  // Seven units for every character keeps centring easy to predict.
  int TextWidth(const QString& text) const override { return 7 * int(text.size()); }
  int TextHeight(const QString& text) const override {
    // Any other sample gets -1, so a layout that measures its line height with different text
    // fails its position checks.
    return text == kLineHeightSample ? LineHeight : -1;
  }
  void TextOut(int x, int y, const QString& text) override { Sheets.last().append({x, y, text}); }
  void NewPage() override { Sheets.append(QList<TText>()); }

  QStringList Headers() const {
    QStringList headers;
    // Relies on the header being the first text drawn on a sheet. Sheets without any text are
    // skipped.
    for (const auto& sheet : Sheets)
      if (!sheet.isEmpty()) headers << sheet.first().Text;
    return headers;
  }
};

QStringList Numbered(int count) {
  QStringList lines;
  for (int i = 1; i <= count; ++i) lines << QStringLiteral("line %1").arg(i);
  return lines;
}

// The dialog's answer without a dialog.
class TFixedDialog : public TPrintDialogSeam {
 public:
  // Left untouched, it counts as a dialog that was not accepted, which
  // cancelledDialogPrintsNothing() uses.
  TPrintChoice Choice;
  bool OfferedSelection = false;
  int Shown = 0;
  TPrintChoice Exec(QPrinter& /*printer*/, bool offerSelection, QWidget* /*parent*/) override {
    ++Shown;
    // Kept so that a test can check whether the caller offered to print the selection.
    OfferedSelection = offerSelection;
    return Choice;
  }
};

QString RunTool(const QString& tool, const QStringList& args) {
  QProcess process;
  process.start(tool, args);
  // False both when the tool cannot be started and when it runs longer than 30 seconds. The empty
  // result then fails the caller's comparison instead of hanging the test run.
  if (!process.waitForFinished(30000)) return {};
  return QString::fromUtf8(process.readAllStandardOutput());
}

// The text of each page of a PDF.
QStringList PdfPages(const QString& file) {
  QStringList pages =
      RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")})
          .split(QLatin1Char('\f'));
  // pdftotext ends every page with a form feed, so the split leaves an empty piece at the end.
  // Only one piece is removed, so a PDF with a single blank page still counts as one page, while
  // empty tool output gives no pages.
  if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
  return pages;
}

// The first non-blank line of a page (the header).
QString FirstLine(const QString& page) {
  for (const QString& line : page.split(QLatin1Char('\n')))
    if (!line.trimmed().isEmpty()) return line.trimmed();
  return {};
}

}  // namespace

class TestPrinting : public QObject {
  Q_OBJECT

 private:
  // Shared by all tests and deleted with the test object, so each test takes a file name of its
  // own. Data rows of one test overwrite the same file.
  QTemporaryDir FDir;

  // A PDF printer; its copy count is what a dialog would have left in it.
  std::unique_ptr<QPrinter> PdfPrinter(const QString& name) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // PDF output goes to a file and needs no installed printer.
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(FDir.filePath(name));
    return printer;
  }

  static QFont BigFont() {
    // Large enough that a few dozen lines make several pages.
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPointSize(36);
    return font;
  }

 private slots:
  // When this fails, Qt Test skips the remaining tests, none of which could write its file.
  void initTestCase() { QVERIFY(FDir.isValid()); }

  void trimBlankTail_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("empty and space lines go") << QStringList{"a", "  ", "", " "} << QStringList{"a"};
    // Only spaces count as blank: the empty line goes, then the tab stops the trimming.
    QTest::newRow("a tab stays") << QStringList{"a", "\t", ""} << QStringList{"a", "\t"};
    QTest::newRow("blank lines inside stay") << QStringList{"a", "", "b"} << QStringList{"a", "", "b"};
    QTest::newRow("all blank") << QStringList{" ", ""} << QStringList{};
    QTest::newRow("leading spaces stay") << QStringList{" b", "  "} << QStringList{" b"};
  }
  void trimBlankTail() {
    QFETCH(QStringList, lines);
    // Trims the list in place. QTEST then compares it with the "kept" column of the current row.
    TrimBlankTail(lines);
    QTEST(lines, "kept");
  }

  void splitLines_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("CR LF, break at the end") << "a\r\nb\r\n" << QStringList{"a", "b"};
    QTest::newRow("LF, none at the end") << "a\nb" << QStringList{"a", "b"};
    QTest::newRow("lone CR") << "a\rb" << QStringList{"a", "b"};
    QTest::newRow("paragraph separator of a selection") << "a\u2029b" << QStringList{"a", "b"};
    // Only the very last break is absorbed as the end of a line. The one before it closes an empty
    // line, which is why the result ends with "".
    QTest::newRow("empty lines kept") << "a\n\nb\n\n" << QStringList{"a", "", "b", ""};
    QTest::newRow("nothing") << "" << QStringList{};
  }
  void splitLines() {
    QFETCH(QString, text);
    QTEST(SplitLines(text), "lines");
  }

  void layoutOfThreePages() {
    TRecordingCanvas canvas;
    TPrintLayout layout;
    // At 40 lines a page, 95 lines make pages of 40, 40 and 15.
    layout.Lines = Numbered(95);
    layout.FileName = QStringLiteral("doc.txt");
    QCOMPARE(LayOutPages(canvas, layout), 3);
    QCOMPARE(canvas.Sheets.size(), 3);
    QCOMPARE(canvas.Headers(),
             (QStringList{"doc.txt (1)", "doc.txt (2)", "doc.txt (3)"}));
    QCOMPARE(canvas.Sheets[2].size(), 1 + 15);
    // Header centred on the line-height row; text from a tenth of the width,
    // starting three lines down.
    const auto& header = canvas.Sheets[1][0];
    // "doc.txt (2)" has 11 characters, 77 units wide, so the integer division gives 923 / 2 = 461.
    QCOMPARE(header.X, (1000 - 7 * 11) / 2);
    QCOMPARE(header.Y, 10);
    const auto& first = canvas.Sheets[1][1];
    QCOMPARE(first.Text, QStringLiteral("line 41"));
    QCOMPARE(first.X, 100);
    QCOMPARE(first.Y, 30);
    // The last of 40 lines has index 39 and starts at 420. It ends at 430, inside the page height
    // of 440.
    QCOMPARE(canvas.Sheets[1].last().Y, 10 * (39 + 3));
  }

  void layoutSinglePageAndNameless() {
    TRecordingCanvas one;
    TPrintLayout layout;
    // Exactly one full page. A single page gets the bare file name, and numbers appear only from
    // two pages on.
    layout.Lines = Numbered(40);
    layout.FileName = QStringLiteral("doc.txt");
    QCOMPARE(LayOutPages(one, layout), 1);
    QCOMPARE(one.Headers(), QStringList{"doc.txt"});

    TRecordingCanvas nameless;
    // One line too many for a page. Without a file name the header keeps only its number, with the
    // space in front.
    layout.Lines = Numbered(41);
    layout.FileName.clear();
    QCOMPARE(LayOutPages(nameless, layout), 2);
    QCOMPARE(nameless.Headers(), (QStringList{" (1)", " (2)"}));

    TRecordingCanvas blankTail;
    // These are 42 lines, but the blank tail is cut before pages are counted, so 40 remain and no
    // second page appears.
    layout.Lines = Numbered(40) + QStringList{"   ", ""};
    QCOMPARE(LayOutPages(blankTail, layout), 1);
    // The file name is still empty here, and the empty header is recorded all the same as the
    // sheet's first text.
    QCOMPARE(blankTail.Headers(), QStringList{""});
  }

  void copiesAndCollation_data() {
    QTest::addColumn<int>("copies");
    QTest::addColumn<bool>("collate");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<QString>("order");
    QTest::newRow("collate off") << 2 << false << false << "112233";
    QTest::newRow("collate on") << 2 << true << false << "123123";
    // A count of zero is raised to one, so the job is not lost.
    QTest::newRow("no copies count as one") << 0 << true << false << "123";
    QTest::newRow("last first, collate off") << 2 << false << true << "332211";
    // The whole run is reversed within each copy, whereas the row above repeats each page before
    // going on to the previous one.
    QTest::newRow("last first, collate on") << 2 << true << true << "321321";
  }
  void copiesAndCollation() {
    QFETCH(int, copies);
    QFETCH(bool, collate);
    QFETCH(bool, reverse);
    TRecordingCanvas canvas;
    TPrintLayout layout;
    layout.Lines = Numbered(95);
    layout.FileName = QStringLiteral("d");
    layout.Copies = copies;
    layout.Collate = collate;
    layout.Reverse = reverse;
    LayOutPages(canvas, layout);
    QString order;
    // In a header such as "d (2)" the page digit has index 3. This holds only for a one-character
    // file name and fewer than ten pages.
    for (const QString& header : canvas.Headers()) order += header.at(3);
    QTEST(order, "order");
  }

  // The dialog offers only what is printed: a page range or the current
  // page would be ignored.
  void dialogOffersOnlyWhatIsHonoured_data() {
    QTest::addColumn<bool>("selection");
    QTest::newRow("with a selection") << true;
    QTest::newRow("without") << false;
  }
  void dialogOffersOnlyWhatIsHonoured() {
    QFETCH(bool, selection);
    auto printer = PdfPrinter(QStringLiteral("dialog.pdf"));
    QPrintDialog dialog(printer.get());
    // The dialog is only configured, never executed, so the test needs no user.
    SetUpPrintDialog(dialog, selection);
    QVERIFY(!dialog.testOption(QAbstractPrintDialog::PrintPageRange));
    QVERIFY(!dialog.testOption(QAbstractPrintDialog::PrintCurrentPage));
    QCOMPARE(dialog.testOption(QAbstractPrintDialog::PrintSelection), selection);
    QVERIFY(dialog.testOption(QAbstractPrintDialog::PrintCollateCopies));
  }

  void nothingToPrint() {
    TRecordingCanvas canvas;
    TPrintLayout layout;
    layout.Lines = {" ", ""};
    QCOMPARE(LayOutPages(canvas, layout), 0);
    // Neither a text nor a new page was asked for: the one sheet is the empty one the canvas
    // starts with.
    QCOMPARE(canvas.Sheets.size(), 1);
    QVERIFY(canvas.Sheets[0].isEmpty());
  }

  void hugeFontPrintsALinePerPage() {
    TRecordingCanvas canvas;
    canvas.Height = 45;  // 4 lines fit: 4 - 4 would be none
    TPrintLayout layout;
    layout.Lines = Numbered(3);
    // A page must take at least one line, or the layout could never get through the text.
    QCOMPARE(LayOutPages(canvas, layout), 3);
    QCOMPARE(canvas.Sheets[2].last().Text, QStringLiteral("line 3"));
  }

  // ------------------------------------------------------------ real output

  void pdfPagesHeadersAndCopies_data() {
    QTest::addColumn<bool>("collate");
    QTest::newRow("collate off") << false;
    QTest::newRow("collate on") << true;
  }
  void pdfPagesHeadersAndCopies() {
    QFETCH(bool, collate);
    auto printer = PdfPrinter(QStringLiteral("copies.pdf"));
    TFixedDialog dialog;
    // The values are, in order: accepted, selection only, number of copies, collate.
    dialog.Choice = {true, false, 2, collate};
    TPrintSource source;
    source.Font = BigFont();
    source.FileName = QStringLiteral("/home/user/letters/doc.txt");
    // The blank lines at the end must not reach the paper or add a page.
    source.Text = Numbered(40).join(QLatin1Char('\n')) + QStringLiteral("\n  \n");
    QVERIFY(PrintText(*printer, source, dialog, nullptr));
    QVERIFY(!dialog.OfferedSelection);
    QCOMPARE(printer->copyCount(), 1);  // the program made the copies

    const QStringList pages = PdfPages(printer->outputFileName());
    // The real page count depends on font metrics, so it is not fixed here. Four sheets mean at
    // least two pages a copy, which the numbered headers need, and two equal copies make the total
    // even.
    QVERIFY2(pages.size() >= 4 && pages.size() % 2 == 0, qPrintable(QString::number(pages.size())));
    const int perCopy = int(pages.size()) / 2;
    int nextLine = 1;
    for (int sheet = 1; sheet <= pages.size(); ++sheet) {
      // Collated: 1 2 3 1 2 3; not collated: 1 1 2 2 3 3.
      const int page = collate ? (sheet - 1) % perCopy + 1 : (sheet + 1) / 2;
      const QString& text = pages[sheet - 1];
      QCOMPARE(FirstLine(text), QStringLiteral("doc.txt (%1)").arg(page));
      // Every page of the first copy goes on where the last one stopped.
      if (sheet <= perCopy && collate) {
        QVERIFY2(text.contains(QStringLiteral("line %1\n").arg(nextLine)), qPrintable(text));
        // Adds the lines found on this page, which gives the number the next page must start with.
        // After all 40 lines it stands at 41.
        nextLine += int(text.count(QStringLiteral("line ")));
      }
    }
    if (collate) QCOMPARE(nextLine, 41);
    const QString info = RunTool(QStringLiteral("pdfinfo"), {printer->outputFileName()});
    QVERIFY2(info.contains(QStringLiteral("Kvadrelot: doc.txt")), qPrintable(info));
  }

  void pdfOfASelection() {
    auto printer = PdfPrinter(QStringLiteral("selection.pdf"));
    TFixedDialog dialog;
    dialog.Choice = {true, true, 1, false};
    TPrintSource source;
    source.Font = QFont(QStringLiteral("DejaVu Sans Mono"), 10);
    // The first and last lines lie outside the selection, so their absence from the PDF shows that
    // SelectedText was printed and not Text.
    source.Text = QStringLiteral("first\nЧАСТЬ А\nЧАСТЬ Б\nlast");
    source.SelectedText = QStringLiteral("ЧАСТЬ А\u2029ЧАСТЬ Б");
    QVERIFY(PrintText(*printer, source, dialog, nullptr));
    QVERIFY(dialog.OfferedSelection);
    const QStringList pages = PdfPages(printer->outputFileName());
    QCOMPARE(pages.size(), 1);
    QStringList printed;
    for (const QString& line : pages[0].split(QLatin1Char('\n')))
      if (!line.trimmed().isEmpty()) printed << line.trimmed();
    QCOMPARE(printed, (QStringList{"ЧАСТЬ А", "ЧАСТЬ Б"}));  // no header: no file name
  }

  void pdfOfNothingIsStillEnded() {
    auto printer = PdfPrinter(QStringLiteral("empty.pdf"));
    TFixedDialog dialog;
    dialog.Choice = {true, false, 3, true};
    TPrintSource source;
    source.Text = QStringLiteral("   \n\n");
    source.FileName = QStringLiteral("blank.txt");
    // The result is true although no line was printed: it reports that the dialog was accepted.
    QVERIFY(PrintText(*printer, source, dialog, nullptr));
    const QString info = RunTool(QStringLiteral("pdfinfo"), {printer->outputFileName()});
    // One page in spite of three copies, since there is nothing to repeat. The word boundary keeps
    // 1 from matching 10 or more.
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\b"))), qPrintable(info));
    QVERIFY(PdfPages(printer->outputFileName()).join(QString()).trimmed().isEmpty());
  }

  void cancelledDialogPrintsNothing() {
    auto printer = PdfPrinter(QStringLiteral("cancelled.pdf"));
    TFixedDialog dialog;  // not accepted
    TPrintSource source;
    source.Text = QStringLiteral("text");
    QVERIFY(!PrintText(*printer, source, dialog, nullptr));
    QCOMPARE(dialog.Shown, 1);
    // No output file may exist, so painting on the printer must not begin before the dialog is
    // accepted.
    QVERIFY(!QFile::exists(printer->outputFileName()));
  }

  void jobTitle() {
    // Only the last part of the path goes into the title. An empty name leaves the prefix with its
    // trailing space.
    QCOMPARE(PrintJobTitle(QStringLiteral("/tmp/a/b c.txt")), QStringLiteral("Kvadrelot: b c.txt"));
    QCOMPARE(PrintJobTitle(QString()), QStringLiteral("Kvadrelot: "));
  }
};

// QPrintDialog is a widget, so the QApplication that QTEST_MAIN creates is needed here too.
QTEST_MAIN(TestPrinting)
#include "tst_printing.moc"
