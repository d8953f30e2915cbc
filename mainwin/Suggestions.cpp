// The recogniser in the main window: after every recognition it reads the
// incoming bytes once more and, when its reading differs from the text now
// in the editor, offers it in the bar above the editor; with the option to
// apply the best reading at once, its verdict replaces the detection run.
#include <QElapsedTimer>
#include <QStringList>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

#include "DecForm.h"
#include "Detect.h"
#include "OptionsPanel.h"
#include "Recog.h"
#include "SuggestionBar.h"

namespace {

// A reading as the editor shows it: its UTF-8 text, every character kept;
// its Windows-1251 form when that text is not UTF-8.
QString ReadingText(const kvrecog::Candidate& c) {
  int invalid = 0;
  const TWideText text = WideFromUtf8(c.text, &invalid);
  if (invalid == 0) return NormalizeLineBreaks(WideToQString(text));
  return NormalizeLineBreaks(WideToQString(TWideText{c.output, {}}));
}

QString ChainDisplay(const kvrecog::Chain& chain) { return QString::fromUtf8(kvrecog::ChainText(chain)); }

// What reads a candidate: its chain, or for a text read part by part each
// stretch of lines and its chain ("по частям: строки 1–2 как есть; 3–9 koi—>win").
QString ReadingDisplay(const kvrecog::Candidate& c) {
  if (c.parts.empty()) return ChainDisplay(c.chain);
  auto chainOf = [](const kvrecog::Part& part) {
    return kvrecog::ReadsAsItStands(part.chain) ? QStringLiteral("как есть") : ChainDisplay(part.chain).trimmed();
  };
  // Many parts (a log of two machines) would not fit the status bar: their
  // number and the readings they take.
  constexpr std::size_t kPartsNamed = 4;
  if (c.parts.size() > kPartsNamed) {
    QStringList readings;
    for (const kvrecog::Part& part : c.parts) {
      if (!readings.contains(chainOf(part))) readings << chainOf(part);
    }
    return QStringLiteral("по частям (%1): ").arg(c.parts.size()) + readings.join(QStringLiteral(", "));
  }
  QStringList parts;
  for (const kvrecog::Part& part : c.parts) {
    const QString lines = part.firstLine == part.lastLine
                              ? QString::number(part.firstLine)
                              : QStringLiteral("%1–%2").arg(part.firstLine).arg(part.lastLine);
    parts << lines + QLatin1Char(' ') + chainOf(part);
  }
  return QStringLiteral("по частям, строки ") + parts.join(QStringLiteral("; "));
}

// The editor's text from `start`, `length` characters, with '\n' line breaks.
QString EditorSpan(const QPlainTextEdit& editor, int start, int length) {
  QString text = editor.document()->toRawText().mid(start, length);
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  return text;
}

}  // namespace

kvrecog::Recogniser& TDecForm::Recogniser() {
  if (!FRecogniser) FRecogniser = std::make_unique<kvrecog::Recogniser>();
  return *FRecogniser;
}

void TDecForm::CloseSuggestions() {
  SuggestionBar->hide();
  FSuggestions.clear();
}

void TDecForm::OfferSuggestions(const std::string& incoming, const TRecognised& where, const QString& asItCame) {
  CloseSuggestions();
  kvrecog::Recogniser& recogniser = Recogniser();  // its data loads once, untimed
  QElapsedTimer timer;
  timer.start();
  kvrecog::Result result = recogniser.Recognise(incoming);
  FSuggestMs = timer.elapsed();

  const QString now = where.Whole ? EditorSpan(*Editor, 0, Editor->document()->characterCount())
                                  : EditorSpan(*Editor, where.Start, where.Length);
  std::vector<TSuggestionBar::TItem> items;
  if (result.verdict != kvrecog::Verdict::Apply) {
    // The text read already, or the recogniser knows no conversion it is
    // sure of and would leave it as it is, yet the detection run changed it
    // (a text in capitals, a short line, abbreviations, a requisites block):
    // offer it back as it came, character for character. Its bytes are not
    // read again here: 8-bit bytes can pass for UTF-8 by chance.
    kvrecog::Candidate same;
    if (result.verdict == kvrecog::Verdict::AlreadyReadable) same = std::move(result.candidates.front());
    same.chain.clear();
    same.parts.clear();
    same.restored = same.guessed = 0;
    same.text = asItCame.toUtf8().toStdString();
    items.push_back({asItCame, QStringLiteral("без преобразования")});
    FSuggestions.push_back(std::move(same));
  }
  for (kvrecog::Candidate& c : result.candidates) {
    // The text as it came is no suggestion of a conversion.
    if (result.verdict != kvrecog::Verdict::Apply || c.chain.empty()) continue;
    items.push_back({ReadingText(c), ReadingDisplay(c)});
    FSuggestions.push_back(std::move(c));
  }
  if (items.empty() || items.front().Text == now) {
    FSuggestions.clear();
    return;
  }
  FSuggested = where;
  SuggestionBar->ShowItems(items);
}

