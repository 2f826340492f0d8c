#include "ui/shell/app_shell.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/date_time.h"
#include "core/format.h"
#include "data/cloud.h"
#include "data/cloud_session.h"
#include "data/store.h"
#include "ui/shell/account_card.h"
#include "ui/shell/cloud_hooks.h"
#include "ui/shell/nav_entries.h"
#include "ui/shell/placeholder_page.h"
#include "ui/shell/sidebar_button.h"
#include "ui/shell/weekly_banner.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/control_accessible.h"
#include "ui/widgets/elided_label.h"

namespace {

constexpr int kExpandedWidth = 196;
constexpr int kCollapsedWidth = 62;
constexpr int kRefreshMs = 600 * 1000;

// A one-pixel line in the border colour.
class ShellLine : public QWidget {
 public:
  ShellLine(Qt::Orientation o, QWidget* parent) : QWidget(parent) {
    if (o == Qt::Horizontal)
      setFixedHeight(1);
    else
      setFixedWidth(1);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), QColor::fromRgba(appColors().border));
  }
};

// The sidebar's panel colour, translucent over the Mica backdrop.
class SidebarPanel : public QWidget {
 public:
  explicit SidebarPanel(QWidget* parent) : QWidget(parent) { setMica(false); }
  bool mica = false;
  // Opaque, the shell behind it is not painted first.
  void setMica(bool on) {
    mica = on;
    setAttribute(Qt::WA_OpaquePaintEvent, !on);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QColor c = QColor::fromRgba(appColors().panel);
    if (mica) c.setAlphaF(0.78);
    QPainter(this).fillRect(rect(), c);
  }
};

// The 26 × 26 logo tile: the accent with a white timeline icon.
class LogoTile : public QWidget {
 public:
  explicit LogoTile(QWidget* parent) : QWidget(parent) { setFixedSize(26, 26); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(path, QColor::fromRgba(appColors().accent));
    AppIcon::paint(p, QRectF(5.5, 5.5, 15, 15), QStringLiteral("timeline"),
                   QColor::fromRgba(kOnAccent));
  }
};

QWidget* fixedGap(int h, QWidget* parent) {
  auto* w = new QWidget(parent);
  w->setFixedHeight(h);
  return w;
}

}  // namespace

AppShell::AppShell(ShellArgs args, QWidget* parent)
    : QWidget(parent),
      _args(std::move(args)),
      _storeGuard(guardOf(_args.store)),
      _section(_args.initialSection),
      _goalHitCount(_args.goalHitCount) {
  setObjectName(QStringLiteral("appShell"));
  // Without the backdrop the shell paints every pixel, so the window and the root under it
  // need not.
  setAttribute(Qt::WA_OpaquePaintEvent, !_args.micaEnabled);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  buildSidebar();
  row->addWidget(_sidebar);
  row->addWidget(new ShellLine(Qt::Vertical, this));

  auto* column = new QWidget(this);
  _content = new QVBoxLayout(column);
  _content->setContentsMargins(0, 0, 0, 0);
  _content->setSpacing(0);
  _banner = new WeeklyBanner([this] { onBannerTap(); }, column);
  _banner->hide();
  _content->addWidget(_banner);
  row->addWidget(column, 1);

  connect(&ThemeBus::instance(), &ThemeBus::changed, this, [this] {
    update();
    _sidebar->update();
  });
  _refreshTimer.setInterval(kRefreshMs);
  connect(&_refreshTimer, &QTimer::timeout, this, &AppShell::periodicRefresh);
  _refreshTimer.start();
  // Another account (or none): the card, the bell and the badges are the new one's.
  if (_args.store) {
    connect(&_args.store->session(), &CloudSession::accountChanged, this, [this] {
      _unreadNotices = 0;
      _unreadMessages = 0;
      refresh();
      startUnreadRefresh();
    });
  }

  refresh();
  startUnreadRefresh();
  startAccountRefresh();
}

AppShell::~AppShell() { _refreshTimer.stop(); }

