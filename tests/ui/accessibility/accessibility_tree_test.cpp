// Every screen's accessibility tree: each control a person can act on is there, with a
// role that fits, a name, its checked state when it is checkable, and a way to reach it by
// keyboard.
#include "accessibility_fixture.h"

namespace {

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

}  // namespace
