// The root widget and the main window driven as a person would: the screens in their
// order, the buttons of the consent page and the onboarding, the fatal screen, closing
// the window, the theme following the state, and the single-program lock.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLockFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVariantAnimation>
#include <future>

#include "core/format.h"
#include "support/config_door.h"
#include "support/open_gate.h"
#include "support/run_task.h"
#include "support/ui_fixture.h"
#include "theme/theme.h"
#include "ui/app_root/app_root.h"
#include "ui/app_root/error_screen.h"
#include "ui/app_root/main_window.h"
#include "ui/app_root/single_instance.h"
#include "ui/app_root/splash_screen.h"
#include "ui/app_root/state_presenter.h"
#include "ui/shell/app_shell.h"
#include "ui/widgets/dialog_host.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/visible_texts.h"

using namespace std::chrono;

namespace {

QPushButton* button(QWidget* root, const QString& text) {
  for (auto* b : root->findChildren<QPushButton*>()) {
    if (b->text() == text && b->isVisible()) return b;
  }
  return nullptr;
}

bool showsText(QWidget* root, const QString& text) {
  for (auto* l : root->findChildren<QLabel*>()) {
    if (l->isVisible() && l->text().contains(text)) return true;
  }
  return false;
}

class Root : public UiStateTest {
 protected:
  void SetUp() override {
    UiStateTest::SetUp();
    ThemeBus::instance().setColors(AppColors::classicLight);
  }
  void TearDown() override {
    _window.reset();
    UiStateTest::TearDown();
  }
  // A shown main window over a started state.
  MainWindow& open() {
    _state = std::make_unique<NimbrelAppState>(hooks());
    _window = std::make_unique<MainWindow>(*_state);
    _window->show();
    _state->initState();
    spinUntil([this] { return _state->ready() || _state->fatal().has_value(); });
    QCoreApplication::processEvents();
    return *_window;
  }
  std::unique_ptr<MainWindow> _window;
};

TEST_F(Root, FirstRunGoesFromConsentThroughTheOnboardingToTheShell) {
  MainWindow& w = open();
  AppRoot* root = w.root();
  EXPECT_EQ(root->shownScreen(), HomeScreen::consent);
  // The pages' own controls are their tests' business: here the root follows the state.
  probe(*_state).onPrivacyAgreed();
  QCoreApplication::processEvents();
  EXPECT_EQ(root->shownScreen(), HomeScreen::onboarding);
  ASSERT_TRUE(spinUntil([&] { return probe(*_state).sampleTimer() != nullptr; }));
  QWidget* onboarding = root->currentScreen();

  fixtureConfig(*_state->store()).onboarded = true;
  _state->store()->markConfigDirty();
  probe(*_state).onOnboardingDone(true);
  QCoreApplication::processEvents();
  EXPECT_EQ(root->shownScreen(), HomeScreen::shell);
  EXPECT_EQ(_state->section(), NavSection::calibrate);
  EXPECT_NE(root->currentScreen(), onboarding);
  QWidget* shell = root->currentScreen();

  // A tick that counted something refreshes the shown shell in place.
  probe(*_state).sampleTimer()->stop();
  setCounters(500, 42);
  probe(*_state).sample();
  QCoreApplication::processEvents();
  EXPECT_EQ(root->currentScreen(), shell);
  // A restart of the onboarding replaces the shell; its end opens a new one.
  probe(*_state).restartOnboarding();
  EXPECT_EQ(root->shownScreen(), HomeScreen::onboarding);
}

TEST_F(Root, RefusingConsentEndsTheRun) {
  MainWindow& w = open();
  QPushButton* refuse = button(w.root(), "不同意，退出应用");
  ASSERT_NE(refuse, nullptr);
  QTest::mouseClick(refuse, Qt::LeftButton);
  EXPECT_EQ(_exitCodes, std::vector<int>{0});
}

TEST_F(Root, TheFatalScreenShowsTheEngineError) {
  writeConfig(doneConfig());
  scriptedEngine().startResult = 0;
  std::strcpy(scriptedEngine().lastError, "XInput2 不可用");
  MainWindow& w = open();
  EXPECT_EQ(w.root()->shownScreen(), HomeScreen::fatal);
  auto* screen = qobject_cast<ErrorScreen*>(w.root()->currentScreen());
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(showsText(screen, "启动失败"));
  EXPECT_EQ(screen->message(), "采集引擎启动失败：XInput2 不可用");
  EXPECT_TRUE(screen->findChildren<QPushButton*>().isEmpty());
  // Closing the window on the fatal screen quits instead of hiding.
  w.close();
  EXPECT_EQ(_exitCodes, std::vector<int>{0});
}

// A daily that is a file ends the start with a message naming the long path: every line
// of it lies within the window, at its usual size and at a narrow one.
TEST_F(Root, TheFatalMessageWrapsWithinTheWindow) {
  writeConfig(doneConfig());
  _dir.write("daily", "not a folder");
  MainWindow& w = open();
  ASSERT_EQ(w.root()->shownScreen(), HomeScreen::fatal);
  auto* screen = qobject_cast<ErrorScreen*>(w.root()->currentScreen());
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->message().startsWith(QStringLiteral("启动失败：")))
      << qPrintable(screen->message());
  auto* label = screen->findChild<QLabel*>(QStringLiteral("errorMessage"));
  ASSERT_NE(label, nullptr);
  for (const QSize size : {w.size(), w.minimumSize().expandedTo(QSize(360, 300))}) {
    SCOPED_TRACE(size.width());
    w.resize(size);
    QCoreApplication::processEvents();
    const QRect shown(label->mapTo(screen, QPoint(0, 0)), label->size());
    EXPECT_TRUE(screen->rect().contains(shown))
        << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
    const QRect needed = label->fontMetrics().boundingRect(
        QRect(0, 0, label->width(), 100000), Qt::TextWordWrap | Qt::AlignHCenter, label->text());
    EXPECT_LE(needed.height(), label->height());
    EXPECT_LE(needed.width(), label->width());
  }
}

