// Shared by the settings page tests: a widget application, a window holding the page, a
// store on a temporary folder with a clock the test sets, recorded callbacks and stand-ins
// for the choosers and the account dialogs.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/models.h"
#include "data/secure_store.h"
#include "data/store.h"
#include "support/config_door.h"
#include "support/fake_dialogs.h"
#include "support/run_task.h"
#include "support/spin_until.h"
#include "support/temp_dir.h"
#include "support/time_zone.h"
#include "support/ui_app.h"
#include "ui/settings/settings_dialog.h"
#include "ui/settings/settings_page.h"
#include "ui/settings/settings_parts.h"
#include "ui/settings/settings_platform.h"
#include "ui/widgets/dialog_host.h"
#include "ui/widgets/safe_alert_dialog.h"

namespace settingstest {

using namespace std::chrono;

inline QApplication* app() { return ensureUiApp(); }

// Gives back the task's value; a failure inside the task is rethrown here, so it reaches the
// calling test as an exception. The error is checked first because the value is only dereferenced
// once it is known that there is none.
template <typename T>
T run(QCoro::Task<T> task) {
  auto out = runTask(std::move(task));
  if (out.error) std::rethrow_exception(out.error);
  return std::move(*out.value);
}
// Being no template, this overload is preferred for Task<void>, where there is no value to move
// out.
inline void run(QCoro::Task<void> task) {
  auto out = runTask(std::move(task));
  if (out.error) std::rethrow_exception(out.error);
}

// Sets an environment variable for the object's lifetime and puts the earlier state back at the
// end. tzset() follows both changes, so that the C library's local time functions notice when the
// variable is TZ.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const QString& value) : _name(name) {
    // Copied into a string, because the pointer from getenv may stop being valid once the variable
    // is set again.
    if (const char* old = std::getenv(name)) _old = old;
    qputenv(name, QByteArray(value.toUtf8().constData()));
    ::tzset();
  }
  ~ScopedEnv() {
    // A variable that was not set before is removed again rather than left empty; programs can
    // tell the two apart.
    if (_old)
      qputenv(_name, QByteArray(_old->c_str()));
    else
      qunsetenv(_name);
    ::tzset();
  }

 private:
  // The pointer is kept, not the text, so the name must outlive this object. A string literal
  // does.
  const char* _name;
  std::optional<std::string> _old;
};

struct Calls {
  int configChanged = 0;               // the page's callback: the store changed as a whole
  std::vector<std::string> announced;  // the settings the store announced, in order
  std::vector<ThemeMode> themeModes;
  std::vector<AppPalette> palettes;
  int restartOnboarding = 0;
  int resend = 0;
  int reconcile = 0;
  int authDialog = 0;
  int profileDialog = 0;
};

class SettingsPageTest : public ::testing::Test {
 public:
  void SetUp() override {
    app();
    SecureStore::setLibraryFolder(QStringLiteral(FAKE_SECURE_DIR));
    // Sunday, 15 March 2026. The store's default clock reads this member on each call, so a test
    // moves time by assigning to it.
    now = localTime(2026, 3, 15, 10);
    dataDir = temp.mkdir(QStringLiteral("data"));
    pointerHome = temp.mkdir(QStringLiteral("localappdata"));
    localAppData = std::make_unique<ScopedEnv>("LOCALAPPDATA", pointerHome);
    // A copy taken before the hooks are replaced; TearDown writes it back, since current() is
    // shared beyond this fixture.
    platform = SettingsPlatform::current();
    auto& p = SettingsPlatform::current();
    // Notes the confirm text the page asked for, then answers with a copy of folderAnswer, so the
    // member still holds its value for the next call.
    p.chooseFolder = [this](QWidget*, QString confirm) -> QCoro::Task<std::optional<QString>> {
      lastConfirmText = confirm;
      std::optional<QString> answer = folderAnswer;
      co_return answer;
    };
    p.chooseSaveFile = [this](QWidget*, QString suggested) -> QCoro::Task<std::optional<QString>> {
      lastSuggestedName = suggested;
      std::optional<QString> answer = saveAnswer;
      co_return answer;
    };
    p.chooseOpenFile = [this](QWidget*) -> QCoro::Task<std::optional<QString>> {
      std::optional<QString> answer = openAnswer;
      co_return answer;
    };
    // Records the folder instead of opening it. The result is an error text, and by default
    // openFolderError is unset, meaning none.
    p.openFolder = [this](const QString& folder) -> std::optional<QString> {
      openedFolders.push_back(folder);
      return openFolderError;
    };
    p.shareFile = [](const QString&, const QString&, const QString&) { return false; };
    // With authSignsIn set, the token is in the config before the dialog answers true, so the code
    // waiting for it already finds a signed-in store. The store must be open by then, which
    // makePage() ensures.
    dialogs.onSignIn = [this](bool) -> QCoro::Task<bool> {
      ++calls.authDialog;
      if (authSignsIn) fixtureConfig(*store).cloudToken = "token-from-dialog";
      co_return authSignsIn;
    };
    dialogs.onProfile = [this]() -> QCoro::Task<bool> {
      ++calls.profileDialog;
      co_return profileAnswer;
    };
    p.openPrivacyPolicy = [](QWidget*) {};
  }

