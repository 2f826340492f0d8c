// The main window's content after start-up: the sidebar (logo, three groups of sections,
// and at its foot the friends button and the bell while the cloud is active, the account
// card, the theme and the collapse buttons), a 1 px divider, and the content column with
// the Sunday weekly banner over the page of the selected section.
//
// The shell owns navigation only: the section, the collapsed sidebar and the two unread
// counters, none of them stored. It builds only the selected section's page (through the
// root's ShellArgs::buildPage), so a page's state lives while its section is shown. refresh() is a
// rebuild: it re-reads the configuration, updates the sidebar and banner in place and refreshes the
// shown page. The unread counts and the account profile are refreshed at creation and every
// 600 s (through shellCloudHooks()); the account card opens the account dialogs of
// ShellArgs::dialogs.
//
//   auto* shell = new AppShell(args, rootWidget);
//   shell->refresh();               // after a tick that saw input
//   shell->setGoalHitCount(hits);   // handed to the overview page
#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>
#include <map>

#include "core/lifetime.h"
#include "ui/widgets/shell_args.h"

class QScrollArea;
class QVBoxLayout;
class SidebarButton;
class AccountCard;
class WeeklyBanner;
class ElidedLabel;

class AppShell : public QWidget {
  Q_OBJECT
 public:
  explicit AppShell(ShellArgs args, QWidget* parent = nullptr);
  ~AppShell() override;

  // The account dialogs, when they come after the shell (pages built from now on get them).
  void setDialogs(Guarded<AppDialogs> dialogs) { _args.dialogs = dialogs; }

  void refresh();
  void setGoalHitCount(int count);
  // The theme inputs the application may change while the shell stays.
  void setThemeMode(ThemeMode mode);
  void setPalette(AppPalette palette);
  void setMicaEnabled(bool on);

  // The section shown and whether the sidebar is narrow; the root and the tests follow them.
  NavSection section() const { return _section; }
  bool collapsed() const { return _collapsed; }
  // The unread counts, kept while their badges are hidden (collapsed, cloud off), when
  // nothing shows them.
  int unreadNotices() const { return _unreadNotices; }
  int unreadMessages() const { return _unreadMessages; }
  // How many pages were built: a page kept for its section shows no sign of it.
  int pagesBuilt() const { return _pagesBuilt; }
  // The controls a person sees and clicks, and the page shown.
  QWidget* currentPage() const { return _page.widget; }
  SidebarButton* navRow(NavSection section) const;
  SidebarButton* friendsButton() const { return _friends; }
  SidebarButton* bellButton() const { return _bell; }
  SidebarButton* themeButton() const { return _theme; }
  SidebarButton* collapseButton() const { return _collapse; }
  AccountCard* accountCard() const { return _account; }
  WeeklyBanner* weeklyBanner() const { return _banner; }
  bool bannerShown() const;
  QWidget* sidebar() const { return _sidebar; }
  // The sidebar's width animation and the 600 s refresh: clocks the tests run out.
  QVariantAnimation* sidebarAnimation() const { return _widthAnim; }
  QTimer* refreshTimer() { return &_refreshTimer; }
  // What each 600 s tick does: both refreshes, without waiting.
  void periodicRefresh();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int sidebarTargetWidth() const { return _collapsed ? 62 : 196; }
  void buildSidebar();
  // The sidebar's parts, top to bottom: the name, the navigation rows, the foot buttons.
  QWidget* buildSidebarHeader();
  QWidget* buildEntries();
  QWidget* buildSidebarFoot();
  void select(NavSection section);
  void showSection();
  void onBannerTap();
  void onCollapseTap();
  void updateSidebar();
  bool bannerDue() const;
  PageContext pageContext();
  // The page of section: the root's builder's, or a placeholder naming it.
  ShellPage buildPage(NavSection section, QWidget* parent);
  void startUnreadRefresh();
  void startAccountRefresh();
  // The unread refresh and the account refresh (run at creation and every 600 s).
  QCoro::Task<void> _refreshUnread();
  QCoro::Task<void> _refreshAccount();
  QCoro::Task<void> _openAccount();
  QCoro::Task<void> _openNotifications();

  ShellArgs _args;
  // The borrowed store as a waiting call holds it: the state may free it meanwhile.
  Guarded<OdrixStore> _storeGuard;
  // After a wait: the store is there and the login a call was made for is still signed in.
  bool _stillSignedInAs(const std::string& token) const;
  NavSection _section;
  bool _collapsed = false;
  int _unreadNotices = 0;
  // From the bell's click until its panel has closed: further clicks open nothing.
  bool _noticesOpen = false;
  int _unreadMessages = 0;
  int _goalHitCount;
  QTimer _refreshTimer;

  QWidget* _sidebar = nullptr;
  QVariantAnimation* _widthAnim = nullptr;
  ElidedLabel* _appName = nullptr;
  QScrollArea* _entriesScroll = nullptr;
  std::vector<ElidedLabel*> _groupTitles;
  std::vector<QWidget*> _groupGaps;
  std::map<NavSection, SidebarButton*> _rows;
  SidebarButton* _friends = nullptr;
  QWidget* _friendsGap = nullptr;
  SidebarButton* _bell = nullptr;
  AccountCard* _account = nullptr;
  SidebarButton* _theme = nullptr;
  SidebarButton* _collapse = nullptr;
  WeeklyBanner* _banner = nullptr;
  QVBoxLayout* _content = nullptr;
  ShellPage _page;
  std::optional<NavSection> _pageSection;
  int _pagesBuilt = 0;
};
