/*
 * Paints a conversation as bubbles in a list view whose row heights come from a cache in the
 * model. The view asks the delegate for sizes; rows near the end are measured at once, earlier
 * ones get a one-line guess and request a queued pass. Each pass measures a batch, lays the list
 * out again and corrects the scroll position. The cache runs parallel to the messages and holds
 * for one viewport width, so a new width must clear it before the next layout.
 */
#include "ui/cloud/chat_view.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMetaObject>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>

#include "theme/theme.h"

namespace {

constexpr int kSide = 14;  // the row's margin left and right
constexpr int kGap = 10;   // between two messages
constexpr int kPadH = 12;  // inside a bubble
constexpr int kPadV = 8;
constexpr int kLabelGap = 6;        // between bubble and time label
constexpr double kMaxShare = 0.72;  // of the row a bubble may take

// Shared by all delegates and only counted up, so a caller that wants the cost of one step
// compares the values before and after it.
int measuredRows = 0;

QFont bubbleFont() { return appFont(13.5); }
QFont timeFont() { return appFont(11); }

QTextOption wrapOption() {
  QTextOption o;
  // Breaks between words where possible and inside a word otherwise, so a long unbroken string
  // cannot run out of its bubble.
  o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  return o;
}

// Lays the text out within width; the height and the widest line.
QSizeF layoutText(QTextLayout& layout, double width) {
  layout.setTextOption(wrapOption());
  layout.beginLayout();
  double y = 0, widest = 0;
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    line.setPosition(QPointF(0, y));
    y += line.height();
    widest = std::max(widest, line.naturalTextWidth());
  }
  layout.endLayout();
  return {widest, y};
}

int timeLabelWidth() {
  // Measured once from a sample text, so all rows reserve the same room beside the bubble whatever
  // their own time is.
  static const int w = QFontMetrics(timeFont()).horizontalAdvance(QStringLiteral("12-30 23:59"));
  return w;
}

double maxTextWidth(int rowWidth) {
  // With a label 70 wide, a row of 600 has room for 496 but the share allows 432, so the text gets
  // 408 after padding. A row of 300 has room for 196, less than its share of 216, so the text gets
  // 172. Very narrow rows still get 40.
  const double room = rowWidth - 2 * kSide - timeLabelWidth() - kLabelGap;
  return std::max(40.0, std::min(room, rowWidth * kMaxShare) - 2 * kPadH);
}

}  // namespace

// ---- the model ----

bool ChatModel::setMessages(const std::vector<friends::Msg>& msgs) {
  if (msgs == _msgs) return false;
  const size_t before = _msgs.size();
  // An empty list counts as continued by any messages, so the first fill inserts rows instead of
  // resetting. A changed or removed earlier message fails the comparison and resets the model.
  const bool continues =
      msgs.size() > before && std::equal(_msgs.begin(), _msgs.end(), msgs.begin());
  if (continues) {
    beginInsertRows({}, int(before), int(msgs.size()) - 1);
    _msgs.insert(_msgs.end(), msgs.begin() + long(before), msgs.end());
    // The cache must have an entry for each new row before endInsertRows, because the view may ask
    // for heights from then on. The old rows keep their measures.
    _measures.resize(_msgs.size());
    // The end has moved, so the rows to measure up front are chosen again at the next unknown
    // height.
    _exactFrom = -1;
    endInsertRows();
  } else {
    beginResetModel();
    _msgs = msgs;
    _measures.assign(_msgs.size(), Measure{});
    _exactFrom = -1;
    endResetModel();
  }
  // A reset that leaves the number of messages unchanged answers false, although the rows were
  // replaced.
  return _msgs.size() != before;
}

int ChatModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(_msgs.size());
}

QVariant ChatModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(_msgs.size())) return {};
  const friends::Msg& m = _msgs[size_t(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      return m.text;
    case Qt::AccessibleTextRole:
      return (m.mine ? QStringLiteral("我") : QStringLiteral("对方")) + QStringLiteral(" ") +
             friends::messageTime(m.at) + QStringLiteral("：") + m.text;
    case MineRole:
      return m.mine;
    case TimeRole:
      return friends::messageTime(m.at);
    default:
      return {};
  }
}

void ChatModel::forgetMeasures() {
  // Entries are cleared but not removed, so the cache keeps its one entry per message.
  std::fill(_measures.begin(), _measures.end(), Measure{});
  _exactFrom = -1;
}

// ---- the delegate ----

