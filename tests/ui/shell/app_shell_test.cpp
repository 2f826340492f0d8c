// The shell driven by clicks on its real buttons, with the cloud calls replaced by fakes.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCoro/QCoroTimer>
#include <QDateTime>
#include <QHelpEvent>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QToolTip>

#include "core/format.h"
#include "data/deadline_wait.h"
#include "data/store.h"
#include "support/clock_waits.h"
#include "support/config_door.h"
#include "support/fake_dialogs.h"
#include "support/manual_clock.h"
#include "support/run_task.h"
#include "support/time_zone.h"
#include "ui/app_root/page_factory.h"
#include "ui/app_root/screens.h"
#include "ui/pages/overview_page.h"
#include "ui/shell/account_card.h"
#include "ui/shell/app_shell.h"
#include "ui/shell/cloud_hooks.h"
#include "ui/shell/count_badge.h"
#include "ui/shell/nav_entries.h"
#include "ui/shell/placeholder_page.h"
#include "ui/shell/sidebar_button.h"
#include "ui/shell/weekly_banner.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/progress_ring.h"
#include "ui/widgets/user_avatar.h"
#include "ui/widgets/widget_test_app.h"

namespace {

using namespace std::chrono;

// One day apart, at 10:00 Shanghai time: 16 March 2025 is a Sunday, the day the weekly banner
// needs, and the 17th a Monday.
const auto kSunday = shanghai(2025, 3, 16, 10);
const auto kMonday = shanghai(2025, 3, 17, 10);

// Each test gets its own folder and store, while the cloud hooks are shared and replaced in SetUp.
// Tests steer the shell through _now, _notices, _messages and the config, and read the counters to
// see what it asked for.
class Shell : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureWidgetApp();
    _now = kMonday;
    OdrixStore::Options options;
    // Reads _now on each call, so assigning to it moves the store's time.
    options.clock = [this] { return _now; };
    auto opened = runTask(OdrixStore::open(_dir.path(), options));
    ASSERT_TRUE(opened.ok()) << opened.what();
    _store = std::move(*opened.value);
    auto& h = shellCloudHooks();
    // Starts from the placeholders, so the hooks not replaced below do not keep a function from an
    // earlier test.
    h = placeholderCloudHooks();
    h.unreadNotifications = [this](QString token) -> QCoro::Task<std::optional<int>> {
      ++_noticeCalls;
      _lastToken = token;
      // The value is read at the time of the call. Unset stands for a request that failed.
      co_return _notices;
    };
    h.unreadMessages = [this](QString) -> QCoro::Task<std::optional<int>> {
      ++_messageCalls;
      co_return _messages;
    };
  }
  // The hooks capture this fixture, so they must be gone from the shared set before it is
  // destroyed.
  void TearDown() override { shellCloudHooks() = placeholderCloudHooks(); }

  // Writes the config directly, with no dialog and no notice to a shell already built. Such a
  // shell shows the change after refresh(); the store must be open.
  void signIn(bool cloudOn = true, std::string nickname = "小明") {
    fixtureConfig(*_store).cloudToken = "tok-1";
    fixtureConfig(*_store).cloudEnabled = cloudOn;
    fixtureConfig(*_store).cloudId = "a1b2c3";
    fixtureConfig(*_store).nickname = std::move(nickname);
  }

  // Settings such as _themeMode and the sign-in have to be in place before this call. The shell
  // uses the store by raw pointer; as a local of the test it is destroyed before the fixture's
  // store.
  std::unique_ptr<AppShell> makeShell(NavSection initial = NavSection::overview) {
    ShellArgs args;
    args.buildPage = &buildPage;
    args.dialogs = _dialogs.guard();
    args.store = _store.get();
    args.themeMode = _themeMode;
    args.initialSection = initial;
    args.onConfigChanged = [this] { ++_configChanged; };
    args.onToggleTheme = [this] { ++_toggles; };
    auto shell = std::make_unique<AppShell>(args);
    shell->resize(1100, 720);
    shell->show();
    // Lets the work started while building and showing the shell be handled before the test looks
    // at it.
    QCoreApplication::processEvents();
    return shell;
  }

  static QString pageName(AppShell& s) {
    if (auto* page = qobject_cast<PlaceholderPage*>(s.currentPage())) return page->sectionName();
    // A section's real page: named by the section it was built for.
    return s.currentPage() ? navLabel(s.section()) : QString();
  }

  QTemporaryDir _dir;
  system_clock::time_point _now;
  std::unique_ptr<OdrixStore> _store;
  FakeDialogs _dialogs;
  ThemeMode _themeMode = ThemeMode::light;
  std::optional<int> _notices = 0;
  std::optional<int> _messages = 0;
  int _noticeCalls = 0;
  int _messageCalls = 0;
  QString _lastToken;
  int _configChanged = 0;
  int _toggles = 0;
};

