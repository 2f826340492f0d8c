/*
 * Builds the history page once in the constructor and afterwards only rewrites its contents
 * through refresh(). A mode change or a finished date pick stores its value in _mode, _from or _to
 * and calls refresh(), which fetches the matching days from the store and hands that one list to
 * the tiles, chart, hour bar and detail table. When the list is empty, only the header, the empty
 * card and, in custom mode, the date buttons stay visible. The tiles are filled before the table
 * because their total is the base of each row's share.
 */
#include "ui/pages/history_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "core/format.h"
#include "theme/theme.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/daily_bar_chart.h"
#include "ui/widgets/hour_heat_bar.h"
#include "ui/widgets/safe_alert_dialog.h"
#include "ui/widgets/stat_card.h"

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The date key that names a calendar date (the same numbers, whatever the time zone).
std::string keyOfDate(const QDate& d) {
  return dateKeyOf(d.year(), unsigned(d.month()), unsigned(d.day()));
}

// The result is put in front of other words, as in "最近 7 天合计" on the first tile. The return after
// the switch covers a value outside the enum.
QString phraseOf(HistMode m) {
  switch (m) {
    case HistMode::week:
      return QStringLiteral("最近 7 天");
    case HistMode::month:
      return QStringLiteral("最近 30 天");
    case HistMode::custom:
      return QStringLiteral("自定义时段");
  }
  return {};
}

// The limit is inclusive: 30 days still get bars, 31 days get the text note instead.
constexpr int kChartLimit = 30;
constexpr int kTileGap = 12;

// Four tiles, four to a row from 720 px of width, two otherwise.
class TileGrid : public QWidget {
 public:
  // The tiles arrive without a parent; setParent makes the grid their owner, so they are deleted
  // with it.
  TileGrid(std::vector<StatCard*> tiles, QWidget* parent)
      : QWidget(parent), _tiles(std::move(tiles)) {
    for (auto* t : _tiles) t->setParent(this);
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag in the size policy a layout would not ask for heightForWidth(), and the
    // change between one row and two would not reach the page's height.
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
  }
  static int perRow(int width) { return width >= 720 ? 4 : 2; }
  // The tallest hint counts for all tiles, so rows stay level even when one tile has longer text.
  int tileHeight() const {
    int h = 0;
    for (auto* t : _tiles) h = std::max(h, t->sizeHint().height());
    return h;
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override {
    // Division rounded up: four tiles at two per row give (4 + 1) / 2 = 2 rows with one gap, and
    // at four per row (4 + 3) / 4 = 1 row with none.
    const int rows = (int(_tiles.size()) + perRow(w) - 1) / perRow(w);
    return rows * tileHeight() + (rows - 1) * kTileGap;
  }
  QSize sizeHint() const override { return {720, heightForWidth(720)}; }
  // The height is taken at 400 px, not at the minimum width of 200; both widths give two tiles per
  // row, so the result is the same.
  QSize minimumSizeHint() const override { return {200, heightForWidth(400)}; }

 protected:
  void resizeEvent(QResizeEvent*) override {
    const int n = perRow(width());
    // The width stays fractional and both edges are rounded from it, so rounding errors don't add
    // up. At 730 px with four tiles w is 173.5: the tiles span 0–174, 186–359, 371–545 and
    // 557–730, ending exactly at the right edge.
    const double w = (width() - (n - 1) * kTileGap) / double(n);
    const int h = tileHeight();
    for (size_t i = 0; i < _tiles.size(); ++i) {
      const int r = int(i) / n, c = int(i) % n;
      const int x = int(std::lround(c * (w + kTileGap)));
      const int x2 = int(std::lround(c * (w + kTileGap) + w));
      _tiles[i]->setGeometry(x, r * (h + kTileGap), x2 - x, h);
    }
  }

 private:
  std::vector<StatCard*> _tiles;
};

}  // namespace

// ---- the detail list ----

HistoryDetailList::HistoryDetailList(QWidget* parent) : QWidget(parent) {
  // The widget sets its own height from the row count, so the layout may stretch it only sideways.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(kHeaderHeight);
}

void HistoryDetailList::setRows(std::vector<Row> rows) {
  _rows = std::move(rows);
  // Three rows give 34 + 3 * 40 = 154 px. This has to change together with the rows, since
  // paintEvent places them by the same two constants.
  setFixedHeight(kHeaderHeight + int(_rows.size()) * kRowHeight);
  update();
}

