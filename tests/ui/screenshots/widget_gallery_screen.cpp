// The shared controls side by side, on the page background, and a dialog over them.
#include <QCoreApplication>
#include <QEnterEvent>
#include <QGridLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "core/format.h"
#include "data/store.h"
#include "screen_registry.h"
#include "ui/widgets/animated_number.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/app_card.h"
#include "ui/widgets/daily_bar_chart.h"
#include "ui/widgets/dialog_host.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/hour_heat_bar.h"
#include "ui/widgets/progress_ring.h"
#include "ui/widgets/safe_alert_dialog.h"
#include "ui/widgets/segmented_selector.h"
#include "ui/widgets/stat_card.h"
#include "ui/widgets/user_avatar.h"

namespace {

// Lays the shared controls out on one grid page, some fed from the fixture store and some from
// literal values that show a special state, such as a ring past its goal or labels too long for
// their card. Both screens are built by the same function, and a flag adds the dialog.
QString qs(const std::string& s) { return QString::fromStdString(s); }

std::vector<DayRecord> lastDays(OdrixStore* store, int n) {
  std::vector<DayRecord> out;
  // Copies each record, so the charts do not depend on the store's own objects.
  for (const auto& d : store->lastDays(n)) out.push_back(*d);
  return out;
}

QWidget* gallery(ScreenContext& ctx, bool withDialog) {
  auto* page = new QWidget;
  QPalette pal = page->palette();
  pal.setColor(QPalette::Window, QColor::fromRgba(appColors().bg));
  page->setPalette(pal);
  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(24, 24, 24, 24);
  grid->setSpacing(16);

  OdrixStore* store = ctx.store;
  const auto today = store->today();
  const auto best = store->bestDay();
  // Stays empty when there is no best day. In the fixture the day 23 back has the largest scale,
  // which puts it in the 30-day chart but outside the 7-day one.
  const std::optional<std::string> bestKey = best ? std::optional(best->date) : std::nullopt;

  auto* ringCard = new AppCard(QMargins(18, 16, 18, 14));
  // The first argument is a fraction of the goal: 150000 cm of 300000 gives 0.5. The goal must not
  // be zero; the fixture sets it to 3 km, as the caption says.
  auto* ring = new ProgressRing(today->cm / store->config.goalCm, today->cm, "目标 3 公里");
  ringCard->contentLayout()->addWidget(ring, 0, Qt::AlignCenter);
  // 390000 cm is 1.3 times the 300000 goal, which shows the ring beyond full.
  auto* over = new ProgressRing(1.3, 390000, "超出目标 30%");
  ringCard->contentLayout()->addSpacing(8);
  ringCard->contentLayout()->addWidget(over, 0, Qt::AlignCenter);
  // Spans two rows, so it stands beside both the stat cards and the chart card.
  grid->addWidget(ringCard, 0, 0, 2, 1);

  auto* stats = new QGridLayout;
  stats->setSpacing(12);
  stats->addWidget(new StatCard("directions_walk", "今日距离", qs(formatDistance(today->cm)),
                                "比昨天多 12%", true),
                   0, 0);
  stats->addWidget(new StatCard("ads_click", "点击", "1,284", "左键点击次数"), 0, 1);
  // The label and the note are longer than a third of the row, which shows how a card handles text
  // that does not fit.
  stats->addWidget(new StatCard("swap_vert", "滚动距离一个很长很长很长的标签", "12.5 米",
                                "相当于一层楼还多一点点点点点点点"),
                   0, 2);
  grid->addLayout(stats, 0, 1);

  auto* chartCard = new AppCard(QMargins(16, 16, 16, 16), true);
  auto* head = new QHBoxLayout;
  head->addWidget(
      new ElidedLabel("最近 30 天", {appFont(14, QFont::DemiBold), &AppColors::textMain}));
  head->addStretch(1);
  // The callback does nothing: choosing another range leaves the chart as it is. The initial 30
  // matches the days drawn below.
  head->addWidget(
      new SegmentedSelector<int>({{7, "7 天"}, {14, "14 天"}, {30, "30 天"}}, 30, [](int) {}));
  chartCard->contentLayout()->addLayout(head);
  chartCard->contentLayout()->addSpacing(10);
  chartCard->contentLayout()->addWidget(new DailyBarChart(lastDays(store, 30), 210, 10, bestKey));
  grid->addWidget(chartCard, 1, 1);
  // Shown as if under the pointer, to see the hover border and shadow.
  QTimer::singleShot(0, chartCard, [chartCard] {
    // Sent from the timer, once the page is shown. sendEvent delivers at once, so the event can
    // live on the stack.
    QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(chartCard, &e);
  });

  auto* weekCard = new AppCard;
  weekCard->contentLayout()->addWidget(new DailyBarChart(lastDays(store, 7), 196, 26, bestKey));
  grid->addWidget(weekCard, 2, 0);

  auto* heatCard = new AppCard;
  heatCard->contentLayout()->addWidget(new HourHeatBar(today->byHour, true));
  heatCard->contentLayout()->addSpacing(16);
  // A bar with no hours, to compare the empty state with the filled one above.
  heatCard->contentLayout()->addWidget(new HourHeatBar({}, false));
  grid->addWidget(heatCard, 2, 1);

  auto* people = new QHBoxLayout;
  people->setSpacing(14);
  people->addWidget(new UserAvatar("", 0, "alice", 40, ""));
  people->addWidget(new UserAvatar("", 0, "张三", 40, "quillo"));
  // The family emoji is several code points held together by joiners, so code that takes only the
  // first unit of a name would break it.
  people->addWidget(new UserAvatar("", 0, QString::fromUtf8("👩‍👩‍👧 家"), 40, ""));
  people->addWidget(new UserAvatar("", 0, "", 26, ""));
  people->addWidget(new UserAvatar("", 0, "bob", 26, "quillo"));
  // The value is in centimetres, as in the cards: 123456.7 cm is about 1.23 km.
  auto* number = new AnimatedNumber(123456.7, [](double v) { return qs(formatDistance(v)); },
                                    {appFont(22, QFont::Bold), &AppColors::textMain});
  people->addSpacing(20);
  people->addWidget(number);
  people->addStretch(1);
  grid->addLayout(people, 3, 0, 1, 2);
  // Row 4 is empty and takes the spare height, so the rows above are not pulled apart.
  grid->setRowStretch(4, 1);

  if (withDialog) {
    auto* body = new QLabel(
        "这是一段较长的说明文字，用来查看对话框的宽度上限、内边距和按钮行。"
        "内容过长时只有这里滚动，标题和按钮始终可见。");
    body->setWordWrap(true);
    auto* cancel = new AppButton("取消");
    auto* ok = new AppButton("确定", AppButton::Kind::filled);
    auto* dialog = new SafeAlertDialog(QStringLiteral("删除这个目的地？"), body, {cancel, ok},
                                       std::nullopt, 14);
    // Delayed until the page is shown, as the dialog is laid out over the page's final size.
    QTimer::singleShot(0, page, [page, dialog] { DialogHost::show(page, dialog); });
  }
  return page;
}

NIMBREL_SCREEN("widgets", QSize(1180, 980), [](ScreenContext& ctx) { return gallery(ctx, false); });
NIMBREL_DIALOG_SCREEN("widgets-dialog", [](ScreenContext& ctx) { return gallery(ctx, true); });

}  // namespace
