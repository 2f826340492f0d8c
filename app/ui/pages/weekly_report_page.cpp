/*
 * Builds the weekly report page as a stack of three views (a spinner, a column of cards, a "not
 * enough records" text) and fills it from one JSON report. The constructor makes the widgets
 * first; then _load takes the report from the cloud or falls back to _localReport. Either way it
 * sets _report, _isLocal and _loading before it calls showReport, which reads them to pick the
 * view. A cloud answer must pass isWeeklyReportShape first, while showReport reads with tolerant
 * helpers that turn a missing or mistyped member into zero, a fallback text or null.
 */
#include "ui/pages/weekly_report_page.h"

#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

#include "core/format.h"
#include "data/cloud.h"
#include "data/cloud_session.h"
#include "data/json.h"
#include "data/weekly_report.h"
#include "theme/theme.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/spinner.h"

using Json = jsonio::Json;

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// A float counts as whole when it has no fraction: 5.0 passes, 5.5 does not, and NaN and infinity
// fail isfinite. The 1e15 bound keeps the later cast to int64_t in range.
bool isWhole(const Json& v) {
  if (v.is_number_integer()) return true;
  return v.is_number_float() && std::isfinite(v.get<double>()) &&
         std::floor(v.get<double>()) == v.get<double>() && std::abs(v.get<double>()) < 1e15;
}

// A missing key and an explicit null mean the same here. The key is tested first because at() must
// not be asked for one that is not there.
bool absent(const Json& obj, const char* key) {
  return !obj.contains(key) || obj.at(key).is_null();
}

bool numberOrAbsent(const Json& obj, const char* key) {
  return absent(obj, key) || obj.at(key).is_number();
}
bool integerOrAbsent(const Json& obj, const char* key) {
  return absent(obj, key) || isWhole(obj.at(key));
}
bool textOrAbsent(const Json& obj, const char* key) {
  return absent(obj, key) || obj.at(key).is_string();
}

// Gives 0 for a missing, null or non-numeric member, so a caller can't tell that from a real zero.
double numberOf(const Json& obj, const char* key) {
  if (!obj.is_object() || absent(obj, key) || !obj.at(key).is_number()) return 0;
  return obj.at(key).get<double>();
}
// Integers are read directly, so large ones lose no digits through a double; a whole float such as
// 5.0 is cast to 5, and 5.5 reads as 0.
int64_t integerOf(const Json& obj, const char* key) {
  if (!obj.is_object() || absent(obj, key) || !isWhole(obj.at(key))) return 0;
  return obj.at(key).is_number_integer() ? obj.at(key).get<int64_t>()
                                         : int64_t(obj.at(key).get<double>());
}
// The fallback stands in for a missing, null or non-text member, but an empty string in the report
// is returned as it is.
QString textOf(const Json& obj, const char* key, const QString& fallback = {}) {
  if (!obj.is_object() || absent(obj, key) || !obj.at(key).is_string()) return fallback;
  return qs(obj.at(key).get<std::string>());
}
// Returns a pointer into `obj`, not a copy, so it holds only while that report stays alive and
// unchanged. Null means the member is missing or no object.
const Json* mapOf(const Json& obj, const char* key) {
  if (!obj.is_object() || absent(obj, key) || !obj.at(key).is_object()) return nullptr;
  return &obj.at(key);
}

// Pads with a zero to at least two places: 7 becomes "07", 12 stays "12".
QString twoDigits(int64_t n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// Makes a card with an icon beside wrapping text. `textOut` hands back the label for cards whose
// text is set later and may be null when the text is constant; `fixed`, when given, sets a colour
// of its own on the icon after the role.
AppCard* iconCard(const QString& icon, QRgb AppColors::*iconRole, std::optional<QColor> fixed,
                  RoleLabel** textOut, const QString& text, QWidget* parent) {
  auto* card = new AppCard(QMargins(16, 14, 16, 14), false, parent);
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  auto* sign = new IconView(icon, 20, iconRole, card);
  if (fixed) sign->setFixedColor(fixed);
  row->addWidget(sign, 0, Qt::AlignTop);
  auto* label = new RoleLabel(text, {appFont(13)}, card);
  label->setWordWrap(true);
  row->addWidget(label, 1);
  card->contentLayout()->addLayout(row);
  if (textOut) *textOut = label;
  return card;
}

}  // namespace

