// Each screen opened in turn and its accessibility tree walked from the window: every
// control a person can act on must be in the tree with a role that fits, a name, its
// checked state when it is checkable, and a way to reach it by keyboard; every action its
// interface offers must do what a click or its key does; Tab follows the reading order and
// Esc closes the topmost dialog.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>

#include "data/cloud.h"
#include "data/store.h"
#include "support/config_door.h"
#include "support/fake_cloud_service.h"
#include "support/fake_dialogs.h"
#include "support/run_task.h"
#include "support/spin_until.h"
#include "support/ui_app.h"
#include "ui/app_root/cloud_shell_hooks.h"
#include "ui/app_root/page_factory.h"
#include "ui/cloud/auth_dialog.h"
#include "ui/cloud/profile_dialog.h"
#include "ui/cloud/sessions_page.h"
#include "ui/first_run/big_choice.h"
#include "ui/first_run/onboarding_page.h"
#include "ui/first_run/privacy_gate_page.h"
#include "ui/open_external_link.h"
#include "ui/pages/history_page.h"
#include "ui/pages/journey_leg_dialog.h"
#include "ui/settings/settings_parts.h"
#include "ui/settings/settings_platform.h"
#include "ui/shell/account_card.h"
#include "ui/shell/app_shell.h"
#include "ui/shell/cloud_hooks.h"
#include "ui/shell/nav_entries.h"
#include "ui/shell/sidebar_button.h"
#include "ui/widgets/activatable.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/choice_chip.h"
#include "ui/widgets/dialog_host.h"
#include "ui/widgets/full_window_route.h"
#include "ui/widgets/safe_alert_dialog.h"

namespace {

// Controls a person acts on: what takes focus, every button, and painted controls that
// show the hand cursor because they handle clicks.
bool actionable(QWidget* w) {
  if (qobject_cast<QAbstractScrollArea*>(w) || qobject_cast<QScrollBar*>(w)) return false;
  if (w->inherits("QAbstractScrollAreaViewport") || w->objectName() == "qt_scrollarea_viewport")
    return false;
  if (qobject_cast<QAbstractButton*>(w)) return true;
  if (w->focusPolicy() & Qt::TabFocus) return true;
  return w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::PointingHandCursor;
}

bool fittingRole(QAccessible::Role r) {
  switch (r) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::PageTab:
    case QAccessible::PageTabList:
    case QAccessible::ListItem:
    case QAccessible::List:
    case QAccessible::Link:
    case QAccessible::ButtonMenu:
    case QAccessible::Table:
    case QAccessible::Cell:
      return true;
    default:
      return false;
  }
}

void collect(QAccessibleInterface* iface, QHash<QObject*, QAccessibleInterface*>& out,
             int depth = 0) {
  if (!iface || !iface->isValid() || depth > 64) return;
  if (QObject* o = iface->object()) out.insert(o, iface);
  for (int i = 0; i < iface->childCount(); ++i) collect(iface->child(i), out, depth + 1);
}

// The shared controls that show a selection (segments, navigation rows, chips).
bool selectionControl(QAbstractButton* b) {
  for (const char* c : {"SegmentButton", "SidebarButton", "ChoiceChip"})
    if (b->inherits(c)) return true;
  return false;
}

bool checkedInTree(QWidget* w) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
  return iface && iface->state().checked;
}

bool insideItemView(QWidget* w) {
  for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
    if (qobject_cast<QAbstractItemView*>(p)) return true;
  return false;
}

bool insideClass(QWidget* w, const QStringList& classes) {
  for (QWidget* p = w; p; p = p->parentWidget())
    for (const QString& c : classes)
      if (p->inherits(c.toLatin1().constData())) return true;
  return false;
}

QString describe(QWidget* w) {
  QString path;
  for (QWidget* p = w; p; p = p->parentWidget()) {
    path.prepend(QString::fromLatin1(p->metaObject()->className()) +
                 (p->objectName().isEmpty() ? QString() : "#" + p->objectName()) + "/");
    if (path.count('/') >= 4) break;
  }
  return path;
}

// What is wrong with the controls of window, one line each (empty when all is well).
// skip: classes whose controls (and their children) another change is reworking.
QStringList audit(QWidget* window, const QStringList& skip = {}) {
  QHash<QObject*, QAccessibleInterface*> tree;
  collect(QAccessible::queryAccessibleInterface(window), tree);
  QStringList faults;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(window) || !actionable(w) || insideClass(w, skip)) continue;
    // A wider target for a control inside it, which takes its focus: that control is checked.
    if (w->focusProxy() && w->isAncestorOf(w->focusProxy())) continue;
    const QString who = describe(w);
    QAccessibleInterface* iface = tree.value(w);
    if (!iface) {
      faults << who + ": not in the accessibility tree";
      continue;
    }
    // A focusable container (a page's keyboard target) needs a name, not a control's role.
    const bool container = !qobject_cast<QAbstractButton*>(w) &&
                           std::any_of(w->children().begin(), w->children().end(),
                                       [](QObject* c) {
                                         return c->isWidgetType() &&
                                                !static_cast<QWidget*>(c)->isWindow() &&
                                                static_cast<QWidget*>(c)->isVisible();
                                       }) &&
                           w->focusPolicy() != Qt::NoFocus && !w->testAttribute(Qt::WA_SetCursor);
    if (!container && !fittingRole(iface->role()))
      faults << who + QStringLiteral(": role %1").arg(int(iface->role()));
    if (iface->text(QAccessible::Name).trimmed().isEmpty()) faults << who + ": no name";
    auto* b = qobject_cast<QAbstractButton*>(w);
    if (b && selectionControl(b) && !b->isCheckable()) faults << who + ": selection not reported";
    if (b && b->isCheckable()) {
      const QAccessible::State s = iface->state();
      if (!s.checkable || bool(s.checked) != b->isChecked())
        faults << who + ": checked state not reported";
    }
    if (!(w->focusPolicy() & Qt::TabFocus) && !insideItemView(w))
      faults << who + ": not reachable by Tab";
  }
  return faults;
}

void settle(int ms = 150) { QTest::qWait(ms); }

