// The account dialogs as they sit in the main window: within 420 px and the window's
// margins, every control of their content inside the visible part of its scroll view (at
// the default and the minimum window size), "保存" at the end of the profile's action row,
// the code button as tall as its field, and one look for every text field.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>

#include "data/detached_task.h"
#include "data/store.h"
#include "support/config_door.h"
#include "support/run_task.h"
#include "support/spin_until.h"
#include "ui/cloud/auth_dialog.h"
#include "ui/cloud/auth_form.h"
#include "ui/cloud/profile_dialog.h"
#include "ui/widgets/dialog_host.h"
#include "ui/widgets/field_style.h"
#include "ui/widgets/safe_alert_dialog.h"
#include "ui/widgets/widget_test_app.h"

namespace {

constexpr QSize kDefaultWindow(1100, 720), kMinimumWindow(860, 560);

// Opens a dialog and leaves it open; its answer is not needed.
void start(QCoro::Task<bool> shown) {
  runDetached(
      [](QCoro::Task<bool> t) -> QCoro::Task<void> { co_await std::move(t); }(std::move(shown)),
      {});
}

class DialogLooks : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureWidgetApp();
    ThemeBus::instance().setColors(AppColors::classicLight);
    auto out = runTask(OdrixStore::open(tmp.filePath("data"), {}));
    ASSERT_TRUE(out.ok()) << out.what();
    store = std::move(*out.value);
    AppConfig& c = fixtureConfig(*store);
    c.cloudEnabled = false;  // nothing to ask the service
    c.cloudToken = "token";
    c.cloudId = "K7QM-4XPA";
    c.cloudAccount = "mouse_runner";
    c.nickname = "晨跑的鼠标";
    c.statusMode = 2;  // the longest form: presets and the status text too
    window.setAttribute(Qt::WA_DontShowOnScreen);
  }
  void TearDown() override {
    for (QWidget* d : DialogHost::openDialogs(&window)) DialogHost::close(d);
    QCoreApplication::processEvents();
  }

  SafeAlertDialog* top() {
    const QList<QWidget*> open = DialogHost::openDialogs(&window);
    return open.isEmpty() ? nullptr : qobject_cast<SafeAlertDialog*>(open.back());
  }

  void show(QSize size) {
    window.resize(size);
    window.show();
    QCoreApplication::processEvents();
  }

  // The frame keeps to its limits, and no visible control of the content reaches past the
  // right edge of the part of the scroll view that shows.
  static void expectFits(SafeAlertDialog* d, QSize window) {
    ASSERT_TRUE(d);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_LE(d->width(), SafeAlertDialog::kMaxWidth);
    EXPECT_GE(d->x(), 24);
    EXPECT_LE(d->geometry().right(), window.width() - 24);
    EXPECT_GE(d->y(), 24);
    EXPECT_LE(d->geometry().bottom(), window.height() - 24);
    QWidget* viewport = d->contentScroll()->viewport();
    for (QWidget* w : d->content()->findChildren<QWidget*>()) {
      if (!w->isVisibleTo(d->content()) || w->width() == 0) continue;
      const int right = w->mapTo(viewport, QPoint(w->width(), 0)).x();
      EXPECT_LE(right, viewport->width())
          << w->metaObject()->className() << " " << w->objectName().toStdString();
    }
  }

  bool appReady = (ensureWidgetApp(), true);  // before the window
  QTemporaryDir tmp;
  std::unique_ptr<OdrixStore> store;
  QWidget window;
};

TEST_F(DialogLooks, ProfileFitsTheDefaultAndTheMinimumWindowWithSaveEndingTheActionRow) {
  for (QSize size : {kDefaultWindow, kMinimumWindow}) {
    SCOPED_TRACE(size.height());
    show(size);
    start(showProfileDialog(&window, nullptr, *store));
    SafeAlertDialog* d = top();
    expectFits(d, size);
    EXPECT_GT(d->contentScroll()->verticalScrollBar()->maximum(), 0);  // it does scroll
    auto* save = d->findChild<QAbstractButton*>(QStringLiteral("saveProfile"));
    auto* remove = d->findChild<QAbstractButton*>(QStringLiteral("deleteAccount"));
    ASSERT_TRUE(save && remove);
    const QPoint saveAt = save->mapTo(d->content(), save->rect().center());
    EXPECT_EQ(saveAt.y(), remove->mapTo(d->content(), remove->rect().center()).y());
    EXPECT_GT(saveAt.x(), remove->mapTo(d->content(), remove->rect().center()).x());
    DialogHost::close(d);
    QCoreApplication::processEvents();
  }
}

// The deletion warning, opened from inside the profile dialog, measures against the window,
// not the profile: at the default and the minimum size each bullet stays on one line, so
// none ends on a lone word or wraps without its indent.
TEST_F(DialogLooks, DeletionWarningOverTheProfileTakesTheWindowsWidth) {
  for (QSize size : {kDefaultWindow, kMinimumWindow}) {
    SCOPED_TRACE(size.height());
    show(size);
    start(showProfileDialog(&window, nullptr, *store));
    SafeAlertDialog* profile = top();
    ASSERT_TRUE(profile);
    auto* remove = profile->findChild<QAbstractButton*>(QStringLiteral("deleteAccount"));
    ASSERT_TRUE(remove);
    remove->click();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    SafeAlertDialog* warning = top();
    ASSERT_TRUE(warning && warning != profile);
    EXPECT_EQ(warning->title(), QStringLiteral("注销账号"));
    expectFits(warning, size);
    int bullets = 0;
    for (auto* l : warning->content()->findChildren<QLabel*>()) {
      if (!l->text().startsWith(QStringLiteral("· "))) continue;
      ++bullets;
      EXPECT_EQ(l->height(), l->heightForWidth(QWIDGETSIZE_MAX)) << l->text().toStdString();
    }
    EXPECT_EQ(bullets, 5);
    for (QWidget* d : DialogHost::openDialogs(&window)) DialogHost::close(d);
    QCoreApplication::processEvents();
  }
}