QSize HistoryDetailList::sizeHint() const {
  return {600, kHeaderHeight + int(_rows.size()) * kRowHeight};
}

void HistoryDetailList::paintEvent(QPaintEvent* e) {
  const AppColors& c = appColors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double w = width();
  // The left edge of the share column, 340, is the sum of the four column widths before it. The
  // same offsets appear in xs and in the cell rectangles below, so a changed column width must be
  // changed in all three places.
  const double shareLeft = 96 + 96 + 74 + 74;
  const QFont headFont = appFont(12, QFont::DemiBold);
  const QFont cellFont = appFont(13);
  const QFont boldFont = appFont(13, QFont::Bold);
  const QFont smallFont = appFont(11);
  const QRect exposed = e->rect();
  // The header is drawn only when the exposed area reaches into its strip, so a repaint further
  // down skips it.
  if (exposed.top() < kHeaderHeight) {
    p.setFont(headFont);
    p.setPen(roleColor(c.textMuted));
    const QStringList heads = {QStringLiteral("日期"), QStringLiteral("距离"),
                               QStringLiteral("滚轮"), QStringLiteral("点击"),
                               QStringLiteral("占比")};
    const double xs[] = {0, 96, 192, 266, shareLeft};
    for (int i = 0; i < 5; ++i) {
      p.drawText(QRectF(xs[i], 0, 96, kHeaderHeight - 2), Qt::AlignLeft | Qt::AlignVCenter,
                 heads[i]);
    }
    // The half-pixel offset centres the 1 px line on a pixel row; on a whole coordinate
    // antialiasing would smear it over two.
    p.setPen(QPen(roleColor(c.border), 1));
    p.drawLine(QPointF(0, kHeaderHeight - 0.5), QPointF(w, kHeaderHeight - 0.5));
  }
  QColor hairline = roleColor(c.border);
  hairline.setAlphaF(0.5);
  // An exposed area from y = 100 to 200 gives rows (100 - 34) / 40 = 1 to (200 - 34) / 40 = 4. The
  // clamps keep both ends inside the list, and with no rows lastRow is -1, so the loop doesn't
  // run.
  const int firstRow = std::max(0, (exposed.top() - kHeaderHeight) / kRowHeight);
  const int lastRow =
      std::min(int(_rows.size()) - 1, (exposed.bottom() - kHeaderHeight) / kRowHeight);
  for (int i = firstRow; i <= lastRow; ++i) {
    const Row& r = _rows[size_t(i)];
    const double top = kHeaderHeight + double(i) * kRowHeight;
    const QRectF line(0, top, w, kRowHeight);
    p.setFont(r.today ? boldFont : cellFont);
    p.setPen(roleColor(r.today ? c.accent : c.textMain));
    // Measured while the date's font is still set: the bold date of today is wider and pushes its
    // weekday further right.
    const QFontMetricsF fm(p.font());
    p.drawText(QRectF(0, top, 96, kRowHeight), Qt::AlignLeft | Qt::AlignVCenter, r.date);
    p.setFont(smallFont);
    p.setPen(roleColor(c.textMuted));
    p.drawText(QRectF(fm.horizontalAdvance(r.date) + 5, top, 60, kRowHeight),
               Qt::AlignLeft | Qt::AlignVCenter, r.weekday);
    p.setFont(cellFont);
    p.setPen(roleColor(c.textMain));
    p.drawText(QRectF(96, top, 96, kRowHeight), Qt::AlignLeft | Qt::AlignVCenter, r.distance);
    p.drawText(QRectF(192, top, 74, kRowHeight), Qt::AlignLeft | Qt::AlignVCenter, r.wheel);
    p.drawText(QRectF(266, top, 74, kRowHeight), Qt::AlignLeft | Qt::AlignVCenter, r.clicks);
    const double pctWidth = 44;
    // The bar takes what the fixed columns leave: at 600 px, 600 - 340 - 44 - 8 = 208. The clamp
    // stops a narrow widget from producing a negative width.
    const QRectF bar(shareLeft, line.center().y() - 2.5,
                     std::max(0.0, w - shareLeft - pctWidth - 8), 5);
    p.setPen(Qt::NoPen);
    p.setBrush(roleColor(c.track));
    p.drawRoundedRect(bar, 2.5, 2.5);
    // A day with a tiny share still shows a 5 px dot, the smallest width that fits the two rounded
    // ends: 1 % of 208 px would be about 2. The share is capped at 1 so the fill can't run past
    // the track.
    if (r.share > 0) {
      QColor fill = roleColor(c.accent);
      if (!r.today) fill.setAlphaF(0.5);
      p.setBrush(fill);
      p.drawRoundedRect(
          QRectF(bar.left(), bar.top(), std::max(5.0, bar.width() * std::min(1.0, r.share)), 5),
          2.5, 2.5);
    }
    p.setPen(roleColor(c.textMuted));
    p.drawText(QRectF(w - pctWidth, top, pctWidth, kRowHeight), Qt::AlignRight | Qt::AlignVCenter,
               qs(fixedText(r.share * 100, 0)) + QStringLiteral("%"));
    p.setPen(QPen(hairline, 1));
    p.drawLine(QPointF(0, top + kRowHeight - 0.5), QPointF(w, top + kRowHeight - 0.5));
  }
}

