// The screens opened in turn and their accessibility trees walked from the window: the
// helpers and the fixture that the accessibility test programs share.
#pragma once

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
#include "support/signed_in_screen_fixture.h"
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

// Controls a person acts on: what takes focus, every button, and painted controls that
// show the hand cursor because they handle clicks.
inline bool actionable(QWidget* w) {
  if (qobject_cast<QAbstractScrollArea*>(w) || qobject_cast<QScrollBar*>(w)) return false;
  if (w->inherits("QAbstractScrollAreaViewport") || w->objectName() == "qt_scrollarea_viewport")
    return false;
  if (qobject_cast<QAbstractButton*>(w)) return true;
  if (w->focusPolicy() & Qt::TabFocus) return true;
  return w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::PointingHandCursor;
}

inline bool fittingRole(QAccessible::Role r) {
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

inline void collect(QAccessibleInterface* iface, QHash<QObject*, QAccessibleInterface*>& out,
                    int depth = 0) {
  if (!iface || !iface->isValid() || depth > 64) return;
  if (QObject* o = iface->object()) out.insert(o, iface);
  for (int i = 0; i < iface->childCount(); ++i) collect(iface->child(i), out, depth + 1);
}

// The shared controls that show a selection (segments, navigation rows, chips).
inline bool selectionControl(QAbstractButton* b) {
  for (const char* c : {"SegmentButton", "SidebarButton", "ChoiceChip"})
    if (b->inherits(c)) return true;
  return false;
}

inline bool checkedInTree(QWidget* w) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
  return iface && iface->state().checked;
}

inline bool insideItemView(QWidget* w) {
  for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
    if (qobject_cast<QAbstractItemView*>(p)) return true;
  return false;
}

inline bool insideClass(QWidget* w, const QStringList& classes) {
  for (QWidget* p = w; p; p = p->parentWidget())
    for (const QString& c : classes)
      if (p->inherits(c.toLatin1().constData())) return true;
  return false;
}

inline QString describe(QWidget* w) {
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
inline QStringList audit(QWidget* window, const QStringList& skip = {}) {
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

inline QAccessibleActionInterface* actionsOf(QObject* o) {
  QAccessibleInterface* iface = o ? QAccessible::queryAccessibleInterface(o) : nullptr;
  return iface && iface->isValid() ? iface->actionInterface() : nullptr;
}

inline QStringList actionNames(QObject* o) {
  QAccessibleActionInterface* a = actionsOf(o);
  return a ? a->actionNames() : QStringList();
}

inline QString nameOf(QObject* o) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(o);
  return iface ? iface->text(QAccessible::Name) : QString();
}

// Runs one action the control offers, then lets what it started run; false when the
// control does not offer it.
inline bool act(QObject* o, const QString& action) {
  QAccessibleActionInterface* a = actionsOf(o);
  if (!a || !a->actionNames().contains(action)) return false;
  a->doAction(action);
  spinRounds(4);
  return true;
}

inline void treeInOrder(QAccessibleInterface* iface, QList<QPointer<QWidget>>& out, int depth = 0) {
  if (!iface || !iface->isValid() || depth > 64) return;
  if (QObject* o = iface->object(); o && o->isWidgetType()) out << static_cast<QWidget*>(o);
  for (int i = 0; i < iface->childCount(); ++i) treeInOrder(iface->child(i), out, depth + 1);
}

// The widgets of window's accessibility tree, shown ones only, in the tree's order.
inline QList<QPointer<QWidget>> treeWidgets(QWidget* window) {
  QList<QPointer<QWidget>> all, shown;
  treeInOrder(QAccessible::queryAccessibleInterface(window), all);
  for (const QPointer<QWidget>& w : all)
    if (w && w != window && w->isVisibleTo(window)) shown << w;
  return shown;
}

// The shown control of window's tree with this accessible name (and class), or none.
inline QWidget* named(QWidget* window, const QString& name, const char* cls = "QWidget") {
  for (const QPointer<QWidget>& w : treeWidgets(window))
    if (w->inherits(cls) && nameOf(w) == name) return w;
  return nullptr;
}

inline bool holdsFocus(QWidget* w) {
  QWidget* f = QApplication::focusWidget();
  return f && w && (f == w || f == w->focusProxy());
}

QString who(QWidget* w) { return describe(w) + " \"" + nameOf(w) + "\""; }

// Every widget under window with whether it shows: what an action changed, if anything.
inline QList<std::pair<QPointer<QWidget>, bool>> shapeOf(QWidget* window) {
  QList<std::pair<QPointer<QWidget>, bool>> shape;
  if (!window) return shape;
  for (QWidget* w : window->findChildren<QWidget*>()) shape.append({w, w->isVisibleTo(window)});
  return shape;
}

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
  // The controls this walk acts on, when not all (the rest another walk takes).
  std::function<bool(QWidget*)> acts = {};
};