void AppShell::buildSidebar() {
  auto* panel = new SidebarPanel(this);
  panel->setMica(_args.micaEnabled);
  _sidebar = panel;
  _sidebar->setObjectName(QStringLiteral("sidebar"));
  _sidebar->setFixedWidth(kExpandedWidth);
  _widthAnim = new QVariantAnimation(this);
  _widthAnim->setDuration(160);
  connect(_widthAnim, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { _sidebar->setFixedWidth(v.toInt()); });

  auto* col = new QVBoxLayout(_sidebar);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);

  col->addWidget(buildSidebarHeader());
  col->addWidget(buildEntries(), 1);
  col->addWidget(new ShellLine(Qt::Horizontal, _sidebar));
  col->addWidget(buildSidebarFoot());
}

QWidget* AppShell::buildSidebarHeader() {
  auto* header = new QWidget(_sidebar);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(12, 14, 8, 12);
  headerRow->setSpacing(9);
  headerRow->addWidget(new LogoTile(header));
  _appName = new ElidedLabel(QStringLiteral("Nimbrel"),
                             {appFont(13.5, QFont::Bold), &AppColors::textMain}, header);
  _appName->setOverflow(ElidedLabel::Overflow::clip);
  headerRow->addWidget(_appName, 1);
  return header;
}

QWidget* AppShell::buildEntries() {
  _entriesScroll = new QScrollArea(_sidebar);
  _entriesScroll->setFrameShape(QFrame::NoFrame);
  _entriesScroll->setFocusPolicy(Qt::NoFocus);  // the rows are the stops
  _entriesScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _entriesScroll->setWidgetResizable(true);
  _entriesScroll->viewport()->setAutoFillBackground(false);
  auto* entries = new QWidget;
  auto* list = new QVBoxLayout(entries);
  list->setContentsMargins(8, 0, 8, 0);
  list->setSpacing(0);
  for (const NavGroup& group : navGroups()) {
    auto* gap = fixedGap(12, entries);
    list->addWidget(gap);
    _groupGaps.push_back(gap);
    auto* titleBox = new QWidget(entries);
    auto* titleRow = new QHBoxLayout(titleBox);
    titleRow->setContentsMargins(8, 12, 8, 6);
    auto* title = new ElidedLabel(
        group.title, {spacedFont(10.5, QFont::DemiBold, 0.4), &AppColors::textMuted}, titleBox);
    title->setExactLineHeight(1.2);
    markAsHeading(title);
    titleRow->addWidget(title);
    list->addWidget(titleBox);
    _groupTitles.push_back(title);
    for (const NavEntry& e : group.entries) {
      auto* rowButton = new SidebarButton(SidebarButton::Kind::navRow, e.icon, e.label,
                                          SidebarButton::BadgePlace::none, entries);
      const NavSection s = e.section;
      connect(rowButton, &QAbstractButton::clicked, this, [this, s] { select(s); });
      list->addWidget(rowButton);
      list->addSpacing(2);
      _rows[s] = rowButton;
    }
  }
  list->addStretch(1);
  _entriesScroll->setWidget(entries);
  entries->setAutoFillBackground(false);
  return _entriesScroll;
}