// ---- acting through the accessibility interface only, as an assistive tool does

QAccessibleActionInterface* actionsOf(QObject* o) {
  QAccessibleInterface* iface = o ? QAccessible::queryAccessibleInterface(o) : nullptr;
  return iface && iface->isValid() ? iface->actionInterface() : nullptr;
}

QStringList actionNames(QObject* o) {
  QAccessibleActionInterface* a = actionsOf(o);
  return a ? a->actionNames() : QStringList();
}

QString nameOf(QObject* o) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(o);
  return iface ? iface->text(QAccessible::Name) : QString();
}

// Runs one action the control offers, then lets what it started run; false when the
// control does not offer it.
bool act(QObject* o, const QString& action) {
  QAccessibleActionInterface* a = actionsOf(o);
  if (!a || !a->actionNames().contains(action)) return false;
  a->doAction(action);
  spinRounds(4);
  return true;
}

void treeInOrder(QAccessibleInterface* iface, QList<QPointer<QWidget>>& out, int depth = 0) {
  if (!iface || !iface->isValid() || depth > 64) return;
  if (QObject* o = iface->object(); o && o->isWidgetType()) out << static_cast<QWidget*>(o);
  for (int i = 0; i < iface->childCount(); ++i) treeInOrder(iface->child(i), out, depth + 1);
}

// The widgets of window's accessibility tree, shown ones only, in the tree's order.
QList<QPointer<QWidget>> treeWidgets(QWidget* window) {
  QList<QPointer<QWidget>> all, shown;
  treeInOrder(QAccessible::queryAccessibleInterface(window), all);
  for (const QPointer<QWidget>& w : all)
    if (w && w != window && w->isVisibleTo(window)) shown << w;
  return shown;
}

// The shown control of window's tree with this accessible name (and class), or none.
QWidget* named(QWidget* window, const QString& name, const char* cls = "QWidget") {
  for (const QPointer<QWidget>& w : treeWidgets(window))
    if (w->inherits(cls) && nameOf(w) == name) return w;
  return nullptr;
}

bool holdsFocus(QWidget* w) {
  QWidget* f = QApplication::focusWidget();
  return f && w && (f == w || f == w->focusProxy());
}

QString who(QWidget* w) { return describe(w) + " \"" + nameOf(w) + "\""; }

// A screen the action walk opens, and opens again when an action ended it (a dialog closed,
// the account signed out, the guide moved to another step).
struct Screen {
  QString name;
  std::function<QWidget*()> open;  // (re)opens it; the window that holds it
  std::function<bool()> intact;    // still as open() left it (else restore, else open again)
  QStringList skip = {};           // classes another change is reworking
  std::function<void()> restore = {};
  // Controls that several screens share (the sidebar): acted on once for all of them.
  std::function<bool(QWidget*)> shared = {};
};

// Every action of every control in the screen's tree, invoked through the accessibility
// interface only: press and toggle run a button's click once (its own handler, as a click
// does), a chosen choice stays chosen, set focus gives the control the keyboard focus, and
// a control a person acts on offers an action at all. After each action whatever it opened
// over the window closes and the screen is made whole again; controls a press rebuilt are
// known again by path and name and not acted on twice.
QStringList walkActions(const Screen& screen, QSet<QString>& sharedDone) {
  QStringList faults;
  QSet<QString> own;
  QPointer<QWidget> window = screen.open();
  // What the screen shows over the window when opened (the dialog under test) stays.
  QList<QPointer<QWidget>> base;
  const auto takeBase = [&] {
    base.clear();
    for (QWidget* d : DialogHost::openDialogs(window)) base << d;
    for (auto* r : window->findChildren<FullWindowRoute*>(Qt::FindDirectChildrenOnly)) base << r;
  };
  // Closes what an action opened over the window, also what opened late (after a wait).
  const auto closeOpened = [&](int passes) {
    for (int pass = 0; pass < passes && window; ++pass) {
      if (pass) settle(10);
      for (auto* route : window->findChildren<FullWindowRoute*>(Qt::FindDirectChildrenOnly))
        if (!base.contains(route)) route->goBack();
      for (QWidget* d : DialogHost::openDialogs(window))
        if (!base.contains(d)) DialogHost::close(d);
      spinRounds();
    }
  };
  takeBase();
  for (int round = 0; round < 3000 && window; ++round) {
    QPointer<QWidget> target;
    QString action, key;
    for (const QPointer<QWidget>& w : treeWidgets(window)) {
      if (!w || insideClass(w, screen.skip)) continue;
      QSet<QString>& done = screen.shared && screen.shared(w) ? sharedDone : own;
      const QString id = who(w);
      const QStringList names = actionNames(w);
      if (names.isEmpty()) {
        const bool wider = w->focusProxy() && w->isAncestorOf(w->focusProxy());
        if (actionable(w) && w->isEnabled() && !wider && !done.contains(id)) {
          done << id;
          faults << id + ": offers no action";
        }
        continue;
      }
      for (const QString& a : names) {
        if (done.contains(id + "|" + a)) continue;
        target = w;
        action = a;
        key = id + "|" + a;
        break;
      }
      if (target) break;
    }
    if (!target) break;
    (screen.shared && screen.shared(target) ? sharedDone : own) << key;
    const QString id = who(target);
    closeOpened(1);
    if (!target) continue;
    if (action == QAccessibleActionInterface::setFocusAction()) {
      act(target, action);
      // A dialog an earlier press opened late (after its own wait) rightly takes the
      // keyboard: close it and ask again.
      if (target && target->isVisible() && !holdsFocus(target)) {
        closeOpened(2);
        if (target) act(target, action);
      }
      if (target && target->isVisible() && !holdsFocus(target))
        faults << id + ": set focus left it on " +
                      (QApplication::focusWidget() ? who(QApplication::focusWidget()) : "nothing");
    } else {
      QPointer<QAbstractButton> b = qobject_cast<QAbstractButton*>(target.data());
      int clicks = 0;
      if (b) QObject::connect(b, &QAbstractButton::clicked, b, [&clicks] { ++clicks; });
      const bool chosen = b && selectionControl(b) && b->isChecked();
      act(target, action);
      if (b) QObject::disconnect(b, &QAbstractButton::clicked, b, nullptr);
      if (b && clicks != 1)
        faults << id + QStringLiteral(": %1 ran the click %2 times").arg(action).arg(clicks);
      if (chosen && b && !b->isChecked()) faults << id + ": " + action + " unchose it";
    }
    if (!window) break;
    closeOpened(2);
    if (!screen.intact() && screen.restore) {
      screen.restore();
      spinRounds();
    }
    if (!screen.intact()) {
      window = screen.open();
      takeBase();
    }
  }
  return faults;
}

