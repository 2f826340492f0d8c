/*
 * Builds the small controls the settings cards are made of, and the layout that wraps chips.
 * Controls that hold theme colours in palettes, style sheets or pixmaps set them once when made
 * and again on ThemeBus::changed; the paint handlers read the current colours at each paint. User
 * input leaves through callbacks given at construction, and an empty callback is simply not
 * connected or not called. The text fields share SubmitLineEdit, which turns Enter and focus
 * changes into signals.
 */
#include "ui/settings/settings_parts.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <utility>

#include "theme/theme.h"
#include "ui/widgets/control_accessible.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/focus_ring.h"
#include "ui/widgets/icon_tile.h"
#include "ui/widgets/memo_label.h"

namespace settings_parts {

namespace {

// Gives #AARRGGBB, a form Qt style sheets accept. fromRgba is needed because building a QColor
// straight from a QRgb drops the alpha.
QString colorCss(QRgb rgb) { return QColor::fromRgba(rgb).name(QColor::HexArgb); }

// Starts from the label's present palette, so roles other than the two text ones keep their
// colours.
void setLabelColor(QLabel* label, QRgb rgb) {
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, QColor::fromRgba(rgb));
  pal.setColor(QPalette::Text, QColor::fromRgba(rgb));
  label->setPalette(pal);
}

// A label with a line height, as rich text would need; plain text keeps service texts safe,
// so the height is approximated by the font's own leading.
QLabel* textLabel(const QString& text, double px, int weight, QWidget* parent) {
  // Wrapping is on by default; a caller that needs a single line turns it off, as NumberField does
  // for its suffix.
  auto* label = new MemoLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setFont(appFont(px, weight));
  return label;
}

}  // namespace