TEST_F(Shell, EverySectionIsReachableAndOnlyItsPageIsBuilt) {
  signIn();
  auto shell = makeShell();
  EXPECT_EQ(pageName(*shell), "概览");
  EXPECT_EQ(shell->pagesBuilt(), 1);
  for (const NavGroup& g : navGroups()) {
    for (const NavEntry& e : g.entries) {
      // A QPointer turns null when its widget is deleted, which is how the test sees that the old
      // page is really gone and not just hidden.
      QPointer<QWidget> before = shell->currentPage();
      // The section on show at the start is among the entries too. Clicking it builds nothing, so
      // its page is not expected to vanish.
      const bool same = shell->section() == e.section;
      QTest::mouseClick(shell->navRow(e.section), Qt::LeftButton);
      EXPECT_EQ(shell->section(), e.section);
      EXPECT_EQ(pageName(*shell), e.label);
      EXPECT_TRUE(shell->navRow(e.section)->selected());
      if (!same) {
        EXPECT_TRUE(before.isNull()) << "the old page keeps no state";
      }
      // At most the current page may be a placeholder: one if it is, none if the section has a
      // real page. A higher number would mean an earlier page was left under the shell.
      EXPECT_EQ(shell->findChildren<PlaceholderPage*>().size(),
                qobject_cast<PlaceholderPage*>(shell->currentPage()) ? 1 : 0);
    }
  }
  QTest::mouseClick(shell->friendsButton(), Qt::LeftButton);
  EXPECT_EQ(pageName(*shell), "好友");
  EXPECT_TRUE(shell->friendsButton()->selected());
  // Friends has a button outside the rows, so choosing it must clear the selection of the rows as
  // well.
  for (const NavGroup& g : navGroups())
    for (const NavEntry& e : g.entries) EXPECT_FALSE(shell->navRow(e.section)->selected());

  // A rebuild and a tap on the shown section keep the page.
  const int built = shell->pagesBuilt();
  QPointer<QWidget> page = shell->currentPage();
  shell->refresh();
  QTest::mouseClick(shell->friendsButton(), Qt::LeftButton);
  EXPECT_EQ(shell->pagesBuilt(), built);
  EXPECT_EQ(shell->currentPage(), page.data());
}

// Follows the number of requests: 1 after creation, still 1 on entering friends, 2 on leaving,
// still 2 between other sections, 3 after the tick.
TEST_F(Shell, LeavingFriendsRefreshesTheCounters) {
  signIn();
  auto shell = makeShell();
  EXPECT_EQ(_noticeCalls, 1);  // at creation
  EXPECT_EQ(_lastToken, "tok-1");
  QTest::mouseClick(shell->navRow(NavSection::history), Qt::LeftButton);
  QTest::mouseClick(shell->friendsButton(), Qt::LeftButton);  // entering: no refresh
  EXPECT_EQ(_noticeCalls, 1);
  // Changed only once friends is open, so the 3 read below can have come only from the refresh on
  // leaving.
  _notices = 3;
  QTest::mouseClick(shell->navRow(NavSection::weekly), Qt::LeftButton);  // leaving
  EXPECT_EQ(_noticeCalls, 2);
  EXPECT_EQ(_messageCalls, 2);
  EXPECT_EQ(shell->unreadNotices(), 3);
  QTest::mouseClick(shell->navRow(NavSection::hours), Qt::LeftButton);  // between others
  EXPECT_EQ(_noticeCalls, 2);
  // The tick is called directly instead of being waited for; the interval is checked on its own,
  // 600 s × 1000 = 600000 ms.
  shell->periodicRefresh();  // the 600 s tick
  EXPECT_EQ(_noticeCalls, 3);
  EXPECT_EQ(shell->refreshTimer()->interval(), 600000);
}