class Accessibility : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureUiApp();
    ASSERT_TRUE(_cloud.start());
    auto opened = runTask(OdrixStore::open(_dir.path()));
    ASSERT_TRUE(opened.ok()) << opened.what();
    _store = std::move(*opened.value);
    fixtureConfig(*_store).deviceId = "dev-1";
    _cloud.addAccount("anna", "password1", "ANNA-2345");
    _cloud.addNotification("ANNA-2345", "欢迎来到排行榜");
    shellCloudHooks() = placeholderCloudHooks();
    // What the walk presses reaches no file dialog, file manager or browser.
    SettingsPlatform& p = SettingsPlatform::current();
    p.chooseFolder = [](QWidget*, QString) -> QCoro::Task<std::optional<QString>> {
      co_return std::nullopt;
    };
    p.chooseSaveFile = [](QWidget*, QString) -> QCoro::Task<std::optional<QString>> {
      co_return std::nullopt;
    };
    p.chooseOpenFile = [](QWidget*) -> QCoro::Task<std::optional<QString>> {
      co_return std::nullopt;
    };
    p.chooseAvatarFile = [](QWidget*) -> QCoro::Task<std::optional<QString>> {
      co_return std::nullopt;
    };
    p.openFolder = [](const QString&) -> std::optional<QString> { return std::nullopt; };
    p.shareFile = [](const QString&, const QString&, const QString&) { return false; };
    p.openPrivacyPolicy = [](QWidget*) {};
    setExternalLinkOpenerForTesting([](const QUrl&) { return true; });
  }
  void TearDown() override {
    _screen.reset();
    spinRounds();
    SettingsPlatform::current() = SettingsPlatform::defaults();
    setExternalLinkOpenerForTesting({});
    shellCloudHooks() = placeholderCloudHooks();
    CloudApi::resetEndpoint();
  }
  void signIn() {
    fixtureConfig(*_store).cloudToken = _cloud.signIn("ANNA-2345", "dev-1");
    fixtureConfig(*_store).cloudEnabled = true;
    fixtureConfig(*_store).cloudId = "ANNA-2345";
    fixtureConfig(*_store).cloudAccount = "anna";
    fixtureConfig(*_store).nickname = "小明";
  }
  // Shows body as a window of its own.
  static void showWindow(QWidget* body, QSize size = {900, 760}) {
    body->resize(size);
    body->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(body));
    settle();
  }

  // ---- screens the action walk and the keyboard tests open (one at a time)

  // The settings page over the shell with every section built (the lower sections come
  // after the first frames); null when the shell shows none.
  QWidget* openSettingsWhole() {
    auto* shell = static_cast<AppShell*>(openShell(NavSection::settings, false));
    QWidget* page = shell->currentPage();
    for (int i = 0; page && i < 5; ++i) {
      page->grab();
      settle(50);
    }
    return page;
  }

  QWidget* openShell(NavSection section, bool signedIn) {
    _screen.reset();
    if (signedIn) signIn();
    ShellArgs args;
    args.buildPage = &buildPage;
    // The account card opens the real dialogs over the shell, as the root's would.
    _dialogs.onSignIn = [this](bool expired) {
      return showAuthDialog(QPointer<QWidget>(_screen.get()), *_store, nullptr, expired);
    };
    _dialogs.onProfile = [this] {
      return showProfileDialog(QPointer<QWidget>(_screen.get()), nullptr, *_store);
    };
    args.dialogs = _dialogs.guard();
    args.store = _store.get();
    args.themeMode = ThemeMode::light;
    args.initialSection = section == NavSection::friends ? NavSection::overview : section;
    auto* shell = new AppShell(args);
    _screen.reset(shell);
    showWindow(shell, {1100, 720});
    if (section == NavSection::friends) {
      shell->friendsButton()->click();
      settle(300);
    }
    return shell;
  }
  // Back to section with the sidebar open, the way a person goes back.
  void backToSection(NavSection section) {
    auto* shell = qobject_cast<AppShell*>(_screen.get());
    if (!shell) return;
    if (shell->collapsed()) {
      shell->collapseButton()->click();
      shell->sidebarAnimation()->setCurrentTime(shell->sidebarAnimation()->duration());
    }
    if (shell->section() != section)
      (section == NavSection::friends ? shell->friendsButton() : shell->navRow(section))->click();
  }
  // The shell still shows section with the sidebar open, else it is opened again.
  bool shellIntact(NavSection section, bool signedIn) {
    auto* shell = qobject_cast<AppShell*>(_screen.get());
    return shell && shell->section() == section && !shell->collapsed() &&
           isSignedIn(_store->config) == signedIn;
  }
  QWidget* openOnboarding(int step) {
    _screen.reset();
    auto* page = new OnboardingPage(_store.get(), [](bool) {});
    _screen.reset(page);
    showWindow(page);
    for (int i = 0; i < step; ++i) {
      page->findChild<QAbstractButton*>("onboardingForwardButton")->click();
      settle(50);
    }
    return page;
  }
  // A window with a dialog shown over it the way the program shows it.
  QWidget* openOver(const std::function<void(QWidget*)>& show) {
    _screen.reset();
    auto* host = new QWidget;
    _screen.reset(host);
    showWindow(host, {900, 820});
    show(host);
    EXPECT_TRUE(spinUntil([&] { return !DialogHost::openDialogs(host).isEmpty(); }));
    settle(300);
    return host;
  }
  QWidget* openProfile() {
    signIn();
    return openOver([this](QWidget* host) { showProfileDialog(host, nullptr, *_store); });
  }
  QWidget* openSignIn() {
    return openOver([this](QWidget* host) { showAuthDialog(host, *_store, nullptr, false); });
  }
  QWidget* openRegistration() {
    QWidget* host = openSignIn();
    if (auto* dialog = host->findChild<AuthDialog*>()) dialog->setRegistering(true);
    settle();
    return host;
  }
  bool registrationIntact() const {
    auto* dialog = _screen ? _screen->findChild<AuthDialog*>() : nullptr;
    return dialogIntact() && dialog && dialog->registering();
  }
  QWidget* openNotifications() {
    signIn();
    return openOver(
        [this](QWidget* host) { shellCloudHooks().showNotifications(host, _store.get()); });
  }
  QWidget* openCustomDestination() {
    return openOver([this](QWidget* host) { showCustomLegDialog(host, _store.get()); });
  }
  QWidget* openDatePicker() {
    return openOver([](QWidget* host) {
      const QDateTime first(QDate(2024, 4, 2), QTime(0, 0));
      const QDateTime last(QDate(2024, 5, 15), QTime(0, 0));
      auto* picker = new DatePickerDialog(last, first, last, QDate(2024, 5, 15));
      SafeAlertDialog::open(host, picker->frame());
    });
  }
  // The login devices page over a window, loaded.
  QWidget* openDevices() {
    _screen.reset();
    signIn();
    auto* host = new QWidget;
    _screen.reset(host);
    showWindow(host, {900, 820});
    SessionsPage::open(host, _store->config.cloudToken, *_store, [] {});
    EXPECT_TRUE(spinUntil([&] {
      auto* page = host->findChild<SessionsPage*>();
      return page && !page->loading();
    }));
    settle(300);
    return host;
  }
  bool devicesIntact() const {
    return _screen && _screen->findChild<FullWindowRoute*>() &&
           DialogHost::openDialogs(_screen.get()).isEmpty();
  }
  bool dialogIntact() const {
    return _screen && DialogHost::openDialogs(_screen.get()).size() == 1;
  }

  FakeCloudService _cloud;
  QTemporaryDir _dir;
  std::unique_ptr<OdrixStore> _store;
  FakeDialogs _dialogs;
  std::unique_ptr<QWidget> _screen;
};