// ---- the page ----

HistoryPage::HistoryPage(OdrixStore* store, QWidget* parent) : QWidget(parent), _store(store) {
  auto* col = makePageColumn(this);
  _selector = new SegmentedSelector<HistMode>({{HistMode::week, QStringLiteral("7 天")},
                                               {HistMode::month, QStringLiteral("30 天")},
                                               {HistMode::custom, QStringLiteral("自定义")}},
                                              _mode, [this](HistMode m) {
                                                // The mode must be stored first, because refresh()
                                                // picks the days by _mode.
                                                _mode = m;
                                                refresh();
                                              });
  col->addWidget(makePageHeader(QStringLiteral("历史"), &_note, _selector, this));

  _customRow = new QWidget(this);
  {
    auto* h = new QHBoxLayout(_customRow);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    // Both buttons start without text; refresh() writes the picked date or a prompt into them.
    _start = new AppButton({}, AppButton::Kind::text, _customRow);
    _end = new AppButton({}, AppButton::Kind::text, _customRow);
    for (auto* b : {_start, _end})
      b->setSign(PaintedIcon::shared(QStringLiteral("calendar_today_outlined")));
    connect(_start, &QPushButton::clicked, this, [this] { _pickFrom(); });
    connect(_end, &QPushButton::clicked, this, [this] { _pickTo(); });
    h->addWidget(_start);
    h->addWidget(
        new RoleLabel(QStringLiteral("至"), {appFont(13), &AppColors::textMuted}, _customRow));
    h->addWidget(_end);
    h->addSpacing(8);
    h->addWidget(new RoleLabel(QStringLiteral("柱状图最多显示 30 天"),
                               {appFont(12), &AppColors::textMuted}, _customRow));
    h->addStretch(1);
  }
  col->addWidget(_customRow);

  _empty = new EmptyStateCard(
      QStringLiteral("bar_chart_outlined"), QStringLiteral("还没有历史数据"),
      QStringLiteral("先用一会儿电脑，数据会自动记录下来。\n每天的记录在午夜自动结算。"), this);
  col->addWidget(_empty);

  // The order is fixed: _refreshTiles() addresses the tiles by index 0 to 3. The texts left blank
  // here are filled there as well.
  _tiles = {
      new StatCard(QStringLiteral("straighten"), {}, {}, {}, true),
      new StatCard(QStringLiteral("timeline"), QStringLiteral("有记录的天数"), {}, {}, false),
      new StatCard(QStringLiteral("emoji_events_outlined"), QStringLiteral("最高的一天"), {}, {},
                   false),
      new StatCard(QStringLiteral("mouse_outlined"), QStringLiteral("滚轮与点击"), {}, {}, false)};
  _tileGrid = new TileGrid(_tiles, this);
  col->addWidget(_tileGrid);

  // The hint text never changes, so a local pointer is enough; the day count beside it is kept in
  // a member for later updates.
  RoleLabel* chartHint = nullptr;
  _chartCard = makeHeadedCard(QStringLiteral("每日距离"), 12, &chartHint, &_chartCount, this);
  chartHint->setText(QStringLiteral("鼠标悬停可看具体日期"));
  _chart = new DailyBarChart({}, 210, 28, std::nullopt, _chartCard);
  _chartCard->contentLayout()->addWidget(_chart);
  // Shares the card with the chart; _refreshChart() shows exactly one of the two.
  _chartNote = new RoleLabel({}, {appFont(13), &AppColors::textMuted}, _chartCard);
  _chartNote->setAlignment(Qt::AlignCenter);
  _chartNote->setWordWrap(true);
  _chartNote->setContentsMargins(0, 24, 0, 24);
  _chartCard->contentLayout()->addWidget(_chartNote);
  col->addWidget(_chartCard);

  _hoursCard = makeHeadedCard(QStringLiteral("时段分布"), 12, &_hoursNote, nullptr, this);
  _heat = new HourHeatBar({}, false, _hoursCard);
  _hoursCard->contentLayout()->addWidget(_heat);
  col->addWidget(_hoursCard);

  RoleLabel* order = nullptr;
  _detailCard = makeHeadedCard(QStringLiteral("每日明细"), 8, nullptr, &order, this);
  order->setText(QStringLiteral("按日期倒序"));
  _detail = new HistoryDetailList(_detailCard);
  _detailCard->contentLayout()->addWidget(_detail);
  // Takes the table's place when the range has days but none with any distance.
  _detailEmpty = new RoleLabel(QStringLiteral("这段时间没有记录"),
                               {appFont(13), &AppColors::textMuted}, _detailCard);
  _detailEmpty->setAlignment(Qt::AlignCenter);
  _detailEmpty->setContentsMargins(0, 16, 0, 16);
  _detailCard->contentLayout()->addWidget(_detailEmpty);
  col->addWidget(_detailCard);
  col->addStretch(1);
  // Has to come last, since refresh() writes to the widgets created above.
  refresh();
}

