/*
 * Lets the user choose a day between two limits by mouse, keyboard or assistive tool. The dialog
 * holds the shown month and the chosen day, and the grid reads both from it instead of keeping
 * copies. Choices go through tapDay(), which refuses days outside the limits and then calls
 * rebuild() to refresh the labels, month buttons and grid. The grid also offers the days of the
 * shown month as accessible items. frame() puts the picker in an alert dialog that closes with the
 * chosen value, or with an empty one on cancel.
 */
#include "ui/pages/history_date_picker.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <map>

#include "theme/theme.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/app_card.h"
#include "ui/widgets/focus_ring.h"
#include "ui/widgets/icon_tile.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/role_label.h"
#include "ui/widgets/round_icon_button.h"
#include "ui/widgets/safe_alert_dialog.h"

QString weekdayLetter(int iso) {
  static const char* const kLetters[] = {"一", "二", "三", "四", "五", "六", "日"};
  // Turns Qt's Monday = 1 to Sunday = 7 into an index: 1 gives 7 % 7 = 0 and 7 gives 13 % 7 = 6.
  return QString::fromUtf8(kLetters[(iso + 6) % 7]);
}

// The month as one painted widget: a weekday header above four to six rows of square cells. Days
// have no widgets of their own, so painting, hit testing and accessibility all take their geometry
// from cell().
class PickerGrid : public QWidget {
 public:
  static constexpr int kCell = 40;
  static constexpr int kHeader = 28;
  explicit PickerGrid(DatePickerDialog* dialog) : QWidget(dialog), _d(dialog) {
    // A static initialiser runs once, so the process-wide factory is not installed again for each
    // new grid.
    static const bool installed = (QAccessible::installFactory(accessibleFor), true);
    (void)installed;
    setFixedWidth(7 * kCell);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("选择日期"));
  }
  ~PickerGrid() override {
    // The day items were registered by hand and belong to no QObject, so they are removed here
    // along with the grid.
    for (const auto& [date, id] : _days) QAccessible::deleteAccessibleInterface(id);
  }
  QDate firstOfMonth() const { return QDate(_d->_viewYear, _d->_viewMonth, 1); }
  // Blank cells before the 1st: a month starting on Wednesday, day 3, has two.
  int leading() const { return firstOfMonth().dayOfWeek() - 1; }
  // Adding 6 rounds the division up. A 31-day month starting on Saturday gives (5 + 31 + 6) / 7 =
  // 6 rows; a 28-day one starting on Monday gives 34 / 7 = 4.
  int rows() const { return (leading() + firstOfMonth().daysInMonth() + 6) / 7; }
  // Runs on every rebuild, also when just the chosen day changed, so the reorder event is held
  // back unless the month differs from the last one seen. _shown starts as a null date, which
  // makes the first call count as a change.
  void relayout() {
    setFixedHeight(kHeader + rows() * kCell);
    // Another month: other days in the tree.
    if (firstOfMonth() == _shown) return;
    _shown = firstOfMonth();
    if (QAccessible::isActive()) {
      QAccessibleEvent ev(this, QAccessible::ObjectReorder);
      QAccessible::updateAccessibility(&ev);
    }
  }
  // Position in grid coordinates. With two leading blanks, day 1 has i = 2 and sits at (80, 28),
  // while day 6 has i = 7 and starts the next row at (0, 68).
  QRect cell(int day) const {
    const int i = leading() + day - 1;
    return QRect((i % 7) * kCell, kHeader + (i / 7) * kCell, kCell, kCell);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const AppColors& c = appColors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(appFont(12, QFont::DemiBold));
    for (int i = 0; i < 7; ++i) {
      QColor col = roleColor(i < 5 ? c.textMuted : c.accent);
      if (i >= 5) col.setAlphaF(0.7);
      p.setPen(col);
      p.drawText(QRect(i * kCell, 0, kCell, kHeader), Qt::AlignCenter, weekdayLetter(i + 1));
    }
    const QDate first = firstOfMonth();
    const QDate sel = _d->_selected.date();
    for (int day = 1; day <= first.daysInMonth(); ++day) {
      const QDate date(first.year(), first.month(), day);
      const QRectF r = QRectF(cell(day)).adjusted(3, 3, -3, -3);
      const bool weekend = date.dayOfWeek() >= 6;
      // Tested before the chosen and today cases, so a day outside the limits gets neither circle
      // nor ring.
      if (!_d->dayEnabled(day)) {
        QColor col = roleColor(c.textMuted);
        col.setAlphaF(0.22);
        p.setFont(appFont(13));
        p.setPen(col);
        p.drawText(r, Qt::AlignCenter, QString::number(day));
        continue;
      }
      // Comes before the today case: when today is chosen, the filled circle replaces the ring.
      // Whole dates are compared, so the same day number in another month is not marked.
      if (date == sel) {
        p.setPen(Qt::NoPen);
        p.setBrush(roleColor(c.accent));
        p.drawEllipse(r);
        p.setPen(QColor::fromRgba(kOnAccent));
        p.setFont(appFont(13, QFont::Bold));
      } else if (date == _d->_today) {
        QColor ring = roleColor(c.accent);
        ring.setAlphaF(0.55);
        p.setPen(QPen(ring, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(r);
        p.setPen(roleColor(c.accent));
        p.setFont(appFont(13, QFont::Bold));
      } else {
        QColor col = roleColor(c.textMain);
        if (weekend) col.setAlphaF(0.78);
        p.setPen(col);
        p.setFont(appFont(13));
      }
      p.drawText(r, Qt::AlignCenter, QString::number(day));
    }
    // The keyboard's place: a ring round the chosen day.
    if (_ring && hasFocus() && sel.year() == first.year() && sel.month() == first.month())
      paintFocusRing(p, QRectF(cell(sel.day())), kCell / 2.0);
  }
  void focusInEvent(QFocusEvent* e) override {
    _ring = showsFocusRing(e->reason());
    update();
    QWidget::focusInEvent(e);
  }
  void focusOutEvent(QFocusEvent* e) override {
    _ring = false;
    update();
    QWidget::focusOutEvent(e);
  }
  // The arrows move the chosen day, into the next or previous month too.
  void keyPressEvent(QKeyEvent* e) override {
    int step = 0;
    switch (e->key()) {
      case Qt::Key_Left:
        step = -1;
        break;
      case Qt::Key_Right:
        step = 1;
        break;
      case Qt::Key_Up:
        step = -7;
        break;
      case Qt::Key_Down:
        step = 7;
        break;
      default:
        // The base class ignores the key, which lets it travel on to the parent widgets.
        QWidget::keyPressEvent(e);
        return;
    }
    // Steps from the chosen day, not from the month on view, so after browsing elsewhere an arrow
    // key brings the view back to the choice. Up and down move by 7, one row of the grid.
    const QDate to = _d->_selected.date().addDays(step);
    if (to < _d->_first.date() || to > _d->_last.date()) return;
    // The view has to move before tapDay(), which takes a bare day number and reads it in the
    // shown month. Right from 31 January becomes February and tapDay(1).
    _d->_viewYear = to.year();
    _d->_viewMonth = to.month();
    _d->tapDay(to.day());
    announceChoice();
  }

 public:
  // The day of the shown month as an item of the tree, made once per date.
  QAccessibleInterface* dayItem(int day) const {
    // Items are keyed by full date, so returning to a month finds the earlier ones. Those of other
    // months stay in the map until the grid is destroyed and report themselves invalid meanwhile.
    const QDate date(_d->_viewYear, _d->_viewMonth, day);
    if (!date.isValid()) return nullptr;
    auto it = _days.find(date);
    if (it == _days.end())
      it = _days
               .emplace(date, QAccessible::registerAccessibleInterface(
                                  new DayAccessible(const_cast<PickerGrid*>(this), date)))
               .first;
    return QAccessible::accessibleInterface(it->second);
  }
  DatePickerDialog* dialog() const { return _d; }

  // Tells assistive tools which day is chosen now: the item takes the focus while the grid
  // has it, and the grid's value follows.
  void announceChoice() {
    if (!QAccessible::isActive()) return;
    QAccessibleValueChangeEvent value(this, _d->summaryText());
    QAccessible::updateAccessibility(&value);
    // Null when the shown month lacks that day number, for example when the 31st is chosen and a
    // 30-day month is on view.
    QAccessibleInterface* item = dayItem(_d->_selected.date().day());
    if (!item || _d->_selected.date().month() != _d->_viewMonth) return;
    QAccessibleEvent chosen(item, QAccessible::Selection);
    QAccessible::updateAccessibility(&chosen);
    if (hasFocus()) {
      QAccessibleEvent focus(item, QAccessible::Focus);
      QAccessible::updateAccessibility(&focus);
    }
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    // The header and the blank cells give 0, so a click there changes nothing.
    const int day = dayAt(e->position().toPoint());
    if (day > 0) {
      _d->tapDay(day);
      announceChoice();
    }
  }

 private:
  int dayAt(QPoint p) const {
    for (int day = 1; day <= firstOfMonth().daysInMonth(); ++day)
      if (cell(day).contains(p)) return day;
    return 0;
  }

  // One day: named by its date, selected when chosen, disabled outside the records; press
  // chooses it.
  class DayAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
   public:
    DayAccessible(PickerGrid* grid, QDate date) : _grid(grid), _date(date) {}

    // An item counts as valid while its own month is on view. The QPointer turns null when the
    // grid is destroyed, so an item still held by an assistive tool can answer without touching
    // it.
    bool isValid() const override {
      return _grid && _date.year() == _grid->_d->viewYear() &&
             _date.month() == _grid->_d->viewMonth();
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return _grid ? _grid->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
      return _grid ? QAccessible::queryAccessibleInterface(_grid.data()) : nullptr;
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
      return t == QAccessible::Name && isValid() ? DatePickerDialog::dayName(_date) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
      if (!isValid()) return {};
      const QRect r = _grid->cell(_date.day());
      // Accessibility expects screen coordinates, while cell() works in those of the grid.
      return QRect(_grid->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
      QAccessible::State s;
      if (!isValid()) {
        s.invalid = true;
        return s;
      }
      const bool enabled = _grid->_d->dayEnabled(_date.day());
      s.disabled = !enabled;
      s.selectable = enabled;
      s.focusable = enabled;
      s.selected = _grid->_d->selected().date() == _date;
      s.focused = s.selected && _grid->hasFocus();
      if (!_grid->isVisible()) s.invisible = true;
      return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
      // The cast is needed because the action interface is a second base class: its address inside
      // the object can differ from this, and a void pointer would lose that adjustment.
      return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                               : nullptr;
    }
    QStringList actionNames() const override {
      if (!isValid() || state().disabled) return {};
      return {pressAction()};
    }
    void doAction(const QString& action) override {
      if (action != pressAction() || !isValid()) return;
      // Takes the same path as a click, so tapDay() still refuses a day outside the limits even if
      // a tool asks for it.
      _grid->_d->tapDay(_date.day());
      _grid->announceChoice();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

   private:
    QPointer<PickerGrid> _grid;
    QDate _date;
  };

  // A list to accessibility, its items the days of the shown month, its value the chosen day.
  class Accessible : public QAccessibleWidget {
   public:
    explicit Accessible(PickerGrid* g) : QAccessibleWidget(g, QAccessible::List) {}
    PickerGrid* grid() const { return static_cast<PickerGrid*>(widget()); }
    QString text(QAccessible::Text t) const override {
      if (t == QAccessible::Value) return grid()->_d->summaryText();
      return QAccessibleWidget::text(t);
    }
    // Children count from 0 and days from 1, so child 0 is the 1st. Blank cells and weekday
    // letters are not children.
    int childCount() const override { return grid()->firstOfMonth().daysInMonth(); }
    QAccessibleInterface* child(int i) const override {
      return i >= 0 && i < childCount() ? grid()->dayItem(i + 1) : nullptr;
    }
    // Comparing pointers works because dayItem() hands back the same item for the same date.
    int indexOfChild(const QAccessibleInterface* c) const override {
      for (int i = 0; i < childCount(); ++i)
        if (child(i) == c) return i;
      return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
      const int day = grid()->dayAt(grid()->mapFromGlobal(QPoint(x, y)));
      return day > 0 ? child(day - 1) : nullptr;
    }
    // Null while another month is on view, since the chosen day then has no item among the
    // children.
    QAccessibleInterface* focusChild() const override {
      const QDate sel = grid()->_d->selected().date();
      if (!grid()->hasFocus() || sel.month() != grid()->_d->viewMonth() ||
          sel.year() != grid()->_d->viewYear())
        return nullptr;
      return grid()->dayItem(sel.day());
    }
  };
  static QAccessibleInterface* accessibleFor(const QString& cls, QObject* o) {
    // The class has no Q_OBJECT, so its meta-object name is that of QWidget and cannot tell it
    // apart; the dynamic_cast does. Qt may ask again with base class names, and the comparison
    // limits the answer to the object's own reported name.
    auto* g = dynamic_cast<PickerGrid*>(o);
    return g && cls == QLatin1String(o->metaObject()->className()) ? new Accessible(g) : nullptr;
  }

  DatePickerDialog* _d;
  mutable std::map<QDate, QAccessible::Id> _days;
  QDate _shown;
  bool _ring = false;
};

// The view and the selection are initialised from _initial, not from the parameter, which has been
// moved from by then. This relies on _initial being declared before them.
DatePickerDialog::DatePickerDialog(QDateTime initial, QDateTime first, QDateTime last,
                                   std::optional<QDate> today, QWidget* parent)
    : QWidget(parent),
      _initial(std::move(initial)),
      _first(std::move(first)),
      _last(std::move(last)),
      _today(today.value_or(QDate::currentDate())),
      _viewYear(_initial.date().year()),
      _viewMonth(_initial.date().month()),
      _selected(_initial) {
  setFixedWidth(7 * PickerGrid::kCell);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(12);

  auto* head = new QHBoxLayout;
  head->setSpacing(10);
  head->addWidget(new IconTile(PaintedIcon::shared(QStringLiteral("calendar_today_outlined")), 32,
                               18, 8, &AppColors::accent, this));
  head->addWidget(new RoleLabel(QStringLiteral("选择日期"), {appFont(17, QFont::Bold)}, this));
  head->addStretch(1);
  col->addLayout(head);

  auto* nav = new QHBoxLayout;
  _prev = new RoundIconButton(QStringLiteral("chevron_left"), QStringLiteral("上个月"),
                              RoundIconButton::Look::month(), this);
  _next = new RoundIconButton(QStringLiteral("chevron_right"), QStringLiteral("下个月"),
                              RoundIconButton::Look::month(), this);
  connect(_prev, &QAbstractButton::clicked, this, [this] {
    // January wraps to December of the year before. The limits are not tested here: rebuild()
    // disables the button once the first month is reached.
    showMonth(_viewMonth == 1 ? _viewYear - 1 : _viewYear, _viewMonth == 1 ? 12 : _viewMonth - 1);
  });
  connect(_next, &QAbstractButton::clicked, this, [this] {
    showMonth(_viewMonth == 12 ? _viewYear + 1 : _viewYear, _viewMonth == 12 ? 1 : _viewMonth + 1);
  });
  auto* mid = new QVBoxLayout;
  mid->setSpacing(0);
  _year = new RoleLabel({}, {appFont(11), &AppColors::textMuted}, this);
  _month = new RoleLabel({}, {appFont(16, QFont::DemiBold)}, this);
  _year->setAlignment(Qt::AlignCenter);
  _month->setAlignment(Qt::AlignCenter);
  mid->addWidget(_year);
  mid->addWidget(_month);
  nav->addWidget(_prev);
  nav->addLayout(mid, 1);
  nav->addWidget(_next);
  col->addLayout(nav);

  _grid = new PickerGrid(this);
  col->addWidget(_grid, 0, Qt::AlignHCenter);

  auto* strip = new AppCard(QMargins(12, 8, 12, 8), false, this);
  auto* s = new QHBoxLayout;
  s->setSpacing(8);
  s->addWidget(new IconView(QStringLiteral("check"), 16, &AppColors::accent, strip));
  _summary = new RoleLabel({}, {appFont(13, QFont::DemiBold)}, strip);
  s->addWidget(_summary, 1);
  strip->contentLayout()->addLayout(s);
  col->addWidget(strip);

  // Both buttons start without a parent; frame() passes them to the alert dialog.
  _cancel = new AppButton(QStringLiteral("取消"), AppButton::Kind::text);
  _confirm = new AppButton(QStringLiteral("确定"), AppButton::Kind::filled);
  // Comes last because it writes to the labels, month buttons and grid created above.
  rebuild();
}

// Builds the surrounding dialog on first use and returns the same one while _frame is set, so the
// buttons are not connected twice.
SafeAlertDialog* DatePickerDialog::frame() {
  if (_frame) return _frame;
  _frame = new SafeAlertDialog(std::nullopt, this, {_cancel, _confirm}, std::nullopt, std::nullopt,
                               QMargins(30, 20, 30, 12));
  connect(_cancel, &QPushButton::clicked, _frame, [f = _frame] { f->closeWith(QVariant()); });
  // _selected is read when the button is clicked, not when the connection is made, so later
  // choices count.
  connect(_confirm, &QPushButton::clicked, _frame,
          [this, f = _frame] { f->closeWith(QVariant::fromValue(_selected)); });
  return _frame;
}

QString DatePickerDialog::monthTitle() const {
  static const char* const kMonths[] = {"一月", "二月", "三月", "四月", "五月",   "六月",
                                        "七月", "八月", "九月", "十月", "十一月", "十二月"};
  // Needs a month from 1 to 12; the month buttons wrap before they call showMonth().
  return QString::fromUtf8(kMonths[_viewMonth - 1]);
}

QString DatePickerDialog::summaryText() const { return dayName(_selected.date()); }

QString DatePickerDialog::dayName(QDate d) {
  return QStringLiteral("%1 年 %2 月 %3 日 · 周%4")
      .arg(d.year())
      .arg(d.month())
      .arg(d.day())
      .arg(weekdayLetter(d.dayOfWeek()));
}

// False for a day the month lacks, such as 30 in February. Otherwise the start of the day must lie
// within the limits, both included: with _last at 15:00 on the 10th, the 10th is enabled and the
// 11th is not.
bool DatePickerDialog::dayEnabled(int d) const {
  const QDate date(_viewYear, _viewMonth, d);
  if (!date.isValid()) return false;
  // Where a clock change skips midnight, startOfDay() gives the first moment that exists on that
  // day.
  const QDateTime midnight = date.startOfDay();
  return !(midnight < _first) && !(midnight > _last);
}

QRect DatePickerDialog::dayRect(int d) const { return static_cast<PickerGrid*>(_grid)->cell(d); }

// A refused day leaves everything as it was. An accepted one is stored as the start of that day,
// so the time of day that came with the initial value lasts until the first choice.
void DatePickerDialog::tapDay(int d) {
  if (!dayEnabled(d)) return;
  _selected = QDate(_viewYear, _viewMonth, d).startOfDay();
  rebuild();
}

// Moves the view alone: the chosen day stays, and the summary goes on naming it even when it is
// out of sight.
void DatePickerDialog::showMonth(int year, int month) {
  _viewYear = year;
  _viewMonth = month;
  rebuild();
}

void DatePickerDialog::rebuild() {
  // All three dates are the first of their month, so the comparisons ignore the day. With _last on
  // 20 March and March on view, both sides are 1 March and the next button is disabled.
  const QDate shown(_viewYear, _viewMonth, 1);
  const QDate firstMonth(_first.date().year(), _first.date().month(), 1);
  const QDate lastMonth(_last.date().year(), _last.date().month(), 1);
  _prev->setEnabled(shown > firstMonth);
  _next->setEnabled(shown < lastMonth);
  _year->setText(QString::number(_viewYear));
  _month->setText(monthTitle());
  _summary->setText(summaryText());
  static_cast<PickerGrid*>(_grid)->relayout();
  // Asked for explicitly, because a new choice within the same month leaves the grid's height
  // unchanged and would not cause a repaint by itself.
  _grid->update();
}