// ---- FlowLayout ----

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent), _spacing(spacing) {
  setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items, and takeAt gives each one up before it is deleted. The widgets behind
// them belong to their parent widget and are not deleted here.
FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { _items.append(item); }

QLayoutItem* FlowLayout::itemAt(int index) const {
  // Qt walks a layout by raising the index until it gets null, so an index out of range has to
  // answer null instead of asserting.
  return index >= 0 && index < _items.size() ? _items.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
  return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

// A dry run of the real arrangement, so the height promised to the parent matches what setGeometry
// produces at that width.
int FlowLayout::heightForWidth(int width) const { return _arrange(QRect(0, 0, width, 0), false); }

// The largest single item in each direction: the layout can shrink until one item stands on each
// line.
QSize FlowLayout::minimumSize() const {
  QSize size;
  for (QLayoutItem* item : _items) size = size.expandedTo(item->minimumSize());
  return size;
}

// The size with everything on one line. The loop adds a gap after each item, so the last gap is
// taken off again: widths 60 and 70 with spacing 8 give 146 - 8 = 138. With no items, qMax keeps
// the width from going negative.
QSize FlowLayout::sizeHint() const {
  int w = 0, h = 0;
  for (QLayoutItem* item : _items) {
    if (item->isEmpty()) continue;
    w += item->sizeHint().width() + _spacing;
    h = qMax(h, item->sizeHint().height());
  }
  return {qMax(0, w - _spacing), h};
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  _arrange(rect, true);
}

// Shared by measuring and placing; apply decides whether items are moved. With width 200, spacing
// 8 and three items of 70 by 30, x runs 0, 78, 156; the third would end at 226, so it moves to y =
// 38 and the result is 68.
int FlowLayout::_arrange(const QRect& rect, bool apply) const {
  int x = rect.x(), y = rect.y(), lineHeight = 0;
  for (QLayoutItem* item : _items) {
    // Hidden widgets take neither room nor a gap.
    if (item->isEmpty()) continue;
    const QSize hint = item->sizeHint();
    // QRect::right() is one less than the true edge, hence the + 1. A line height of zero means
    // the line is still empty, so an item wider than the whole rectangle stays there instead of
    // wrapping forever onto blank lines.
    if (x + hint.width() > rect.right() + 1 && lineHeight > 0) {
      x = rect.x();
      y += lineHeight + _spacing;
      lineHeight = 0;
    }
    if (apply) item->setGeometry(QRect(QPoint(x, y), hint));
    x += hint.width() + _spacing;
    lineHeight = qMax(lineHeight, hint.height());
  }
  // Measured from the top of the rectangle, so the height does not depend on where the layout
  // sits.
  return y + lineHeight - rect.y();
}

// ---- Section ----

Section::Section(const QString& title, const QString& subtitle, QWidget* parent)
    : AppCard(QMargins(18, 16, 18, 18), false, parent) {
  QVBoxLayout* column = contentLayout();
  column->setSpacing(0);
  // A label of the program's own: for Qt's QLabel, Qt's interface answers first and the
  // heading mark would not be read.
  _title = new ElidedLabel(title, {appFont(13.5, QFont::DemiBold), &AppColors::textMain}, this);
  _title->setObjectName(QStringLiteral("sectionTitle"));
  markAsHeading(_title);
  column->addWidget(_title);
  _subtitle = textLabel(subtitle, 11.5, QFont::Normal, this);
  // The label exists even without text, because _restyle colours it unconditionally. It is then
  // hidden and kept out of the column, and takes no space.
  _subtitle->setVisible(!subtitle.isEmpty());
  if (!subtitle.isEmpty()) {
    column->addSpacing(4);
    column->addWidget(_subtitle);
  }
  column->addSpacing(14);
  _body = new QVBoxLayout;
  _body->setSpacing(0);
  column->addLayout(_body);
  _restyle();
  connect(&ThemeBus::instance(), &ThemeBus::changed, this, [this] { _restyle(); });
}

void Section::_restyle() {
  // The title received its colour role when made, so just the subtitle is set here.
  setLabelColor(_subtitle, appColors().textMuted);
  update();
}

// ---- Toggle ----

Toggle::Toggle(QWidget* parent) : QAbstractButton(parent) {
  installControlAccessibility();
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  // Must precede the focus ring, whose corner radius is taken from the height: 22 / 2 = 11.
  setFixedSize(sizeHint());
  keepFocusRing(this, height() / 2.0);
}

void Toggle::paintEvent(QPaintEvent*) {
  const AppColors& c = appColors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
  p.setPen(Qt::NoPen);
  p.setBrush(isChecked() ? QColor::fromRgba(c.accent) : QColor::fromRgba(c.track));
  p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
  // The knob keeps 2 pixels from the track. At 40 by 22 the track is 38 by 20 starting at 1, so
  // the knob is 16 wide and its left edge is at 3 when off and 39 - 2 - 16 = 21 when on.
  const double d = track.height() - 4;
  const double x = isChecked() ? track.right() - 2 - d : track.left() + 2;
  p.setBrush(QColor::fromRgba(kOnAccent));
  p.drawEllipse(QRectF(x, track.top() + 2, d, d));
}

// ---- SwitchRow ----

SwitchRow::SwitchRow(const QString& icon, const QString& title, const QString& subtitle,
                     std::function<void(bool)> onChanged, QWidget* parent)
    : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  _iconBox = new IconTile(iconSign(icon), 30, 16, 8, &AppColors::accent, this);
  row->addWidget(_iconBox, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  _title = textLabel(title, 13, QFont::DemiBold, this);
  _subtitle = textLabel(subtitle, 11, QFont::Normal, this);
  texts->addWidget(_title);
  texts->addWidget(_subtitle);
  row->addLayout(texts, 1);
  _toggle = new Toggle(this);
  // The toggle has no text of its own, so it borrows the row's title for screen readers.
  _toggle->setAccessibleName(title);
  row->addWidget(_toggle, 0, Qt::AlignVCenter);
  // A click shows the new value only when the page's state says so: the handler decides.
  connect(_toggle, &QAbstractButton::clicked, this, [this, onChanged](bool checked) {
    // Qt has already flipped the switch when clicked arrives, so this flips it back before the
    // handler runs. The handler has to lead to setValue for the new state to show. setChecked does
    // not emit clicked, so there is no loop.
    _toggle->setChecked(!checked);
    if (onChanged) onChanged(checked);
  });
  _restyle();
  connect(&ThemeBus::instance(), &ThemeBus::changed, this, [this] { _restyle(); });
}

// Does not run onChanged, so a refresh can call it freely.
void SwitchRow::setValue(bool value) { _toggle->setChecked(value); }
bool SwitchRow::value() const { return _toggle->isChecked(); }
QString SwitchRow::title() const { return _title->text(); }

void SwitchRow::_restyle() {
  const AppColors& c = appColors();
  setLabelColor(_title, c.textMain);
  setLabelColor(_subtitle, c.textMuted);
}

// ---- rowButton ----

AppButton* rowButton(const QString& icon, const QString& label, std::function<void()> onTap,
                     QWidget* parent) {
  auto* b = new AppButton(label, AppButton::Kind::plain, &AppButton::Look::row, parent);
  b->setSign(iconSign(icon));
  // The button is also the connection's context, so the callback goes away with it.
  if (onTap) QObject::connect(b, &QAbstractButton::clicked, b, [onTap] { onTap(); });
  return b;
}

// ---- SubmitLineEdit ----

SubmitLineEdit::SubmitLineEdit(QWidget* parent) : QLineEdit(parent) {
  // textEdited fires for the user's changes but not for setText, so filling the field from code
  // never counts as an edit.
  connect(this, &QLineEdit::textEdited, this, [this] { _edited = true; });
}

void SubmitLineEdit::focusInEvent(QFocusEvent* e) {
  _edited = false;
  QLineEdit::focusInEvent(e);
}

// Enter and Esc return without reaching QLineEdit, so its own returnPressed is not emitted for
// them.
void SubmitLineEdit::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    // Cleared before anything is emitted: clearFocus below runs focusOutEvent, which would
    // otherwise submit the same text a second time.
    _edited = false;
    emit submitted(text());
    // The handler may already have moved the focus elsewhere.
    if (hasFocus()) clearFocus();
    return;
  }
  if (e->key() == Qt::Key_Escape) {
    emit escaped();
    return;
  }
  QLineEdit::keyPressEvent(e);
}

