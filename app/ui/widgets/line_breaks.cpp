#include "ui/widgets/line_breaks.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOption>
#include <QTextBoundaryFinder>
#include <QTextLayout>

namespace line_breaks {
namespace {

bool isClosingPunctuation(QChar c) {
  static const QString closing = QStringLiteral("。，、；：？！）」』】》〉”’….,;:?!)]}%％");
  return closing.contains(c);
}

// What counts towards a line's length: not spaces, not closing punctuation.
int units(QStringView s) {
  int n = 0;
  for (QChar c : s)
    if (!c.isSpace() && !isClosingPunctuation(c) && !c.isLowSurrogate()) ++n;
  return n;
}

bool hasHan(QStringView s) {
  for (QChar c : s)
    if (c.script() == QChar::Script_Han) return true;
  return false;
}

// The toolkit's line starts within one paragraph (no '\n' in it), relative to it.
QList<int> toolkitStarts(const QString& para, const QFont& font, qreal width) {
  QList<int> starts;
  if (para.isEmpty()) return {0};
  QTextLayout layout(para, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  layout.setCacheEnabled(true);
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(qMax<qreal>(0, width));
    starts << line.textStart();
  }
  layout.endLayout();
  if (starts.isEmpty()) starts << 0;
  return starts;
}

// Moves the last line's start back so it holds kMinLastLine characters, where a line may
// break there, the line above keeps as many and the longer last line still fits.
void keepLastLineFull(const QString& para, const QFont& font, qreal width, QList<int>& starts) {
  if (starts.size() < 2) return;
  const int last = starts.back();
  const QStringView tail = QStringView(para).mid(last);
  if (units(tail) >= kMinLastLine || !hasHan(tail)) return;
  const int above = starts[starts.size() - 2];
  QTextBoundaryFinder finder(QTextBoundaryFinder::Line, para);
  const QFontMetricsF fm(font);
  for (int s = last - 1; s > above; --s) {
    if (units(QStringView(para).mid(s)) < kMinLastLine) continue;
    if (units(QStringView(para).mid(above, s - above)) < kMinLastLine) return;
    finder.setPosition(s);
    if (!finder.isAtBoundary()) continue;
    if (fm.horizontalAdvance(para.mid(s).trimmed()) > width) return;
    starts.back() = s;
    return;
  }
}

// Both sets of breaks of one text, from one layout of each paragraph.
struct Breaks {
  QList<int> ruled, plain;
};

Breaks breaks(const QString& text, const QFont& font, qreal width) {
  Breaks out;
  int offset = 0;
  const QStringList paragraphs = text.split(QLatin1Char('\n'));
  for (int i = 0; i < paragraphs.size(); ++i) {
    const QString& para = paragraphs[i];
    QList<int> starts = toolkitStarts(para, font, width);
    const QList<int> plain = starts;
    keepLastLineFull(para, font, width, starts);
    if (i > 0) {
      out.ruled << offset;
      out.plain << offset;
    }
    for (int k = 1; k < starts.size(); ++k) out.ruled << offset + starts[k];
    for (int k = 1; k < plain.size(); ++k) out.plain << offset + plain[k];
    offset += para.size() + 1;
  }
  return out;
}

struct BreakKey {
  QString text;
  QFont font;
  qreal width;
  bool operator==(const BreakKey&) const = default;
};
size_t qHash(const BreakKey& k, size_t seed = 0) {
  return qHashMulti(seed, k.text, k.font, k.width);
}

// Every paint of a wrapped label and every size question asks again for the same few texts
// at the same widths; each answer is a full layout of the text.
const Breaks& knownBreaks(const QString& text, const QFont& font, qreal width) {
  static QHash<BreakKey, Breaks> known;
  BreakKey key{text, font, width};
  if (auto it = known.constFind(key); it != known.constEnd()) return *it;
  if (known.size() >= 2048) known.clear();
  return *known.insert(std::move(key), breaks(text, font, width));
}

}  // namespace

QList<int> lineBreaks(const QString& text, const QFont& font, qreal width) {
  return knownBreaks(text, font, width).ruled;
}

QList<int> plainLineBreaks(const QString& text, const QFont& font, qreal width) {
  return knownBreaks(text, font, width).plain;
}

QStringList lines(const QString& text, const QFont& font, qreal width) {
  QStringList out;
  int from = 0;
  QList<int> starts = lineBreaks(text, font, width);
  starts << text.size() + 1;
  for (int start : starts) {
    QString line = text.mid(from, qMin<int>(start, text.size()) - from);
    if (line.endsWith(QLatin1Char('\n'))) line.chop(1);
    while (!line.isEmpty() && line.back().isSpace()) line.chop(1);
    out << line;
    from = start;
  }
  return out;
}

QString withLineBreaks(const QString& text, const QFont& font, qreal width) {
  return lines(text, font, width).join(QLatin1Char('\n'));
}

namespace {

// The area QLabel lays its plain text into; empty when the label is one it cannot match.
QRect plainTextRect(const QLabel* label) {
  if (!label->wordWrap() || label->text().isEmpty() || label->frameWidth() != 0 ||
      label->indent() > 0)
    return {};
  if (label->textFormat() == Qt::RichText || label->textFormat() == Qt::MarkdownText ||
      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
    return {};
  if (label->buddy() && label->text().contains(QLatin1Char('&'))) return {};
  // While text is selected the toolkit draws the selection over its own layout.
  if (label->hasSelectedText()) return {};
  const int m = label->margin();
  return label->contentsRect().adjusted(m, m, -m, -m);
}

class ParagraphFilter : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    auto* label = qobject_cast<QLabel*>(watched);
    // Labels that paint themselves (recolouring first) call paintLabelWithBreaks on their own.
    if (!label || label->inherits("RoleLabel")) return false;
    return paintLabelWithBreaks(label);
  }
};

}  // namespace

bool paintLabelWithBreaks(QLabel* label) {
  const QRect area = plainTextRect(label);
  if (area.width() <= 0) return false;
  const QString text = label->text();
  const QFont font = label->font();
  if (lineBreaks(text, font, area.width()) == plainLineBreaks(text, font, area.width()))
    return false;
  QPainter p(label);
  QStyleOption option;
  option.initFrom(label);
  const int flags =
      int(QStyle::visualAlignment(label->layoutDirection(), label->alignment())) | Qt::TextWordWrap;
  label->style()->drawItemText(&p, area, flags, option.palette, label->isEnabled(),
                               withLineBreaks(text, font, area.width()), label->foregroundRole());
  return true;
}

void installParagraphBreaking() {
  static QPointer<ParagraphFilter> filter;
  if (filter || !qApp) return;
  filter = new ParagraphFilter;
  filter->setParent(qApp);
  qApp->installEventFilter(filter);
}

}  // namespace line_breaks