BubbleDelegate::BubbleDelegate(const ChatModel* model, QListView* view)
    : QStyledItemDelegate(view), _model(model), _view(view) {}

int BubbleDelegate::rowWidth() const { return _view->viewport()->width(); }
int BubbleDelegate::measured() { return measuredRows; }

const ChatModel::Measure& BubbleDelegate::measureRow(int row) const {
  ChatModel::Measure& m = _model->measure(row);
  if (m.exact) return m;
  ++measuredRows;
  QTextLayout layout(_model->messages()[size_t(row)].text, bubbleFont());
  const QSizeF text = layoutText(layout, maxTextWidth(rowWidth()));
  // Rounded up, so that a fraction of a pixel is not cut off the widest line.
  m.bubbleWidth = int(std::ceil(text.width())) + 2 * kPadH;
  // The gap is part of the row's height; paint takes it off again to get the bubble.
  m.height = int(std::ceil(text.height())) + 2 * kPadV + kGap;
  m.exact = true;
  return m;
}

// The rows of the last two screens, measured from the end up.
void BubbleDelegate::chooseExactRows() const {
  // A viewport 600 high asks for 1200; with rows of 60 and 100 messages the loop stops at row 80.
  // A viewport without height still gets at least its last row measured.
  const int want = 2 * std::max(_view->viewport()->height(), 1);
  int row = _model->rowCount(), sum = 0;
  while (row > 0 && sum < want) sum += measureRow(--row).height;
  _model->setExactFrom(row);
}

int BubbleDelegate::rowHeight(int row) const {
  ChatModel::Measure& m = _model->measure(row);
  if (m.height >= 0) return m.height;
  if (_model->exactFrom() < 0) chooseExactRows();
  // Rows measured by chooseExactRows come straight from the cache here.
  if (row >= _model->exactFrom()) return measureRow(row).height;
  static const int oneLine = [] {
    // The layout is far wider than the one character, so this is the height of a single line with
    // the same padding and gap as a measured row.
    QTextLayout layout(QStringLiteral("字"), bubbleFont());
    return int(std::ceil(layoutText(layout, 1000).height())) + 2 * kPadV + kGap;
  }();
  m.height = oneLine;
  static_cast<ChatView*>(_view)->measureLater();
  return m.height;
}

bool BubbleDelegate::measureGuessed(int limit) const {
  for (int row = _model->rowCount() - 1; row >= 0; --row) {
    const ChatModel::Measure& m = _model->measure(row);
    // Skips rows whose height nobody has asked for, as they hold no guess that could be wrong, and
    // rows already measured.
    if (m.height < 0 || m.exact) continue;
    // Ends at the first guessed row beyond the limit: with 150 allowed and 151 guessed, 150 are
    // measured and the answer is true.
    if (limit-- == 0) return true;
    measureRow(row);
  }
  return false;
}

QSize BubbleDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
  return {rowWidth(), rowHeight(index.row())};
}

void BubbleDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
  const friends::Msg& msg = _model->messages()[size_t(index.row())];
  // The row was laid out with a guess. Measuring it below corrects the cache, but the layout takes
  // up the new height only in the queued pass.
  if (!_model->measure(index.row()).exact) static_cast<ChatView*>(_view)->measureLater();
  const ChatModel::Measure& m = measureRow(index.row());
  const AppColors& c = appColors();
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  const QRect row = option.rect;
  if (option.state & QStyle::State_Selected)
    p->fillRect(row.adjusted(0, 0, 0, -kGap / 2), QColor::fromRgba(c.accentSoft));

  const int bubbleH = m.height - kGap;
  // Half the gap lies above the bubble and half below it.
  const int top = row.top() + kGap / 2;
  const int bubbleX = msg.mine ? row.right() - kSide - m.bubbleWidth : row.left() + kSide;
  const QRectF bubble(bubbleX, top, m.bubbleWidth, bubbleH);

  // All corners round but the one towards the sender's side at the bottom.
  QPainterPath path;
  const double r = 10, sharp = 2;
  const double bl = msg.mine ? r : sharp, br = msg.mine ? sharp : r;
  path.moveTo(bubble.left() + r, bubble.top());
  path.lineTo(bubble.right() - r, bubble.top());
  path.quadTo(bubble.topRight(), QPointF(bubble.right(), bubble.top() + r));
  path.lineTo(bubble.right(), bubble.bottom() - br);
  path.quadTo(bubble.bottomRight(), QPointF(bubble.right() - br, bubble.bottom()));
  path.lineTo(bubble.left() + bl, bubble.bottom());
  path.quadTo(bubble.bottomLeft(), QPointF(bubble.left(), bubble.bottom() - bl));
  path.lineTo(bubble.left(), bubble.top() + r);
  path.quadTo(bubble.topLeft(), QPointF(bubble.left() + r, bubble.top()));
  p->fillPath(path, QColor::fromRgba(msg.mine ? c.accent : c.bg));

  QTextLayout layout(msg.text, bubbleFont());
  // The cache keeps sizes but no lines, so the text is laid out again, with the same font and
  // width as in measureRow to get the same line breaks.
  layoutText(layout, maxTextWidth(rowWidth()));
  p->setPen(msg.mine ? QColor::fromRgba(kOnAccent) : QColor::fromRgba(c.textMain));
  layout.draw(p, QPointF(bubble.left() + kPadH, bubble.top() + kPadV));

  // The time label beside the bubble, bottoms aligned.
  p->setFont(timeFont());
  p->setPen(QColor::fromRgba(c.textMuted));
  const int labelW = timeLabelWidth();
  const QRectF label(msg.mine ? bubble.left() - kLabelGap - labelW : bubble.right() + kLabelGap,
                     bubble.top(), labelW, bubbleH);
  p->drawText(label, Qt::AlignBottom | (msg.mine ? Qt::AlignRight : Qt::AlignLeft),
              friends::messageTime(msg.at));
  p->restore();
}

