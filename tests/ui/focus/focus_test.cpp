// Where the keyboard and assistive tools go. Every screen walked by Tab and through its
// accessibility tree: each stop and each focusable object has a name, no container is a
// stop, and each stop's focus changes what the window shows. An open dialog leaves nothing
// beneath it to act on; a click on a caption or on empty space keeps the keyboard in a
// field; the date grid's days are items of the tree; fields carry their labels as names;
// the focus ring shows for the keyboard only, on every kind of control and colour set.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "data/cloud.h"
#include "data/store.h"
#include "support/config_door.h"
#include "support/fake_cloud_service.h"
#include "support/fake_dialogs.h"
#include "support/qt_print.h"
#include "support/run_task.h"
#include "support/signed_in_screen_fixture.h"
#include "support/spin_until.h"
#include "support/ui_app.h"
#include "ui/app_root/cloud_shell_hooks.h"
#include "ui/app_root/page_factory.h"
#include "ui/cloud/auth_dialog.h"
#include "ui/cloud/auth_form.h"
#include "ui/cloud/friend_list.h"
#include "ui/cloud/friends_rows.h"
#include "ui/cloud/profile_dialog.h"
#include "ui/first_run/big_choice.h"
#include "ui/first_run/onboarding_page.h"
#include "ui/first_run/privacy_gate_page.h"
#include "ui/open_external_link.h"
#include "ui/pages/history_date_picker.h"
#include "ui/pages/journey_leg_dialog.h"
#include "ui/settings/settings_platform.h"
#include "ui/shell/account_card.h"
#include "ui/shell/app_shell.h"
#include "ui/shell/cloud_hooks.h"
#include "ui/shell/nav_entries.h"
#include "ui/shell/sidebar_button.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/choice_chip.h"
#include "ui/widgets/dialog_host.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/focus_ring.h"
#include "ui/widgets/full_window_route.h"
#include "ui/widgets/link_button.h"
#include "ui/widgets/round_icon_button.h"
#include "ui/widgets/safe_alert_dialog.h"
#include "ui/widgets/segmented_selector_base.h"
#include "ui/widgets/tick_box.h"