// While the store opens (held at a gate on its thread) the window shows the splash and
// stays live; then the shell, or the error screen when the open fails.
TEST_F(Root, TheSplashShowsUntilTheSlowOpenEndsThenTheShellOrTheError) {
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "failing open" : "slow open");
    writeConfig(doneConfig());
    const auto gate = std::make_shared<OpenGate>();
    auto h = hooks();
    h.openStore = [this, gate, fails,
                   folder = _dir.path()]() -> QCoro::Task<std::unique_ptr<OdrixStore>> {
      gate->pass();
      if (fails) throw StoreError(QStringLiteral("无法创建数据目录"));
      co_return co_await OdrixStore::open(folder, {.clock = [this] { return _now; }});
    };
    _state = std::make_unique<NimbrelAppState>(h);
    _window = std::make_unique<MainWindow>(*_state);
    _window->show();
    _state->initState();
    ASSERT_TRUE(spinUntil([&] { return gate->entered(); }));
    bool fired = false;
    QTimer::singleShot(50, [&] { fired = true; });
    ASSERT_TRUE(spinUntil([&] { return fired; }));
    EXPECT_EQ(_window->root()->shownScreen(), HomeScreen::splash);
    EXPECT_NE(qobject_cast<SplashScreen*>(_window->root()->currentScreen()), nullptr);
    gate->release();
    ASSERT_TRUE(spinUntil([this] { return _state->ready() || _state->fatal().has_value(); }));
    QCoreApplication::processEvents();
    if (fails) {
      EXPECT_EQ(_window->root()->shownScreen(), HomeScreen::fatal);
      auto* screen = qobject_cast<ErrorScreen*>(_window->root()->currentScreen());
      ASSERT_NE(screen, nullptr);
      EXPECT_EQ(screen->message(), "启动失败：无法创建数据目录");
    } else {
      EXPECT_EQ(_window->root()->shownScreen(), HomeScreen::shell);
    }
    _window.reset();
    if (_state->store()) drainSaves();
    _state.reset();
    QCoreApplication::processEvents();
    resetScriptedEngine();
  }
}