QWidget* AppShell::buildSidebarFoot() {
  auto* foot = new QWidget(_sidebar);
  auto* footCol = new QVBoxLayout(foot);
  footCol->setContentsMargins(8, 8, 8, 10);
  footCol->setSpacing(0);
  _friends = new SidebarButton(SidebarButton::Kind::foot, QStringLiteral("people_alt_outlined"),
                               QStringLiteral("好友"), SidebarButton::BadgePlace::afterLabel, foot);
  _friends->setObjectName(QStringLiteral("friendsButton"));
  connect(_friends, &QAbstractButton::clicked, this, [this] {
    _section = NavSection::friends;
    refresh();
  });
  footCol->addWidget(_friends);
  _friendsGap = fixedGap(2, foot);
  footCol->addWidget(_friendsGap);
  _bell = new SidebarButton(SidebarButton::Kind::foot, QStringLiteral("notifications_outlined"),
                            QStringLiteral("通知"), SidebarButton::BadgePlace::overIcon, foot);
  _bell->setObjectName(QStringLiteral("bellButton"));
  connect(_bell, &QAbstractButton::clicked, this, [this] { _openNotifications(); });
  footCol->addWidget(_bell);
  footCol->addSpacing(6);
  _account = new AccountCard(foot);
  connect(_account, &QAbstractButton::clicked, this, [this] { _openAccount(); });
  footCol->addWidget(_account);
  footCol->addSpacing(2 + 6);
  _theme = new SidebarButton(SidebarButton::Kind::foot, QStringLiteral("dark_mode_outlined"),
                             QStringLiteral("深色外观"), SidebarButton::BadgePlace::none, foot);
  _theme->setObjectName(QStringLiteral("themeButton"));
  connect(_theme, &QAbstractButton::clicked, this, [this] {
    if (_args.onToggleTheme) _args.onToggleTheme();
  });
  footCol->addWidget(_theme);
  _collapse = new SidebarButton(SidebarButton::Kind::foot, QStringLiteral("chevron_left"),
                                QStringLiteral("收起侧栏"), SidebarButton::BadgePlace::none, foot);
  _collapse->setObjectName(QStringLiteral("collapseButton"));
  connect(_collapse, &QAbstractButton::clicked, this, [this] { onCollapseTap(); });
  footCol->addWidget(_collapse);
  return foot;
}

SidebarButton* AppShell::navRow(NavSection section) const {
  auto it = _rows.find(section);
  return it == _rows.end() ? nullptr : it->second;
}

void AppShell::refresh() {
  updateSidebar();
  _banner->setVisible(bannerDue());
  showSection();
}

void AppShell::setGoalHitCount(int count) {
  _goalHitCount = count;
  if (_page.setGoalHitCount) _page.setGoalHitCount(count);
}

// The theme setters come with every tick: they act, and repaint, only on a change (the
// constructor applied the first values).
void AppShell::setThemeMode(ThemeMode mode) {
  if (mode == _args.themeMode) return;
  _args.themeMode = mode;
  if (_page.setTheme) _page.setTheme(_args.themeMode, _args.palette);
  updateSidebar();
}

void AppShell::setPalette(AppPalette palette) {
  if (palette == _args.palette) return;
  _args.palette = palette;
  if (_page.setTheme) _page.setTheme(_args.themeMode, _args.palette);
}

void AppShell::setMicaEnabled(bool on) {
  if (on == _args.micaEnabled) return;
  _args.micaEnabled = on;
  static_cast<SidebarPanel*>(_sidebar)->setMica(on);
  setAttribute(Qt::WA_OpaquePaintEvent, !on);
  update();
  _sidebar->update();
}

void AppShell::select(NavSection section) {
  const NavSection previous = _section;
  _section = section;
  refresh();
  if (previous == NavSection::friends && section != NavSection::friends) startUnreadRefresh();
}

void AppShell::onBannerTap() {
  OdrixStore* store = _args.store;
  if (!store) return;
  store->setConfig(&AppConfig::weeklyNoticeSunday,
                   dateKey(store->now()));  // written by the next periodic save
  _section = NavSection::weekly;
  refresh();
}

void AppShell::onCollapseTap() {
  _collapsed = !_collapsed;
  _widthAnim->stop();
  _widthAnim->setStartValue(_sidebar->width());
  _widthAnim->setEndValue(sidebarTargetWidth());
  _widthAnim->start();
  refresh();
}

bool AppShell::bannerDue() const {
  const OdrixStore* store = _args.store;
  if (!store) return false;
  const AppConfig& cfg = store->config;
  if (!isSignedIn(cfg) || !cloudActive(cfg)) return false;
  const auto now = store->now();
  if (localCalendar(now).tm_wday != 0) return false;
  return cfg.weeklyNoticeSunday != dateKey(now);
}

bool AppShell::bannerShown() const { return _banner->isVisibleTo(this); }