void SubmitLineEdit::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);
  // Read and reset in one step before the signals, so a handler that causes another focus change
  // does not find the old flag.
  const bool edited = std::exchange(_edited, false);
  emit focusLost();
  // Leaving the field submits what the user typed; focus that merely passes through (a
  // control hiding, the page going) submits nothing.
  if (edited) emit submitted(text());
}

// ---- NumberField ----

NumberField::NumberField(const QString& suffix, std::function<void(const QString&)> onSubmit,
                         QWidget* parent)
    : QFrame(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 0, 10, 0);
  row->setSpacing(4);
  _edit = new SubmitLineEdit(this);
  _edit->setFrame(false);
  _edit->setFont(appFont(12.5));
  // Limits the characters, not the form: an empty text and "1.2.3" both pass, so the receiver has
  // to parse what it gets.
  _edit->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), _edit));
  // The border is painted by this frame but depends on the edit's focus, so the frame has to watch
  // the edit's events.
  _edit->installEventFilter(this);
  row->addWidget(_edit, 1);
  _suffix = textLabel(suffix, 12.5, QFont::Normal, this);
  _suffix->setWordWrap(false);
  _suffix->setVisible(!suffix.isEmpty());
  row->addWidget(_suffix);
  setFixedHeight(32);
  if (onSubmit)
    connect(_edit, &SubmitLineEdit::submitted, this, [onSubmit](const QString& t) { onSubmit(t); });
  _restyle();
  connect(&ThemeBus::instance(), &ThemeBus::changed, this, [this] { _restyle(); });
}

bool NumberField::eventFilter(QObject* watched, QEvent* event) {
  // The filter runs before the edit handles the event. That is early enough, as update() merely
  // schedules a repaint, and the event is passed on.
  if (watched == _edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
    update();
  return QFrame::eventFilter(watched, event);
}

void NumberField::_restyle() {
  const AppColors& c = appColors();
  // The transparent background lets the rounded fill from paintEvent show through.
  _edit->setStyleSheet(
      QStringLiteral("QLineEdit{background:transparent;color:%1;}").arg(colorCss(c.textMain)));
  setLabelColor(_suffix, c.textMuted);
  update();
}

void NumberField::paintEvent(QPaintEvent*) {
  const AppColors& c = appColors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A pen is centred on its path, so the half-pixel inset puts a 1-pixel border exactly on the
  // outermost pixels.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(_edit->hasFocus() ? QColor::fromRgba(c.accent) : QColor::fromRgba(c.border),
                _edit->hasFocus() ? 1.5 : 1));
  p.setBrush(QColor::fromRgba(c.bg));
  p.drawRoundedRect(r, 8, 8);
}