TEST_F(Accessibility, EveryShellSection) {
  signIn();
  ShellArgs args;
  args.buildPage = &buildPage;
  args.store = _store.get();
  args.themeMode = ThemeMode::light;
  args.initialSection = NavSection::overview;
  AppShell shell(args);
  showWindow(&shell, {1100, 720});
  for (const NavGroup& g : navGroups()) {
    for (const NavEntry& e : g.entries) {
      shell.navRow(e.section)->click();
      settle(300);
      // The shown section is the one row reported checked, also after a second tap.
      for (const NavGroup& og : navGroups())
        for (const NavEntry& o : og.entries)
          EXPECT_EQ(checkedInTree(shell.navRow(o.section)), o.section == e.section)
              << o.label.toStdString();
      EXPECT_EQ(audit(&shell), QStringList()) << e.label.toStdString();
    }
  }
  // The friends page's rows are being reworked on their own.
  shell.friendsButton()->click();
  settle(300);
  EXPECT_EQ(audit(&shell, {"RowCard", "ChatHeader"}), QStringList()) << "好友";
  EXPECT_TRUE(checkedInTree(shell.friendsButton()));
  shell.friendsButton()->click();
  EXPECT_TRUE(checkedInTree(shell.friendsButton())) << "a tap on the shown section keeps it";
}

TEST_F(Accessibility, ConsentPage) {
  PrivacyGatePage page([] {}, [] {});
  showWindow(&page);
  EXPECT_EQ(audit(&page), QStringList());
}

TEST_F(Accessibility, EveryOnboardingStep) {
  OnboardingPage page(_store.get(), [](bool) {});
  showWindow(&page);
  for (int step = 0; step < 4; ++step) {
    EXPECT_EQ(audit(&page), QStringList()) << "step " << step;
    auto* forward = page.findChild<QAbstractButton*>("onboardingForwardButton");
    ASSERT_NE(forward, nullptr);
    if (step == 1) {
      // The manual entry row shows its field too.
      for (auto* b : page.findChildren<QAbstractButton*>())
        if (b->isVisible() && b->accessibleName() == QStringLiteral("我知道确切数值")) b->click();
      settle();
      EXPECT_EQ(audit(&page), QStringList()) << "manual entry";
    }
    if (step == 3) break;
    forward->click();
    settle(400);
  }
}

TEST_F(Accessibility, SignInAndRegistration) {
  AuthDialog dialog(*_store, false);
  showWindow(&dialog, {460, 720});
  EXPECT_EQ(audit(&dialog), QStringList()) << "sign-in";
  dialog.setRegistering(true);
  settle();
  EXPECT_EQ(audit(&dialog), QStringList()) << "registration";
}

TEST_F(Accessibility, ProfileDialog) {
  signIn();
  ::ProfileDialog dialog(*_store);
  showWindow(&dialog, {520, 820});
  settle(400);
  EXPECT_EQ(audit(&dialog), QStringList());
}

TEST_F(Accessibility, CustomDestinationDialog) {
  CustomLegDialog dialog(_store.get());
  showWindow(&dialog, {420, 640});
  EXPECT_EQ(audit(&dialog), QStringList());
}

TEST_F(Accessibility, DatePicker) {
  const QDateTime first(QDate(2024, 4, 2), QTime(0, 0));
  const QDateTime last(QDate(2024, 5, 15), QTime(0, 0));
  DatePickerDialog dialog(last, first, last, QDate(2024, 5, 15));
  showWindow(&dialog, {420, 520});
  EXPECT_EQ(audit(&dialog), QStringList());
}