int HistoryPage::tilesPerRow() const { return TileGrid::perRow(_tileGrid->width()); }

QString HistoryPage::chartNote() const {
  // isHidden() reads the label's own flag, so the answer also holds while the page is not on
  // screen, when isVisible() would be false.
  return _chartNote->isHidden() ? QString() : _chartNote->text();
}

// Starts from the store's clock, the same one the date keys are taken from, and expresses that
// instant in the local time zone.
QDateTime HistoryPage::nowLocal() const {
  return QDateTime::fromMSecsSinceEpoch(
      std::chrono::duration_cast<std::chrono::milliseconds>(_store->now().time_since_epoch())
          .count());
}

// Walks from the earlier date to the later one, so 05-04 and 05-02 give 05-02, 05-03, 05-04. The
// cap counts from the earlier date: a run starting on 2020-01-01 stops at 2020-12-31 however late
// the other date is.
std::vector<OdrixStore::DayRef> HistoryPage::_customDays(const OdrixStore& store,
                                                         const std::optional<QDateTime>& from,
                                                         const std::optional<QDateTime>& to) {
  if (!from || !to) return {};
  // Calendar dates, not instants: a start picked after the end is swapped by its date.
  QDate start = from->date(), end = to->date();
  if (start > end) std::swap(start, end);
  std::vector<OdrixStore::DayRef> out;
  for (QDate d = start; d <= end && out.size() < 366; d = d.addDays(1)) {
    std::string key = keyOfDate(d);
    if (OdrixStore::DayRef ref = store.dayView(key)) {
      out.push_back(std::move(ref));
    } else {
      // A date the store has nothing for still gets a record holding just its key, so the day
      // count and the chart have no gaps.
      out.push_back(std::make_shared<DayRecord>(DayRecord{.date = std::move(key)}));
    }
  }
  return out;
}

std::vector<OdrixStore::DayRef> HistoryPage::_days() const {
  switch (_mode) {
    case HistMode::week:
      return _store->lastDays(7);
    case HistMode::month:
      return _store->lastDays(30);
    case HistMode::custom:
      return _customDays(*_store, _from, _to);
  }
  return {};
}

QDate HistoryPage::_todayKeyDate() const {
  // Goes through the store's date key instead of the local clock, so "today" here is the day the
  // store is recording into.
  return QDate::fromString(QString::fromStdString(dateKey(_store->now())), Qt::ISODate);
}