void TDecForm::PutRecognised(const QString& text, const TRecognised& where) {
  if (where.Whole) {
    // One edit: the editor's undo brings back the text that was there.
    ReplaceEditorText(text, where.Anchor, where.Position);
    return;
  }
  QTextCursor cursor(Editor->document());
  cursor.setPosition(where.Start);
  cursor.setPosition(where.Start + where.Length, QTextCursor::KeepAnchor);
  cursor.insertText(text);
  SetSelection(where.Start, where.Start + static_cast<int>(text.size()));
}

void TDecForm::ShowRecogStatus(const kvrecog::Candidate* applied, qint64 milliseconds) {
  const QString chain = applied != nullptr && !applied->chain.empty() ? ReadingDisplay(*applied)
                                                                      : QStringLiteral("нет ");
  QString message = QStringLiteral("Преобразование: ") + chain;
  // Characters put back where an earlier reading lost them are a guess the user hears of.
  if (applied != nullptr && applied->restored > 0)
    message = message.trimmed() + QStringLiteral("; восстановлено утраченных символов: %1").arg(applied->restored);
  // Letters the words around them chose are guesses, and the bar says so.
  if (applied != nullptr && applied->guessed > 0)
    message = message.trimmed() + QStringLiteral("; угадано утраченных букв: %1").arg(applied->guessed);
  ShowStatus(message);
  StatBar->SetPanelText(1, QString::fromStdString(EncFun::FormatElapsed(milliseconds)));
  if (applied != nullptr && applied->wordLetters > 0)
    StatBar->SetPanelText(2, QString::number(std::lround(applied->dictionary * 100)) + QLatin1Char('%'));
}

void TDecForm::ApplySuggestion(int index) {
  if (FRunning || index < 0 || static_cast<std::size_t>(index) >= FSuggestions.size()) return;
  const kvrecog::Candidate chosen = FSuggestions[static_cast<std::size_t>(index)];
  const TRecognised where = FSuggested;
  CloseSuggestions();
  PutRecognised(ReadingText(chosen), where);
  ShowRecogStatus(&chosen, FSuggestMs);
  if (where.Import) SelectImportPage(where.Utf8File);
  Editor->setFocus();
}

bool TDecForm::ApplyBestReading(const std::string& incoming, const TWideText& text, const TRecognised& where) {
  kvrecog::Recogniser& recogniser = Recogniser();
  QElapsedTimer timer;
  timer.start();
  const kvrecog::Result result = recogniser.Recognise(incoming);
  const qint64 elapsed = timer.elapsed();
  switch (result.verdict) {
    case kvrecog::Verdict::NoConfidentConversion:
      return false;
    case kvrecog::Verdict::Apply:
      PutRecognised(ReadingText(result.candidates.front()), where);
      ShowRecogStatus(&result.candidates.front(), elapsed);
      break;
    case kvrecog::Verdict::AlreadyReadable: {
      if (where.Import) SetEditorWide(text);
      const auto same = std::find_if(result.candidates.begin(), result.candidates.end(),
                                     [](const kvrecog::Candidate& c) { return c.chain.empty(); });
      ShowRecogStatus(same != result.candidates.end() ? &*same : nullptr, elapsed);
      break;
    }
  }
  if (where.Import) {
    SelectImportPage(where.Utf8File);
    SetSelection(0, 0);
  }
  Editor->setFocus();
  return true;
}

void TDecForm::SelectImportPage(bool utf8File) {
  (utf8File || UnwritableCount(EditorWide()) > 0 ? UtfBtn : WinBtn)->Select();
}