// Every action of every control in the screen's tree, invoked through the accessibility
// interface only: press and toggle run a button's click once (its own handler, as a click
// does), a chosen choice stays chosen, set focus gives the control the keyboard focus, and
// a control a person acts on offers an action at all. After each action whatever it opened
// over the window closes and the screen is made whole again; controls a press rebuilt are
// known again by path and name and not acted on twice.
inline QStringList walkActions(const Screen& screen, QSet<QString>& sharedDone) {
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
  // Closes what an action opened over the window, also what opened late (after a wait);
  // whether there was anything to close.
  const auto closeOpened = [&](int passes) {
    bool closed = false;
    for (int pass = 0; pass < passes && window; ++pass) {
      if (pass) settle(10);
      for (auto* route : window->findChildren<FullWindowRoute*>(Qt::FindDirectChildrenOnly))
        if (!base.contains(route)) {
          route->goBack();
          closed = true;
        }
      for (QWidget* d : DialogHost::openDialogs(window))
        if (!base.contains(d)) {
          DialogHost::close(d);
          closed = true;
        }
      spinRounds();
    }
    return closed;
  };
  takeBase();
  // The tree is collected once and walked in order; it is collected again only when an
  // action changed which widgets the window holds or shows, and once more at the end, so
  // that what an action added or renamed is still acted on.
  QList<QPointer<QWidget>> widgets;
  QList<std::pair<QPointer<QWidget>, bool>> shape;
  qsizetype next = 0;
  bool fresh = false;
  const auto collectTree = [&] {
    widgets = treeWidgets(window);
    shape = shapeOf(window);
    next = 0;
    fresh = true;
  };
  collectTree();
  for (int round = 0; round < 3000 && window;) {
    // What opened late (after the last action's waits) closes before the next control is
    // chosen: its controls are not the screen's, and one chosen there would be marked done
    // and then closed before it is acted on. The tree collected while it showed is stale.
    if (closeOpened(1) && window) collectTree();
    if (!window) break;
    QPointer<QWidget> target;
    QString action, key;
    for (; next < widgets.size(); ++next) {
      const QPointer<QWidget>& w = widgets[next];
      if (!w || !w->isVisibleTo(window) || insideClass(w, screen.skip)) continue;
      if (screen.acts && !screen.acts(w)) continue;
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
    if (!target) {
      if (fresh) break;
      collectTree();
      continue;
    }
    ++round;
    fresh = false;
    (screen.shared && screen.shared(target) ? sharedDone : own) << key;
    const QString id = who(target);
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
      collectTree();
    } else if (window && shapeOf(window) != shape) {
      collectTree();
    }
  }
  return faults;
}

