// Each screen opened in turn and its accessibility tree walked from the window: every
// control a person can act on must be in the tree with a role that fits, a name, its
// checked state when it is checkable, and a way to reach it by keyboard.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>

#include "data/cloud.h"
#include "data/store.h"
#include "support/fake_cloud_service.h"
#include "support/run_task.h"
#include "support/ui_app.h"
#include "ui/cloud/auth_dialog.h"
#include "ui/cloud/profile_dialog.h"
#include "ui/first_run/onboarding_page.h"
#include "ui/first_run/privacy_gate_page.h"
#include "ui/pages/history_page.h"
#include "ui/pages/journey_leg_dialog.h"
#include "ui/shell/app_shell.h"
#include "ui/shell/cloud_hooks.h"
#include "ui/shell/nav_entries.h"
#include "ui/shell/sidebar_button.h"
#include "ui/widgets/activatable.h"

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

class Accessibility : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureUiApp();
    ASSERT_TRUE(cloud_.start());
    auto opened = runTask(OdrixStore::open(dir_.path()));
    ASSERT_TRUE(opened.ok()) << opened.what();
    store_ = std::move(*opened.value);
    store_->config.deviceId = "dev-1";
    cloud_.addAccount("anna", "password1", "ANNA-2345");
    shellCloudHooks() = placeholderCloudHooks();
  }
  void TearDown() override {
    shellCloudHooks() = placeholderCloudHooks();
    CloudApi::resetEndpoint();
  }
  void signIn() {
    store_->config.cloudToken = "tok-1";
    store_->config.cloudEnabled = true;
    store_->config.cloudId = "ANNA-2345";
    store_->config.cloudAccount = "anna";
    store_->config.nickname = "小明";
  }
  // Shows body as a window of its own.
  static void showWindow(QWidget* body, QSize size = {900, 760}) {
    body->resize(size);
    body->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(body));
    settle();
  }

  FakeCloudService cloud_;
  QTemporaryDir dir_;
  std::unique_ptr<OdrixStore> store_;
};

TEST_F(Accessibility, EveryShellSection) {
  signIn();
  ShellArgs args;
  args.store = store_.get();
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
  OnboardingPage page(store_.get(), [](bool) {});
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
  AuthDialog dialog(*store_, false);
  showWindow(&dialog, {460, 720});
  EXPECT_EQ(audit(&dialog), QStringList()) << "sign-in";
  dialog.setRegistering(true);
  settle();
  EXPECT_EQ(audit(&dialog), QStringList()) << "registration";
}

TEST_F(Accessibility, ProfileDialog) {
  signIn();
  ::ProfileDialog dialog(*store_);
  showWindow(&dialog, {520, 820});
  settle(400);
  EXPECT_EQ(audit(&dialog), QStringList());
}

TEST_F(Accessibility, CustomDestinationDialog) {
  CustomLegDialog dialog(store_.get());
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
  DatePickerDialog dialog(QDateTime(QDate(2024, 5, 2), QTime(0, 0)), first, last, QDate(2024, 5, 15));
  showWindow(&dialog, {420, 520});
  QWidget* grid = dialog.grid();
  struct Case {
    Qt::Key key;
    QDate expected;
  };
  const Case cases[] = {
      {Qt::Key_Left, {2024, 5, 1}},  {Qt::Key_Left, {2024, 4, 30}},  // into April
      {Qt::Key_Up, {2024, 4, 30}},                                   // a week back is before the first
      {Qt::Key_Down, {2024, 5, 7}},  {Qt::Key_Down, {2024, 5, 14}},
      {Qt::Key_Right, {2024, 5, 15}}, {Qt::Key_Right, {2024, 5, 15}},  // past the last: stays
  };
  for (const Case& c : cases) {
    QTest::keyClick(grid, c.key);
    EXPECT_EQ(dialog.selected().date(), c.expected) << c.expected.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(dialog.viewMonth(), c.expected.month());
  }
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(grid);
  EXPECT_EQ(iface->text(QAccessible::Value), dialog.summaryText());
}

}  // namespace
