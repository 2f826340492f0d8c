#include "ui/pages/input_stats_page.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

#include "core/format.h"
#include "theme/theme.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/hour_heat_bar.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/stat_card.h"

namespace {
QString qs(const std::string& s) { return QString::fromStdString(s); }
constexpr int kRowHeight = 30;
constexpr int kLabelWidth = 44;
constexpr int kCountWidth = 52;
}  // namespace

KeyRanking::KeyRanking(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void KeyRanking::setRows(std::vector<KeyTotal> rows) {
  _rows = std::move(rows);
  setFixedHeight(int(_rows.size()) * kRowHeight);
  update();
}

bool KeyRanking::isTop(int i) const {
  return !_rows.empty() && _rows.at(size_t(i)).second == _rows.front().second;
}

QSize KeyRanking::sizeHint() const { return {320, int(_rows.size()) * kRowHeight}; }

void KeyRanking::paintEvent(QPaintEvent*) {
  if (_rows.empty()) return;
  const AppColors& c = appColors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double top = double(_rows.front().second);
  const QFont labelFont = appFont(13, QFont::DemiBold);
  const QFont countFont = appFont(12);
  for (size_t i = 0; i < _rows.size(); ++i) {
    const auto& [label, count] = _rows[i];
    const bool isTopRow = isTop(int(i));
    const QRectF row(0, double(i) * kRowHeight, width(), kRowHeight);
    p.setFont(labelFont);
    p.setPen(roleColor(isTopRow ? c.accent : c.textMain));
    p.drawText(QRectF(row.left(), row.top(), kLabelWidth, row.height()),
               Qt::AlignLeft | Qt::AlignVCenter, qs(label));
    const QRectF bar(kLabelWidth + 8, row.center().y() - 4,
                     std::max(0.0, row.width() - kLabelWidth - kCountWidth - 16), 8);
    p.setPen(Qt::NoPen);
    p.setBrush(roleColor(c.track));
    p.drawRoundedRect(bar, 4, 4);
    const double share = top < 1 ? 0.0 : std::clamp(double(count) / top, 0.0, 1.0);
    if (share > 0) {
      QColor fill = roleColor(c.accent);
      if (!isTopRow) fill.setAlphaF(0.45);
      p.setBrush(fill);
      p.drawRoundedRect(QRectF(bar.left(), bar.top(), std::max(8.0, bar.width() * share), 8), 4, 4);
    }
    p.setFont(countFont);
    p.setPen(roleColor(c.textMuted));
    p.drawText(QRectF(row.right() - kCountWidth, row.top(), kCountWidth, row.height()),
               Qt::AlignRight | Qt::AlignVCenter, QString::number(count));
  }
}

std::vector<KeyTotal> InputStatsPage::topKeys(const std::vector<OdrixStore::DayRef>& days) {
  KeyCounts totals;
  for (const auto& d : days) {
    for (const auto& [label, count] : d->keys) totals.add(label, count);
  }
  std::vector<KeyTotal> out(totals.begin(), totals.end());
  // Equal counts keep the order the labels were first seen in.
  std::stable_sort(out.begin(), out.end(),
                   [](const KeyTotal& a, const KeyTotal& b) { return a.second > b.second; });
  return out;
}

InputStatsPage::InputStatsPage(OdrixStore* store, QWidget* parent)
    : QWidget(parent), _store(store) {
  auto* col = makePageColumn(this);
  _selector =
      new SegmentedSelector<HistoryRange>(historyRangeOptions(), _range, [this](HistoryRange r) {
        _range = r;
        refresh();
      });
  RoleLabel* note = nullptr;
  col->addWidget(makePageHeader(QStringLiteral("输入统计"), &note, _selector, this));
  note->setText(QStringLiteral("滚轮与按键的使用情况"));

  auto* tiles = new QHBoxLayout;
  tiles->setSpacing(12);
  _scroll = new StatCard(QStringLiteral("swap_vert"), {}, {}, {}, true, this);
  _keysTile = new StatCard(QStringLiteral("keyboard_outlined"), QStringLiteral("按键总次数"), {},
                           {}, false, this);
  tiles->addWidget(_scroll, 1);
  tiles->addWidget(_keysTile, 1);
  col->addLayout(tiles);

  RoleLabel* hoursNote = nullptr;
  _hoursCard = makeHeadedCard(QStringLiteral("今天 24 小时"), 12, &hoursNote, nullptr, this);
  hoursNote->setText(QStringLiteral("里程分布 · 按键暂只按天统计"));
  _heat = new HourHeatBar({}, true, _hoursCard);
  _hoursCard->contentLayout()->addWidget(_heat);
  col->addWidget(_hoursCard);

  _off = new AppCard(QMargins(24, 28, 24, 28), false, this);
  {
    auto* l = _off->contentLayout();
    l->setSpacing(10);
    l->addWidget(new IconView(QStringLiteral("keyboard_outlined"), 40, &AppColors::textMuted, _off),
                 0, Qt::AlignHCenter);
    auto* t = new RoleLabel(QStringLiteral("按键统计未开启"), {appFont(16, QFont::DemiBold)}, _off);
    t->setAlignment(Qt::AlignCenter);
    l->addWidget(t);
    auto* b = new RoleLabel(
        QStringLiteral(
            "为了保护隐私，默认不记录按键。\n开启后只统计每个键按下的次数，不记录顺序和内容。"),
        {appFont(13), &AppColors::textMuted}, _off);
    b->setAlignment(Qt::AlignCenter);
    b->setWordWrap(true);
    l->addWidget(b);
    _enable = new AppButton(QStringLiteral("开启按键统计"), AppButton::Kind::filled, _off);
    connect(_enable, &QPushButton::clicked, this, [this] { enableKeyStats(); });
    l->addWidget(_enable, 0, Qt::AlignHCenter);
  }
  col->addWidget(_off);

  _rankingCard = makeHeadedCard(QStringLiteral("最常按的键"), 10, nullptr, &_rankingPhrase, this);
  _ranking = new KeyRanking(_rankingCard);
  _rankingCard->contentLayout()->addWidget(_ranking);
  col->addWidget(_rankingCard);

  _noData = new EmptyStateCard(QStringLiteral("keyboard_outlined"),
                               QStringLiteral("这段时间还没有按键数据"),
                               QStringLiteral("用一会儿电脑，这里会画出你最常按的键。"), this);
  col->addWidget(_noData);
  col->addStretch(1);
  refresh();
}

void InputStatsPage::enableKeyStats() {
  // The state, which listens to the store, turns the counting on and saves.
  _store->setConfig(&AppConfig::keyStatsEnabled, true);
  refresh();
}

void InputStatsPage::refresh() {
  _selector->setSelected(_range);
  const auto days = daysForRange(*_store, _range);
  double wheel = 0;
  int64_t keyTotal = 0;
  for (const auto& d : days) {
    wheel += d->wheel;
    keyTotal += d->totalKeys();
  }
  const auto top = topKeys(days);
  const bool on = _store->config.keyStatsEnabled;

  _scroll->setLabel(historyRangePhrase(_range) + QStringLiteral("滚动距离"));
  _scroll->setValue(qs(formatScroll(scrollMetersFromWheel(wheel))));
  _scroll->setFootnote(QStringLiteral("滚轮 ") + qs(formatRevolutions(wheel)) +
                       QStringLiteral(" 圈"));
  _keysTile->setValue(on ? QString::number(keyTotal) : QStringLiteral("未开启"));
  _keysTile->setFootnote(on ? QStringLiteral("只记次数，不记内容")
                            : QStringLiteral("在设置里开启"));

  bool hoursShown = false;
  if (_range == HistoryRange::today) {
    const auto hours = OdrixStore::aggregateByHour(days);
    hoursShown = std::any_of(hours.begin(), hours.end(), [](double v) { return v > 0; });
    if (hoursShown) _heat->setData(hours, true);
  }
  _hoursCard->setVisible(hoursShown);

  _off->setVisible(!on);
  _rankingCard->setVisible(on && !top.empty());
  _noData->setVisible(on && top.empty());
  if (on && !top.empty()) {
    _rankingPhrase->setText(historyRangePhrase(_range));
    _ranking->setRows({top.begin(), top.begin() + std::min<ptrdiff_t>(10, ptrdiff_t(top.size()))});
  }
}