void AppShell::updateSidebar() {
  const AppConfig* cfg = _args.store ? &_args.store->config : nullptr;
  const bool cloud = cfg && cloudActive(*cfg);
  _appName->setVisible(!_collapsed);
  for (ElidedLabel* t : _groupTitles) t->parentWidget()->setVisible(!_collapsed);
  for (QWidget* g : _groupGaps) g->setVisible(_collapsed);
  for (auto& [s, button] : _rows) {
    button->setSelected(s == _section);
    button->setCollapsed(_collapsed);
  }
  _friends->setVisible(cloud);
  _friendsGap->setVisible(cloud);
  _friends->setSelected(_section == NavSection::friends);
  _friends->setCollapsed(_collapsed);
  _friends->setBadgeCount(_unreadMessages);
  _bell->setVisible(cloud);
  _bell->setCollapsed(_collapsed);
  _bell->setBadgeCount(_unreadNotices);
  if (cfg) _account->refresh(*cfg, _collapsed);
  const bool dark = _args.themeMode == ThemeMode::dark;
  _theme->setIconName(dark ? QStringLiteral("light_mode_outlined")
                           : QStringLiteral("dark_mode_outlined"));
  _theme->setLabel(dark ? QStringLiteral("浅色外观") : QStringLiteral("深色外观"));
  _theme->setCollapsed(_collapsed);
  _collapse->setIconName(_collapsed ? QStringLiteral("chevron_right")
                                    : QStringLiteral("chevron_left"));
  _collapse->setCollapsed(_collapsed);
}

ShellPage AppShell::buildPage(NavSection section, QWidget* parent) {
  if (_args.buildPage) return _args.buildPage(section, pageContext(), parent);
  auto* page = new PlaceholderPage(navLabel(section), parent);
  return {page, [page] { page->refresh(); }, {}, {}};
}

PageContext AppShell::pageContext() {
  PageContext ctx;
  ctx.store = _args.store;
  ctx.engine = _args.engine;
  ctx.dialogs = _args.dialogs;
  ctx.themeMode = _args.themeMode;
  ctx.palette = _args.palette;
  ctx.goalHitCount = _goalHitCount;
  ctx.onSetThemeMode = _args.onSetThemeMode;
  ctx.onSetPalette = _args.onSetPalette;
  ctx.onResendAllDays = _args.onResendAllDays;
  ctx.onReconcile = _args.onReconcile;
  ctx.onRestartOnboarding = _args.onRestartOnboarding;
  ctx.watchVisibility = _args.watchVisibility;
  QPointer<AppShell> self(this);
  ctx.onChanged = [self] {
    if (!self) return;
    self->refresh();
    if (self && self->_args.onConfigChanged) self->_args.onConfigChanged();
  };
  ctx.onRange = [self](int days) {
    if (!self || !self->_args.store) return;
    // Saved and applied by the state, which listens to the store.
    self->_args.store->setConfig(&AppConfig::rangeDays, days);
    if (self) self->refresh();
  };
  return ctx;
}

void AppShell::showSection() {
  if (_pageSection == _section && _page.widget) {
    if (_page.refresh) _page.refresh();
    return;
  }
  // A new section: the old page and all its state go; the new one starts fresh.
  delete _page.widget;
  _page = {};
  QWidget* column = _banner->parentWidget();
  _page = buildPage(_section, column);
  _pageSection = _section;
  ++_pagesBuilt;
  if (_page.widget) {
    _content->addWidget(_page.widget, 1);
    _page.widget->show();
  }
}

void AppShell::paintEvent(QPaintEvent*) {
  if (_args.micaEnabled) return;  // the backdrop shows through
  QPainter(this).fillRect(rect(), QColor::fromRgba(appColors().bg));
}

void AppShell::periodicRefresh() {
  startUnreadRefresh();
  startAccountRefresh();
}

void AppShell::startUnreadRefresh() { _refreshUnread(); }
void AppShell::startAccountRefresh() { _refreshAccount(); }

bool AppShell::_stillSignedInAs(const std::string& token) const {
  return _storeGuard && _storeGuard->session().token() == token;
}

