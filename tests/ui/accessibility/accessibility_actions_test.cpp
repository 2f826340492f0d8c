// Every action an accessible interface offers does what a click or its key does, once.
#include "accessibility_fixture.h"

namespace {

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

// The walk over the consent page, each step of the guide and the dialogs (the shell's
// sections have programs of their own). The effects a person sees are checked below, per
// control that changes the screen.
TEST_F(Accessibility, EveryActionOfTheFirstRunPagesAndDialogsRunsTheClickOnce) {
  installCloudShellHooks();
  expectEveryActionRunsTheClickOnce(firstRunAndDialogScreens());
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

}  // namespace