// Stops at the first member of the wrong kind; unknown members are ignored. This strictness
// matters because showReport would quietly read a mistyped number as 0, whereas a rejection here
// makes _load use the local records. {"totalCm": 1200, "activeDays": 3} passes; with "activeDays":
// 2.5 it fails.
bool isWeeklyReportShape(const Json& r) {
  // The client hands a body that is no object on as an empty one: without the total and
  // the active days there is no report to show.
  if (!r.is_object() || absent(r, "totalCm") || absent(r, "activeDays")) return false;
  if (!numberOrAbsent(r, "totalCm") || !numberOrAbsent(r, "prevTotalCm")) return false;
  if (!integerOrAbsent(r, "activeDays") || !integerOrAbsent(r, "streakDays")) return false;
  if (!absent(r, "delta")) {
    const Json& d = r.at("delta");
    if (!d.is_object() || !textOrAbsent(d, "text") || !textOrAbsent(d, "dir")) return false;
  }
  // Both days are optional, but one that is present must bring a numeric "cm", since its row
  // prints a distance. The date may be missing.
  for (const char* key : {"bestDay", "lowDay"}) {
    if (absent(r, key)) continue;
    const Json& d = r.at(key);
    if (!d.is_object() || absent(d, "cm") || !d.at("cm").is_number() || !textOrAbsent(d, "date"))
      return false;
  }
  // A slot needs both ends: a missing one would read as 0 and show up as a plausible "00:00".
  if (!absent(r, "bestSlot")) {
    const Json& s = r.at("bestSlot");
    if (!s.is_object() || absent(s, "start") || absent(s, "end") || !isWhole(s.at("start")) ||
        !isWhole(s.at("end")))
      return false;
  }
  if (!absent(r, "platform")) {
    const Json& p = r.at("platform");
    if (!p.is_object() || !numberOrAbsent(p, "pc") || !numberOrAbsent(p, "phone")) return false;
  }
  return true;
}

// iso_encoding counts Monday as 1 to Sunday as 7, hence the index iso - 1. 25 December 2024 is a
// Wednesday: iso 3, index 2, giving "12 月 25 日 · 周三".
QString WeeklyReportPage::dayLabel(const QString& date) {
  static const char* const kWeekdays[] = {"一", "二", "三", "四", "五", "六", "日"};
  const auto day = dayOfDateKey(date.toStdString());
  if (!day) return date;
  const std::chrono::year_month_day ymd(*day);
  const unsigned iso = std::chrono::weekday(*day).iso_encoding();
  return QStringLiteral("%1 月 %2 日 · 周%3")
      .arg(unsigned(ymd.month()))
      .arg(unsigned(ymd.day()))
      .arg(QString::fromUtf8(kWeekdays[iso - 1]));
}

WeeklyReportPage::WeeklyReportPage(OdrixStore* store, bool embedded, QWidget* parent)
    : QWidget(parent), _store(store), _embedded(embedded) {
  // The widgets must exist before _load starts: the coroutine runs at once up to its first
  // suspension, and with the cloud inactive it doesn't suspend at all, so showReport has already
  // run when the constructor returns.
  _build();
  // Started once, not awaited; it catches everything itself.
  _load();
}

// The Ahead tag selects this constructor, which fills the page synchronously from the local
// records and doesn't start _load. The report is therefore complete when paintAhead renders it.
WeeklyReportPage::WeeklyReportPage(OdrixStore* store, Ahead, QWidget* parent)
    : QWidget(parent), _store(store), _embedded(true) {
  _build();
  _report = std::make_shared<Json>(_localReport());
  _isLocal = true;
  _loading = false;
  showReport();
}

// The page lives on the stack without a parent and is destroyed with its child widgets on return;
// the image is dropped too.
void WeeklyReportPage::paintAhead(OdrixStore* store, QSize size, qreal devicePixelRatio) {
  WeeklyReportPage page(store, Ahead{});
  page.resize(size);
  // The image is sized in device pixels but painted in logical ones: 800 x 600 at a ratio of 1.5
  // gives 1200 x 900 pixels, and setDevicePixelRatio scales the painting to match.
  QImage frame(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
  frame.setDevicePixelRatio(devicePixelRatio);
  // A new QImage holds uninitialised pixels, so it is cleared before the page is drawn over it.
  frame.fill(Qt::transparent);
  page.render(&frame);
}

void WeeklyReportPage::_build() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(24, 20, 24, 0);
  outer->setSpacing(4);
  outer->addWidget(new RoleLabel(QStringLiteral("本周小结"), {appFont(22, QFont::Bold)}, this));
  outer->addWidget(new RoleLabel(QStringLiteral("最近 7 天的变化与活跃模式（由你的记录自动统计）"),
                                 {appFont(13), &AppColors::textMuted}, this));
  auto* stackHost = new QWidget(this);
  _stack = new QStackedLayout(stackHost);
  outer->addWidget(stackHost, 1);

  // The views are switched by widget, not by index, so the order in which they are added has no
  // effect. The spinner stays current until showReport picks another.
  _spinner = new Spinner(stackHost);
  _stack->addWidget(_spinner);
  _stack->addWidget(_buildReportView(stackHost));
  _stack->addWidget(_buildNotEnough(stackHost));
  _stack->setCurrentWidget(_spinner);
}