  void TearDown() override {
    page.reset();
    window.reset();
    spinRounds();
    SettingsPlatform::current() = platform;
    // A test may never have opened a store. The trailing void() discards whatever the save
    // returns; a failed save is still rethrown by run().
    if (store) run(store->save()), void();
  }

  // Call this before the page is made: the page gets a raw pointer to the store, and a second call
  // would destroy that store under it. A clock given in the options is kept. The connection is
  // made after opening, so calls.announced holds nothing from the opening itself.
  void openStore(OdrixStore::Options options = {}) {
    if (!options.clock) options.clock = [this] { return now; };
    store = run(OdrixStore::open(dataDir, options));
    QObject::connect(&store->configChanges, &ConfigChanges::changed,
                     [this](std::string_view key) { calls.announced.emplace_back(key); });
  }

  void showPage(ThemeMode mode = ThemeMode::light, AppPalette palette = AppPalette::classic) {
    makePage(mode, palette);
    window->show();
    spinRounds();
  }

  // The page made in its window (900 × height), neither shown nor past its first frame.
  void makePage(ThemeMode mode = ThemeMode::light, AppPalette palette = AppPalette::classic,
                int height = 800) {
    if (!store) openStore();
    window = std::make_unique<QWidget>();
    window->resize(900, height);
    SettingsActions actions;
    actions.setThemeMode = [this](ThemeMode m) { calls.themeModes.push_back(m); };
    actions.setPalette = [this](AppPalette p) { calls.palettes.push_back(p); };
    actions.configChanged = [this] { ++calls.configChanged; };
    actions.resendAllDays = [this]() -> QCoro::Task<ResendResult> {
      ++calls.resend;
      ResendResult answer = resendAnswer;
      co_return answer;
    };
    actions.reconcile = [this]() -> QCoro::Task<std::optional<ReconcileReport>> {
      ++calls.reconcile;
      // Runs after the call is counted and before the answer is copied, so the hook can change the
      // store in the middle of a reconcile or still set reconcileAnswer.
      if (duringReconcile) duringReconcile();
      std::optional<ReconcileReport> answer = reconcileAnswer;
      co_return answer;
    };
    actions.restartOnboarding = [this] { ++calls.restartOnboarding; };
    page = std::make_unique<SettingsPage>(store.get(), mode, palette, std::move(actions),
                                          window.get());
    page->setDialogs(dialogs.guard());
    // The window has no layout here, so the page gets its size by hand, once.
    page->resize(window->size());
  }

  // ---- what a person sees and does ----
  template <typename T = QAbstractButton>
  T* button(const QString& text, QWidget* root = nullptr) {
    // Takes the first match in the page, or under root when given. The accessible name is compared
    // as well, which finds buttons that carry no such text. Null when nothing matches.
    for (T* b : (root ? root : page.get())->template findChildren<T*>())
      if (b->text() == text || b->accessibleName() == text) return b;
    return nullptr;
  }
  // An ASSERT in a helper leaves only the helper; the test itself goes on after the recorded
  // failure. isVisibleTo() asks whether the button would show if the window did, so the check also
  // holds for a window that was never shown.
  void click(const QString& text) {
    QAbstractButton* b = button(text);
    ASSERT_NE(b, nullptr) << text.toStdString();
    ASSERT_TRUE(b->isVisibleTo(window.get())) << text.toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
    spinRounds();
  }
  ChoiceChip* chip(const QString& text) { return button<ChoiceChip>(text); }
  settings_parts::SwitchRow* switchRow(const QString& title) {
    for (auto* row : page->findChildren<settings_parts::SwitchRow*>())
      if (row->title() == title) return row;
    return nullptr;
  }
  void flip(const QString& title) {
    auto* row = switchRow(title);
    ASSERT_NE(row, nullptr) << title.toStdString();
    QTest::mouseClick(row->toggle(), Qt::LeftButton);
    spinRounds();
  }
  // Looks the field up by object name and returns the line edit within it, or null when there is
  // no such field.
  QLineEdit* field(const char* name) {
    auto* f = page->findChild<settings_parts::NumberField*>(QString::fromLatin1(name));
    return f ? f->edit() : nullptr;
  }
  QString labelText(const char* name) {
    auto* l = page->findChild<QLabel*>(QString::fromLatin1(name));
    // A marker instead of an empty string, so a missing label is not mistaken for an empty one.
    return l ? l->text() : QStringLiteral("<none>");
  }
  // The edit must not be null. setText() replaces the whole content, and the Return key then makes
  // the line edit report it as entered.
  void typeAndEnter(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
    spinRounds();
  }