class Accessibility : public SignedInScreenTest {
 protected:
  void SetUp() override {
    SignedInScreenTest::SetUp();
    if (HasFatalFailure()) return;
    _cloud.addNotification("ANNA-2345", "欢迎来到排行榜");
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

  // Which of the shell's controls a walk takes: each part is a program of its own, so that
  // none walks long enough under the sanitizers to near its time limit.
  enum class ShellPart {
    // The sidebar's entries, shared by every section, walked over the first one: each shows
    // its page and the walk goes back, so they are taken in two halves.
    entries,       // the first half
    laterEntries,  // the second half
    sidebar,       // the rest of the sidebar (friends, bell, account, theme), the same way
    pages,         // every section's page but the settings
    settings,      // the settings page
  };
  // The shell's sections, signed out or in (then with the friends page too).
  std::vector<Screen> shellScreens(bool in, ShellPart part) {
    std::vector<Screen> screens;
    // The entries' walk shows the leaderboard first and dismisses its prompt to turn the
    // cloud on; the other walks start as they are after it.
    if (part != ShellPart::entries) fixtureConfig(*_store).cloudPromptDismissed = true;
    std::vector<NavSection> sections;
    for (const NavGroup& g : navGroups())
      for (const NavEntry& e : g.entries) sections.push_back(e.section);
    if (in) sections.push_back(NavSection::friends);
    const auto inSidebar = [this](QWidget* w) {
      auto* shell = qobject_cast<AppShell*>(_screen.get());
      return shell && shell->sidebar()->isAncestorOf(w);
    };
    // The half of the entries w is in: 1 or 2, 0 when none.
    const auto entryHalf = [this, count = sections.size() - (in ? 1 : 0)](QWidget* w) {
      auto* shell = qobject_cast<AppShell*>(_screen.get());
      size_t i = 0;
      for (const NavGroup& g : navGroups())
        for (const NavEntry& e : g.entries) {
          QWidget* row = shell ? shell->navRow(e.section) : nullptr;
          if (row && (row == w || row->isAncestorOf(w))) return i < count / 2 ? 1 : 2;
          ++i;
        }
      return 0;
    };
    const auto acts = [inSidebar, entryHalf, part](QWidget* w) {
      switch (part) {
        case ShellPart::entries:
          return entryHalf(w) == 1;
        case ShellPart::laterEntries:
          return entryHalf(w) == 2;
        case ShellPart::sidebar:
          return inSidebar(w) && !entryHalf(w);
        default:
          return !inSidebar(w);
      }
    };
    const bool inSidebarPart =
        part == ShellPart::entries || part == ShellPart::laterEntries || part == ShellPart::sidebar;
    for (const NavSection s : sections) {
      if (inSidebarPart && s != sections.front()) continue;
      if (part == ShellPart::pages && s == NavSection::settings) continue;
      if (part == ShellPart::settings && s != NavSection::settings) continue;
      screens.push_back({navLabel(s) + (in ? " (signed in)" : ""),
                         [this, s, in] { return openShell(s, in); },
                         [this, s, in] { return shellIntact(s, in); },
                         {"RowCard", "ChatHeader"},
                         [this, s] { backToSection(s); },
                         inSidebar,
                         acts});
    }
    return screens;
  }
  // The consent page, each step of the guide, the account dialogs and the pages' dialogs.
  std::vector<Screen> firstRunAndDialogScreens() {
    std::vector<Screen> screens;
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
    screens.push_back({"notifications", [this] { return openNotifications(); },
                       [this] { return dialogIntact(); }});
    screens.push_back({"custom destination", [this] { return openCustomDestination(); },
                       [this] { return dialogIntact(); }});
    screens.push_back(
        {"date picker", [this] { return openDatePicker(); }, [this] { return dialogIntact(); }});
    return screens;
  }
  // Runs each action of each screen once, as walkActions does; the sidebar's actions once
  // for the whole list.
  void expectEveryActionRunsTheClickOnce(const std::vector<Screen>& screens) {
    QSet<QString> sidebarDone;
    for (const Screen& screen : screens)
      EXPECT_EQ(walkActions(screen, sidebarDone), QStringList()) << screen.name.toStdString();
  }

  FakeDialogs _dialogs;
};