// Ready but for the splash floor, the root makes the shell hidden behind the splash; the
// floor's end shows that same shell.
TEST_F(Root, TheShellIsMadeWhileTheSplashWaitsOutItsFloor) {
  writeConfig(doneConfig());
  auto h = hooks();
  bool floorEnded = false;
  h.sleep = [this, &floorEnded](milliseconds ms) -> QCoro::Task<void> {
    _sleeps.push_back(ms);
    if (ms < 1000ms) {
      co_await QCoro::sleepFor(200ms);  // the floor, really waited
      floorEnded = true;
    }
  };
  _state = std::make_unique<NimbrelAppState>(h);
  _window = std::make_unique<MainWindow>(*_state);
  _window->show();
  _state->initState();
  AppRoot* root = _window->root();
  ASSERT_TRUE(spinUntil([&] { return root->findChild<AppShell*>() != nullptr || floorEnded; }));
  ASSERT_FALSE(floorEnded) << "no shell was made before the floor's end";
  auto* shell = root->findChild<AppShell*>();
  EXPECT_EQ(root->shownScreen(), HomeScreen::splash);
  EXPECT_FALSE(shell->isVisible());
  ASSERT_TRUE(spinUntil([&] { return _state->ready(); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(root->shownScreen(), HomeScreen::shell);
  EXPECT_EQ(root->currentScreen(), shell);
  EXPECT_TRUE(shell->isVisible());
  EXPECT_EQ(root->findChildren<AppShell*>().size(), 1);
}

TEST_F(Root, TheSplashShowsThePhaseAndItsBarGlidesByItsClock) {
  SplashScreen splash;
  splash.setPhase("读取历史记录…", 0.45);
  EXPECT_TRUE(visibleTexts(&splash).contains("读取历史记录…"));
  EXPECT_DOUBLE_EQ(splash.shownProgress(), 0);
  QVariantAnimation* anim = splash.progressAnimation();
  anim->pause();
  anim->setCurrentTime(SplashScreen::kProgressMs / 2);
  EXPECT_GT(splash.shownProgress(), 0.225);  // ease-out: past halfway at half time
  EXPECT_LT(splash.shownProgress(), 0.45);
  anim->setCurrentTime(SplashScreen::kProgressMs);
  EXPECT_DOUBLE_EQ(splash.shownProgress(), 0.45);
}

TEST_F(Root, ClosingHidesToTheTrayWhileItsIconShowsElseQuits) {
  writeConfig(doneConfig(R"("tray_enabled": true)"));
  MainWindow& w = open();
  ASSERT_EQ(w.root()->shownScreen(), HomeScreen::shell);
  w.close();
  EXPECT_FALSE(w.isVisible());
  EXPECT_TRUE(_exitCodes.empty());
  EXPECT_FALSE(_state->visible());

  // Tray command 1 brings it back.
  probe(*_state).hooks().showWindow = [&w] { w.showFromTray(); };
  scriptedEngine().trayQueue[0] = 1;
  scriptedEngine().trayQueued = 1;
  probe(*_state).sample();
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(_state->visible());

  // Minimising hides the window as far as the state is concerned, and saves.
  w.showMinimized();
  QCoreApplication::processEvents();
  EXPECT_FALSE(_state->visible());
  w.showNormal();
  QCoreApplication::processEvents();
  EXPECT_TRUE(_state->visible());

  // No tray host took the icon: closing would leave no way back, so it quits.
  scriptedEngine().trayEnabled = 0;
  w.close();
  EXPECT_EQ(_exitCodes, std::vector<int>{0});
}

TEST_F(Root, TheThemeFollowsTheStateAndANewRecordShowsASnackBar) {
  writeConfig(doneConfig());
  _dir.write(
      "daily/2026-03.json",
      R"({"schema": 1, "month": "2026-03", "days": {"|2026-03-09": {"cm": 20.0, "counts": 50.0}}})");
  MainWindow& w = open();
  qint64 ms = 0;
  w.root()->themeAnimator().setClock([&] { return ms; });
  probe(*_state).setPalette(AppPalette::green);
  ms += ThemeAnimator::kDurationMs;
  w.root()->themeAnimator().step();
  EXPECT_EQ(appColors(), AppColors::greenLight);
  _systemDark = true;
  probe(*_state).setThemeMode(ThemeMode::system);
  ms += ThemeAnimator::kDurationMs;
  w.root()->themeAnimator().step();
  EXPECT_EQ(appColors(), AppColors::greenDark);

  probe(*_state).sampleTimer()->stop();
  setCounters(100, 25);
  probe(*_state).sample();
  EXPECT_TRUE(currentSnackBarText(w.root()).contains("新纪录！今天已走 " +
                                                     QString::fromStdString(formatDistance(25))));
}

// The state's two kinds of snack bar: the cloud's notices in 12.5 type, the new record with
// an amber trophy (18) before the text.
TEST_F(Root, TheCloudNoticesAndTheRecordSnackHaveTheirOwnLook) {
  writeConfig(doneConfig());
  MainWindow& w = open();
  ASSERT_GE(w.root()->width(), 560 + 2 * 24);
  emit _state->snackRequested(QStringLiteral("已退出登录。想恢复云同步，点左下角头像重新登录。"),
                              5000);
  QWidget* bar = currentSnackBar(w.root());
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->width(), 560);
  EXPECT_EQ(bar->findChild<QLabel*>("snackBarText")->font().pixelSize(), 13);
  EXPECT_FALSE(bar->findChild<IconView*>("snackBarSign"));

  emit _state->recordSnackRequested(QStringLiteral("新纪录！今天已走 1.2 km，超越了你的历史最佳"));
  bar = currentSnackBar(w.root());
  ASSERT_TRUE(bar);
  EXPECT_EQ(currentSnackBarText(w.root()),
            QStringLiteral("新纪录！今天已走 1.2 km，超越了你的历史最佳"));
  EXPECT_EQ(bar->findChild<QLabel*>("snackBarText")->font().pixelSize(), 14);
  const auto* sign = bar->findChild<IconView*>("snackBarSign");
  ASSERT_TRUE(sign);
  EXPECT_EQ(sign->name(), QStringLiteral("emoji_events_outlined"));
  EXPECT_EQ(sign->color(), QColor::fromRgba(kAmber));
  EXPECT_EQ(sign->sizeHint(), QSize(18, 18));
  const QLabel* text = bar->findChild<QLabel*>("snackBarText");
  EXPECT_EQ(text->x() - (sign->x() + sign->width()), 10);
}

// The state holds one window's dialogs at a time: a later one takes over the snack bars,
// and one that goes leaves the state with none rather than a dangling one.
TEST_F(Root, OnlyTheWindowTheStateHoldsShowsItsSnackBarsAndOneThatGoesLetsGo) {
  writeConfig(doneConfig());
  MainWindow& w = open();
  EXPECT_EQ(_state->dialogs(), &w.root()->presenter());
  {
    QWidget other;
    other.resize(400, 300);
    other.show();
    auto* presenter = new StatePresenter(*_state, &other);
    EXPECT_EQ(_state->dialogs(), presenter);
    emit _state->snackRequested(QStringLiteral("已退出登录"), 1000);
    EXPECT_EQ(currentSnackBarText(&other), "已退出登录");
    EXPECT_EQ(currentSnackBarText(w.root()), "");
    // A window narrower than the bar: it keeps 24 px from either side.
    EXPECT_EQ(currentSnackBar(&other)->width(), 400 - 2 * 24);
  }
  EXPECT_EQ(_state->dialogs(), nullptr);
  // With no window holding the state, nothing is shown.
  emit _state->snackRequested(QStringLiteral("无处显示"), 1000);
  EXPECT_EQ(currentSnackBarText(w.root()), "");
}

TEST(SingleInstance, ASecondStartAsksTheFirstToShowItsWindow) {
  ensureUiApp();
  QTemporaryDir dir;
  SingleInstance first(dir.path());
  int shown = 0;
  first.onShowRequested = [&] { ++shown; };
  ASSERT_TRUE(first.claim());
  // The second start on a thread of its own, as another program would be: it waits for
  // the first to answer while the first's event loop runs here.
  auto second = std::async(std::launch::async, [&] { return SingleInstance(dir.path()).claim(); });
  EXPECT_TRUE(spinUntil(
      [&] { return second.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  EXPECT_FALSE(second.get());
  EXPECT_EQ(shown, 1);
}

TEST(SingleInstance, ALockLeftByAProgramThatIsGoneIsTakenOver) {
  ensureUiApp();
  QTemporaryDir dir;
  {
    SingleInstance a(dir.path());
    ASSERT_TRUE(a.claim());
  }
  SingleInstance b(dir.path());
  EXPECT_TRUE(b.claim());
  // A pid that runs no program holds a stale lock. The machine is named as the lock
  // names it (on Windows the computer name, not the host name).
  QTemporaryDir dir2;
  QString machine;
  {
    QLockFile probe(dir2.filePath("probe.lock"));
    ASSERT_TRUE(probe.tryLock(0));
    qint64 pid = 0;
    QString app;
    ASSERT_TRUE(probe.getLockInfo(&pid, &machine, &app));
  }
  QFile f(QDir(dir2.path()).filePath("nimbrel.lock"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("999999\nnimbrel\n" + machine.toUtf8() + "\n");
  f.close();
  SingleInstance c(dir2.path());
  EXPECT_TRUE(c.claim());
}

}  // namespace
