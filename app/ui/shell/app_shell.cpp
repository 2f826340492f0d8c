#include "ui/shell/app_shell.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "data/cloud.h"
#include "core/date_time.h"
#include "data/cloud_session.h"
#include "data/store.h"
#include "core/format.h"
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
  explicit SidebarPanel(QWidget* parent) : QWidget(parent) {}
  bool mica = false;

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
      args_(std::move(args)),
      storeGuard_(guardOf(args_.store)),
      section_(args_.initialSection),
      goalHitCount_(args_.goalHitCount) {
  setObjectName(QStringLiteral("appShell"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  buildSidebar();
  row->addWidget(sidebar_);
  row->addWidget(new ShellLine(Qt::Vertical, this));

  auto* column = new QWidget(this);
  content_ = new QVBoxLayout(column);
  content_->setContentsMargins(0, 0, 0, 0);
  content_->setSpacing(0);
  banner_ = new WeeklyBanner([this] { onBannerTap(); }, column);
  banner_->hide();
  content_->addWidget(banner_);
  row->addWidget(column, 1);

  connect(&ThemeBus::instance(), &ThemeBus::changed, this, [this] {
    update();
    sidebar_->update();
  });
  refreshTimer_.setInterval(kRefreshMs);
  connect(&refreshTimer_, &QTimer::timeout, this, &AppShell::periodicRefresh);
  refreshTimer_.start();
  // Another account (or none): the card, the bell and the badges are the new one's.
  if (args_.store) {
    connect(&args_.store->session(), &CloudSession::accountChanged, this, [this] {
      unreadNotices_ = 0;
      unreadMessages_ = 0;
      refresh();
      startUnreadRefresh();
    });
  }

  refresh();
  startUnreadRefresh();
  startAccountRefresh();
}

AppShell::~AppShell() { refreshTimer_.stop(); }

void AppShell::buildSidebar() {
  auto* panel = new SidebarPanel(this);
  panel->mica = args_.micaEnabled;
  sidebar_ = panel;
  sidebar_->setObjectName(QStringLiteral("sidebar"));
  sidebar_->setFixedWidth(kExpandedWidth);
  widthAnim_ = new QVariantAnimation(this);
  widthAnim_->setDuration(160);
  connect(widthAnim_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { sidebar_->setFixedWidth(v.toInt()); });

  auto* col = new QVBoxLayout(sidebar_);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);

  col->addWidget(buildSidebarHeader());
  col->addWidget(buildEntries(), 1);
  col->addWidget(new ShellLine(Qt::Horizontal, sidebar_));
  col->addWidget(buildSidebarFoot());
}

QWidget* AppShell::buildSidebarHeader() {
  auto* header = new QWidget(sidebar_);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(12, 14, 8, 12);
  headerRow->setSpacing(9);
  headerRow->addWidget(new LogoTile(header));
  appName_ = new ElidedLabel(QStringLiteral("Nimbrel"),
                             {appFont(13.5, QFont::Bold), &AppColors::textMain}, header);
  appName_->setOverflow(ElidedLabel::Overflow::clip);
  headerRow->addWidget(appName_, 1);
  return header;
}

QWidget* AppShell::buildEntries() {
  entriesScroll_ = new QScrollArea(sidebar_);
  entriesScroll_->setFrameShape(QFrame::NoFrame);
  entriesScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  entriesScroll_->setWidgetResizable(true);
  entriesScroll_->viewport()->setAutoFillBackground(false);
  auto* entries = new QWidget;
  auto* list = new QVBoxLayout(entries);
  list->setContentsMargins(8, 0, 8, 0);
  list->setSpacing(0);
  for (const NavGroup& group : navGroups()) {
    auto* gap = fixedGap(12, entries);
    list->addWidget(gap);
    groupGaps_.push_back(gap);
    auto* titleBox = new QWidget(entries);
    auto* titleRow = new QHBoxLayout(titleBox);
    titleRow->setContentsMargins(8, 12, 8, 6);
    auto* title = new ElidedLabel(
        group.title, {spacedFont(10.5, QFont::DemiBold, 0.4), &AppColors::textMuted}, titleBox);
    title->setExactLineHeight(1.2);
    markAsHeading(title);
    titleRow->addWidget(title);
    list->addWidget(titleBox);
    groupTitles_.push_back(title);
    for (const NavEntry& e : group.entries) {
      auto* rowButton = new SidebarButton(SidebarButton::Kind::navRow, e.icon, e.label,
                                          SidebarButton::BadgePlace::none, entries);
      const NavSection s = e.section;
      connect(rowButton, &QAbstractButton::clicked, this, [this, s] { select(s); });
      list->addWidget(rowButton);
      list->addSpacing(2);
      rows_[s] = rowButton;
    }
  }
  list->addStretch(1);
  entriesScroll_->setWidget(entries);
  entries->setAutoFillBackground(false);
  return entriesScroll_;
}

QWidget* AppShell::buildSidebarFoot() {
  auto* foot = new QWidget(sidebar_);
  auto* footCol = new QVBoxLayout(foot);
  footCol->setContentsMargins(8, 8, 8, 10);
  footCol->setSpacing(0);
  friends_ = new SidebarButton(SidebarButton::Kind::foot, QStringLiteral("people_alt_outlined"),
                               QStringLiteral("好友"), SidebarButton::BadgePlace::afterLabel, foot);
  friends_->setObjectName(QStringLiteral("friendsButton"));
  connect(friends_, &QAbstractButton::clicked, this, [this] {
    section_ = NavSection::friends;
    refresh();
  });
  footCol->addWidget(friends_);
  friendsGap_ = fixedGap(2, foot);
  footCol->addWidget(friendsGap_);
  bell_ = new SidebarButton(SidebarButton::Kind::foot, QStringLiteral("notifications_outlined"),
                            QStringLiteral("通知"), SidebarButton::BadgePlace::overIcon, foot);
  bell_->setObjectName(QStringLiteral("bellButton"));
  connect(bell_, &QAbstractButton::clicked, this, [this] { _openNotifications(); });
  footCol->addWidget(bell_);
  footCol->addSpacing(6);
  account_ = new AccountCard(foot);
  connect(account_, &QAbstractButton::clicked, this, [this] { _openAccount(); });
  footCol->addWidget(account_);
  footCol->addSpacing(2 + 6);
  theme_ = new SidebarButton(SidebarButton::Kind::foot, QStringLiteral("dark_mode_outlined"),
                             QStringLiteral("深色外观"), SidebarButton::BadgePlace::none, foot);
  theme_->setObjectName(QStringLiteral("themeButton"));
  connect(theme_, &QAbstractButton::clicked, this, [this] {
    if (args_.onToggleTheme) args_.onToggleTheme();
  });
  footCol->addWidget(theme_);
  collapse_ = new SidebarButton(SidebarButton::Kind::foot, QStringLiteral("chevron_left"),
                                QStringLiteral("收起侧栏"), SidebarButton::BadgePlace::none, foot);
  collapse_->setObjectName(QStringLiteral("collapseButton"));
  connect(collapse_, &QAbstractButton::clicked, this, [this] { onCollapseTap(); });
  footCol->addWidget(collapse_);
  return foot;
}

SidebarButton* AppShell::navRow(NavSection section) const {
  auto it = rows_.find(section);
  return it == rows_.end() ? nullptr : it->second;
}

void AppShell::refresh() {
  updateSidebar();
  banner_->setVisible(bannerDue());
  showSection();
}

void AppShell::setGoalHitCount(int count) {
  goalHitCount_ = count;
  if (page_.setGoalHitCount) page_.setGoalHitCount(count);
}

void AppShell::setThemeMode(ThemeMode mode) {
  args_.themeMode = mode;
  if (page_.setTheme) page_.setTheme(args_.themeMode, args_.palette);
  updateSidebar();
}

void AppShell::setPalette(AppPalette palette) {
  args_.palette = palette;
  if (page_.setTheme) page_.setTheme(args_.themeMode, args_.palette);
}

void AppShell::setMicaEnabled(bool on) {
  args_.micaEnabled = on;
  static_cast<SidebarPanel*>(sidebar_)->mica = on;
  update();
  sidebar_->update();
}

void AppShell::select(NavSection section) {
  const NavSection previous = section_;
  section_ = section;
  refresh();
  if (previous == NavSection::friends && section != NavSection::friends) startUnreadRefresh();
}

void AppShell::onBannerTap() {
  OdrixStore* store = args_.store;
  if (!store) return;
  store->setConfig(&AppConfig::weeklyNoticeSunday, dateKey(store->now()));  // written by the next periodic save
  section_ = NavSection::weekly;
  refresh();
}

void AppShell::onCollapseTap() {
  collapsed_ = !collapsed_;
  widthAnim_->stop();
  widthAnim_->setStartValue(sidebar_->width());
  widthAnim_->setEndValue(sidebarTargetWidth());
  widthAnim_->start();
  refresh();
}

bool AppShell::bannerDue() const {
  const OdrixStore* store = args_.store;
  if (!store) return false;
  const AppConfig& cfg = store->config;
  if (!isSignedIn(cfg) || !cloudActive(cfg)) return false;
  const auto now = store->now();
  if (localCalendar(now).tm_wday != 0) return false;
  return cfg.weeklyNoticeSunday != dateKey(now);
}

bool AppShell::bannerShown() const { return banner_->isVisibleTo(this); }

void AppShell::updateSidebar() {
  const AppConfig* cfg = args_.store ? &args_.store->config : nullptr;
  const bool cloud = cfg && cloudActive(*cfg);
  appName_->setVisible(!collapsed_);
  for (ElidedLabel* t : groupTitles_) t->parentWidget()->setVisible(!collapsed_);
  for (QWidget* g : groupGaps_) g->setVisible(collapsed_);
  for (auto& [s, button] : rows_) {
    button->setSelected(s == section_);
    button->setCollapsed(collapsed_);
  }
  friends_->setVisible(cloud);
  friendsGap_->setVisible(cloud);
  friends_->setSelected(section_ == NavSection::friends);
  friends_->setCollapsed(collapsed_);
  friends_->setBadgeCount(unreadMessages_);
  bell_->setVisible(cloud);
  bell_->setCollapsed(collapsed_);
  bell_->setBadgeCount(unreadNotices_);
  if (cfg) account_->refresh(*cfg, collapsed_);
  const bool dark = args_.themeMode == ThemeMode::dark;
  theme_->setIconName(dark ? QStringLiteral("light_mode_outlined")
                           : QStringLiteral("dark_mode_outlined"));
  theme_->setLabel(dark ? QStringLiteral("浅色外观") : QStringLiteral("深色外观"));
  theme_->setCollapsed(collapsed_);
  collapse_->setIconName(collapsed_ ? QStringLiteral("chevron_right")
                                    : QStringLiteral("chevron_left"));
  collapse_->setCollapsed(collapsed_);
}

ShellPage AppShell::buildPage(NavSection section, QWidget* parent) {
  if (args_.buildPage) return args_.buildPage(section, pageContext(), parent);
  auto* page = new PlaceholderPage(navLabel(section), parent);
  return {page, [page] { page->refresh(); }, {}, {}};
}

PageContext AppShell::pageContext() {
  PageContext ctx;
  ctx.store = args_.store;
  ctx.engine = args_.engine;
  ctx.dialogs = args_.dialogs;
  ctx.themeMode = args_.themeMode;
  ctx.palette = args_.palette;
  ctx.goalHitCount = goalHitCount_;
  ctx.onSetThemeMode = args_.onSetThemeMode;
  ctx.onSetPalette = args_.onSetPalette;
  ctx.onResendAllDays = args_.onResendAllDays;
  ctx.onReconcile = args_.onReconcile;
  ctx.onRestartOnboarding = args_.onRestartOnboarding;
  ctx.watchVisibility = args_.watchVisibility;
  QPointer<AppShell> self(this);
  ctx.onChanged = [self] {
    if (!self) return;
    self->refresh();
    if (self && self->args_.onConfigChanged) self->args_.onConfigChanged();
  };
  ctx.onRange = [self](int days) {
    if (!self || !self->args_.store) return;
    // Saved and applied by the state, which listens to the store.
    self->args_.store->setConfig(&AppConfig::rangeDays, days);
    if (self) self->refresh();
  };
  return ctx;
}

void AppShell::showSection() {
  if (pageSection_ == section_ && page_.widget) {
    if (page_.refresh) page_.refresh();
    return;
  }
  // A new section: the old page and all its state go; the new one starts fresh.
  delete page_.widget;
  page_ = {};
  QWidget* column = banner_->parentWidget();
  page_ = buildPage(section_, column);
  pageSection_ = section_;
  ++pagesBuilt_;
  if (page_.widget) {
    content_->addWidget(page_.widget, 1);
    page_.widget->show();
  }
}

void AppShell::paintEvent(QPaintEvent*) {
  if (args_.micaEnabled) return;  // the backdrop shows through
  QPainter(this).fillRect(rect(), QColor::fromRgba(appColors().bg));
}

void AppShell::periodicRefresh() {
  startUnreadRefresh();
  startAccountRefresh();
}

void AppShell::startUnreadRefresh() { _refreshUnread(); }
void AppShell::startAccountRefresh() { _refreshAccount(); }

bool AppShell::_stillSignedInAs(const std::string& token) const {
  return storeGuard_ && storeGuard_->session().token() == token;
}

QCoro::Task<void> AppShell::_refreshUnread() {
  QPointer<AppShell> self(this);
  try {
    OdrixStore* store = args_.store;
    if (!store) co_return;
    if (cloudActive(store->config)) {
      const std::string sentWith = store->session().token();
      const QString token = QString::fromStdString(sentWith);
      auto& hooks = shellCloudHooks();
      if (hooks.unreadNotifications) {
        const std::optional<int> notices = co_await hooks.unreadNotifications(token);
        if (!self || !self->_stillSignedInAs(sentWith)) co_return;
        if (notices && *notices != unreadNotices_) {
          unreadNotices_ = *notices;
          refresh();
        }
      }
      if (hooks.unreadMessages) {
        const std::optional<int> messages = co_await hooks.unreadMessages(token);
        if (!self || !self->_stillSignedInAs(sentWith)) co_return;
        if (messages && *messages != unreadMessages_) {
          unreadMessages_ = *messages;
          refresh();
        }
      }
    } else {
      if (unreadNotices_ != 0) {
        unreadNotices_ = 0;
        refresh();
      }
      if (unreadMessages_ != 0) {
        unreadMessages_ = 0;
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
    const StoreGuard store = storeGuard_;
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
    const StoreGuard store = storeGuard_;
    if (!store) co_return;
    const Guarded<AppDialogs> dialogs = args_.dialogs;
    if (!dialogs) co_return;
    bool result = false;
    if (isSignedIn(store->config))
      result = co_await dialogs->profile();
    else
      result = co_await dialogs->signIn(false);
    if (!self || !store) co_return;
    refresh();
    if (result && args_.onConfigChanged) args_.onConfigChanged();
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
  if (noticesOpen_) co_return;
  try {
    const StoreGuard store = storeGuard_;
    auto& hooks = shellCloudHooks();
    if (!store || !hooks.showNotifications) co_return;
    noticesOpen_ = true;
    co_await hooks.showNotifications(this, store.get());
    if (!self) co_return;
    noticesOpen_ = false;
    if (!store) co_return;
    startUnreadRefresh();
    startAccountRefresh();
  } catch (const std::exception& e) {
    if (self) noticesOpen_ = false;
    qDebug().noquote() << "[云端]"
                       << "通知面板失败:" << e.what();
  } catch (...) {
    if (self) noticesOpen_ = false;
    qDebug().noquote() << "[云端]"
                       << "通知面板失败";
  }
}
