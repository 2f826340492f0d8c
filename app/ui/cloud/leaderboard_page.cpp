/*
 * Builds a leaderboard screen out of plain state (day offset, board, rows, own standing, loading
 * and error) and redraws it from that state. Clicks on the day arrows, chips and refresh change
 * the state and call _fetch, which takes a cached answer at once or waits for the feed. A good
 * answer goes through _applyRows, which stores it and calls _showRows for the list and _showState
 * for the rest. Config and account changes come in through refresh. The widgets must be built
 * before either of the two is called, since both use them unchecked.
 */
#include "ui/cloud/leaderboard_page.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "core/format.h"
#include "data/cloud_session.h"
#include "data/store.h"
#include "engine/odrix_ffi.h"
#include "ui/cloud/leaderboard_parts.h"
#include "ui/cloud/rank_delegate.h"
#include "ui/cloud/rank_list.h"
#include "ui/cloud/user_profile_card.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/app_card.h"
#include "ui/widgets/avatar_url.h"
#include "ui/widgets/choice_chip.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/network_image_cache.h"
#include "ui/widgets/role_label.h"
#include "ui/widgets/round_icon_button.h"
#include "ui/widgets/safe_alert_dialog.h"
#include "ui/widgets/spinner.h"
#include "ui/widgets/tint_box.h"
#include "ui/widgets/user_avatar.h"

using namespace std::chrono;

namespace {

// One board: key goes to the feed and is compared with _board, label and tooltip dress its chip,
// and subtitle stands under the page title. The texts are UTF-8, so they are read with
// QString::fromUtf8.
struct BoardDef {
  const char* key;
  const char* label;
  const char* tooltip;
  const char* subtitle;
};

// The order here is the chip order, and _subtitleFor picks entries 1 and 2 by position, so moving
// or inserting a board means changing that method too.
const BoardDef kBoards[] = {
    {"all", "总榜", "你的所有设备合计", "全球每日鼠标里程 · 前 200 名 · 约每 5 分钟更新"},
    {"pc", "电脑端", "仅统计鼠标操作的距离", "电脑端里程 · 鼠标操作 · 前 200 名 · 约每 5 分钟更新"},
    {"phone", "手机端", "仅统计手机滑动估算的距离",
     "手机端里程 · 滑动估算 · 前 200 名 · 约每 5 分钟更新"},
};

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The cut matches the 200 places named in the subtitles: rank 200 gives "第 200 名", rank 201 gives
// "200+".
QString rankText(int rank) {
  return rank > 200 ? QStringLiteral("200+") : QStringLiteral("第 %1 名").arg(rank);
}

}  // namespace

// ---------------------------------------------------------------- pieces