TEST_F(Shell, BadgeTexts) {
  // The cases sit on the limits: zero and below give no text, 99 is still written out, and 100 is
  // the first to become "99+".
  const std::pair<int, QString> cases[] = {{0, ""},    {-3, ""},     {1, "1"},     {7, "7"},
                                           {99, "99"}, {100, "99+"}, {4321, "99+"}};
  for (const auto& [n, text] : cases) EXPECT_EQ(CountBadge::textFor(n), text) << n;

  signIn();
  _notices = 7;
  // Over the limit on purpose: the badge reads "99+" while the shell goes on holding 120, as the
  // last check shows.
  _messages = 120;
  auto shell = makeShell();
  EXPECT_EQ(shell->bellButton()->badgeText(), "7");
  EXPECT_EQ(shell->friendsButton()->badgeText(), "99+");
  QTest::mouseClick(shell->collapseButton(), Qt::LeftButton);
  EXPECT_EQ(shell->friendsButton()->badgeText(), "");  // hidden while collapsed
  EXPECT_EQ(shell->bellButton()->badgeText(), "7");    // still over the bell

  // A failed refresh keeps the counts.
  _notices = std::nullopt;
  _messages = std::nullopt;
  // Both hooks now answer unset, and the old 7 and 120 must survive. Turning the cloud off is the
  // case that does set the counters to zero.
  shell->periodicRefresh();
  EXPECT_EQ(shell->unreadNotices(), 7);
  EXPECT_EQ(shell->unreadMessages(), 120);
}

// The token stays in the config, so it is the cloud switch alone that hides the buttons. refresh()
// changes only what is visible, leaving the count at 5; the next periodic refresh sets both
// counters to zero.
TEST_F(Shell, CloudOffHidesFriendsAndBellAndZeroesTheCounters) {
  signIn();
  _notices = 5;
  _messages = 2;
  auto shell = makeShell(NavSection::friends);
  EXPECT_TRUE(shell->friendsButton()->isVisibleTo(shell.get()));
  EXPECT_TRUE(shell->bellButton()->isVisibleTo(shell.get()));
  fixtureConfig(*_store).cloudEnabled = false;
  shell->refresh();
  EXPECT_FALSE(shell->friendsButton()->isVisibleTo(shell.get()));
  EXPECT_FALSE(shell->bellButton()->isVisibleTo(shell.get()));
  EXPECT_EQ(pageName(*shell), "好友");  // stays until another section is chosen
  EXPECT_EQ(shell->unreadNotices(), 5);
  // Taken after the switch, so the comparison covers just the periodic refresh.
  const int calls = _noticeCalls;
  shell->periodicRefresh();
  EXPECT_EQ(_noticeCalls, calls);  // no request without the cloud
  EXPECT_EQ(shell->unreadNotices(), 0);
  EXPECT_EQ(shell->unreadMessages(), 0);
}

// The first row meets the four conditions, and each later row breaks exactly one of them, so a
// failure names the condition that is not respected.
TEST_F(Shell, WeeklyBannerConditions) {
  struct Case {
    const char* what;
    bool signedIn, cloudOn, sunday, seenToday, shown;
  } cases[] = {
      {"all hold", true, true, true, false, true},
      {"signed out", false, true, true, false, false},
      {"cloud off", true, false, true, false, false},
      {"not Sunday", true, true, false, false, false},
      {"tapped today", true, true, true, true, false},
  };
  for (const Case& c : cases) {
    // Clears what the previous case left; otherwise the token of the first case would still be
    // there in the signed-out one.
    fixtureConfig(*_store) = AppConfig{};
    if (c.signedIn)
      signIn(c.cloudOn);
    else
      fixtureConfig(*_store).cloudEnabled = c.cloudOn;
    _now = c.sunday ? kSunday : kMonday;
    // 9 March is the Sunday a week before kSunday: a tap from an earlier week must not hide the
    // banner. In the last case the key is that of the 16th itself, and the banner stays away.
    fixtureConfig(*_store).weeklyNoticeSunday = c.seenToday ? dateKey(_now) : "2025-03-09";
    auto shell = makeShell();
    EXPECT_EQ(shell->bannerShown(), c.shown) << c.what;
  }
}