// The report view: a scrolling column of cards.
QWidget* WeeklyReportPage::_buildReportView(QWidget* host) {
  _reportView = new QWidget(host);
  auto* col = makePageColumn(_reportView, {QMargins(0, 12, 0, 24), 14});
  col->addWidget(_buildTotalCard());
  col->addWidget(_buildPatternCard());
  col->addWidget(_buildSourceCard());
  // This text is constant, so no label is handed back. The next two cards start empty and keep
  // their labels, because showReport fills them from _formatNote and _notice; it also decides
  // which of the three cards are visible.
  _localCard =
      iconCard(QStringLiteral("info_outline"), &AppColors::textMuted, {}, nullptr,
               QStringLiteral(
                   "这份统计只用了本机的记录。登录后还能把其他设备（比如手机）的里程一起算进来。"),
               _reportView);
  col->addWidget(_localCard);
  _formatCard = iconCard(QStringLiteral("warning_amber"), &AppColors::textMuted, {}, &_formatText,
                         {}, _reportView);
  col->addWidget(_formatCard);
  _noticeCard = iconCard(QStringLiteral("lock_clock"), &AppColors::accent, QColor(0xFF, 0x98, 0x00),
                         &_noticeText, {}, _reportView);
  col->addWidget(_noticeCard);
  auto* foot = new RoleLabel(
      QStringLiteral("以上由你的记录自动统计。先看看有没有说中你的直觉——以后它会越来越懂你。"),
      {appFont(11), &AppColors::textMuted}, _reportView);
  foot->setWordWrap(true);
  col->addWidget(foot);
  col->addStretch(1);
  return _reportView;
}

AppCard* WeeklyReportPage::_buildTotalCard() {
  auto* card = new AppCard(QMargins(20, 18, 20, 18), false, _reportView);
  auto* l = card->contentLayout();
  l->setSpacing(6);
  l->addWidget(
      new RoleLabel(QStringLiteral("最近 7 天"), {appFont(13), &AppColors::textMuted}, card));
  _total = new RoleLabel({}, {appFont(32, QFont::Bold)}, card);
  l->addWidget(_total);
  // Icon and text share one widget so that showReport can hide the whole line with a single call.
  _deltaRow = new QWidget(card);
  auto* d = new QHBoxLayout(_deltaRow);
  d->setContentsMargins(0, 0, 0, 0);
  d->setSpacing(6);
  _deltaIcon = new IconView(QStringLiteral("trending_flat"), 18, &AppColors::textMuted, _deltaRow);
  d->addWidget(_deltaIcon);
  _deltaText = new RoleLabel({}, {appFont(13)}, _deltaRow);
  d->addWidget(_deltaText, 1);
  l->addWidget(_deltaRow);
  return card;
}

// A card of labelled rows under a heading; each row is added with _addFigureRow.
AppCard* WeeklyReportPage::_figureCard(const QString& title) {
  auto* card = new AppCard(QMargins(20, 16, 20, 16), false, _reportView);
  card->contentLayout()->setSpacing(4);
  card->contentLayout()->addWidget(new RoleLabel(title, {appFont(15, QFont::DemiBold)}, card));
  return card;
}

// Returns the row's widget and its value label together: showReport hides a row through the first
// and writes its figure through the second. The value starts empty and the stretch pushes it to
// the right edge.
WeeklyReportPage::Row WeeklyReportPage::_addFigureRow(AppCard* card, const QString& icon,
                                                      const QString& label) {
  auto* w = new QWidget(card);
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 4, 0, 4);
  h->setSpacing(10);
  h->addWidget(new IconView(icon, 18, &AppColors::accent, w));
  h->addWidget(new RoleLabel(label, {appFont(13)}, w));
  h->addStretch(1);
  auto* value = new RoleLabel({}, {appFont(13, QFont::DemiBold)}, w);
  h->addWidget(value);
  card->contentLayout()->addWidget(w);
  return Row{w, value};
}