namespace {

// Checks keyboard focus from two sides: by sending keys and clicks as a person would, and by
// asking the accessibility tree as a tool would. The walking helpers collect faults as readable
// text, and tests compare that list with an empty one, so a single failure names all the faults
// found. Whether focus is visible is judged by comparing pictures of the window around a widget
// with and without it. The Focus fixture keeps one screen at a time, shown and activated before
// any key is sent, since focus only works in an active window.
QAccessibleInterface* ifaceOf(QObject* o) { return QAccessible::queryAccessibleInterface(o); }

// Trimmed, so a name of spaces counts as none; an object without an interface has an empty name as
// well.
QString nameOf(QObject* o) {
  QAccessibleInterface* i = ifaceOf(o);
  return i ? i->text(QAccessible::Name).trimmed() : QString();
}

QString describe(QWidget* w) {
  QString path;
  // Climbs through at most four widgets, since each adds one slash, and puts the parents in front.
  // A field in a plain window might read: QWidget/QLineEdit#dpiField/ "name".
  for (QWidget* p = w; p && path.count('/') < 4; p = p->parentWidget())
    path.prepend(QString::fromLatin1(p->metaObject()->className()) +
                 (p->objectName().isEmpty() ? QString() : "#" + p->objectName()) + "/");
  return path + " \"" + nameOf(w) + "\"";
}

// Holds others and does nothing itself: never a place for the keyboard.
bool container(QWidget* w) {
  // Item views and plain text edits are scroll areas too, but they handle keys themselves and are
  // rightly stops.
  if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
    return !qobject_cast<QAbstractItemView*>(area) && !qobject_cast<QPlainTextEdit*>(area);
  return qobject_cast<SafeAlertDialog*>(w) || qobject_cast<FullWindowRoute*>(w) ||
         w->objectName() == QLatin1String("dialogLayer") || w->isWindow();
}

// The window's pixels around w.
QImage around(QWidget* w) {
  QWidget* win = w->window();
  // Four pixels more on each side, cut off at the window's edge. The window is grabbed rather than
  // w, so anything drawn just outside w is in the picture too.
  const QRect area =
      QRect(w->mapTo(win, QPoint(0, 0)), w->size()).adjusted(-4, -4, 4, 4) & win->rect();
  return win->grab(area).toImage();
}

// Whether the focus on w changes what the window shows; w keeps the focus.
bool focusShows(QWidget* w) {
  // Needs w to have the focus on entry, because the first picture is the one with focus.
  const QImage with = around(w);
  w->clearFocus();
  const QImage without = around(w);
  // Given back with the Tab reason, so the walk goes on from w and a ring meant for the keyboard
  // appears again.
  w->setFocus(Qt::TabFocusReason);
  return with != without;
}

// Tab from wherever the focus is, once round the window: what is wrong with each stop.
QStringList walkByTab(QWidget* window) {
  QStringList faults;
  // QPointer turns null when its widget is deleted, so a new widget at the same address is not
  // mistaken for one already seen.
  QList<QPointer<QWidget>> seen;
  // A limit for windows whose focus never returns to a stop already seen.
  for (int i = 0; i < 300; ++i) {
    QWidget* from = QApplication::focusWidget();
    QTest::keyClick(from ? from : window, Qt::Key_Tab);
    spinRounds(2);
    QWidget* at = QApplication::focusWidget();
    if (!at) {
      faults << "Tab left the window without focus";
      break;
    }
    // Back at a known stop the round is complete. This also ends the walk when Tab does not move
    // the focus at all.
    if (seen.contains(at)) break;
    seen << at;
    // The three checks are independent, so one stop can add up to three faults.
    if (container(at)) faults << describe(at) + ": a container is a Tab stop";
    if (nameOf(at).isEmpty()) faults << describe(at) + ": a Tab stop without a name";
    if (!focusShows(at)) faults << describe(at) + ": its focus shows nothing";
  }
  return faults;
}

void collect(QAccessibleInterface* i, QList<QAccessibleInterface*>& out, int depth = 0) {
  // An invalid object is left out with everything below it, and the depth limit ends the descent
  // if the tree loops.
  if (!i || !i->isValid() || depth > 64) return;
  out << i;
  for (int c = 0; c < i->childCount(); ++c) collect(i->child(c), out, depth + 1);
}

// Every object of the tree that takes focus and can be seen has a name.
QStringList walkTree(QWidget* window) {
  QList<QAccessibleInterface*> all;
  collect(ifaceOf(window), all);
  QStringList faults;
  for (QAccessibleInterface* i : all) {
    const QAccessible::State s = i->state();
    if (!s.focusable || s.invisible || s.disabled) continue;
    QObject* o = i->object();
    // The widget itself is asked too, so a hidden one is skipped even if its state in the tree
    // does not say so.
    if (o && o->isWidgetType() && !static_cast<QWidget*>(o)->isVisible()) continue;
    // Items that are no widgets have no path to print, so the fault names them by their role
    // number.
    if (i->text(QAccessible::Name).trimmed().isEmpty())
      faults << (o && o->isWidgetType() ? describe(static_cast<QWidget*>(o))
                                        : QStringLiteral("item of role %1").arg(int(i->role()))) +
                    ": focusable without a name";
  }
  return faults;
}

// Runs both walks even if the first finds faults, and joins their lists.
QStringList walk(QWidget* window) { return walkByTab(window) + walkTree(window); }

// A fixed wait, for changes that offer no condition to wait on.
void settle(int ms = 100) { QTest::qWait(ms); }

// Opens screens on the base fixture's store and gives the tests input that travels through the
// window, as real keys and clicks do.
class Focus : public SignedInScreenTest {
 protected:
  void TearDown() override {
    SignedInScreenTest::TearDown();
    // ThemeBus is shared by the whole process, and the ring test ends with the last colour set in
    // it, so the default is put back for the tests that follow.
    ThemeBus::instance().setColors(AppColors::classicLight);
  }
  QWidget* show(QWidget* w, QSize size = {900, 760}) {
    // The screen takes over w and lets go of the one before, so pointers into an earlier screen
    // must not be used after this.
    _screen.reset(w);
    w->resize(size);
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
    // Without an active window, hasFocus() stays false and the focus checks would fail for the
    // wrong reason.
    w->activateWindow();
    settle();
    return w;
  }
  AppShell* openShell(NavSection section) {
    ShellArgs args;
    args.buildPage = &buildPage;
    // Sign-in requests open the real dialog over the current screen. _screen is read when the
    // request comes, not here, where the shell does not exist yet.
    _dialogs.onSignIn = [this](bool expired) {
      return showAuthDialog(QPointer<QWidget>(_screen.get()), *_store, nullptr, expired);
    };
    args.dialogs = _dialogs.guard();
    args.store = _store.get();
    args.themeMode = ThemeMode::light;
    args.initialSection = section;
    // show() returns the very pointer it was given, so the cast back is sound.
    return static_cast<AppShell*>(show(new AppShell(args), {1100, 720}));
  }
  // A window with a dialog shown over it the way the program shows it.
  QWidget* openOver(const std::function<void(QWidget*)>& open) {
    QWidget* host = show(new QWidget);
    open(host);
    // Waits until the host lists an open dialog, then a little longer so that it has settled
    // before pictures are compared.
    EXPECT_TRUE(spinUntil([&] { return !DialogHost::openDialogs(host).isEmpty(); }));
    settle(300);
    return host;
  }
  QWidget* openSignIn() {
    return openOver([this](QWidget* host) { showAuthDialog(host, *_store, nullptr, false); });
  }
  static void typeInto(QWidget* window, const QString& text) {
    // Keys go to the window and not to a field, so they land wherever the focus really is.
    // Conversion to Latin-1 limits the text to such characters.
    for (const QChar ch : text) QTest::keyClick(window->windowHandle(), ch.toLatin1());
    spinRounds(2);
  }
  // A real click at the middle of w, through the window as the pointer gives it.
  static void clickOn(QWidget* w, QPoint at = {-1, -1}) {
    // A negative x stands for the middle of w.
    const QPoint local = at.x() < 0 ? w->rect().center() : at;
    // Sent to the native window, so Qt picks the widget under the point and applies its rules for
    // focus by click; sending it straight to w would skip both.
    QTest::mouseClick(w->window()->windowHandle(), Qt::LeftButton, {},
                      w->mapTo(w->window(), local));
    spinRounds(2);
  }