TEST_F(Shell, TappingTheBannerOpensTheWeekAndHidesItForTheDay) {
  signIn();
  _now = kSunday;
  auto shell = makeShell();
  ASSERT_TRUE(shell->bannerShown());
  EXPECT_EQ(shell->weeklyBanner()->text(), "本周小结已生成，看看这周的变化");
  QTest::mouseClick(shell->weeklyBanner(), Qt::LeftButton);
  EXPECT_EQ(shell->section(), NavSection::weekly);
  EXPECT_EQ(pageName(*shell), "本周小结");
  EXPECT_FALSE(shell->bannerShown());
  // The tap is remembered as the date of the day, not as a flag, so it stops counting once the
  // date is another one.
  EXPECT_EQ(_store->config.weeklyNoticeSunday, "2025-03-16");
  // The new date is marked for saving but has not been written yet at this point.
  EXPECT_TRUE(_store->configDirty());
  // 10:00 plus 10 hours is 20:00, still 16 March, so the stored date still matches.
  _now += hours(10);  // later the same day
  shell->refresh();
  EXPECT_FALSE(shell->bannerShown());
}

// Hovers w until its tooltip shows; the text on screen as a reader of it gets it (what
// markup renders to, when the tooltip takes it as rich text); "" when none shows.
QString shownToolTip(QWidget* w) {
  QToolTip::hideText();
  const QPoint at = w->rect().center();
  // Sends the tooltip event itself, so the test does not depend on the mouse position or the hover
  // delay.
  QHelpEvent hover(QEvent::ToolTip, at, w->mapToGlobal(at));
  QApplication::sendEvent(w, &hover);
  QLabel* tip = nullptr;
  (void)QTest::qWaitFor(
      [&] {
        // Qt shows tooltips in a private top-level class, so it can only be recognised by its
        // class name. A label that exists but is hidden does not count.
        for (QWidget* top : QApplication::topLevelWidgets())
          if (top->inherits("QTipLabel") && top->isVisible()) tip = qobject_cast<QLabel*>(top);
        return tip != nullptr;
      },
      2000);
  // Reached only after the full 2 seconds, so checking that no tooltip appears is slow.
  if (!tip) return {};
  QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(tip);
  const QString shown = reader ? reader->text(QAccessible::Name) : QStringLiteral("(no interface)");
  QToolTip::hideText();
  return shown;
}

// The three blocks build a shell each, over the same store: signed out, signed in without a
// nickname, then signed in with one.
TEST_F(Shell, AccountCardLooks) {
  {
    auto shell = makeShell();
    AccountCard* card = shell->accountCard();
    EXPECT_EQ(card->look(), AccountCard::Look::signedOut);
    EXPECT_EQ(card->titleText(), "未登录");
    EXPECT_EQ(card->subtitleText(), "点击登录 / 注册");
    EXPECT_EQ(card->toolTip(), "");
    // Open, the card has no tooltip since its text is readable; collapsed, the tooltip takes over
    // that job.
    QTest::mouseClick(shell->collapseButton(), Qt::LeftButton);
    EXPECT_EQ(shownToolTip(card), "登录 / 注册");
  }
  {
    // An empty nickname falls back to a fixed title and "?" in the disc, while the cloud id fills
    // the second line.
    signIn(true, "");
    auto shell = makeShell();
    AccountCard* card = shell->accountCard();
    EXPECT_EQ(card->look(), AccountCard::Look::initial);
    EXPECT_EQ(card->titleText(), "已登录");
    EXPECT_EQ(card->discText(), "?");
    EXPECT_EQ(card->subtitleText(), "a1b2c3");
  }
  {
    signIn(true, "alice");
    auto shell = makeShell();
    EXPECT_EQ(shell->accountCard()->discText(), "a");  // not changed in case
    // Angle brackets are ordinary characters in a nickname. Both the card and, further down, the
    // tooltip must show them instead of bold text.
    fixtureConfig(*_store).nickname = "<b>黑体</b>";
    shell->refresh();
    EXPECT_EQ(shell->accountCard()->titleText(), "<b>黑体</b>");  // plain text
    QTest::mouseClick(shell->collapseButton(), Qt::LeftButton);
    // The tooltip shows the nickname as written, not as markup.
    EXPECT_EQ(shownToolTip(shell->accountCard()), "<b>黑体</b>");
    // Setting a version above zero moves the card from the initial to the picture. The frame's
    // name becomes part of the resource path: "quillo" gives ":/assets/frames/quillo.png".
    fixtureConfig(*_store).avatarVersion = 2;
    fixtureConfig(*_store).frame = "quillo";
    shell->refresh();
    EXPECT_EQ(shell->accountCard()->look(), AccountCard::Look::picture);
    ASSERT_TRUE(shell->accountCard()->avatar()->isVisibleTo(shell.get()));
    EXPECT_EQ(shell->accountCard()->avatar()->framePicture(), ":/assets/frames/quillo.png");
  }
}