  // The newest dialog, or null.
  SafeAlertDialog* dialog() {
    const QList<QWidget*> open = DialogHost::openDialogs(window.get());
    if (open.isEmpty()) return nullptr;
    auto* d = qobject_cast<SafeAlertDialog*>(open.last());
    // A finished dialog counts as none, even if it is still listed among the open ones.
    return d && !d->isFinished() ? d : nullptr;
  }
  bool waitForDialog(const QString& title) {
    // Testing dialog() too keeps an empty title from matching when no dialog is open.
    return spinUntil([&] { return dialog() && dialogTitle() == title; });
  }
  QString dialogTitle() { return dialog() ? dialog()->title() : QString(); }
  // Every text of the dialog's content, one per line.
  QString dialogBody() {
    QStringList texts;
    if (!dialog()) return {};
    for (QLabel* l : dialog()->content()->findChildren<QLabel*>()) texts << l->text();
    // findChildren() does not include the object it is called on, so content that is itself a
    // label is added here.
    if (auto* l = qobject_cast<QLabel*>(dialog()->content())) texts << l->text();
    return texts.join('\n');
  }
  QStringList dialogButtons() {
    QStringList texts;
    if (dialog())
      for (QWidget* w : dialog()->actions())
        if (auto* b = qobject_cast<QPushButton*>(w)) texts << b->text();
    return texts;
  }
  void answer(const QString& buttonText) {
    ASSERT_NE(dialog(), nullptr);
    // Searches the dialog rather than the page, so a button of the same text on the page is not
    // hit.
    QPushButton* b = button<QPushButton>(buttonText, dialog());
    ASSERT_NE(b, nullptr) << buttonText.toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
    spinRounds();
  }
  QString snack() { return currentSnackBarText(window.get()); }
  // Waits for the text; the last text seen stays in lastSnack for the failure message.
  bool waitForSnack(const QString& text) {
    return spinUntil([&] {
      if (!snack().isEmpty()) lastSnack = snack();
      return snack() == text;
    });
  }
  QString lastSnack;
  bool waitForSnackStarting(const QString& prefix) {
    return spinUntil([&] {
      if (!snack().isEmpty()) lastSnack = snack();
      return snack().startsWith(prefix);
    });
  }

  // Goes through the store's backup import with a single record, so a day can be given a date of
  // its own without moving the clock.
  void addDay(const std::string& date, double cm, const std::string& owner = "") {
    DayRecord r{.date = date, .cm = cm, .ownerId = owner};
    store->importBackupRecords({r});
  }

  // Declared first and so destroyed last: the store, which works in a folder below it, is gone by
  // then.
  TempDir temp;
  QString dataDir;
  QString pointerHome;
  std::unique_ptr<ScopedEnv> localAppData;
  system_clock::time_point now;
  std::unique_ptr<OdrixStore> store;
  std::unique_ptr<QWidget> window;
  std::unique_ptr<SettingsPage> page;
  Calls calls;
  SettingsPlatform platform;

  std::optional<QString> folderAnswer;
  std::optional<QString> saveAnswer;
  std::optional<QString> openAnswer;
  std::optional<QString> openFolderError;
  std::vector<QString> openedFolders;
  QString lastConfirmText;
  QString lastSuggestedName;
  bool authSignsIn = false;
  bool profileAnswer = false;
  FakeDialogs dialogs;
  ResendResult resendAnswer{};
  std::optional<ReconcileReport> reconcileAnswer;
  std::function<void()> duringReconcile;
};

}  // namespace settingstest
