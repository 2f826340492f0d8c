// Where a paragraph of Chinese text breaks in a box of a given width: the toolkit's own
// line breaking, except that the last line of a paragraph never holds a lone character or
// a lone word with its full stop ("可", "空。", "内容。"): characters move down from the
// line above until the last line holds at least kMinLastLine of them (closing punctuation
// not counted). Any layout can use lineBreaks; installParagraphBreaking applies it to the
// application's wrapped plain-text labels.
#pragma once

#include <QFont>
#include <QList>
#include <QString>

class QLabel;

namespace line_breaks {

inline constexpr int kMinLastLine = 3;

// The offsets in text where a new line starts (after an explicit '\n' too), ascending.
QList<int> lineBreaks(const QString& text, const QFont& font, qreal width);

// The lines of text at that width, each without its line break.
QStringList lines(const QString& text, const QFont& font, qreal width);

// The toolkit's breaks alone, without the rule (to compare, and for tests).
QList<int> plainLineBreaks(const QString& text, const QFont& font, qreal width);

// The text with a '\n' at every break of lineBreaks (trailing spaces before it dropped).
QString withLineBreaks(const QString& text, const QFont& font, qreal width);

// Paints every word-wrapped plain-text label of the application with lineBreaks where
// they differ from the toolkit's (the label's size and text stay as they are).
void installParagraphBreaking();

// Paints label with the rule into its own area if it differs from the toolkit's layout;
// false when the label is not one the rule applies to or nothing would change.
bool paintLabelWithBreaks(QLabel* label);

}  // namespace line_breaks