TEST_F(Shell, ThemeAndCollapseButtons) {
  // The label names the look a click leads to, not the present one. Following the system is
  // labelled like light.
  const std::pair<ThemeMode, QString> modes[] = {{ThemeMode::light, "深色外观"},
                                                 {ThemeMode::system, "深色外观"},
                                                 {ThemeMode::dark, "浅色外观"}};
  for (const auto& [mode, text] : modes) {
    _themeMode = mode;
    auto shell = makeShell();
    EXPECT_EQ(shell->themeButton()->label(), text);
    QTest::mouseClick(shell->themeButton(), Qt::LeftButton);
  }
  // One callback for each of the three modes; the shell passes the wish on through onToggleTheme.
  EXPECT_EQ(_toggles, 3);

  auto shell = makeShell();
  // The sidebar may hold other elided labels, so group titles are told apart by their accessible
  // role of heading.
  const auto groupTitlesShown = [&] {
    QStringList out;
    for (auto* title : shell->sidebar()->findChildren<ElidedLabel*>())
      if (title->isVisibleTo(shell.get()) &&
          QAccessible::queryAccessibleInterface(title)->role() == QAccessible::Heading)
        out << title->text();
    return out;
  };
  EXPECT_EQ(shell->sidebar()->width(), 196);
  EXPECT_EQ(groupTitlesShown(), QStringList({"常规", "鼠标", "其他"}));
  EXPECT_EQ(shell->navRow(NavSection::history)->toolTip(), "");
  QTest::mouseClick(shell->collapseButton(), Qt::LeftButton);
  EXPECT_TRUE(shell->collapsed());
  EXPECT_EQ(shell->sidebarAnimation()->duration(), 160);
  // Jumps to the end of the 160 ms animation, so the final width can be read without waiting.
  shell->sidebarAnimation()->setCurrentTime(160);
  EXPECT_EQ(shell->sidebar()->width(), 62);
  EXPECT_TRUE(groupTitlesShown().isEmpty());
  // Collapsed, the row's name moves into its tooltip, which was empty while the sidebar was open.
  EXPECT_EQ(shell->navRow(NavSection::history)->toolTip(), "历史");
  EXPECT_EQ(shell->collapseButton()->label(), "收起侧栏");
  QTest::mouseClick(shell->collapseButton(), Qt::LeftButton);
  shell->sidebarAnimation()->setCurrentTime(160);
  EXPECT_EQ(shell->sidebar()->width(), 196);
}

// The same card opens the sign-in when signed out and the profile when signed in. The fakes
// capture answer by reference, so changing it between clicks changes what the next dialog returns.
TEST_F(Shell, AccountDialogsAndTheirAftermath) {
  int auths = 0, profiles = 0;
  bool answer = true;
  _dialogs.onSignIn = [&](bool expired) -> QCoro::Task<bool> {
    ++auths;
    // A sign-in the user asks for by clicking must not be presented as an expired session.
    EXPECT_FALSE(expired);
    co_return answer;
  };
  _dialogs.onProfile = [&]() -> QCoro::Task<bool> {
    ++profiles;
    co_return answer;
  };
  auto shell = makeShell();
  QTest::mouseClick(shell->accountCard(), Qt::LeftButton);
  EXPECT_EQ(auths, 1);
  EXPECT_EQ(_configChanged, 0) << "a sign-in settles through the session, not the shell";
  // The fake dialog writes no token, so the sign-in is done by hand. The shell is not refreshed:
  // the next click has to go by the config as it is then.
  signIn();
  const int calls = _noticeCalls;
  QTest::mouseClick(shell->accountCard(), Qt::LeftButton);
  EXPECT_EQ(profiles, 1);
  EXPECT_EQ(_configChanged, 1);        // the profile changed
  EXPECT_EQ(_noticeCalls, calls + 1);  // the counts after the dialog
  answer = false;
  // The profile dialog opens again, but its false means nothing was saved, so onConfigChanged
  // stays at one call.
  QTest::mouseClick(shell->accountCard(), Qt::LeftButton);
  EXPECT_EQ(profiles, 2);
  EXPECT_EQ(_configChanged, 1);  // nothing saved
}