// A painted control made activatable: a name given before still ends in a button, and
// Space, Enter and the assistive press act, but not while disabled nor with a modifier.
TEST_F(Accessibility, ActivatableControlActsByKeyAndByPress) {
  QWidget w;
  w.setAccessibleName(QStringLiteral("前往"));
  QAccessible::queryAccessibleInterface(&w);  // cached as a plain widget first
  int acted = 0;
  makeActivatable(&w, [&] { ++acted; });
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&w);
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->role(), QAccessible::Button);
  EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("前往"));
  EXPECT_TRUE(w.focusPolicy() & Qt::TabFocus);
  QTest::keyClick(&w, Qt::Key_Space);
  QTest::keyClick(&w, Qt::Key_Return);
  ASSERT_NE(iface->actionInterface(), nullptr);
  iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(acted, 3);
  QTest::keyClick(&w, Qt::Key_Space, Qt::ControlModifier);
  w.setEnabled(false);
  QTest::keyClick(&w, Qt::Key_Space);
  iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(acted, 3);
}

// The date grid by keyboard: the arrows move the chosen day across months, never past the
// first or last day with records.
TEST_F(Accessibility, DateGridMovesByArrowKeysWithinTheRange) {
  const QDateTime first(QDate(2024, 4, 29), QTime(0, 0));
  const QDateTime last(QDate(2024, 5, 15), QTime(0, 0));
  DatePickerDialog dialog(QDateTime(QDate(2024, 5, 2), QTime(0, 0)), first, last,
                          QDate(2024, 5, 15));
  showWindow(&dialog, {420, 520});
  QWidget* grid = dialog.grid();
  struct Case {
    Qt::Key key;
    QDate expected;
  };
  const Case cases[] = {
      {Qt::Key_Left, {2024, 5, 1}},   {Qt::Key_Left, {2024, 4, 30}},  // into April
      {Qt::Key_Up, {2024, 4, 30}},  // a week back is before the first
      {Qt::Key_Down, {2024, 5, 7}},   {Qt::Key_Down, {2024, 5, 14}},
      {Qt::Key_Right, {2024, 5, 15}}, {Qt::Key_Right, {2024, 5, 15}},  // past the last: stays
  };
  for (const Case& c : cases) {
    QTest::keyClick(grid, c.key);
    EXPECT_EQ(dialog.selected().date(), c.expected)
        << c.expected.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(dialog.viewMonth(), c.expected.month());
  }
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(grid);
  EXPECT_EQ(iface->text(QAccessible::Value), dialog.summaryText());
}

// The walk over every screen: signed out and signed in, each section; the consent page;
// each step of the guide; the account dialogs. The effects a person sees are checked
// below, per control that changes the screen.
TEST_F(Accessibility, EveryActionOfEveryScreenRunsTheClickOnce) {
  installCloudShellHooks();
  std::vector<Screen> screens;
  for (const bool in : {false, true}) {
    std::vector<NavSection> sections;
    for (const NavGroup& g : navGroups())
      for (const NavEntry& e : g.entries) sections.push_back(e.section);
    if (in) sections.push_back(NavSection::friends);
    for (const NavSection s : sections)
      screens.push_back({navLabel(s) + (in ? " (signed in)" : ""),
                         [this, s, in] { return openShell(s, in); },
                         [this, s, in] { return shellIntact(s, in); },
                         {"RowCard", "ChatHeader"},
                         [this, s] { backToSection(s); },
                         [this](QWidget* w) {
                           auto* shell = qobject_cast<AppShell*>(_screen.get());
                           return shell && shell->sidebar()->isAncestorOf(w);
                         }});
  }
  auto agreed = std::make_shared<bool>(false);
  screens.push_back({"consent",
                     [this, agreed] {
                       _screen.reset();
                       _screen =
                           std::make_unique<PrivacyGatePage>([agreed] { *agreed = true; }, [] {});
                       showWindow(_screen.get());
                       return _screen.get();
                     },
                     [] { return true; }});
  for (int step = 0; step < 4; ++step)
    screens.push_back({QStringLiteral("guide step %1").arg(step),
                       [this, step] { return openOnboarding(step); },
                       [this, step] {
                         auto* page = qobject_cast<OnboardingPage*>(_screen.get());
                         return page && page->step() == step;
                       }});
  screens.push_back(
      {"sign-in", [this] { return openSignIn(); }, [this] { return dialogIntact(); }});
  screens.push_back({"registration", [this] { return openRegistration(); },
                     [this] { return registrationIntact(); }});
  screens.push_back(
      {"profile", [this] { return openProfile(); }, [this] { return dialogIntact(); }});
  screens.push_back(
      {"login devices", [this] { return openDevices(); }, [this] { return devicesIntact(); }});
  screens.push_back(
      {"notifications", [this] { return openNotifications(); }, [this] { return dialogIntact(); }});
  screens.push_back({"custom destination", [this] { return openCustomDestination(); },
                     [this] { return dialogIntact(); }});
  screens.push_back(
      {"date picker", [this] { return openDatePicker(); }, [this] { return dialogIntact(); }});
  QSet<QString> sidebarDone[2];
  for (const Screen& screen : screens)
    EXPECT_EQ(walkActions(screen, sidebarDone[screen.name.contains("signed in")]), QStringList())
        << screen.name.toStdString();
}

// Pressed or toggled through the tree, each sidebar entry shows its page as a click does,
// and the entry of the shown page stays chosen.
TEST_F(Accessibility, SidebarEntriesShowTheirPageThroughEveryAction) {
  auto* shell = static_cast<AppShell*>(openShell(NavSection::about, false));
  for (const QString& action :
       {QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::toggleAction()}) {
    for (const NavGroup& g : navGroups()) {
      for (const NavEntry& e : g.entries) {
        SidebarButton* row = shell->navRow(e.section);
        const bool wasShown = shell->section() == e.section;
        EXPECT_TRUE(act(row, action))
            << e.label.toStdString() << " offers " << action.toStdString();
        settle(50);
        EXPECT_EQ(shell->section(), e.section)
            << e.label.toStdString() << " " << action.toStdString();
        EXPECT_TRUE(shell->currentPage() && shell->currentPage()->isVisible());
        EXPECT_TRUE(checkedInTree(row)) << e.label.toStdString() << (wasShown ? " again" : "");
        // What the page asks on showing (the cloud question) holds the window until closed.
        for (QWidget* d : DialogHost::openDialogs(shell)) DialogHost::close(d);
        spinRounds();
      }
    }
  }
  // Once more on the shown entry: it stays shown and chosen.
  act(shell->navRow(NavSection::about), QAccessibleActionInterface::pressAction());
  EXPECT_EQ(shell->section(), NavSection::about);
  EXPECT_TRUE(checkedInTree(shell->navRow(NavSection::about)));
}