// At UTC-5, 20:00 on 1 May is already 09:00 on 2 May in UTC+8. The key then names 2 May, whose
// local midnight is later than now and wins. From UTC+8 eastwards, now is the later of the two.
QDateTime HistoryPage::_lastPickable() const {
  // The picked dates name date keys, and west of UTC+8 today's key is a date that has not
  // begun here yet: the live day must stay reachable all the same.
  return std::max(nowLocal(), _todayKeyDate().startOfDay());
}

void HistoryPage::_pickDate(QDateTime first, QDateTime initial, QDateTime last,
                            std::function<void(QDateTime)> onPicked) {
  auto* picker =
      new DatePickerDialog(std::move(initial), std::move(first), std::move(last), _todayKeyDate());
  // The callback runs only when the dialog hands back a date-time. Closing without a choice gives
  // no such value, so _from and _to keep what they had.
  SafeAlertDialog::open(this, picker->frame(), [onPicked = std::move(onPicked)](const QVariant& v) {
    if (v.isValid() && v.canConvert<QDateTime>()) onPicked(v.toDateTime());
  });
}

void HistoryPage::_pickFrom() {
  const QDateTime now = _lastPickable();
  // The start is not limited by the chosen end, because _customDays() swaps the two when they are
  // out of order.
  _pickDate(QDate(2020, 1, 1).startOfDay(), _from.value_or(now), now, [this](QDateTime picked) {
    _from = picked;
    // A range needs both ends, so the first start picked also sets the end and shows data at once.
    // The limit is computed again here, when the pick arrives, not taken from when the dialog
    // opened.
    if (!_to) _to = _lastPickable();
    refresh();
  });
}

void HistoryPage::_pickTo() {
  const QDateTime now = _lastPickable();
  // The calendar begins at the chosen start, or at 2020-01-01 without one. Unlike _pickFrom() this
  // does not fill in the other end, so the page stays on the empty card until a start is picked.
  _pickDate(_from.value_or(QDate(2020, 1, 1).startOfDay()), _to.value_or(now), now,
            [this](QDateTime picked) {
              _to = picked;
              refresh();
            });
}

void HistoryPage::refresh() {
  _selector->setSelected(_mode);
  const auto days = _days();
  const bool custom = _mode == HistMode::custom;
  // Set before the early return below: in custom mode without dates the buttons are the way out of
  // the empty state.
  _customRow->setVisible(custom);
  _start->setText(_from ? QString::fromStdString(keyOfDate(_from->date()))
                        : QStringLiteral("开始日期"));
  _end->setText(_to ? QString::fromStdString(keyOfDate(_to->date())) : QStringLiteral("结束日期"));
  // Uses the ends of the list, so it reads oldest to newest even when the buttons show the two
  // dates in reverse.
  _note->setText(days.empty()
                     ? QStringLiteral("还没有记录")
                     : qs(days.front()->date) + QStringLiteral(" 至 ") + qs(days.back()->date));
  const bool empty = days.empty();
  _empty->setVisible(empty);
  for (QWidget* w : {_tileGrid, static_cast<QWidget*>(_chartCard),
                     static_cast<QWidget*>(_hoursCard), static_cast<QWidget*>(_detailCard)}) {
    w->setVisible(!empty);
  }
  // The hidden cards keep their old contents; the next refresh that finds days rewrites them.
  if (empty) return;

  // The record over all days, not just this range. It is null-checked, and without one no day is
  // marked as the record.
  const OdrixStore::DayRef allTimeBest = _store->bestDay();
  const std::optional<std::string> bestKey =
      allTimeBest ? std::optional(allTimeBest->date) : std::nullopt;
  const double total = _refreshTiles(days, bestKey);
  _refreshChart(days, bestKey);
  _hoursNote->setText(phraseOf(_mode) + QStringLiteral("累计，看出你长期的作息规律"));
  _heat->setData(OdrixStore::aggregateByHour(days), false);
  _refreshDetail(days, total);
}

