/*
 * Lets assistive technology read and edit a QLineEdit or QPlainTextEdit through one accessible
 * object. Each query goes to whichever of the two the widget is, by way of small private helpers,
 * and nothing is cached, so answers follow the field's present state. Offsets count QChars in the
 * text as displayed, and the reading methods share unitAt to split it into characters, words,
 * sentences or lines. Editing goes through replaceText, which selects a range and then inserts
 * over it.
 */
#include "ui/widgets/field_accessible.h"

#include <QAccessibleWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <utility>

#include "ui/widgets/control_accessible.h"
#include "ui/widgets/overlay_keyboard.h"

namespace {

// [start, end) of the unit of kind type that holds offset.
std::pair<int, int> unitAt(const QString& text, int offset, QAccessible::TextBoundaryType type) {
  // An offset equal to the length is valid: it is the cursor's place after the last character.
  const int n = int(text.size());
  offset = qBound(0, offset, n);
  if (type == QAccessible::NoBoundary || n == 0) return {0, n};
  if (type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary) {
    // A line owns its closing newline: in "ab\ncd" offset 2 gives {0, 3} and offset 4 gives {3,
    // 5}. Offset 0 is handled apart because lastIndexOf takes -1 as a start from the last
    // character.
    const int start = offset == 0 ? 0 : int(text.lastIndexOf(QLatin1Char('\n'), offset - 1)) + 1;
    const int nl = int(text.indexOf(QLatin1Char('\n'), offset));
    return {start, nl < 0 ? n : nl + 1};
  }
  const QTextBoundaryFinder::BoundaryType kind =
      type == QAccessible::CharBoundary   ? QTextBoundaryFinder::Grapheme
      : type == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
                                          : QTextBoundaryFinder::Sentence;
  QTextBoundaryFinder finder(kind, text);
  // At the very end the unit is the last one.
  finder.setPosition(offset == n ? n - 1 : offset);
  // An offset already on a boundary starts its own unit; stepping back from there would return the
  // unit before it. For words in "ab cd", offset 1 gives {0, 2} and offset 2 gives the space, {2,
  // 3}.
  int start = finder.isAtBoundary() ? int(finder.position()) : int(finder.toPreviousBoundary());
  if (start < 0) start = 0;
  finder.setPosition(start);
  int end = int(finder.toNextBoundary());
  if (end < 0) end = n;
  return {start, end};
}

// The helpers fall back to plain() without a null check whenever line() is null, so this may wrap
// only the two classes that makeFieldAccessible lets through.
class FieldAccessible : public QAccessibleWidget,
                        public QAccessibleTextInterface,
                        public QAccessibleEditableTextInterface {
 public:
  explicit FieldAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::EditableText) {}

  void* interface_cast(QAccessible::InterfaceType t) override {
    // The result travels as void*, so the cast to the exact base has to happen here: with several
    // bases, each interface sits at its own address inside the object.
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (t == QAccessible::EditableTextInterface)
      return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.selectableText = true;
    if (readOnly())
      s.readOnly = true;
    else
      s.editable = true;
    // Every echo mode but Normal counts as a password, including those that show nothing or show
    // the text while it is edited.
    if (line() && line()->echoMode() != QLineEdit::Normal) s.passwordEdit = true;
    if (plain()) s.multiLine = true;
    // A covered field stays in the tree but reports itself out of reach; actionNames and doAction
    // apply the same test.
    if (coveredByOverlay(widget())) {
      s.invisible = true;
      s.disabled = true;
    }
    return s;
  }

  QString text(QAccessible::Text t) const override {
    switch (t) {
      case QAccessible::Name:
        return widget()->accessibleName().isEmpty() ? hint() : widget()->accessibleName();
      case QAccessible::Description:
        return widget()->accessibleDescription().isEmpty() && hint() != widget()->accessibleName()
                   ? hint()
                   : widget()->accessibleDescription();
      case QAccessible::Value:
        return shown();
      default:
        return QAccessibleWidget::text(t);
    }
  }

  void setText(QAccessible::Text t, const QString& value) override {
    // Only the value of a writable field is handled here. Unlike replaceText, this swaps the whole
    // content and resets the field's undo history.
    if (t != QAccessible::Value || readOnly()) return QAccessibleWidget::setText(t, value);
    if (auto* l = line()) l->setText(value);
    if (auto* p = plain()) p->setPlainText(value);
  }

  QStringList actionNames() const override {
    if (coveredByOverlay(widget())) return {};
    return QAccessibleWidget::actionNames();
  }

  void doAction(const QString& action) override {
    // Tested again here, since an action can be requested by name without asking actionNames
    // first.
    if (coveredByOverlay(widget()) || !widget()->isEnabled()) return;
    if (action == setFocusAction()) {
      takeFocusAsked(widget());
      return;
    }
    QAccessibleWidget::doAction(action);
  }