// The own-rank line when the user has a rank: avatar, label, rank and distance; a tap opens
// the own card. A text button that shows its line through its children, lit under the
// pointer, outlined in the accent with focus; its size is its line's.
class OwnRankButton : public AppButton {
 public:
  // The base gets an empty text because the labels in the row carry the content; setData must fill
  // them before the button is shown.
  explicit OwnRankButton(QWidget* parent) : AppButton({}, Kind::text, look(), parent) {
    setFixedHeight(36);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 10, 0);
    row->setSpacing(10);
    _avatar = new UserAvatar({}, 0, {}, 22, {}, this);
    // Without this the avatar would take the press itself and a click on it would not reach the
    // button.
    _avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(_avatar);
    _label = new ElidedLabel({}, {appFont(12.5), &AppColors::textMuted}, this);
    row->addWidget(_label);
    _rank = new ElidedLabel({}, {appFont(13.5, QFont::Bold), &AppColors::accent}, this);
    row->addWidget(_rank);
    // The stretch takes the spare width, which keeps the distance at the right edge and the other
    // pieces at the left.
    row->addStretch(1);
    _distance = new ElidedLabel({}, {appFont(13.5, QFont::Bold), &AppColors::textMain}, this);
    row->addWidget(_distance);
  }
  // Runs on each _showState that has a rank to show, so the avatar is set again only when one of
  // its own inputs changed. The button has no text of its own, so the three labels joined with
  // spaces become its accessible name.
  void setData(const QString& id, int av, const QString& name, const QString& frame,
               const QString& label, const QString& rank, const QString& distance) {
    if (id != _id || av != _av || name != _name || frame != _frame) {
      _id = id, _av = av, _name = name, _frame = frame;
      _avatar->setData(id, av, name, 22, frame);
    }
    _label->setText(label);
    _rank->setText(rank);
    _distance->setText(distance);
    const QString all = label + QLatin1Char(' ') + rank + QLatin1Char(' ') + distance;
    if (all != accessibleName()) setAccessibleName(all);
  }
  // Skips the push button hints, which are worked out from the button's text, empty here, and
  // falls back to the size the row layout asks for.
  QSize sizeHint() const override { return QAbstractButton::sizeHint(); }
  QSize minimumSizeHint() const override { return QAbstractButton::minimumSizeHint(); }

 private:
  // Static because the constructor calls it for the base class, before the members of this class
  // exist.
  static Look look() {
    Look l;
    l.radius = 8;
    l.accentHover = false;
    l.enterClicks = true;
    return l;
  }

  UserAvatar* _avatar;
  ElidedLabel* _label;
  ElidedLabel* _rank;
  ElidedLabel* _distance;
  // The avatar inputs last passed on, kept only so that setData can tell whether they changed.
  QString _id, _name, _frame;
  int _av = -1;
};

// ---------------------------------------------------------------- page

void LeaderboardPage::setFetchOverride(Fetch fetch) {
  LeaderboardFeed::setFetchOverride(std::move(fetch));
}

// Filled on the first call and kept until the program ends, so callers may hold on to the
// reference.
const std::vector<QString>& LeaderboardPage::boardKeys() {
  static const std::vector<QString> keys = [] {
    std::vector<QString> k;
    for (const BoardDef& b : kBoards) k.push_back(QString::fromUtf8(b.key));
    return k;
  }();
  return keys;
}

// An unknown key gives a null string, while _subtitleFor falls back to the first board's text.
QString LeaderboardPage::boardLabel(const QString& key) {
  for (const BoardDef& b : kBoards)
    if (key == QLatin1String(b.key)) return QString::fromUtf8(b.label);
  return {};
}

QString LeaderboardPage::_subtitleFor(const QString& key) {
  if (key == QLatin1String("pc")) return QString::fromUtf8(kBoards[1].subtitle);
  if (key == QLatin1String("phone")) return QString::fromUtf8(kBoards[2].subtitle);
  return QString::fromUtf8(kBoards[0].subtitle);
}