AppCard* WeeklyReportPage::_buildPatternCard() {
  AppCard* card = _figureCard(QStringLiteral("你的活跃模式"));
  _bestDay =
      _addFigureRow(card, QStringLiteral("emoji_events_outlined"), QStringLiteral("最活跃的一天"));
  _bestSlot =
      _addFigureRow(card, QStringLiteral("schedule_outlined"), QStringLiteral("最活跃的时段"));
  _streak = _addFigureRow(card, QStringLiteral("local_fire_department_outlined"),
                          QStringLiteral("连续记录"));
  _lowDay = _addFigureRow(card, QStringLiteral("info_outline"), QStringLiteral("最安静的一天"));
  return card;
}

AppCard* WeeklyReportPage::_buildSourceCard() {
  AppCard* card = _figureCard(QStringLiteral("里程来源"));
  _pc = _addFigureRow(card, QStringLiteral("mouse_outlined"), QStringLiteral("电脑端"));
  _phone = _addFigureRow(card, QStringLiteral("smartphone"), QStringLiteral("手机端"));
  // Stands in for the two rows above: showReport shows it when both figures are zero.
  _noSource = new RoleLabel(QStringLiteral("本期数据暂无法区分来源（旧版本上报）"),
                            {appFont(13), &AppColors::textMuted}, card);
  card->contentLayout()->addWidget(_noSource);
  return card;
}

// The stretches of 1 above and 2 below put the icon and text a third of the way down the free
// space.
QWidget* WeeklyReportPage::_buildNotEnough(QWidget* host) {
  _notEnough = new QWidget(host);
  auto* l = new QVBoxLayout(_notEnough);
  l->addStretch(1);
  l->addWidget(
      new IconView(QStringLiteral("hourglass_empty"), 44, &AppColors::textMuted, _notEnough), 0,
      Qt::AlignHCenter);
  auto* t = new RoleLabel(
      QStringLiteral("本期还没有足够的记录。\n正常使用几天后再来看，这里会告诉你最近的变化。"),
      {appFont(14), &AppColors::textMuted}, _notEnough);
  t->setAlignment(Qt::AlignCenter);
  l->addWidget(t);
  l->addStretch(2);
  return _notEnough;
}

WeeklyReportPage::~WeeklyReportPage() = default;

// A usable cloud answer ends the coroutine early; every other outcome that doesn't throw falls
// through to the local report. An unreadable answer and a 401 each leave a note for the page
// first, other failed statuses leave none.
QCoro::Task<void> WeeklyReportPage::_load() {
  // The page can be destroyed while the request is pending. The pointer lives in the coroutine
  // frame, so it can be tested after the await before a member is touched.
  QPointer<WeeklyReportPage> self(this);
  try {
    if (cloudActive(_store->config)) {
      const std::string token = _store->session().token();
      // The store is guarded as well, because the local fallback reads it after the await.
      const StoreGuard store = guardOf(_store);
      const CloudResult r = co_await CloudApi::weekly(token);
      if (!self || !store) co_return;
      if (r.ok()) {
        // An answer without data and one of the wrong shape are treated alike: both are logged and
        // set the format note.
        if (r.hasData() && isWeeklyReportShape(r.data())) {
          _report = std::make_shared<Json>(r.data());
          _isLocal = false;
          _loading = false;
          showReport();
          co_return;
        }
        cloudLog(QStringLiteral("周报的回答格式不对，改用本机统计"));
        _formatNote = QStringLiteral("云端周报暂时读不懂，下面是本机记录统计的结果。");
      } else if (r.status == 401) {
        _notice = QStringLiteral("登录已过期，已退出登录。下面是本机记录统计的结果。");
      }
    }
    Json local = _localReport();
    if (!self) co_return;
    _report = std::make_shared<Json>(std::move(local));
    _isLocal = true;
    _loading = false;
    showReport();
  } catch (const std::exception& e) {
    cloudLog(QStringLiteral("周报载入失败：") + QString::fromUtf8(e.what()));
    if (self) {
      // An empty report has no total, so showReport moves to the "not enough" view. Without this
      // the spinner would stay for good after an exception.
      _report = std::make_shared<Json>(Json::object());
      _isLocal = true;
      _loading = false;
      showReport();
    }
  }
}

Json WeeklyReportPage::_localReport() const {
  // The records the report reads, kept alive while it reads them: the week's seven. The
  // streak and the totals ask the distance alone, which makes no merged record for each
  // day of a streak years long.
  std::vector<OdrixStore::DayRef> looked;
  return computeWeeklyReport(
      [this, &looked](const std::string& date) -> const DayRecord* {
        OdrixStore::DayRef ref = _store->dayView(date);
        if (!ref) return nullptr;
        // The ref is moved into the vector before its pointer is handed out; a ref left local to
        // the lambda would let go of the record on return. A day without a view gives null
        // instead.
        looked.push_back(std::move(ref));
        return looked.back().get();
      },
      [this](const std::string& date) { return _store->dayCm(date); }, dateKey(_store->now()));
}