  // ---- text

  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    if (index != 0) return;
    std::tie(*start, *end) = selected();
  }
  int selectionCount() const override {
    // selected() gives an empty range at the cursor when nothing is selected, so equal ends mean
    // no selection.
    const auto [s, e] = selected();
    return s != e ? 1 : 0;
  }
  void addSelection(int start, int end) override { setSelection(0, start, end); }
  void removeSelection(int index) override {
    if (index != 0) return;
    // Placing the cursor where it already stands drops the selection and moves nothing.
    setCursorPosition(cursorPosition());
  }
  void setSelection(int index, int start, int end) override {
    if (index != 0) return;
    const int n = characterCount();
    start = qBound(0, start, n);
    end = qBound(0, end, n);
    // QLineEdit takes a length, not an end; a negative one selects leftwards, so an end before the
    // start still works.
    if (auto* l = line()) l->setSelection(start, end - start);
    if (auto* p = plain()) {
      QTextCursor c = p->textCursor();
      c.setPosition(start);
      c.setPosition(end, QTextCursor::KeepAnchor);
      p->setTextCursor(c);
    }
  }
  int cursorPosition() const override {
    if (auto* l = line()) return l->cursorPosition();
    return plain()->textCursor().position();
  }
  void setCursorPosition(int position) override {
    position = qBound(0, position, characterCount());
    if (auto* l = line()) l->setCursorPosition(position);
    if (auto* p = plain()) {
      QTextCursor c = p->textCursor();
      c.setPosition(position);
      p->setTextCursor(c);
    }
  }
  QString text(int start, int end) const override {
    const QString s = shown();
    start = qBound(0, start, int(s.size()));
    // A negative end means up to the end of the text: with five characters, (3, -1) gives the last
    // two, while (4, 2) gives an empty string.
    end = end < 0 ? int(s.size()) : qBound(start, end, int(s.size()));
    return s.mid(start, end - start);
  }
  QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                       int* end) const override {
    std::tie(*start, *end) = unitAt(shown(), offset, type);
    return text(*start, *end);
  }
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                           int* end) const override {
    const auto [s, e] = unitAt(shown(), offset, type);
    if (s == 0) {
      *start = *end = 0;
      return {};
    }
    // The character just before this unit belongs to the previous one. For words in "ab cd",
    // offset 3 lies in {3, 5}, so offset 2 is looked up and gives the space.
    return textAtOffset(s - 1, type, start, end);
  }
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                          int* end) const override {
    const int n = characterCount();
    const auto [s, e] = unitAt(shown(), offset, type);
    if (e >= n) {
      *start = *end = n;
      return {};
    }
    // The end is exclusive, so it is also the first offset of the next unit.
    return textAtOffset(e, type, start, end);
  }
  int characterCount() const override { return int(shown().size()); }
  QRect characterRect(int offset) const override {
    QRect local;
    if (auto* l = line()) {
      // Measured from the cursor, so the field's own scrolling counts.
      const QString s = shown();
      offset = qBound(0, offset, int(s.size()));
      const QFontMetrics fm = l->fontMetrics();
      const QRect cursor = l->inputMethodQuery(Qt::ImCursorRectangle).toRect();
      // With the cursor at offset 3 and x 30, and characters 8 px wide, offset 5 lies at 30 + 40 -
      // 24 = 46.
      const int x = cursor.center().x() + fm.horizontalAdvance(s.left(offset)) -
                    fm.horizontalAdvance(s.left(l->cursorPosition()));
      // Past the last character there is nothing to measure, so a 1 px sliver marks the end.
      const int w = offset < s.size() ? fm.horizontalAdvance(s.at(offset)) : 1;
      local = QRect(x, cursor.top(), w, cursor.height());
      return QRect(l->mapToGlobal(local.topLeft()), local.size());
    }
    QTextCursor c(plain()->document());
    c.setPosition(qBound(0, offset, characterCount()));
    local = plain()->cursorRect(c);
    // cursorRect answers in the viewport's coordinates, not the widget's, so the viewport does the
    // mapping; offsetAtPoint goes the opposite way through it.
    return QRect(plain()->viewport()->mapToGlobal(local.topLeft()), local.size());
  }
  int offsetAtPoint(const QPoint& point) const override {
    if (auto* l = line()) return l->cursorPositionAt(l->mapFromGlobal(point));
    return plain()->cursorForPosition(plain()->viewport()->mapFromGlobal(point)).position();
  }
  void scrollToSubstring(int start, int end) override {
    // Visiting the end first and the start last makes the field scroll to both, the start winning
    // if they don't fit together. The cursor stays at start and any selection is lost.
    setCursorPosition(end);
    setCursorPosition(start);
  }
  QString attributes(int offset, int* start, int* end) const override {
    *start = *end = qBound(0, offset, characterCount());
    return {};
  }

  // ---- editing (as typing does: undoable, through the field's own checks)

  void deleteText(int start, int end) override { replaceText(start, end, {}); }
  void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
  void replaceText(int start, int end, const QString& text) override {
    // Needed because insert and insertPlainText also change a read-only field when called from
    // code.
    if (readOnly()) return;
    // An empty range only places the cursor, which makes an insertion; an empty text only removes
    // the selection, which makes a deletion.
    setSelection(0, start, end);
    if (auto* l = line()) l->insert(text);
    if (auto* p = plain()) p->insertPlainText(text);
  }

 private:
  QLineEdit* line() const { return qobject_cast<QLineEdit*>(widget()); }
  QPlainTextEdit* plain() const { return qobject_cast<QPlainTextEdit*>(widget()); }
  bool readOnly() const { return line() ? line()->isReadOnly() : plain()->isReadOnly(); }
  QString hint() const { return line() ? line()->placeholderText() : plain()->placeholderText(); }
  // What a person sees: dots in place of a password.
  QString shown() const { return line() ? line()->displayText() : plain()->toPlainText(); }
  std::pair<int, int> selected() const {
    if (auto* l = line()) {
      // Without a selection QLineEdit reports a start of -1, which must not reach callers as an
      // offset.
      if (!l->hasSelectedText()) return {l->cursorPosition(), l->cursorPosition()};
      return {l->selectionStart(), l->selectionEnd()};
    }
    const QTextCursor c = plain()->textCursor();
    return {c.selectionStart(), c.selectionEnd()};
  }
};

}  // namespace

QAccessibleInterface* makeFieldAccessible(QWidget* w) {
  // The edit inside a spin box or a combo box is read through its owner.
  if (w->objectName().startsWith(QLatin1String("qt_"))) return nullptr;
  if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w))
    return new FieldAccessible(w);
  return nullptr;
}
