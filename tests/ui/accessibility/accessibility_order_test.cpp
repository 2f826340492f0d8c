// Reading order: headings come before what they name, Tab follows the order of the tree,
// Esc closes the topmost dialog, and a mouse choice leaves no focus ring.
#include "accessibility_fixture.h"

namespace {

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