TEST_F(Shell, AccountRefreshSavesAndShowsTheNewProfile) {
  signIn(true, "旧名字");
  // Installed before the shell is made, since the shell asks for the account by itself. The fake
  // changes the store, marks it and answers true; saving and showing the name is left to the
  // shell.
  shellCloudHooks().syncAccountFromCloud = [](Guarded<OdrixStore> s) -> QCoro::Task<bool> {
    fixtureConfig(*s).nickname = "新名字";
    s->markConfigDirty();
    co_return true;
  };
  auto shell = makeShell();
  // The answer and the save do not happen within the call that builds the shell, hence the wait of
  // up to 3 seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return shell->accountCard()->titleText() == "新名字"; }, 3000));
  EXPECT_FALSE(_store->configDirty());  // saved
}

TEST_F(Shell, AnswersAfterTheShellIsGoneChangeNothing) {
  signIn();
  // Starts from a saved store, so that a dirty config at the end can only come from the late
  // answers.
  ASSERT_TRUE(runTask(_store->save()).ok());
  ManualClock clock;
  int answered = 0;
  shellCloudHooks().unreadNotifications = [&](QString) -> QCoro::Task<std::optional<int>> {
    // The answer waits on the manual clock, so it cannot arrive before the test moves that clock
    // by 20 ms.
    co_await sleepOn(clock.deadlines(), 20ms);
    ++answered;
    co_return 9;
  };
  shellCloudHooks().syncAccountFromCloud = [&](Guarded<OdrixStore>) -> QCoro::Task<bool> {
    co_await sleepOn(clock.deadlines(), 20ms);
    ++answered;
    co_return true;  // "changed": a shell still there would mark and save the profile
  };
  auto shell = makeShell();
  // Destroyed while both requests are still pending.
  shell.reset();
  advanceAndSettle(clock, 20ms);
  EXPECT_EQ(answered, 2) << "both answers came after the shell was gone";
  // Messages are asked for after the notices have answered, so a call here would mean the refresh
  // carried on past its destroyed shell.
  EXPECT_EQ(_messageCalls, 0) << "the unread refresh went on without its shell";
  EXPECT_FALSE(_store->configDirty());
  EXPECT_EQ(_configChanged, 0);
}

}  // namespace

// Signed in with the cloud on (friends and bell in the foot), the whole sidebar fits the
// default 1100 × 720 window: its list does not scroll, the last entry shows whole.
TEST_F(Shell, TheSidebarFitsTheDefaultWindowWithoutScrolling) {
  signIn();
  auto shell = makeShell();
  auto* list = shell->sidebar()->findChild<QScrollArea*>();
  ASSERT_NE(list, nullptr);
  // A scroll bar with a maximum of 0 has nowhere to go, so the list's content fits its view.
  EXPECT_EQ(list->verticalScrollBar()->maximum(), 0);
  SidebarButton* last = shell->navRow(NavSection::about);
  // The row's rectangle in the viewport's coordinates; it must lie wholly inside, not merely
  // overlap.
  const QRect shown = QRect(last->mapTo(list->viewport(), QPoint(0, 0)), last->size());
  EXPECT_TRUE(list->viewport()->rect().contains(shown));
}

namespace {

// Counts the paints a widget gets.
struct PaintCount : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    // False lets the event go on to the widget, so counting does not stop it from painting.
    return false;
  }
};

}  // namespace