// ---- InfoBanner ----

InfoBanner::InfoBanner(const QString& icon, const QString& text, QWidget* parent)
    : QFrame(parent), _iconName(icon) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(8);
  _icon = new QLabel(this);
  _icon->setFixedSize(14, 14);
  row->addWidget(_icon, 0, Qt::AlignTop);
  _text = textLabel(text, 11.5, QFont::Normal, this);
  row->addWidget(_text, 1);
  _restyle();
  connect(&ThemeBus::instance(), &ThemeBus::changed, this, [this] { _restyle(); });
}

void InfoBanner::_restyle() {
  setLabelColor(_text, appColors().textMain);
  // The accent colour and the screen's pixel ratio are baked into the pixmap, so a theme change
  // needs a new one. Its size of 14 matches the label's fixed size.
  _icon->setPixmap(
      iconPixmap(_iconName, QColor::fromRgba(appColors().accent), 14, devicePixelRatioF()));
  update();
}

void InfoBanner::paintEvent(QPaintEvent*) {
  const AppColors& c = appColors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(withAlpha(c.accent, 0.28), 1));
  p.setBrush(withAlpha(c.accent, 0.08));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

// ---- addChip ----

AppButton* addChip(std::function<void()> onTap, QWidget* parent) {
  // A local copy of the row look, so the changes below affect this chip alone.
  AppButton::Look look = AppButton::Look::row();
  look.iconSize = 16;
  look.alignLeft = false;
  auto* b = new AppButton(QString(), AppButton::Kind::plain, look, parent);
  b->setSign(PaintedIcon::shared(QStringLiteral("add")));
  b->setToolTip(QStringLiteral("加一个常用的精度"));
  // With no label on the button, this is the text a screen reader gets.
  b->setAccessibleName(QStringLiteral("加一个常用的精度"));
  b->setFixedSize(40, 30);
  if (onTap) QObject::connect(b, &QAbstractButton::clicked, b, [onTap] { onTap(); });
  return b;
}

// ---- CpiAddField ----

CpiAddField::CpiAddField(std::function<void()> onCommit, std::function<void()> onCancel,
                         QWidget* parent)
    : SubmitLineEdit(parent) {
  setFixedSize(92, 34);
  setAlignment(Qt::AlignCenter);
  setFont(appFont(12));
  setPlaceholderText(QStringLiteral("如 600"));
  setFrame(false);
  setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
  // onCommit can run twice for one entry and has to tolerate that: Enter emits submitted, then
  // giving up the focus emits focusLost. Leaving after typing also emits both, focusLost first.
  // Leaving an untouched field emits focusLost alone and still commits.
  if (onCommit) {
    connect(this, &SubmitLineEdit::submitted, this, [onCommit] { onCommit(); });
    connect(this, &SubmitLineEdit::focusLost, this, [onCommit] { onCommit(); });
  }
  if (onCancel) connect(this, &SubmitLineEdit::escaped, this, [onCancel] { onCancel(); });
  // Kept as a lambda so the same code serves the first colouring and later theme changes.
  const auto restyle = [this] {
    QPalette pal = palette();
    pal.setColor(QPalette::Base, QColor::fromRgba(appColors().bg));
    pal.setColor(QPalette::Text, QColor::fromRgba(appColors().textMain));
    pal.setColor(QPalette::PlaceholderText, QColor::fromRgba(appColors().textMuted));
    setPalette(pal);
  };
  restyle();
  connect(&ThemeBus::instance(), &ThemeBus::changed, this, restyle);
}

void CpiAddField::paintEvent(QPaintEvent* e) {
  // The base paints first; the other way round it could cover the outline.
  QLineEdit::paintEvent(e);
  // The accent outline over whatever the style drew.
  const AppColors& c = appColors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor::fromRgba(c.accent), 1.2));
  p.setBrush(Qt::NoBrush);
  // Half of the 1.2 pen is 0.6, so this inset keeps the whole stroke inside the widget.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6), 9, 9);
}

}  // namespace settings_parts