// The build steps come first because _showRows and _showState write to the widgets they create.
// _loading starts out true, so the first state shown is the spinner.
LeaderboardPage::LeaderboardPage(OdrixStore* store, OdrixEngine* engine, QWidget* parent)
    : QWidget(parent), _store(guardOf(store)), _engine(guardOf(engine)), _feed(store) {
  setObjectName(QStringLiteral("leaderboardPage"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* main = new QWidget(this);
  auto* col = new QVBoxLayout(main);
  col->setContentsMargins(28, 22, 28, 12);
  col->setSpacing(12);
  outer->addWidget(main, 1);
  _buildHeader(main, col);
  _buildBanner(main, col);
  _buildBody(main, col);
  _buildOwnLine(outer);

  styleListScrollBar();
  // The style sheet holds the border colour as fixed text, so a theme change has to write it
  // again; the viewport update repaints the rows in the new colours.
  connect(&ThemeBus::instance(), &ThemeBus::changed, this, [this] {
    styleListScrollBar();
    _list->viewport()->update();
  });
  // There are no rows yet, but this records the current account in _shownOwnId, which refresh
  // compares against later.
  _showRows();
  _showState();
  // The coroutine runs up to its first wait right here. The task it returns is dropped, which does
  // not stop it; _fetch guards itself against the page going away meanwhile.
  _fetch();
  // The own line and the cache follow the account signed in.
  if (_store)
    connect(&_store->session(), &CloudSession::accountChanged, this, [this] { refresh(); });
}

// Title and subtitle, the day navigation, refresh; the board chips under them.
void LeaderboardPage::_buildHeader(QWidget* main, QVBoxLayout* col) {
  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(3);
  titles->addWidget(new ElidedLabel(QStringLiteral("排行榜"),
                                    {appFont(20, QFont::Bold), &AppColors::textMain}, main));
  _subtitle = new ElidedLabel({}, {appFont(12), &AppColors::textMuted}, main);
  titles->addWidget(_subtitle);
  header->addLayout(titles, 1);
  auto* nav = new TintBox({&AppColors::card}, {&AppColors::border}, 10, main);
  auto* navRow = new QHBoxLayout(nav);
  navRow->setContentsMargins(3, 3, 3, 3);
  navRow->setSpacing(0);
  _older = new RoundIconButton(QStringLiteral("chevron_left"), QStringLiteral("更早一天"),
                               {.side = 28, .iconSize = 18}, nav);
  navRow->addWidget(_older);
  _dayLabel = new ElidedLabel({}, {appFont(12.5, QFont::DemiBold), &AppColors::textMain}, nav);
  _dayLabel->setAlignment(Qt::AlignCenter);
  _dayLabel->setFixedWidth(92);
  navRow->addWidget(_dayLabel);
  _newer = new RoundIconButton(QStringLiteral("chevron_right"), QStringLiteral("更近一天"),
                               {.side = 28, .iconSize = 18}, nav);
  navRow->addWidget(_newer);
  header->addWidget(nav, 0, Qt::AlignVCenter);
  _refresh = new RoundIconButton(QStringLiteral("refresh"), QStringLiteral("刷新"),
                                 {.side = 34, .iconSize = 19}, main);
  header->addWidget(_refresh, 0, Qt::AlignVCenter);
  col->addLayout(header);
  // The offset counts days back from today, so the older day is +1 and the newer one is -1.
  connect(_older, &QAbstractButton::clicked, this, [this] { _shift(+1); });
  connect(_newer, &QAbstractButton::clicked, this, [this] { _shift(-1); });
  // Forced, so a cached answer for the shown day and board is passed over.
  connect(_refresh, &QAbstractButton::clicked, this, [this] { _fetch(true); });

  // The board chips.
  auto* chips = new QHBoxLayout;
  chips->setSpacing(8);
  for (const BoardDef& b : kBoards) {
    const QString key = QString::fromUtf8(b.key);
    auto* chip = new ChoiceChip(QString::fromUtf8(b.label), {}, ChoiceChip::Look::pill(), {}, main);
    chip->setToolTip(QString::fromUtf8(b.tooltip));
    // The key is captured by value because the loop variable is gone by the time the chip is
    // clicked.
    connect(chip, &QAbstractButton::clicked, this, [this, key] { _selectBoard(key); });
    chips->addWidget(chip);
    // Kept with its key so that _showState can mark the chip whose key equals _board.
    _chips.emplace_back(key, chip);
  }
  chips->addStretch(1);
  col->addLayout(chips);
}

// The banner while the cloud is off.
void LeaderboardPage::_buildBanner(QWidget* main, QVBoxLayout* col) {
  // _showState shows it exactly while the cloud is not active.
  _banner = new TintBox({&AppColors::accent, 0.1}, {&AppColors::accent, 0.25}, 10, main);
  auto* bannerRow = new QHBoxLayout(_banner);
  bannerRow->setContentsMargins(14, 8, 8, 8);
  bannerRow->setSpacing(10);
  bannerRow->addWidget(
      new IconView(QStringLiteral("cloud_off_outlined"), 18, &AppColors::accent, _banner));
  auto* bannerText = new RoleLabel(QStringLiteral("未开启云功能，当前只浏览榜单，不参与排名"),
                                   {appFont(12.5), &AppColors::textMain}, _banner);
  bannerText->setWordWrap(true);
  bannerRow->addWidget(bannerText, 1);
  AppButton::Look bannerLook = AppButton::Look::card();
  bannerLook.fontPx = 12.5;
  _enable = new AppButton(QStringLiteral("去开启"), AppButton::Kind::filled, bannerLook, _banner);
  _enable->setAutoDefault(true);  // Enter clicks it too
  bannerRow->addWidget(_enable);
  col->addWidget(_banner);
  connect(_enable, &QAbstractButton::clicked, this, [this] { _enableCloud(); });
}

// The body: loading, the empty day, the list or the error.
void LeaderboardPage::_buildBody(QWidget* main, QVBoxLayout* col) {
  auto* bodyHost = new QWidget(main);
  // Holds the loading, empty, list and error views and shows one at a time; _showState chooses it
  // from _body.
  _bodyStack = new QStackedLayout(bodyHost);
  _loadingView = new QWidget(bodyHost);
  {
    auto* l = new QVBoxLayout(_loadingView);
    // One part of the free height goes above the spinner and two below the text, so the group sits
    // above the middle.
    l->addStretch(1);
    l->addWidget(new Spinner(30.0, _loadingView), 0, Qt::AlignHCenter);
    l->addSpacing(10);
    auto* t = new ElidedLabel(QStringLiteral("正在拉取榜单…"),
                              {appFont(12.5), &AppColors::textMuted}, _loadingView);
    t->setAlignment(Qt::AlignCenter);
    l->addWidget(t);
    l->addStretch(2);
  }
  _bodyStack->addWidget(_loadingView);
  _emptyCard = new LeaderboardHintCard(QStringLiteral("emoji_events_outlined"), nullptr, bodyHost);
  _bodyStack->addWidget(_emptyCard);
  _listCard = new AppCard(QMargins(6, 6, 6, 6), false, bodyHost);
  _list = new RankList(_listCard);
  _model = new RankListModel(_list);
  _list->setModel(_model);
  _list->setItemDelegate(new RankDelegate(_model, _list));
  // The row number is used as an index into _rows, the same vector _showRows hands to the model,
  // so the two must be changed together.
  _list->onChosen = [this](int row) { _openRow(row); };
  static_cast<AppCard*>(_listCard)->contentLayout()->addWidget(_list);
  _bodyStack->addWidget(_listCard);
  // The hint card below puts this button into its own layout, which makes the card its parent in
  // place of bodyHost.
  auto* retry = new AppButton(QStringLiteral("重试"), AppButton::Kind::filled,
                              &AppButton::Look::card, bodyHost);
  retry->setSign(PaintedIcon::shared(QStringLiteral("refresh")));
  retry->setAutoDefault(true);
  connect(retry, &QAbstractButton::clicked, this, [this] { _fetch(true); });
  _errorCard = new LeaderboardHintCard(QStringLiteral("wifi_off"), retry, bodyHost);
  _bodyStack->addWidget(_errorCard);
  col->addWidget(bodyHost, 1);
}

// The own-rank line along the bottom.
void LeaderboardPage::_buildOwnLine(QVBoxLayout* outer) {
  auto* strip = new TopLineStrip(this);
  auto* stripRow = new QHBoxLayout(strip);
  stripRow->setContentsMargins(22, 9, 22, 9);
  _bottomLabel = new RoleLabel({}, {appFont(12), &AppColors::textMuted}, strip);
  _bottomLabel->setWordWrap(true);
  // Equals the left margin inside OwnRankButton, so the text starts at the same place whichever of
  // the two is shown.
  _bottomLabel->setIndent(8);
  // The same 36 px as the fixed height of OwnRankButton, so the strip does not shrink when the one
  // line replaces the other.
  _bottomLabel->setMinimumHeight(36);
  stripRow->addWidget(_bottomLabel, 1);
  _ownButton = new OwnRankButton(strip);
  connect(_ownButton, &QAbstractButton::clicked, this, [this] { _openOwn(); });
  stripRow->addWidget(_ownButton, 1);
  outer->addWidget(strip);
}

LeaderboardPage::~LeaderboardPage() = default;

void LeaderboardPage::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // A page gets a show event each time it comes back on screen; the flag limits the invitation to
  // one attempt per page.
  if (_prompted) return;
  _prompted = true;
  // After the first frame, not inside it.
  QTimer::singleShot(0, this, [this] { _maybePromptCloud(); });
}

void LeaderboardPage::styleListScrollBar() {
  // A slim bar in the border colour, as the sidebar's.
  _list->verticalScrollBar()->setStyleSheet(
      QStringLiteral(
          "QScrollBar:vertical { background: transparent; width: 6px; margin: 0; }"
          "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 24px; }"
          "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
          "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; "
          "}")
          .arg(QColor::fromRgba(appColors().border).name()));
}

// Safe to call often: a fetch starts only when the account differs from the one the rows were last
// marked for. _showRows stores the new account, so a second call for it skips that branch.
// _showState runs either way, as the nickname, frame or cloud switch may have changed without the
// account changing.
void LeaderboardPage::refresh() {
  if (!_store) return;
  if (_ownId() != _shownOwnId) {
    // Another account (or none): its own answer, from its cache or asked anew.
    _showRows();
    _fetch();
  }
  _showState();
}

QString LeaderboardPage::_ownId() const { return _feed.account(); }

std::string LeaderboardPage::_dateFor(int offset) const { return _feed.dateFor(offset); }

// Older days are cut out of the date key by position: "2024-03-05" gives "03" and "05", and toInt
// drops the zeros, so the label reads "3月5日".
QString LeaderboardPage::_labelFor(int offset) const {
  if (offset == 0) return QStringLiteral("今日");
  if (offset == 1) return QStringLiteral("昨天");
  const QString key = qs(_dateFor(offset));  // YYYY-MM-DD
  return QStringLiteral("%1月%2日").arg(key.mid(5, 2).toInt()).arg(key.mid(8, 2).toInt());
}

// Account, date and board together name one answer. _fetch compares this key before and after its
// wait, so a change in any of the three is noticed.
std::string LeaderboardPage::_shownKey() const {
  return LeaderboardFeed::cacheKey(_ownId(), _dateFor(_dayOffset), _board);
}

// Keeps the offset within 0 to 6. At 6 another +1 clamps back to 6 and returns early, so nothing
// is fetched for a step that goes nowhere.
void LeaderboardPage::_shift(int delta) {
  const int next = std::clamp(_dayOffset + delta, 0, 6);
  if (next == _dayOffset) return;
  _dayOffset = next;
  _showState();
  _fetch();
}

void LeaderboardPage::_selectBoard(const QString& key) {
  if (key == _board) return;
  _board = key;
  // The rows still held belong to the previous board; with the flag set, _body picks the loading
  // view over them. A cached answer clears it again inside _fetch.
  _loading = true;
  _showState();
  _fetch();
}

// The one place where _rows is replaced. All fields are set before the two show calls because
// those read them, and a leftover error is dropped so that _body can choose the list again.
void LeaderboardPage::_applyRows(std::vector<RankRow> rows, bool live,
                                 std::optional<OwnStanding> me) {
  _rows = std::move(rows);
  _live = live;
  _me = me;
  _loading = false;
  _error.reset();
  _showRows();
  _showState();
}

// Tries the cache first unless forced and then finishes without waiting; otherwise it shows the
// spinner and waits for the feed. A failed answer leaves _rows as they were and sets _error, which
// hides them behind the error card.
QCoro::Task<void> LeaderboardPage::_fetch(bool force) {
  // The page can be deleted during the wait below. After it, no member may be touched until this
  // pointer has been checked, and that holds for the catch block as well.
  QPointer<LeaderboardPage> self(this);
  try {
    if (!_store) co_return;
    // Date and key are taken before the wait, since the user may move to another day or board
    // while it lasts.
    const std::string date = _dateFor(_dayOffset);
    const std::string key = _shownKey();
    if (const LeaderboardFeed::Entry* e =
            force ? nullptr : _feed.cached(key, date == _dateFor(0))) {
      // The entry is const, so its rows are copied and the cache keeps its own for the next visit.
      _applyRows(e->answer.rows, e->answer.live, e->answer.me);
      co_return;
    }
    _loading = true;
    _error.reset();
    _showState();
    std::optional<LeaderboardFeed::Fetched> got = co_await _feed.fetch(date, _board, key);
    // None: made for a login that has ended; the next account's own fetch is on its way.
    if (!self || !got) co_return;
    // An answer for a day or board no longer shown stays in the cache only.
    if (_shownKey() != key) co_return;
    if (got->answer) {
      _applyRows(std::move(got->answer->rows), got->answer->live, got->answer->me);
    } else {
      _loading = false;
      _error = got->error;
      // Kept beside the message because _showState picks a different error title for 503.
      _status = got->status;
      _showState();
    }
  } catch (const std::exception& e) {
    cloudLog(QStringLiteral("排行榜加载失败：") + QString::fromUtf8(e.what()));
    if (self) {
      _loading = false;
      _error = QStringLiteral("加载失败");
      // Clears a status left by an earlier answer, or an old 503 would give this failure the wrong
      // title.
      _status = 0;
      _showState();
    }
  } catch (...) {
    cloudLog(QStringLiteral("排行榜加载失败"));
  }
}

// Signs in first when needed, then turns the switch on. It is reached from the banner's button and
// from an accepted invitation.
QCoro::Task<void> LeaderboardPage::_enableCloud() {
  QPointer<LeaderboardPage> self(this);
  try {
    // A guard of its own, so the store can still be checked after the sign-in wait even if the
    // page, and _store with it, is gone.
    const StoreGuard store = _store;
    if (!store) co_return;
    if (!isSignedIn(store->config)) {
      const Guarded<AppDialogs> dialogs = _dialogs;
      // Stays false when no dialogs were set, so without a way to sign in the configuration is
      // left alone.
      bool ok = false;
      if (dialogs) ok = co_await dialogs->signIn(false);
      if (!ok || !self || !store) co_return;
    }
    // Turning the switch on is announced, and the application settles it (save, rebuild,
    // cloud start-up). A sign-in turned it on already and settles by itself.
    store->changeConfig([](AppConfig& c) {
      c.cloudEnabled = true;
      c.cloudPromptDismissed = false;
    });
    // The own account now: its answer, with its own standing, is asked for here.
    refresh();
  } catch (const std::exception& e) {
    cloudLog(QStringLiteral("开启云功能失败：") + QString::fromUtf8(e.what()));
  } catch (...) {
    cloudLog(QStringLiteral("开启云功能失败"));
  }
}

// Asks only while the cloud is off and the invitation has not been declined before. Accepting
// hands over to _enableCloud; declining is stored in the configuration.
QCoro::Task<void> LeaderboardPage::_maybePromptCloud() {
  QPointer<LeaderboardPage> self(this);
  try {
    // This reference is read only before the dialog opens; once the dialog has closed, the store
    // is checked again before use.
    const AppConfig& c = _store->config;
    if (c.cloudEnabled || c.cloudPromptDismissed) co_return;
    auto* body = new RoleLabel(
        QStringLiteral(
            "开启云功能后，你的每日里程会参与排行，也可以加好友、私聊。只上传每日汇总与资料，"
            "不会侵扰用户隐私；随时可在设置里关闭。"),
        {appFont(13), &AppColors::textMain});
    body->setWordWrap(true);
    auto* later = new AppButton(QStringLiteral("暂不"), AppButton::Kind::text);
    auto* on = new AppButton(QStringLiteral("开启云功能"), AppButton::Kind::filled);
    auto* dialog = new SafeAlertDialog(QStringLiteral("参与排行榜？"), body, {later, on});
    dialog->setObjectName(QStringLiteral("cloudPromptDialog"));
    connect(later, &QPushButton::clicked, dialog, [dialog] { dialog->closeWith(false); });
    connect(on, &QPushButton::clicked, dialog, [dialog] { dialog->closeWith(true); });
    const std::optional<bool> answer = co_await showSafeDialog<bool>(this, dialog);
    if (!self || !_store) co_return;
    // An empty answer counts as a no, the same as pressing "暂不".
    if (answer.value_or(false)) {
      // If the sign-in that follows is given up, cloudPromptDismissed stays unset, so a page built
      // later asks again.
      co_await _enableCloud();
      co_return;
    }
    _store->setConfig(&AppConfig::cloudPromptDismissed, true);
    refresh();
  } catch (const std::exception& e) {
    cloudLog(QStringLiteral("排行榜邀请失败：") + QString::fromUtf8(e.what()));
  } catch (...) {
    cloudLog(QStringLiteral("排行榜邀请失败"));
  }
}

void LeaderboardPage::_openRow(int index) {
  // Guards the index, since the rows can be replaced by a shorter list or an empty one.
  if (index < 0 || index >= int(_rows.size())) return;
  const RankRow& r = _rows[size_t(index)];
  const AppConfig& c = _store->config;
  const bool active = cloudActive(c);
  UserProfileCardArgs args;
  args.id = r.id;
  args.nickname = rankShownName(r.nickname);
  args.bio = r.bio;
  args.av = r.av;
  // Without an active cloud the card opens with an empty own id and no token set, so profiles can
  // still be looked at while only browsing.
  args.myId = active ? qs(c.cloudId) : QString();
  if (active) args.token = qs(_store->session().token());
  showUserProfileCard(this, std::move(args));
}

// Name and bio come from the configuration, while the avatar number comes from the standing.
// Without a standing nothing opens.
void LeaderboardPage::_openOwn() {
  const AppConfig& c = _store->config;
  if (!cloudActive(c) || !_me) return;
  UserProfileCardArgs args;
  args.id = qs(c.cloudId);
  args.nickname = qs(c.nickname);
  args.bio = qs(c.bio);
  args.av = _me->av;
  args.myId = qs(c.cloudId);
  args.token = qs(_store->session().token());
  showUserProfileCard(this, std::move(args));
}

// Finds the user's own row by id and passes its index to the model, or -1 when signed out or not
// among the rows. The empty id is left out first, so a row lacking an id is not taken for the
// user's own.
void LeaderboardPage::_showRows() {
  _shownOwnId = _ownId();
  int own = -1;
  if (!_shownOwnId.isEmpty())
    for (size_t i = 0; i < _rows.size(); ++i)
      if (_rows[i].id == _shownOwnId) {
        own = int(i);
        break;
      }
  _model->setRows(_rows, own);
}

// The order decides: loading hides an old error and old rows, and an error hides rows kept from an
// earlier answer. An empty list counts as an empty day only when nothing failed.
LeaderboardPage::Body LeaderboardPage::_body() const {
  if (_loading) return Body::loading;
  if (!_error && _rows.empty()) return Body::empty;
  if (!_error) return Body::list;
  return Body::error;
}

QString LeaderboardPage::_shownDayLabel() const {
  // _live comes from the last answer applied and can still be true just after a step to another
  // day, so the offset is tested as well.
  return _dayOffset == 0 && _live ? QStringLiteral("今日 · 实时") : _labelFor(_dayOffset);
}

// Derives everything outside the list from the current state and changes no state itself, so it
// can be called after any change. Several widgets are compared first and touched only when their
// value differs.
void LeaderboardPage::_showState() {
  const AppConfig& c = _store->config;
  const bool active = cloudActive(c);
  _subtitle->setText(_subtitleFor(_board));
  // The same 0 to 6 range as in _shift: the older arrow goes off at 6, the newer one at 0.
  _older->setEnabled(_dayOffset < 6);
  _newer->setEnabled(_dayOffset > 0);
  _dayLabel->setText(_shownDayLabel());
  // Off during a fetch, so that impatient clicks do not start further forced ones.
  _refresh->setEnabled(!_loading);
  for (const auto& [key, chip] : _chips) chip->setSelected(key == _board);
  // isHidden tells whether the banner itself was hidden, whatever its parents do, so the test also
  // works while the page is off screen. With the cloud off and the banner hidden both sides are
  // true, and it is shown.
  if (_banner->isHidden() == !active) _banner->setVisible(!active);

  const Body b = _body();
  if (b == Body::empty) {
    _emptyCard->setTexts(_labelFor(_dayOffset) + QStringLiteral("还没有人上榜"),
                         _dayOffset == 0 ? QStringLiteral("上报一次今日数据就能出现在榜单上。")
                                         : QStringLiteral("这一天没有留下记录。"));
  } else if (b == Body::error) {
    _errorCard->setTexts(
        _status == 503 ? QStringLiteral("云端服务尚未开通") : QStringLiteral("榜单加载失败"),
        _error.value_or(QString()));
  }
  QWidget* shown = b == Body::loading ? _loadingView
                   : b == Body::empty ? static_cast<QWidget*>(_emptyCard)
                   : b == Body::list  ? _listCard
                                      : static_cast<QWidget*>(_errorCard);
  if (_bodyStack->currentWidget() != shown) _bodyStack->setCurrentWidget(shown);

  // The own-rank line.
  QString line;
  bool tappable = false;
  // The cases run from the broadest reason to the narrowest: no active cloud, still loading, no
  // standing known, a standing without a rank, and last a real rank. The later branches may read
  // _me because the third has ruled out an empty one.
  if (!active) {
    line = isSignedIn(c) ? QStringLiteral("云功能未开启，在设置里打开「云功能」后即可上榜")
                         : QStringLiteral("登录后即可上榜并追踪自己的名次（左下角头像处登录）");
  } else if (_loading) {
    line = QStringLiteral("正在计算我的名次…");
  } else if (_error || !_me) {
    line = QStringLiteral("我的名次：—");
  } else if (!_me->rank) {
    line = _board == QLatin1String("pc") ? QStringLiteral("本榜仅统计电脑端数据，你今日暂无")
           : _board == QLatin1String("phone")
               ? QStringLiteral("本榜仅统计手机端数据，你今日暂无")
               : QStringLiteral("本榜统计你所有设备的合计，你今日暂无");
  } else {
    // Only a real rank makes the line a button, so the cloud is active and _me is set when it is
    // shown, as _openOwn requires.
    tappable = true;
    _ownButton->setData(qs(c.cloudId), _me->av, qs(c.nickname), qs(c.frame),
                        _labelFor(_dayOffset) + QStringLiteral(" · 我的名次"), rankText(*_me->rank),
                        qs(formatDistance(_me->cm)));
  }
  if (!tappable && _bottomLabel->text() != line) _bottomLabel->setText(line);
  // Exactly one of label and button is left showing. With tappable true and the label still
  // visible, false != true holds and the label is hidden; the next line shows the button by the
  // opposite test.
  if (_bottomLabel->isHidden() != tappable) _bottomLabel->setVisible(!tappable);
  if (_ownButton->isHidden() == tappable) _ownButton->setVisible(tappable);
}