QCoro::Task<void> AppShell::_refreshUnread() {
  QPointer<AppShell> self(this);
  try {
    OdrixStore* store = _args.store;
    if (!store) co_return;
    if (cloudActive(store->config)) {
      const std::string sentWith = store->session().token();
      const QString token = QString::fromStdString(sentWith);
      auto& hooks = shellCloudHooks();
      if (hooks.unreadNotifications) {
        const std::optional<int> notices = co_await hooks.unreadNotifications(token);
        if (!self || !self->_stillSignedInAs(sentWith)) co_return;
        if (notices && *notices != _unreadNotices) {
          _unreadNotices = *notices;
          refresh();
        }
      }
      if (hooks.unreadMessages) {
        const std::optional<int> messages = co_await hooks.unreadMessages(token);
        if (!self || !self->_stillSignedInAs(sentWith)) co_return;
        if (messages && *messages != _unreadMessages) {
          _unreadMessages = *messages;
          refresh();
        }
      }
    } else {
      if (_unreadNotices != 0) {
        _unreadNotices = 0;
        refresh();
      }
      if (_unreadMessages != 0) {
        _unreadMessages = 0;
        refresh();
      }
    }
  } catch (const std::exception& e) {
    qDebug().noquote() << "[云端]"
                       << "未读数刷新失败:" << e.what();
  } catch (...) {
    qDebug().noquote() << "[云端]"
                       << "未读数刷新失败";
  }
}

QCoro::Task<void> AppShell::_refreshAccount() {
  QPointer<AppShell> self(this);
  try {
    const StoreGuard store = _storeGuard;
    auto& hooks = shellCloudHooks();
    if (!store || !hooks.syncAccountFromCloud) co_return;
    const bool changed = co_await hooks.syncAccountFromCloud(store);
    if (!changed || !self || !store) co_return;
    co_await store->save();
    if (self && store) refresh();
  } catch (const std::exception& e) {
    qDebug().noquote() << "[云端]"
                       << "账号资料刷新失败:" << e.what();
  } catch (...) {
    qDebug().noquote() << "[云端]"
                       << "账号资料刷新失败";
  }
}

QCoro::Task<void> AppShell::_openAccount() {
  QPointer<AppShell> self(this);
  try {
    const StoreGuard store = _storeGuard;
    if (!store) co_return;
    const Guarded<AppDialogs> dialogs = _args.dialogs;
    if (!dialogs) co_return;
    // A sign-in settles by itself (the state follows the session); a profile change is told.
    const bool signedIn = isSignedIn(store->config);
    bool changed = false;
    if (signedIn)
      changed = co_await dialogs->profile();
    else
      co_await dialogs->signIn(false);
    if (!self || !store) co_return;
    refresh();
    if (changed && _args.onConfigChanged) _args.onConfigChanged();
    if (self) startUnreadRefresh();
  } catch (const std::exception& e) {
    qDebug().noquote() << "[云端]"
                       << "账号对话框失败:" << e.what();
  } catch (...) {
    qDebug().noquote() << "[云端]"
                       << "账号对话框失败";
  }
}

QCoro::Task<void> AppShell::_openNotifications() {
  QPointer<AppShell> self(this);
  // One panel at a time: a second click while the answer is on its way would send a second
  // request and mark-read and stack a second panel.
  if (_noticesOpen) co_return;
  try {
    const StoreGuard store = _storeGuard;
    auto& hooks = shellCloudHooks();
    if (!store || !hooks.showNotifications) co_return;
    _noticesOpen = true;
    co_await hooks.showNotifications(this, store.get());
    if (!self) co_return;
    _noticesOpen = false;
    if (!store) co_return;
    startUnreadRefresh();
    startAccountRefresh();
  } catch (const std::exception& e) {
    if (self) _noticesOpen = false;
    qDebug().noquote() << "[云端]"
                       << "通知面板失败:" << e.what();
  } catch (...) {
    if (self) _noticesOpen = false;
    qDebug().noquote() << "[云端]"
                       << "通知面板失败";
  }
}