// Does nothing while loading: _report is still empty then, and showing it would replace the
// spinner with the "not enough" view. _load calls showReport itself when it is done.
void WeeklyReportPage::refresh() {
  if (!_loading) showReport();
}

// Rewrites texts, icons and visibility from the current state, so it can run again at any time. An
// absent best day, slot or quiet day hides its row, while the streak row stays.
void WeeklyReportPage::showReport() {
  static const Json kEmpty = Json::object();
  const Json& r = _report ? *_report : kEmpty;
  const double total = numberOf(r, "totalCm");
  const int64_t active = integerOf(r, "activeDays");
  // Both figures must be positive: 3 active days with a total of 0 still count as too little.
  // Written as a negation, the test also catches a NaN total.
  if (!(active > 0 && total > 0)) {
    _stack->setCurrentWidget(_notEnough);
    return;
  }
  _total->setText(qs(formatDistance(total)));
  const Json* delta = mapOf(r, "delta");
  const QString deltaText = delta ? textOf(*delta, "text") : QString();
  // A missing direction reads as "flat", and an unknown one ends in the same last branch below.
  const QString dir =
      delta ? textOf(*delta, "dir", QStringLiteral("flat")) : QStringLiteral("flat");
  _deltaRow->setVisible(!deltaText.isEmpty());
  _deltaText->setText(deltaText);
  if (dir == QLatin1String("up")) {
    _deltaIcon->setName(QStringLiteral("trending_up"));
    _deltaIcon->setRole(&AppColors::positive);
  } else if (dir == QLatin1String("down")) {
    _deltaIcon->setName(QStringLiteral("trending_down"));
    _deltaIcon->setRole(&AppColors::accent);
  } else {
    _deltaIcon->setName(QStringLiteral("trending_flat"));
    _deltaIcon->setRole(&AppColors::textMuted);
  }

  const Json* best = mapOf(r, "bestDay");
  _bestDay.widget->setVisible(best);
  if (best) {
    _bestDay.value->setText(dayLabel(textOf(*best, "date")) + QStringLiteral(" · ") +
                            qs(formatDistance(numberOf(*best, "cm"))));
  }
  const Json* slot = mapOf(r, "bestSlot");
  _bestSlot.widget->setVisible(slot);
  if (slot) {
    // Hours are printed as whole clock times: start 9 and end 10 give "09:00 – 10:00".
    _bestSlot.value->setText(twoDigits(integerOf(*slot, "start")) + QStringLiteral(":00 – ") +
                             twoDigits(integerOf(*slot, "end")) + QStringLiteral(":00"));
  }
  const int64_t streak = integerOf(r, "streakDays");
  // A missing streak reads as 0 and gets the same text as a streak that hasn't begun.
  _streak.value->setText(streak < 1 ? QStringLiteral("今天还没开始")
                                    : QStringLiteral("已连续 %1 天").arg(streak));
  const Json* low = mapOf(r, "lowDay");
  _lowDay.widget->setVisible(low);
  if (low) {
    _lowDay.value->setText(dayLabel(textOf(*low, "date")) + QStringLiteral(" · 只记了 ") +
                           qs(formatDistance(numberOf(*low, "cm"))));
  }

  const Json* platform = mapOf(r, "platform");
  const double pc = platform ? numberOf(*platform, "pc") : 0;
  const double phone = platform ? numberOf(*platform, "phone") : 0;
  // With pc 1200 and phone 0 only the computer row shows; with both at 0, or no "platform" at all,
  // both rows give way to the note about the source.
  _pc.widget->setVisible(pc > 0);
  _pc.value->setText(qs(formatDistance(pc)));
  _phone.widget->setVisible(phone > 0);
  _phone.value->setText(qs(formatDistance(phone)));
  _noSource->setVisible(pc == 0 && phone == 0);

  _localCard->setVisible(_isLocal);
  _noticeCard->setVisible(_notice.has_value());
  _noticeText->setText(_notice.value_or(QString()));
  _formatCard->setVisible(_formatNote.has_value());
  _formatText->setText(_formatNote.value_or(QString()));
  // The view is switched last, so the cards are already filled when they appear.
  _stack->setCurrentWidget(_reportView);
}