// Registration at the minimum size scrolls; its eye, code button and submit stay in view,
// and the code button is exactly as tall as the code field.
TEST_F(DialogLooks, RegistrationFitsTheMinimumWindowAndItsCodeButtonMatchesTheField) {
  show(kMinimumWindow);
  start(showAuthDialog(&window, *store, nullptr, false));
  SafeAlertDialog* d = top();
  ASSERT_TRUE(d);
  auto* form = d->findChild<AuthDialog*>();
  ASSERT_TRUE(form);
  form->setRegistering(true);
  expectFits(d, kMinimumWindow);
  QWidget* button = form->codeButton();
  QWidget* box = nullptr;
  for (QWidget* b : form->findChildren<QWidget*>(QStringLiteral("authFieldBox")))
    if (b->isAncestorOf(form->codeField()->edit())) box = b;
  ASSERT_TRUE(box);
  EXPECT_EQ(button->height(), box->height());
  EXPECT_EQ(button->mapTo(form, QPoint()).y(), box->mapTo(form, QPoint()).y());
}

// Profile fields, sign-in fields: the same fill and the same outline, as drawn, in light
// and in dark; passwords as "•".
TEST_F(DialogLooks, EveryTextFieldHasTheOneLook) {
  for (const AppColors* colors : {&AppColors::classicLight, &AppColors::classicDark}) {
    ThemeBus::instance().setColors(*colors);
    show(kDefaultWindow);
    start(showProfileDialog(&window, nullptr, *store));
    SafeAlertDialog* profile = top();
    ASSERT_TRUE(profile);
    QList<QWidget*> fields;
    for (auto* e : profile->content()->findChildren<QLineEdit*>())
      if (e->isVisibleTo(profile)) fields << e;
    for (auto* e : profile->content()->findChildren<QPlainTextEdit*>()) fields << e;
    start(showAuthDialog(&window, *store, nullptr, false));
    SafeAlertDialog* auth = top();
    ASSERT_TRUE(auth && auth != profile);
    for (QWidget* b : auth->findChildren<QWidget*>(QStringLiteral("authFieldBox")))
      if (b->isVisibleTo(auth)) fields << b;
    ASSERT_GE(fields.size(), 6);
    for (QWidget* f : fields) {
      SCOPED_TRACE(f->metaObject()->className());
      // A focused field wears the accent.
      if (QWidget* focus = QApplication::focusWidget();
          focus && (f == focus || f->isAncestorOf(focus)))
        continue;
      const QImage shot = f->grab().toImage();
      // Inside, away from the text, an eye at the end and the corners; the outline at the
      // middle of the top.
      EXPECT_EQ(shot.pixelColor(shot.width() - 44, shot.height() / 2).rgb(),
                QColor::fromRgba(field_style::fill(*colors)).rgb());
      EXPECT_EQ(shot.pixelColor(shot.width() / 2, 0).rgb(),
                QColor::fromRgba(field_style::outline(*colors)).rgb());
      if (f->height() < 60) {
        EXPECT_EQ(f->height(), field_style::kHeight);
      }
    }
    auto* form = auth->findChild<AuthDialog*>();
    QLineEdit* password = form->passwordField()->edit();
    EXPECT_EQ(
        password->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, password),
        0x2022);
    for (QWidget* d : DialogHost::openDialogs(&window)) DialogHost::close(d);
    QCoreApplication::processEvents();
  }
  ThemeBus::instance().setColors(AppColors::classicLight);
}

// A password given before its field is first shown or focused (a kept sign-in, a filled
// form) is drawn in "•" from the first paint, in both kinds of field.
TEST_F(DialogLooks, ObscuredFieldsEchoTheDotBeforeTheyAreShown) {
  const QString dots(6, field_style::kPasswordDot);
  AuthField signIn(QStringLiteral("密码"), {}, true);
  signIn.setText(QStringLiteral("secret"));
  QLineEdit plain;
  field_style::apply(&plain);
  plain.setEchoMode(QLineEdit::Password);
  plain.setText(QStringLiteral("secret"));
  QLineEdit styledLater;
  styledLater.setEchoMode(QLineEdit::Password);
  field_style::apply(&styledLater);
  styledLater.setText(QStringLiteral("secret"));
  for (QLineEdit* e : {signIn.edit(), &plain, &styledLater}) {
    SCOPED_TRACE(e->parentWidget() ? "in the sign-in box" : "a plain field");
    EXPECT_FALSE(e->isVisible());
    EXPECT_EQ(e->displayText(), dots);
  }
  // Put in a window, shown, and made read-only and editable again by a busy spell.
  QWidget host;
  signIn.setParent(&host);
  host.show();
  EXPECT_EQ(signIn.edit()->displayText(), dots) << "shown";
  signIn.setEditable(false);
  signIn.setEditable(true);
  EXPECT_EQ(signIn.edit()->displayText(), dots) << "after a busy spell";
  ThemeBus::instance().setColors(AppColors::classicDark);
  EXPECT_EQ(signIn.edit()->displayText(), dots) << "after a theme change";
  EXPECT_EQ(plain.displayText(), dots) << "after a theme change";
  ThemeBus::instance().setColors(AppColors::classicLight);
  signIn.setParent(nullptr);
}

}  // namespace