  FakeDialogs _dialogs;
};

// ---- walks

TEST_F(Focus, EveryShellSectionByTabAndByTree) {
  signIn();
  installCloudShellHooks();
  AppShell* shell = openShell(NavSection::overview);
  for (const NavGroup& g : navGroups()) {
    for (const NavEntry& e : g.entries) {
      // Uses the shell's own row, so the section opens the way a person opens it.
      shell->navRow(e.section)->click();
      settle(300);
      // Opening a section may bring up a dialog, which would keep the walk away from the page
      // beneath it.
      for (QWidget* d : DialogHost::openDialogs(shell)) DialogHost::close(d);
      spinRounds();
      EXPECT_EQ(walk(shell), QStringList()) << e.label.toStdString();
    }
  }
}

TEST_F(Focus, EveryDialogAndFirstRunPageByTabAndByTree) {
  struct Screen {
    const char* name;
    std::function<QWidget*()> open;
  };
  const Screen screens[] = {
      {"sign-in", [this] { return openSignIn(); }},
      {"registration",
       [this] {
         QWidget* host = openSignIn();
         // Switches the dialog that is already open, so the extra time lets the changed form
         // settle before the walk.
         host->findChild<AuthDialog*>()->setRegistering(true);
         settle();
         return host;
       }},
      {"profile",
       [this] {
         signIn();
         return openOver([this](QWidget* h) { showProfileDialog(h, nullptr, *_store); });
       }},
      {"custom destination",
       [this] { return openOver([this](QWidget* h) { showCustomLegDialog(h, _store.get()); }); }},
      {"date picker",
       [this] {
         return openOver([](QWidget* h) {
           auto* picker =
               new DatePickerDialog(QDateTime(QDate(2024, 5, 15), QTime(0, 0)),
                                    QDateTime(QDate(2024, 4, 2), QTime(0, 0)),
                                    QDateTime(QDate(2024, 5, 15), QTime(0, 0)), QDate(2024, 5, 15));
           SafeAlertDialog::open(h, picker->frame());
         });
       }},
      {"consent", [this] { return show(new PrivacyGatePage([] {}, [] {})); }},
      {"guide", [this] { return show(new OnboardingPage(_store.get(), [](bool) {})); }},
  };
  // Screens are opened one by one inside the loop, because each show() replaces the screen before
  // it.
  for (const Screen& s : screens) EXPECT_EQ(walk(s.open()), QStringList()) << s.name;
}

// ---- an open dialog holds the window for assistive tools too

TEST_F(Focus, AnOpenDialogLeavesNothingBeneathItToAct) {
  signIn();
  AppShell* shell = openShell(NavSection::leaderboard);
  auto* ok = new AppButton(QStringLiteral("好"), AppButton::Kind::filled);
  auto* dialog = new SafeAlertDialog(QStringLiteral("开启云同步？"), new QLabel("说明"), {ok});
  SafeAlertDialog::open(shell, dialog, {}, false);
  settle();
  // The layer holds the dialog and covers the shell. It and its contents are left out below, and
  // all other visible widgets count as beneath.
  QWidget* layer = dialog->parentWidget();
  // Gathered anew at each call, so it reflects what is visible at that moment.
  const auto beneath = [&] {
    QList<QWidget*> out;
    for (QWidget* w : shell->findChildren<QWidget*>())
      if (w->isVisible() && layer != w && !layer->isAncestorOf(w)) out << w;
    return out;
  };
  QStringList faults;
  for (QWidget* w : beneath()) {
    QAccessibleInterface* i = ifaceOf(w);
    QAccessibleActionInterface* a = i ? i->actionInterface() : nullptr;
    // Having an action interface is no fault; offering an action through it is.
    if (a && !a->actionNames().isEmpty())
      faults << describe(w) + ": offers " + a->actionNames().join(',');
    // Labels and plain panels are let off here, since only something that takes focus or can be
    // pressed has to be hidden.
    const bool control = w->focusPolicy() != Qt::NoFocus || qobject_cast<QAbstractButton*>(w);
    if (control && i && !i->state().invisible) faults << describe(w) + ": still shown to the tree";
  }
  // The second view: whatever a tool reaches by walking down from the shell must not include a
  // widget beneath, labels and panels included.
  QList<QAccessibleInterface*> tree;
  collect(ifaceOf(shell), tree);
  for (QAccessibleInterface* i : tree)
    if (QObject* o = i->object();
        o && o->isWidgetType() && beneath().contains(static_cast<QWidget*>(o)))
      faults << describe(static_cast<QWidget*>(o)) + ": in the tree";
  EXPECT_EQ(faults, QStringList());

  // Asked anyway (a tool that kept an old handle), a row beneath does nothing.
  SidebarButton* history = shell->navRow(NavSection::history);
  // Kept until after the dialog has closed, to show that the same handle goes quiet and then works
  // again.
  QAccessibleInterface* row = ifaceOf(history);
  row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  row->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
  spinRounds();
  // The press asked for the history section, so staying on the leaderboard shows that it was
  // ignored.
  EXPECT_EQ(shell->section(), NavSection::leaderboard);
  EXPECT_FALSE(history->hasFocus());

  // Closed, the window is whole again.
  ok->click();
  dialog->closeWith(true);
  // Waits for the dialog to leave the list of open ones before the row is asked again.
  ASSERT_TRUE(spinUntil([&] { return DialogHost::openDialogs(shell).isEmpty(); }));
  EXPECT_TRUE(
      row->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
  EXPECT_FALSE(row->state().invisible);
  // collect() only appends, so the entries from the time of the open dialog must go first.
  tree.clear();
  collect(ifaceOf(shell), tree);
  EXPECT_TRUE(std::any_of(tree.begin(), tree.end(),
                          [&](QAccessibleInterface* i) { return i->object() == history; }));
  // The same request as before now opens the section, so the earlier refusal was due to the dialog
  // and not to a dead handle.
  row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  spinRounds();
  EXPECT_EQ(shell->section(), NavSection::history);
}

// ---- clicks inside a dialog

// With a field focused, a click on a caption puts the keyboard in the field it names, and a
// click on anything that takes no focus leaves it where it was: the next keys land there.
TEST_F(Focus, AClickOnACaptionOrEmptySpaceKeepsTheKeyboardInAField) {
  QWidget* host = openSignIn();
  auto* d = host->findChild<AuthDialog*>();
  ASSERT_NE(d, nullptr);
  QLineEdit* account = d->accountField()->edit();
  QLineEdit* password = d->passwordField()->edit();
  // Finds the caption by comparing label texts with the field's own label; null if none matches.
  const auto caption = [](AuthField* f) {
    for (QLabel* l : f->findChildren<QLabel*>())
      if (l->text() == f->label()) return l;
    return static_cast<QLabel*>(nullptr);
  };
  SafeAlertDialog* frame = d->frame();
  // lands is the field that should have the focus after the click, and typed is what is then
  // entered through the window.
  struct Case {
    const char* what;
    std::function<void()> click;
    QLineEdit* lands;
    QString typed;
  };
  // The order matters, since each case starts with the focus the one before left. The password
  // field holds it until the caption 账号 moves it to the account field, where the last case expects
  // it to stay.
  const Case cases[] = {
      {"the dialog's padding",
       [&] {
         // Six pixels from the left edge at half height, where the frame has only padding.
         clickOn(frame, {6, frame->height() / 2});
       },
       password, "x"},
      {"the dialog's title",
       [&] {
         clickOn(frame, {40, 30});
       },
       password, "y"},
      {"the caption 密码", [&] { clickOn(caption(d->passwordField())); }, password, "z"},
      {"the caption 账号", [&] { clickOn(caption(d->accountField())); }, account, "abc"},
      {"between the fields",
       [&] {
         // Just below the account field and near the right edge, a spot that belongs to neither
         // field.
         clickOn(d, {d->width() - 4, d->accountField()->geometry().bottom() + 2});
       },
       account, "d"},
  };
  password->setFocus(Qt::TabFocusReason);
  for (const Case& c : cases) {
    // Read anew in each case because the text builds up: the password field gains x, y and z in
    // turn.
    const QString before = c.lands->text();
    c.click();
    EXPECT_EQ(QApplication::focusWidget(), c.lands) << c.what;
    // Typing shows that keys really arrive in the field, beyond it being reported as the focus
    // widget.
    typeInto(host, c.typed);
    EXPECT_EQ(c.lands->text(), before + c.typed) << c.what;
  }
}

// ---- the date grid

TEST_F(Focus, TheDateGridsDaysAreItemsNamedByTheirDates) {
  // 2 May is chosen and records run from 29 April to 15 May. The disabled days checked below, 16
  // May and 28 April, lie just outside that range.
  auto* picker = new DatePickerDialog(
      QDateTime(QDate(2024, 5, 2), QTime(0, 0)), QDateTime(QDate(2024, 4, 29), QTime(0, 0)),
      QDateTime(QDate(2024, 5, 15), QTime(0, 0)), QDate(2024, 5, 15));
  show(picker, {420, 520});
  QWidget* grid = picker->grid();
  grid->setFocus(Qt::TabFocusReason);
  QAccessibleInterface* list = ifaceOf(grid);
  // Children count from 0 and days from 1. The child is fetched at each call, so the lambda also
  // works after the month has changed.
  const auto day = [&](int d) { return list->child(d - 1); };
  ASSERT_EQ(list->childCount(), 31);
  EXPECT_EQ(day(1)->text(QAccessible::Name), QStringLiteral("2024 年 5 月 1 日 · 周三"));
  EXPECT_EQ(day(1)->role(), QAccessible::ListItem);
  EXPECT_EQ(list->indexOfChild(day(20)), 19);
  EXPECT_TRUE(day(2)->state().selected);
  EXPECT_EQ(list->focusChild(), day(2));
  EXPECT_FALSE(day(3)->state().selected);
  EXPECT_TRUE(day(16)->state().disabled) << "after the last day with records";
  EXPECT_TRUE(day(16)->actionInterface()->actionNames().isEmpty());
  // Where a person sees the day, the tree finds it.
  const QPoint middle = grid->mapToGlobal(picker->dayRect(9).center());
  EXPECT_EQ(list->childAt(middle.x(), middle.y()), day(9));
  EXPECT_EQ(day(9)->rect().center(), middle);

  // Press chooses; the arrows move the choice, the items follow.
  day(10)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(picker->selected().date(), QDate(2024, 5, 10));
  EXPECT_TRUE(day(10)->state().selected);
  EXPECT_FALSE(day(2)->state().selected);
  // Asked in spite of the empty action list: a disabled day must ignore the request as well.
  day(16)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(picker->selected().date(), QDate(2024, 5, 10)) << "a disabled day is not chosen";
  QTest::keyClick(grid, Qt::Key_Left);
  EXPECT_TRUE(day(9)->state().selected);
  EXPECT_EQ(list->focusChild(), day(9));
  // Into April: the items are April's days.
  for (int i = 0; i < 11; ++i) QTest::keyClick(grid, Qt::Key_Left);
  EXPECT_EQ(picker->selected().date(), QDate(2024, 4, 29));
  // The same list object now has April's 30 days instead of May's 31.
  ASSERT_EQ(list->childCount(), 30);
  EXPECT_EQ(day(29)->text(QAccessible::Name), QStringLiteral("2024 年 4 月 29 日 · 周一"));
  EXPECT_TRUE(day(29)->state().selected);
  // The day before the first one with records.
  EXPECT_TRUE(day(28)->state().disabled);
}

// ---- fields

TEST_F(Focus, FieldsAreNamedByTheirLabelsAndKeepTheirHints) {
  auto* leg = new CustomLegDialog(_store.get());
  show(leg, {420, 640});
  struct Case {
    QLineEdit* field;
    QString name, hint;
  };
  const Case cases[] = {
      {leg->fromField(), "从", "如：北京"},
      {leg->toField(), "到", "如：上海"},
      {leg->kmField(), "距离", "公里"},
      {leg->nameField(), "显示名称", "如：北京→上海"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nameOf(c.field), c.name);
    // The hint stays available as the description, so naming a field by its label does not lose
    // it, and it is still shown as the placeholder.
    EXPECT_EQ(ifaceOf(c.field)->text(QAccessible::Description), c.hint) << c.name.toStdString();
    EXPECT_EQ(c.field->placeholderText(), c.hint);
  }
  // A click on a caption focuses its field.
  for (ElidedLabel* caption : leg->findChildren<ElidedLabel*>())
    if (caption->text() == QStringLiteral("到")) clickOn(caption);
  // The caption itself takes no focus but passes it to the field it names.
  EXPECT_EQ(QApplication::focusWidget(), leg->toField());
}

// Asked through the tree, a text field of a window in the background brings the window
// forward and takes the keyboard; its text reads and edits as typing would.
TEST_F(Focus, AFieldTakesTheFocusWhenAnAssistiveToolAsks) {
  auto* window = new QWidget;
  auto* column = new QVBoxLayout(window);
  auto* line = new QLineEdit(QStringLiteral("anna_01 北京"));
  line->setAccessibleName(QStringLiteral("从"));
  auto* secret = new QLineEdit(QStringLiteral("abc"));
  secret->setEchoMode(QLineEdit::Password);
  auto* area = new QPlainTextEdit(QStringLiteral("第一行\n第二行"));
  // No accessible name is set on this one, so that the placeholder can be checked as its name
  // below.
  area->setPlaceholderText(QStringLiteral("签名"));
  column->addWidget(line);
  column->addWidget(secret);
  column->addWidget(area);
  show(window, {300, 300});
  // A second window that takes the activation away from the one with the fields.
  QWidget other;
  other.resize(200, 200);
  other.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
  for (QWidget* field : QList<QWidget*>{line, area, secret}) {
    // Repeated for each field, because the request before has just brought the fields' window
    // forward.
    other.activateWindow();
    ASSERT_TRUE(spinUntil([&] { return other.isActiveWindow(); }));
    QAccessibleInterface* i = ifaceOf(field);
    ASSERT_EQ(i->role(), QAccessible::EditableText);
    i->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    // Activation goes through the window system and may take a moment, so the focus is waited for.
    EXPECT_TRUE(spinUntil([&] { return field->hasFocus(); })) << describe(field).toStdString();
    EXPECT_TRUE(window->isActiveWindow());
  }
  QAccessibleTextInterface* text = ifaceOf(line)->textInterface();
  ASSERT_NE(text, nullptr);
  // Seven characters of anna_01, one space and two Chinese characters.
  EXPECT_EQ(text->characterCount(), 10);
  int start = 0, end = 0;
  // Offset 3 lies inside the word. The underscore and digits belong to it, so it runs from 0 to 7,
  // with the end exclusive.
  EXPECT_EQ(text->textAtOffset(3, QAccessible::WordBoundary, &start, &end), "anna_01");
  EXPECT_EQ(end, 7);
  EXPECT_EQ(text->textAfterOffset(3, QAccessible::WordBoundary, &start, &end), " ");
  // Offset 10 is behind the last character and still answers with that last character.
  EXPECT_EQ(text->textAtOffset(10, QAccessible::CharBoundary, &start, &end), "京");
  // Position 10 is the end of the text, so this appends.
  ifaceOf(line)->editableTextInterface()->insertText(10, QStringLiteral("西"));
  EXPECT_EQ(line->text(), QStringLiteral("anna_01 北京西"));
  // The first argument is the index of the selection, the other two its start and exclusive end.
  text->setSelection(0, 0, 4);
  EXPECT_EQ(line->selectedText(), QStringLiteral("anna"));
  EXPECT_EQ(ifaceOf(area)->text(QAccessible::Name), QStringLiteral("签名"));
  EXPECT_TRUE(ifaceOf(area)->state().multiLine);
  // The line break is at offset 3 and the second line starts at 4, so offset 5 falls within it.
  EXPECT_EQ(
      ifaceOf(area)->textInterface()->textAtOffset(5, QAccessible::LineBoundary, &start, &end),
      QStringLiteral("第二行"));
  // A password reads as the dots a person sees.
  EXPECT_TRUE(ifaceOf(secret)->state().passwordEdit);
  EXPECT_NE(ifaceOf(secret)->text(QAccessible::Value), QStringLiteral("abc"));
}

// ---- the focus ring

double luminance(QRgb rgb) {
  // Undoes the sRGB curve of one colour channel, so that the weighted sum below adds up light and
  // not stored values.
  const auto lin = [](int v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(qRed(rgb)) + 0.7152 * lin(qGreen(rgb)) + 0.0722 * lin(qBlue(rgb));
}
double contrast(QRgb a, QRgb b) {
  const double x = luminance(a), y = luminance(b);
  // The lighter colour goes on top, so the order of arguments does not matter. Equal colours give
  // 1, black and white give 1.05 / 0.05 = 21.
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

const AppColors* const kColourSets[] = {&AppColors::classicLight, &AppColors::classicDark,
                                        &AppColors::greenLight, &AppColors::greenDark};

// The ring stands out from the card around it, and where it meets a filled control the
// gap between them does: in every colour set.
TEST_F(Focus, TheRingStandsOutOnTheCardAndBesideAnAccentFill) {
  for (const AppColors* c : kColourSets) {
    const QRgb ring = focusRingColor(*c);
    EXPECT_GE(contrast(ring, c->card), 3.0);
    // One of the two is enough. Where the ring has the same colour as the fill their contrast is
    // 1, and the card-coloured gap has to set them apart.
    EXPECT_GE(std::max(contrast(ring, c->accent), contrast(c->card, c->accent)), 3.0);
  }
}

// Each kind of control: focused by Tab it looks different, focused by a click it looks as
// it does without focus, in each colour set.
TEST_F(Focus, TheRingShowsForTheKeyboardOnlyOnEveryKindOfControl) {
  // make builds the control as a child of the given window, already in the state to be tested,
  // such as ticked or chosen.
  struct Kind {
    const char* name;
    std::function<QWidget*(QWidget*)> make;
  };
  const Kind kinds[] = {
      {"filled button",
       [](QWidget* p) { return new AppButton("登录", AppButton::Kind::filled, p); }},
      {"large filled button",
       [](QWidget* p) {
         return new AppButton("开始", AppButton::Kind::filled, &AppButton::Look::large, p);
       }},
      {"page button",
       [](QWidget* p) {
         return new AppButton("重试", AppButton::Kind::text, &AppButton::Look::compact, p);
       }},
      {"tick box",
       [](QWidget* p) {
         auto* t = new TickBox("记住账号", p);
         t->setChecked(true);
         return t;
       }},
      {"chosen pill",
       [](QWidget* p) {
         auto* c = new ChoiceChip("总榜", {}, ChoiceChip::Look::pill(), {}, p);
         c->setSelected(true);
         return c;
       }},
      {"chip",
       [](QWidget* p) { return new ChoiceChip("7 天", {}, ChoiceChip::Look::compact(), {}, p); }},
      {"choice card",
       [](QWidget* p) {
         return new BigChoice(Glyph::check, "手动", "自己输入", {}, std::nullopt, true, p);
       }},
      {"chosen segment",
       [](QWidget* p) {
         auto* s = new SegmentButton("X 轴", p);
         s->setChosen(true, false);
         return s;
       }},
      {"round button",
       [](QWidget* p) {
         return new RoundIconButton("refresh", "刷新", {.side = 34, .iconSize = 19}, p);
       }},
      {"account card",
       [](QWidget* p) {
         auto* card = new AccountCard(p);
         card->refresh(AppConfig{}, false);
         return card;
       }},
      {"accent link",
       [](QWidget* p) { return new LinkButton("忘记密码？", LinkButton::Look::accent(12), p); }},
      {"muted link",
       [](QWidget* p) { return new LinkButton("查看来源网络", LinkButton::Look::muted(11.5), p); }},
      {"conversation row",
       [](QWidget* p) {
         auto* row = new friends::ConvoRow([](const QString&) {}, p);
         row->setData({.id = "ABCD-2345", .nickname = "小鹿", .last = "明天见"}, false);
         row->setMinimumHeight(60);
         return row;
       }},
      {"friend row",
       [](QWidget* p) {
         auto* list = new friends::FriendList(p);
         list->setPeople({{.id = "ABCD-2345", .nickname = "小鹿", .online = true}}, false);
         list->setCurrentIndex(list->model()->index(0, 0));
         return list;
       }},
  };
  for (const AppColors* colours : kColourSets) {
    // Set before the controls are built, so they start out in these colours.
    ThemeBus::instance().setColors(*colours);
    for (const Kind& k : kinds) {
      auto* window = new QWidget;
      auto* column = new QVBoxLayout(window);
      QWidget* control = k.make(window);
      column->addWidget(control);
      // Takes up the spare height, so the control is not stretched to fill the window.
      column->addStretch(1);
      show(window, {360, 200});
      // The window gives its lone stop the focus when it opens: the rest is without it.
      control->clearFocus();
      const QImage rest = around(control);
      control->setFocus(Qt::MouseFocusReason);
      // The pictures must match exactly, so even a faint change after a click counts as a ring.
      EXPECT_EQ(around(control), rest) << k.name << ": a ring after a click";
      // Setting the focus on a widget that already has it would not deliver the new reason, so it
      // is taken away first.
      control->clearFocus();
      control->setFocus(Qt::TabFocusReason);
      EXPECT_NE(around(control), rest) << k.name << ": no ring by Tab";
    }
  }
}

// A click leaves the friend list without a ring; the first key used in it then shows where
// the focus went.
TEST_F(Focus, AKeyInTheFriendListAfterAClickShowsTheRing) {
  auto* window = new QWidget;
  auto* column = new QVBoxLayout(window);
  auto* list = new friends::FriendList(window);
  list->setPeople({{.id = "ABCD-2345", .nickname = "小鹿", .online = true}}, false);
  list->setCurrentIndex(list->model()->index(0, 0));
  column->addWidget(list);
  column->addStretch(1);
  show(window, {360, 200});
  list->clearFocus();
  // The look without focus, used as the reference for both comparisons below.
  const QImage rest = around(list);
  list->setFocus(Qt::MouseFocusReason);
  EXPECT_EQ(around(list), rest) << "a ring after a click";
  // The right arrow also moves within the row, to its chat part, so the key both acts and makes
  // the focus visible.
  QTest::keyClick(list, Qt::Key_Right);
  EXPECT_EQ(list->currentPart(), friends::FriendList::chat);
  EXPECT_NE(around(list), rest) << "no ring after a key";
}

}  // namespace