double HistoryPage::_refreshTiles(const std::vector<OdrixStore::DayRef>& days,
                                  const std::optional<std::string>& bestKey) {
  double total = 0, wheel = 0;
  int64_t clicks = 0;
  int active = 0;
  OdrixStore::DayRef best;
  for (const auto& d : days) {
    total += d->cm;
    wheel += d->wheel;
    clicks += d->clicks;
    // Only days with distance count as active and enter the average: 300 and 500 among seven days
    // average 400, not 114. The strict comparison keeps the earlier day on a tie.
    if (d->cm > 0) {
      ++active;
      if (!best || d->cm > best->cm) best = d;
    }
  }
  const double average = active ? total / active : 0;

  _tiles[0]->setLabel(phraseOf(_mode) + QStringLiteral("合计"));
  _tiles[0]->setValue(qs(formatDistance(total)));
  _tiles[0]->setFootnote(qs(funComparison(total)));
  _tiles[1]->setValue(QStringLiteral("%1 天").arg(active));
  _tiles[1]->setFootnote(QStringLiteral("日均 ") + qs(formatDistance(average)));
  _tiles[2]->setValue(best ? qs(formatDistance(best->cm)) : QStringLiteral("—"));
  // The record mark compares dates, not distances, so a day that merely equals the record of
  // another date shows its plain date.
  _tiles[2]->setFootnote(!best ? QStringLiteral("暂无")
                         : (bestKey && *bestKey == best->date)
                             ? qs(best->date) + QStringLiteral(" · 全史纪录")
                             : qs(best->date));
  _tiles[3]->setValue(qs(formatRevolutions(wheel)) + QStringLiteral(" 圈"));
  _tiles[3]->setFootnote(QStringLiteral("点击 %1 次").arg(clicks));
  // New texts can change the tiles' size hints, so the layout must be told to ask the grid for its
  // height again.
  _tileGrid->updateGeometry();
  return total;
}

void HistoryPage::_refreshChart(const std::vector<OdrixStore::DayRef>& days,
                                const std::optional<std::string>& bestKey) {
  const int n = int(days.size());
  _chartCount->setText(QStringLiteral("%1 天").arg(n));
  _chart->setVisible(n <= kChartLimit);
  _chartNote->setVisible(n > kChartLimit);
  if (n > kChartLimit) {
    _chartNote->setText(
        QStringLiteral("该时段共 %1 天，超过柱状图上限 %2 天。\n汇总和下方明细仍按完整时段计算。")
            .arg(n)
            .arg(kChartLimit));
  } else {
    std::vector<DayRecord> values;
    values.reserve(days.size());
    for (const auto& d : days) values.push_back(*d);
    // The chart receives copies of the records. The third argument shrinks as days are added: up
    // to 7 days give 28, 8 to 14 give 18, and 15 to 30 give 10.
    _chart->setData(std::move(values), 210, n <= 7 ? 28 : n <= 14 ? 18 : 10, bestKey);
  }
}

void HistoryPage::_refreshDetail(const std::vector<OdrixStore::DayRef>& days, double total) {
  const std::string todayKey = dateKey(_store->now());
  std::vector<HistoryDetailList::Row> rows;
  // The days come oldest first, so walking backwards puts the newest row on top.
  for (auto it = days.rbegin(); it != days.rend(); ++it) {
    const DayRecord& d = **it;
    if (!(d.cm > 0)) continue;
    HistoryDetailList::Row row;
    // Drops the year: "2024-03-07" becomes "03-07". A shorter key is shown whole.
    row.date = d.date.size() >= 10 ? qs(d.date.substr(5)) : qs(d.date);
    // A key that names no date leaves the weekday blank but keeps the row.
    if (const auto day = dayOfDateKey(d.date)) {
      row.weekday =
          QStringLiteral("周") + weekdayLetter(int(std::chrono::weekday(*day).iso_encoding()));
    }
    row.today = d.date == todayKey;
    row.distance = qs(formatDistance(d.cm));
    row.wheel = qs(formatRevolutions(d.wheel)) + QStringLiteral(" 圈");
    row.clicks = QString::number(d.clicks);
    // A fraction of the range's total: 50 of 200 gives 0.25, painted as 25%.
    row.share = total > 0 ? d.cm / total : 0;
    rows.push_back(std::move(row));
  }
  // Both visibility calls need rows.empty(), so they come before the move that hands the rows
  // over.
  _detailEmpty->setVisible(rows.empty());
  _detail->setVisible(!rows.empty());
  _detail->setRows(std::move(rows));
}