// ---- the view ----

ChatView::ChatView(QWidget* parent)
    : QListView(parent), _model(new ChatModel(this)), _delegate(new BubbleDelegate(_model, this)) {
  setObjectName(QStringLiteral("chatMessages"));
  setAccessibleName(QStringLiteral("消息"));
  setModel(_model);
  setItemDelegate(_delegate);
  setFrameShape(QFrame::NoFrame);
  // measureSome corrects the scroll bar in pixels, which needs a scroll bar that counts in pixels.
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setWordWrap(true);  // relayouts when the width changes
  setUniformItemSizes(false);
  setMouseTracking(false);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  verticalScrollBar()->setSingleStep(24);
}

void ChatView::scrollToEnd() {
  // Brings pending layout work up to date first, so that the scroll goes to the end of the current
  // rows.
  doItemsLayout();
  scrollToBottom();
}

void ChatView::measureLater() {
  if (_measuring) return;
  _measuring = true;
  // Queued because the request comes from within a layout or a paint, where laying out again would
  // re-enter the view. The flag folds many requests into one pass.
  QMetaObject::invokeMethod(this, &ChatView::measureSome, Qt::QueuedConnection);
}

void ChatView::measureSome() {
  // Cleared before the work, so that guesses met during the new layout can request another pass.
  _measuring = false;
  // About one frame's worth of rows per pass.
  const bool more = _delegate->measureGuessed(150);
  // The row at the top of the view stays where it is.
  const QModelIndex anchor = indexAt(QPoint(0, 0));
  // Taken before the new layout. If the rows above grow by 40, the anchor moves from -5 to 35 and
  // the scroll value rises by 40 to bring it back.
  const int top = anchor.isValid() ? visualRect(anchor).top() : 0;
  doItemsLayout();
  if (anchor.isValid())
    verticalScrollBar()->setValue(verticalScrollBar()->value() + visualRect(anchor).top() - top);
  if (more) measureLater();
}

QString ChatView::selectedText() const {
  QModelIndexList rows = selectionModel()->selectedRows();
  // The selection model does not promise list order, so the rows are sorted before their texts are
  // joined.
  std::sort(rows.begin(), rows.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  QStringList out;
  for (const QModelIndex& i : rows) out << _model->messages()[size_t(i.row())].text;
  return out.join(QLatin1Char('\n'));
}

void ChatView::resizeEvent(QResizeEvent* e) {
  // Heights depend on the width alone, so a change of height keeps them. They are dropped before
  // the base class handles the event, as that may lay the rows out.
  if (viewport()->width() != _measuredWidth) {
    _measuredWidth = viewport()->width();
    _model->forgetMeasures();
  }
  QListView::resizeEvent(e);
}

void ChatView::keyPressEvent(QKeyEvent* e) {
  // Handled here because the base view would copy just the current item. With nothing selected the
  // clipboard stays as it was.
  if (e->matches(QKeySequence::Copy)) {
    const QString text = selectedText();
    if (!text.isEmpty()) QApplication::clipboard()->setText(text);
    e->accept();
    return;
  }
  QListView::keyPressEvent(e);
}