// A chip of the guide's goal step stores its goal through press and through toggle; the
// chosen chip pressed again keeps the goal and stays chosen.
TEST_F(Accessibility, GoalChipsStoreTheirGoalThroughEveryAction) {
  QWidget* page = openOnboarding(2);
  struct Case {
    QString chip, action;
    double goalCm;
  };
  const Case cases[] = {
      {"2 公里", QAccessibleActionInterface::pressAction(), 200000},
      {"5 公里", QAccessibleActionInterface::toggleAction(), 500000},
      {"5 公里", QAccessibleActionInterface::pressAction(), 500000},
      {"不设目标", QAccessibleActionInterface::pressAction(), 0},
      {"500 米", QAccessibleActionInterface::toggleAction(), 50000},
  };
  for (const Case& c : cases) {
    QWidget* chip = named(page, c.chip, "QAbstractButton");
    ASSERT_NE(chip, nullptr) << c.chip.toStdString();
    EXPECT_TRUE(act(chip, c.action))
        << c.chip.toStdString() << " offers " << c.action.toStdString();
    EXPECT_EQ(_store->config.goalCm, c.goalCm) << c.chip.toStdString();
    EXPECT_TRUE(checkedInTree(chip)) << c.chip.toStdString();
  }
}

// Controls that open or close something, driven through the tree only: what a person sees
// afterwards.
TEST_F(Accessibility, ActionsOpenAndCloseWhatAClickDoes) {
  installCloudShellHooks();
  auto* shell = static_cast<AppShell*>(openShell(NavSection::overview, true));
  act(shell->accountCard(), QAccessibleActionInterface::pressAction());
  ASSERT_TRUE(spinUntil([&] { return shell->findChild<ProfileDialog*>() != nullptr; }))
      << "the account card opens the profile";
  QWidget* profile = DialogHost::openDialogs(shell).value(0);
  act(named(profile, QStringLiteral("登录设备"), "QAbstractButton"),
      QAccessibleActionInterface::pressAction());
  FullWindowRoute* route = nullptr;
  ASSERT_TRUE(spinUntil([&] { return (route = shell->findChild<FullWindowRoute*>()) != nullptr; }))
      << "登录设备 opens the devices page";
  act(named(route, QStringLiteral("返回"), "QAbstractButton"),
      QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(spinUntil([&] { return shell->findChild<FullWindowRoute*>() == nullptr; }))
      << "back closes it";
  EXPECT_EQ(DialogHost::openDialogs(shell).size(), 1) << "the profile stays";
  for (QWidget* d : DialogHost::openDialogs(shell)) DialogHost::close(d);
  spinRounds();

  act(shell->bellButton(), QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(spinUntil([&] { return DialogHost::openDialogs(shell).size() == 1; }))
      << "the bell opens the notifications";

  // The collapse button folds the sidebar, and unfolds it again.
  for (QWidget* d : DialogHost::openDialogs(shell)) DialogHost::close(d);
  spinRounds();
  act(shell->collapseButton(), QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(shell->collapsed());
  act(shell->collapseButton(), QAccessibleActionInterface::pressAction());
  EXPECT_FALSE(shell->collapsed());
}

// Focus asked for through the tree lands there: the account field of the sign-in dialog.
TEST_F(Accessibility, SetFocusGivesTheKeyboardFocus) {
  QWidget* host = openSignIn();
  auto* dialog = host->findChild<AuthDialog*>();
  ASSERT_NE(dialog, nullptr);
  QWidget* account = dialog->accountField()->edit();
  dialog->passwordField()->edit()->setFocus();
  host->window()->activateWindow();
  spinRounds();
  EXPECT_TRUE(act(account, QAccessibleActionInterface::setFocusAction()));
  EXPECT_EQ(QApplication::focusWidget(), account);
}

// The sidebar reads as three headed lists: each group's title is a heading in the tree,
// right before its entries, in the order shown.
TEST_F(Accessibility, SidebarGroupTitlesAreHeadingsBeforeTheirEntries) {
  auto* shell = static_cast<AppShell*>(openShell(NavSection::overview, false));
  QStringList read;
  for (const QPointer<QWidget>& w : treeWidgets(shell->sidebar())) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    if (iface->role() == QAccessible::Heading) read << "# " + iface->text(QAccessible::Name);
    if (qobject_cast<SidebarButton*>(w.data()) && w != shell->friendsButton() &&
        w != shell->bellButton() && w != shell->themeButton() && w != shell->collapseButton())
      read << iface->text(QAccessible::Name);
  }
  QStringList expected;
  for (const NavGroup& g : navGroups()) {
    expected << "# " + g.title;
    for (const NavEntry& e : g.entries) expected << e.label;
  }
  EXPECT_EQ(read, expected);
}

// The settings page reads as headed sections: each section's title is a heading in the
// tree, in the order shown, before every control of its section.
TEST_F(Accessibility, SettingsSectionTitlesAreHeadingsBeforeTheirControls) {
  QWidget* page = openSettingsWhole();
  ASSERT_NE(page, nullptr);
  using settings_parts::Section;
  QList<Section*> sections;
  for (Section* s : page->findChildren<Section*>())
    if (s->isVisibleTo(page)) sections << s;
  std::sort(sections.begin(), sections.end(), [page](Section* a, Section* b) {
    return a->mapTo(page, QPoint()).y() < b->mapTo(page, QPoint()).y();
  });
  ASSERT_GE(sections.size(), 3);
  const QList<QPointer<QWidget>> tree = treeWidgets(page);
  QStringList headings, titles;
  for (const QPointer<QWidget>& w : tree)
    if (QAccessible::queryAccessibleInterface(w)->role() == QAccessible::Heading)
      headings << nameOf(w);
  for (Section* s : sections) {
    auto* title = s->findChild<QWidget*>(QStringLiteral("sectionTitle"));
    ASSERT_NE(title, nullptr);
    const QString name = nameOf(title);
    titles << name;
    // A section's parts may have headings of their own, after its title.
    for (const QPointer<QWidget>& w : tree)
      if (w && s->isAncestorOf(w) && w->objectName() == QStringLiteral("dataSubheading"))
        titles << nameOf(w);
    const qsizetype at = tree.indexOf(title);
    EXPECT_GE(at, 0) << name.toStdString();
    for (qsizetype i = 0; i < tree.size(); ++i)
      if (tree[i] && s->isAncestorOf(tree[i]) && actionable(tree[i])) {
        EXPECT_LT(at, i) << name.toStdString() << ": " << who(tree[i]).toStdString();
      }
  }
  EXPECT_EQ(headings, titles);
}

// The data section reads as headed parts: backups and the clean-up each have a heading in
// the tree, right before their controls.
TEST_F(Accessibility, TheDataSectionsPartsAreHeadingsBeforeTheirControls) {
  QWidget* page = openSettingsWhole();
  ASSERT_NE(page, nullptr);
  settings_parts::Section* data = nullptr;
  for (auto* s : page->findChildren<settings_parts::Section*>()) {
    auto* title = s->findChild<QWidget*>(QStringLiteral("sectionTitle"));
    if (title && nameOf(title) == QStringLiteral("数据")) data = s;
  }
  ASSERT_NE(data, nullptr);
  QStringList read;
  for (const QPointer<QWidget>& w : treeWidgets(page)) {
    if (!w || !data->isAncestorOf(w)) continue;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    if (iface->role() == QAccessible::Heading) read << "# " + iface->text(QAccessible::Name);
    if (qobject_cast<QAbstractButton*>(w.data())) read << iface->text(QAccessible::Name);
  }
  EXPECT_EQ(read, (QStringList{"# 数据", "打开数据文件夹", "复制路径", "更改数据位置…",
                               "# 备份与恢复", "导出并分享", "导出备份", "另存为…", "从备份恢复",
                               "从文件恢复", "# 清理历史", "保留 3 天", "保留 7 天", "保留 14 天",
                               "保留 30 天", "清理全部数据"}));
}

// Tab from the first control visits the controls in the order the tree reads them (one
// lap, the window's frame aside), on every screen; inside a dialog it stays in the dialog.
TEST_F(Accessibility, TabFollowsTheReadingOrder) {
  installCloudShellHooks();
  struct Case {
    QString name;
    std::function<QWidget*()> open;
  };
  std::vector<Case> cases;
  for (const NavGroup& g : navGroups())
    for (const NavEntry& e : g.entries)
      cases.push_back({e.label, [this, s = e.section] { return openShell(s, false); }});
  cases.push_back({"consent", [this] {
                     _screen.reset();
                     _screen = std::make_unique<PrivacyGatePage>([] {}, [] {});
                     showWindow(_screen.get());
                     return _screen.get();
                   }});
  for (int step = 0; step < 4; ++step)
    cases.push_back(
        {QStringLiteral("guide step %1").arg(step), [this, step] { return openOnboarding(step); }});
  cases.push_back({"sign-in", [this] { return openSignIn(); }});
  cases.push_back({"registration", [this] { return openRegistration(); }});
  cases.push_back({"profile", [this] { return openProfile(); }});
  cases.push_back({"login devices", [this] { return openDevices(); }});
  cases.push_back({"notifications", [this] { return openNotifications(); }});
  cases.push_back({"custom destination", [this] { return openCustomDestination(); }});
  cases.push_back({"date picker", [this] { return openDatePicker(); }});
  for (const Case& c : cases) {
    QWidget* window = c.open();
    QWidget* scope = DialogHost::openDialogs(window).value(0, window);
    if (auto* route = window->findChild<FullWindowRoute*>(QString(), Qt::FindDirectChildrenOnly))
      scope = route;
    QList<QWidget*> order;  // the tree's Tab stops
    for (const QPointer<QWidget>& w : treeWidgets(scope))
      if (w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && w->isVisible()) order << w;
    ASSERT_FALSE(order.isEmpty()) << c.name.toStdString();
    order.first()->setFocus(Qt::TabFocusReason);
    spinRounds();
    QList<QWidget*> visited{QApplication::focusWidget()};
    for (int i = 0; i < 2 * order.size() + 4; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      spinRounds(2);
      QWidget* now = QApplication::focusWidget();
      if (now == order.first()) break;
      visited << now;
    }
    QStringList fault;
    for (QWidget* v : visited)
      if (!scope->isAncestorOf(v) && v != scope) fault << "left the screen for " + who(v);
    QList<QWidget*> inTree;
    for (QWidget* v : visited)
      if (order.contains(v)) inTree << v;
    if (inTree != order) {
      QStringList got, want;
      for (QWidget* w : inTree) got << nameOf(w);
      for (QWidget* w : order) want << nameOf(w);
      fault << "Tab: " + got.join(" | ") << "tree: " + want.join(" | ");
    }
    EXPECT_EQ(fault, QStringList()) << c.name.toStdString();
  }
}

// Esc closes the topmost dialog or page, also after moving inside it between its views:
// the profile after its devices page and back, the sign-in after registration and back,
// the date picker after another month; and the notifications panel, the devices page, the
// custom destination.
TEST_F(Accessibility, EscClosesEveryDialogAlsoAfterChangingItsView) {
  installCloudShellHooks();
  const auto press = [](QWidget* scope, const QString& name) {
    QWidget* w = named(scope, name, "QAbstractButton");
    EXPECT_NE(w, nullptr) << name.toStdString();
    act(w, QAccessibleActionInterface::pressAction());
  };
  const auto escape = [](QWidget* window) {
    QWidget* to = QApplication::focusWidget();
    QTest::keyClick(to && to->window() == window ? to : window, Qt::Key_Escape);
    return spinUntil([&] {
      return DialogHost::openDialogs(window).isEmpty() && !window->findChild<FullWindowRoute*>();
    });
  };
  struct Case {
    QString name;
    std::function<QWidget*()> open;
    std::function<void(QWidget* window)> move;  // between the dialog's views, or nothing
  };
  const auto devicesAndBack = [press](QWidget* window) {
    press(DialogHost::openDialogs(window).value(0), QStringLiteral("登录设备"));
    FullWindowRoute* route = nullptr;
    ASSERT_TRUE(
        spinUntil([&] { return (route = window->findChild<FullWindowRoute*>()) != nullptr; }));
    press(route, QStringLiteral("返回"));
    ASSERT_TRUE(spinUntil([&] { return window->findChild<FullWindowRoute*>() == nullptr; }));
  };
  const auto registrationAndBack = [](QWidget* window) {
    auto* dialog = window->findChild<AuthDialog*>();
    ASSERT_NE(dialog, nullptr);
    const QString there = dialog->titleText();
    for (const QString& link :
         {QStringLiteral("没有账号？创建一个"), QStringLiteral("已有账号？去登录")}) {
      QWidget* w = named(dialog, link, "QAbstractButton");
      ASSERT_NE(w, nullptr) << link.toStdString();
      act(w, QAccessibleActionInterface::pressAction());
    }
    EXPECT_EQ(dialog->titleText(), there);
  };
  const std::vector<Case> cases = {
      {"profile", [this] { return openProfile(); }, {}},
      {"profile after its devices page", [this] { return openProfile(); }, devicesAndBack},
      {"sign-in", [this] { return openSignIn(); }, {}},
      {"sign-in after registration", [this] { return openSignIn(); }, registrationAndBack},
      {"registration", [this] { return openRegistration(); }, {}},
      {"login devices", [this] { return openDevices(); }, {}},
      {"custom destination", [this] { return openCustomDestination(); }, {}},
      {"date picker", [this] { return openDatePicker(); }, {}},
      // The month moved forth and back inside the picker.
      {"date picker after changing the month", [this] { return openDatePicker(); },
       [](QWidget* window) {
         auto* picker = window->findChild<DatePickerDialog*>();
         ASSERT_NE(picker, nullptr);
         act(picker->previousButton(), QAccessibleActionInterface::pressAction());
         act(picker->nextButton(), QAccessibleActionInterface::pressAction());
       }},
      {"notifications",
       [this] {
         auto* shell = static_cast<AppShell*>(openShell(NavSection::overview, true));
         act(shell->bellButton(), QAccessibleActionInterface::pressAction());
         EXPECT_TRUE(spinUntil([&] { return DialogHost::openDialogs(shell).size() == 1; }));
         settle(200);
         return static_cast<QWidget*>(shell);
       },
       {}},
  };
  for (const Case& c : cases) {
    QWidget* window = c.open();
    ASSERT_EQ(DialogHost::openDialogs(window).size() +
                  window->findChildren<FullWindowRoute*>(Qt::FindDirectChildrenOnly).size(),
              1)
        << c.name.toStdString();
    if (c.move) c.move(window);
    EXPECT_TRUE(escape(window)) << c.name.toStdString();
  }
}

// Esc with the focus outside the topmost dialog reaches that dialog; one that may not be
// dismissed stays, and the key goes no further (not to the window, not round again).
TEST_F(Accessibility, EscFromOutsideReachesOnlyTheTopmostDialog) {
  QWidget* host =
      openOver([](QWidget* host) { DialogHost::show(host, new QLabel(QStringLiteral("下层"))); });
  int dismissed = 0;
  auto* top = new QLabel(QStringLiteral("上层"));
  DialogHost::show(
      host, top, [&dismissed] { ++dismissed; }, false);
  spinRounds();
  auto* outsider = new QLineEdit(host);  // under both dialogs
  outsider->show();
  QTest::keyClick(outsider, Qt::Key_Escape);
  spinRounds();
  EXPECT_EQ(DialogHost::openDialogs(host).size(), 2) << "the topmost may not be dismissed";
  DialogHost::setDismissible(top, true);
  QTest::keyClick(outsider, Qt::Key_Escape);
  spinRounds();
  EXPECT_EQ(dismissed, 1);
  ASSERT_EQ(DialogHost::openDialogs(host).size(), 1) << "only the topmost closes";
  QTest::keyClick(outsider, Qt::Key_Escape);
  EXPECT_TRUE(spinUntil([&] { return DialogHost::openDialogs(host).isEmpty(); }));
}

// A choice made with the mouse leaves no focus ring behind: neither on the next step's
// controls (上一步) after a mouse is picked, nor on a goal chip after it is clicked.
TEST_F(Accessibility, MouseChoicesInTheGuideLeaveNoFocusRing) {
  QWidget* page = openOnboarding(1);
  const auto ringsShown = [page] {
    QStringList shown;
    for (auto* b : page->findChildren<AppButton*>())
      if (b->isVisible() && b->focusRingShown()) shown << b->text();
    for (auto* c : page->findChildren<ChoiceChip*>())
      if (c->isVisible() && c->focusRingShown()) shown << c->text();
    for (auto* c : page->findChildren<BigChoice*>())
      if (c->isVisible() && c->focusRingShown()) shown << c->title();
    return shown;
  };
  QWidget* mouse = named(page, QStringLiteral("普通办公鼠标"), "QAbstractButton");
  ASSERT_NE(mouse, nullptr);
  QTest::mouseClick(mouse, Qt::LeftButton);
  spinRounds();
  ASSERT_EQ(static_cast<OnboardingPage*>(page)->step(), 2);
  EXPECT_EQ(ringsShown(), QStringList()) << "after a mouse was picked";
  QWidget* chip = named(page, QStringLiteral("2 公里"), "QAbstractButton");
  ASSERT_NE(chip, nullptr);
  QTest::mouseClick(chip, Qt::LeftButton);
  spinRounds();
  EXPECT_EQ(ringsShown(), QStringList()) << "after a goal was clicked";
  // By keyboard the ring shows where the focus is.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(ringsShown().size(), 1);
}

}  // namespace