// A tick hands the shell the same theme with each refresh: what the movement changed paints
// again, the sidebar (signed in, its account card and badges unchanged) does not; a real
// backdrop or theme-mode change still repaints the sidebar whole.
TEST_F(Shell, ATickRepaintsWhatChangedAndThemeChangesRepaintTheSidebar) {
  signIn();
  _messages = 3;
  ShellArgs args;
  args.buildPage = &buildPage;
  args.dialogs = _dialogs.guard();
  args.store = _store.get();
  args.themeMode = ThemeMode::light;
  args.palette = AppPalette::classic;
  args.initialSection = NavSection::overview;
  // Built through makeShellScreen() rather than makeShell(), because the theme is handed over by
  // the screen's setTheme.
  ShellScreen screen = makeShellScreen(args, nullptr);
  // The screen was made without a parent, so the test has to own the widget.
  std::unique_ptr<QWidget> owner(screen.widget);
  auto& shell = *static_cast<AppShell*>(screen.widget);
  shell.resize(1100, 720);
  shell.show();
  // Repeats one update in order: theme, refresh, then the event loop, where the requested paints
  // are delivered and can be counted.
  const auto tick = [&](ThemeMode mode, bool mica) {
    screen.setTheme(mode, AppPalette::classic, mica);
    screen.refresh();
    QCoreApplication::processEvents();
  };
  tick(ThemeMode::light, false);  // the first, as the root gives it right after building
  auto* page = qobject_cast<OverviewPage*>(shell.currentPage());
  ASSERT_NE(page, nullptr);
  QCoreApplication::processEvents();  // the unread counts answered
  auto* friends = shell.findChild<SidebarButton*>(QStringLiteral("friendsButton"));
  ASSERT_NE(friends, nullptr);
  ASSERT_EQ(friends->badgeText(), QStringLiteral("3"));
  auto* sidebar = shell.findChild<QWidget*>(QStringLiteral("sidebar"));
  ASSERT_NE(sidebar, nullptr);
  PaintCount sidebarPaints, ringPaints;
  // The filters go in after the first tick and the unread answers, so the paints of building the
  // shell are not counted.
  sidebar->installEventFilter(&sidebarPaints);
  page->ring()->installEventFilter(&ringPaints);

  // New movement gives the ring something to paint, while nothing the sidebar shows has changed.
  _store->ingest(120, 120 * 400 / 2.54, {.at = _now});
  tick(ThemeMode::light, false);
  EXPECT_GT(ringPaints.paints, 0);
  EXPECT_EQ(sidebarPaints.paints, 0);
  // The same theme with nothing new in the store must leave the sidebar alone too.
  tick(ThemeMode::light, false);
  EXPECT_EQ(sidebarPaints.paints, 0);
  // What does change in the sidebar paints again: a new nickname, a new unread count.
  PaintCount cardPaints, friendsPaints;
  shell.findChild<AccountCard*>()->installEventFilter(&cardPaints);
  friends->installEventFilter(&friendsPaints);
  fixtureConfig(*_store).nickname = "小红";
  tick(ThemeMode::light, false);
  EXPECT_GT(cardPaints.paints, 0);
  // The nickname concerns the card alone, so the friends button beside it must not paint.
  EXPECT_EQ(friendsPaints.paints, 0);
  _messages = 5;
  shell.periodicRefresh();
  QCoreApplication::processEvents();
  tick(ThemeMode::light, false);
  EXPECT_EQ(friends->badgeText(), QStringLiteral("5"));
  EXPECT_GT(friendsPaints.paints, 0);
  // Back to zero, so the next counts belong to the backdrop changes alone.
  sidebarPaints.paints = 0;

  tick(ThemeMode::light, true);
  EXPECT_GT(sidebarPaints.paints, 0);
  sidebarPaints.paints = 0;
  // Repeating the same backdrop must not repaint; it is the change of value that does, as the next
  // tick back to false shows.
  tick(ThemeMode::light, true);
  EXPECT_EQ(sidebarPaints.paints, 0);
  tick(ThemeMode::light, false);
  EXPECT_GT(sidebarPaints.paints, 0);
  // The mode turns the theme button's icon and text.
  auto* themeButton = shell.findChild<SidebarButton*>(QStringLiteral("themeButton"));
  ASSERT_NE(themeButton, nullptr);
  const QString before = themeButton->label();
  tick(ThemeMode::dark, false);
  EXPECT_NE(themeButton->label(), before);
}
