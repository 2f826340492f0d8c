/*
 * Brings the application state from splash to running shell and takes it down again. initState
 * starts _boot, which opens the store on a second thread while the first frame paints, adopts it
 * on this thread, and then either stops at the consent screen or goes on to _startCollecting,
 * which opens the engine and starts the sampling and saving timers. _onPrivacyAgreed joins the
 * same path later. _mounted gates what the window is told, _saveOnExit gates the saves that end a
 * run, and _quitting keeps collection from starting late. A coroutine here may outlive the state,
 * so after a wait it tests a QPointer before it touches a member.
 */
#include "state/nimbrel_app.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroTimer>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>

#include "core/date_time.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/platform.h"
#include "data/cloud_session.h"
#include "data/cloud_sync.h"
#include "data/deadline_wait.h"
#include "data/detached_task.h"

using namespace std::chrono_literals;

namespace {

// The splash stays at least this long: a start that took 200 ms waits another 350 ms before it
// goes on.
constexpr auto kSplashFloor = 550ms;
constexpr auto kUpdateCheckDelay = 2000ms;
constexpr auto kQuitUploadLimit = 2000ms;
// Compared for equality with the version the user agreed to, so changing this text puts the
// consent question to everyone again.
constexpr const char* kPolicyVersion = "1.3";

QCoro::Task<void> timerSleep(std::chrono::milliseconds ms) {
  // A zero or negative wait ends at once, without a turn of the event loop.
  if (ms.count() <= 0) co_return;
  co_await QCoro::sleepFor(ms);
}

}  // namespace

// One open of the store on a thread of its own. The thread makes and fills the store and
// nothing else reaches it meanwhile; when done, the store's QObject part moves to the
// user-interface thread and `done` finishes. A state that goes first abandons the load:
// the thread then drops what it opened on the thread that made it.
struct StoreLoad {
  // Decides the race between the opening thread handing its store over and dispose abandoning the
  // load. Reads made after `done` has finished need no lock, because the thread writes its results
  // before it finishes the promise.
  std::mutex mutex;
  bool abandoned = false;
  std::unique_ptr<OdrixStore> store;
  std::exception_ptr error;
  QPromise<void> promise;
  QFuture<void> done;
};

// Unknown text gives the light theme, so a damaged or newer setting still starts.
ThemeMode parseThemeMode(const std::string& text) {
  if (text == "dark") return ThemeMode::dark;
  if (text == "system") return ThemeMode::system;
  return ThemeMode::light;
}

AppPalette _parsePalette(const std::string& text) {
  return text == "green" ? AppPalette::green : AppPalette::classic;
}

// ---- the state ----

NimbrelAppState::NimbrelAppState(Hooks hooks, QObject* parent)
    : QObject(parent), _hooks(std::move(hooks)) {
  // The hooks filled in here can be called without a test afterwards. The others, such as log,
  // firstFrame, showWindow and uploadDay, may stay empty and are tested where they are used.
  if (!_hooks.openStore) _hooks.openStore = [] { return OdrixStore::open(); };
  if (!_hooks.openEngine) _hooks.openEngine = [] { return OdrixEngine::open(); };
  if (!_hooks.clock) _hooks.clock = [] { return std::chrono::system_clock::now(); };
  if (!_hooks.sleep) _hooks.sleep = timerSleep;
  if (!_hooks.loadMirror)
    _hooks.loadMirror = [](QString dir) { return CloudMirror::load(std::move(dir)); };
  if (!_hooks.systemPrefersDark)
    _hooks.systemPrefersDark = [] { return platform::systemPrefersDark(); };
  if (!_hooks.exitProcess) _hooks.exitProcess = [](int code) { QCoreApplication::exit(code); };
}

// dispose does its work once, so an owner may already have called it.
NimbrelAppState::~NimbrelAppState() { dispose(); }

NimbrelApp::NimbrelApp(NimbrelAppState::Hooks hooks)
    : _state(std::make_unique<NimbrelAppState>(std::move(hooks))) {}

void NimbrelAppState::initState() {
  // Must come before _boot, which runs inside this call up to its first wait: _setPhase and
  // _setFatal do nothing while the state is unmounted.
  _mounted = true;
  _systemDark = _hooks.systemPrefersDark();
  _detach(_boot(), QStringLiteral("[启动]"));
}

NimbrelAppState::TimePoint NimbrelAppState::now() const { return _hooks.clock(); }

void NimbrelAppState::rebuild() {
  if (_mounted) emit rebuilt();
}

void NimbrelAppState::_log(const QString& line) const {
  if (_hooks.log) _hooks.log(line);
}

void NimbrelAppState::_detach(QCoro::Task<void> task, const QString& area) {
  // The task can fail after the state has gone; its error is then dropped, as there is no log left
  // to write to.
  runDetached(std::move(task), [self = QPointer(this), area](std::exception_ptr error) {
    if (self) self->_log(area + QStringLiteral(" ") + saveErrorText(error));
  });
}

QCoro::Task<void> NimbrelAppState::_delay(std::chrono::milliseconds ms) { return _hooks.sleep(ms); }

HomeScreen NimbrelAppState::home() const {
  // The order of the tests is the priority. A fatal error hides even a running shell, and consent
  // comes before onboarding.
  if (_fatal) return HomeScreen::fatal;
  if (_ready && _store) {
    if (_needPrivacy) return HomeScreen::consent;
    if (!_store->config.onboarded) return HomeScreen::onboarding;
    return HomeScreen::shell;
  }
  return HomeScreen::splash;
}

void NimbrelAppState::_setPhase(const QString& text, double progress) {
  if (!_mounted) return;
  _phaseText = text;
  _phaseProgress = progress;
  rebuild();
}

void NimbrelAppState::_setFatal(const QString& text) {
  if (!_mounted) return;
  _fatal = text;
  rebuild();
  _showUnlessInTray();
}

void NimbrelAppState::_showUnlessInTray() {
  if (_visible || !_mounted) return;
  // Staying hidden takes both the setting and an icon the engine really put up. With the setting
  // alone, the user would have no way to reach the window.
  if (_store && _store->config.trayEnabled && _engine && _engine->trayIsEnabled()) return;
  if (_hooks.showWindow) _hooks.showWindow();
  _visible = true;
  rebuild();
}

// ---- start-up ----

QCoro::Task<void> NimbrelAppState::_boot() {
  const TimePoint t0 = now();
  try {
    _setPhase(QStringLiteral("准备数据目录…"), 0.15);
    // The store is read while the splash paints and shows.
    _startStoreLoad();
    // Taken before the first wait; each later step that follows a wait tests it, and _store too
    // where dispose may have moved the store out.
    QPointer self(this);
    if (_hooks.firstFrame) co_await _hooks.firstFrame();
    if (!self) co_return;
    co_await _awaitStore();
    if (!self || !_store) co_return;
    OdrixStore& store = *_store;

    connect(&store.revision, &ChangeCounter::changed, this, [this] {
      if (_store) _startCloudStartup(*_store);
    });
    connect(&store.configChanges, &ConfigChanges::changed, this,
            &NimbrelAppState::_onConfigKeyChanged);
    // A login adopted (or ended) by the session settles here, whoever signed in; a login
    // the service refused is signed out and offered again.
    connect(&store.session(), &CloudSession::accountChanged, this,
            &NimbrelAppState::_onAccountChanged);
    // _adoptLoadedStore makes the cloud client together with setting _store, so _cloud needs no
    // test of its own here.
    _cloud->followSession(store);

    _setPhase(QStringLiteral("读取历史记录…"), 0.45);
    _themeMode = parseThemeMode(store.config.themeMode);
    _palette = _parsePalette(store.config.themePalette);
    _watchBrightness();

    _log(QStringLiteral("[数据] 目录 ") + store.dir());
    _log(QStringLiteral("[数据] %1 天历史，累计 %2")
             .arg(store.dayBuckets().size())
             .arg(QString::fromStdString(formatDistance(store.totalCm()))));

    if (store.config.deviceId.empty()) {
      store.setConfig(&AppConfig::deviceId, CloudApi::generateDeviceId().toStdString());
    }
    CloudMirror mirror = co_await _hooks.loadMirror(store.dir());
    // The state (and with it the store) may have gone while the file was read.
    if (!self || !_store) co_return;
    _cloud->book().cloudMirror = std::move(mirror);
    _cloud->book().knownCloudEnabled = _store->config.cloudEnabled;

    // Without consent to this version the start ends in this branch: no folders, no engine, no
    // timers, and _saveOnExit is not set. _onPrivacyAgreed picks up from here.
    if (_store->config.privacyAgreedVersion != kPolicyVersion) {
      const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now() - t0);
      if (elapsed < kSplashFloor) co_await _delay(kSplashFloor - elapsed);
      if (!self) co_return;
      _setPhase(QStringLiteral("就绪"), 1);
      if (_mounted) {
        _needPrivacy = true;
        _ready = true;
        rebuild();
        _showUnlessInTray();
      }
      co_return;
    }
    // Before _saveOnExit is set, so a failure to make the folders goes to the handler below with
    // the closing saves still off.
    _store->makeFolders();
    _saveOnExit = true;
    co_await _startCollecting(*_store, t0);
  } catch (...) {
    // Also receives the error of a failed open, which _awaitStore throws again on this thread.
    _setFatal(QStringLiteral("启动失败：") + saveErrorText(std::current_exception()));
  }
}

void NimbrelAppState::_startStoreLoad() {
  // Shared by the state and the thread, so either may finish with it first.
  auto load = std::make_shared<StoreLoad>();
  load->done = load->promise.future();
  load->promise.start();
  _storeLoad = load;
  QThread* ui = QThread::currentThread();
  // Captures copies only and not the state, which may be destroyed while the thread runs.
  QThread* thread = QThread::create([load, open = _hooks.openStore, ui] {
    std::exception_ptr error;
    // Caught inside the awaited task: waiting on a task that throws would wait for good.
    const auto guarded = [](std::function<QCoro::Task<std::unique_ptr<OdrixStore>>()> open,
                            std::exception_ptr* error) -> QCoro::Task<std::unique_ptr<OdrixStore>> {
      try {
        co_return co_await open();
      } catch (...) {
        *error = std::current_exception();
      }
      co_return std::unique_ptr<OdrixStore>{};
    };
    // Blocks this thread until the open has finished, so the pointer to the local error stays
    // valid throughout.
    std::unique_ptr<OdrixStore> store = QCoro::waitFor(guarded(open, &error));
    // An open that gives no store and throws nothing becomes an error too, so the waiting side
    // finds one or the other.
    if (!store && !error)
      error = std::make_exception_ptr(StoreError(QStringLiteral("数据目录无法打开")));
    {
      const std::lock_guard lock(load->mutex);
      if (!load->abandoned) {
        if (store) {
          // Qt lets an object be moved only from the thread it lives on, so this cannot wait until
          // the user-interface thread adopts the store.
          store->revision.moveToThread(ui);
          store->session().moveToThread(ui);
        }
        load->store = std::move(store);
        load->error = error;
      }
    }
    store.reset();  // an abandoned load's store ends on the thread that made it
    // Last, after the store and error are in place: finishing is what wakes _awaitStore.
    load->promise.finish();
  });
  thread->setObjectName(QStringLiteral("store-open"));
  connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  thread->start();
}

QCoro::Task<void> NimbrelAppState::_awaitStore() {
  // A copy of its own, because _storeLoad may be reset by shutdown or dispose during the wait.
  const std::shared_ptr<StoreLoad> load = _storeLoad;
  if (!load) co_return;
  QPointer self(this);
  co_await QFuture<void>(load->done);
  if (!self) co_return;
  if (load->error) {
    if (_storeLoad == load) _storeLoad.reset();
    std::rethrow_exception(load->error);
  }
  // Does nothing when shutdown has adopted the store already.
  _adoptLoadedStore();
}

void NimbrelAppState::_adoptLoadedStore() {
  // Called from _awaitStore, shutdown and dispose; whichever comes first after the open has
  // finished takes the store. A load still running is left as it is, and a failed one leaves
  // _store null.
  if (!_storeLoad || !_storeLoad->done.isFinished()) return;
  if (!_store && _storeLoad->store) {
    _store = std::move(_storeLoad->store);
    _tellUnwritableFiles(*_store);
    _makeCloudSync();
  }
  _storeLoad.reset();
}

void NimbrelAppState::_tellUnwritableFiles(OdrixStore& store) {
  // Every failed save raises it again; the user hears of each file once a run.
  connect(&store.writeFailures, &WriteFailures::failed, this,
          [this](const QString& fileName, const QString& reason) {
            // The insert reports false for a name already in the set, which silences the repeats.
            if (!_toldUnwritable.insert(fileName).second) return;
            emit snackRequested(
                QStringLiteral("无法保存 %1：%2。可以继续使用，但其中的更改不会保留")
                    .arg(fileName, reason),
                8000);
          });
}

QCoro::Task<void> NimbrelAppState::_startCollecting(OdrixStore& store, TimePoint startedAt) {
  // One collection per run, however often consent is given.
  if (_sampleTimer || _quitting) co_return;
  try {
    _setPhase(QStringLiteral("启动采集引擎…"), 0.75);
    std::unique_ptr<OdrixEngine> engine;
    try {
      engine = _hooks.openEngine();
      engine->setSensitivity(store.sensitivityX(), store.sensitivityY());
      // The two failures differ. An engine that opens but will not start ends in the fatal screen,
      // while an exception leaves _engine null and the program runs on without it.
      if (!engine->start()) {
        _setFatal(QStringLiteral("采集引擎启动失败：") + engine->lastError());
        co_return;
      }
    } catch (const std::exception& e) {
      _log(QStringLiteral("[引擎] 采集引擎不可用，降级运行：") + QString::fromUtf8(e.what()));
      engine.reset();
    }
    _engine = std::move(engine);
    _setPhase(QStringLiteral("就绪"), 1);

    const double todayCm = store.todayView()->cm;
    // A goal of zero means no division. With 1200 cm today and a goal of 1000 the fraction is 1.2,
    // and today is marked as reached from the start.
    if (store.config.goalCm > 0) {
      _goalFraction = todayCm / store.config.goalCm;
      if (_goalFraction >= 1) _goalReachedDate = dateKey(now());
    }
    _dayKey = dateKey(now());
    const auto best = store.recordToBeat();
    // Zero stands for no record to beat. Only a longer distance beats one, so equalling it leaves
    // the date unset.
    _recordToBeatCm = best ? best->cm : 0;
    if (_recordToBeatCm > 0 && todayCm > _recordToBeatCm) _recordBeatenDate = _dayKey;

    // Before _showUnlessInTray, which asks the engine whether the icon is there.
    _applyTray();
    _showUnlessInTray();
    _applyKeyCapture();
    _applyMica();
    _applyOverlay();
    if (_engine) _engine->applyIme();

    // The timer's existence is also the mark that collection has begun. Nothing before this
    // suspends, so a second call cannot slip past the test at the top.
    _sampleTimer = new QTimer(this);
    _sampleTimer->setInterval(300);
    connect(_sampleTimer, &QTimer::timeout, this, &NimbrelAppState::_sample);
    _sampleTimer->start();
    _persistTimer = new QTimer(this);
    _persistTimer->setInterval(10000);
    connect(_persistTimer, &QTimer::timeout, this,
            [this] { _detach(_persist(), QStringLiteral("[数据]")); });
    _persistTimer->start();

    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now() - startedAt);
    if (elapsed < kSplashFloor) {
      QPointer self(this);
      // The state and the store can go separately, since dispose moves the store out before the
      // state is destroyed, so both are tested after the wait. Sampling and saving already run
      // meanwhile.
      const StoreGuard guard = store.guard();
      co_await _delay(kSplashFloor - elapsed);
      if (!self || !guard) co_return;
    }
    if (_mounted) {
      _ready = true;
      rebuild();
    }

    _detach(_updateCheckLater(), QStringLiteral("[云端]"));
    if (!_store) co_return;
    const AppConfig& c = _store->config;
    if (c.autoLogin && !c.cloudToken.empty()) _startRestoreSession(*_store);
  } catch (...) {
    _setFatal(QStringLiteral("启动失败：") + saveErrorText(std::current_exception()));
  }
}

void NimbrelAppState::_onPrivacyAgreed() {
  if (!_store) return;
  OdrixStore& store = *_store;
  // The folders come first: if they cannot be made, the consent is not recorded and _saveOnExit is
  // not set here.
  try {
    store.makeFolders();
  } catch (...) {
    _setFatal(QStringLiteral("启动失败：") + saveErrorText(std::current_exception()));
    return;
  }
  _saveOnExit = true;
  store.setConfig(&AppConfig::privacyAgreedVersion, std::string(kPolicyVersion));
  store.setConfig(&AppConfig::privacyAgreedAt, DateTime::local(now()).toIso8601());
  _needPrivacy = false;
  // _ready is still true from _boot, so this leaves the consent screen before the engine has been
  // opened.
  rebuild();
  // The guard is passed as an argument because a coroutine keeps its parameters but not the
  // captures of a temporary lambda.
  _detach(
      [](StoreGuard s) -> QCoro::Task<void> {
        if (s) co_await s->save();
      }(store),
      QStringLiteral("[数据] 落盘失败:"));
  _detach(_startCollecting(store, now()), QStringLiteral("[启动]"));
}

void NimbrelAppState::_onPrivacyRefused() {
  // Without consent nothing is kept: the run ends without a save.
  _saveOnExit = false;
  // Stops a collection that has not begun yet; the refusal itself holds through _saveOnExit, which
  // shutdown and dispose both read.
  _quitting = true;
  _hooks.exitProcess(0);
}

QCoro::Task<void> NimbrelAppState::_updateCheckLater() {
  QPointer self(this);
  // The sleep outlives a state that goes while it waits.
  const auto sleep = _hooks.sleep;
  co_await sleep(kUpdateCheckDelay);
  if (!self || !_mounted) co_return;
  emit updateCheckDue();
}

void NimbrelAppState::_onOnboardingDone(bool goCalibrate) {
  _section = goCalibrate ? NavSection::calibrate : NavSection::overview;
  rebuild();
  startConfigChanged();
}

// ---- the cloud operations as started here ----

QCoro::Task<void> NimbrelAppState::_callUploadDay(OdrixStore& store, OdrixStore::TimePoint at) {
  return _hooks.uploadDay ? _hooks.uploadDay(store, at) : _uploadDay(store, at);
}

void NimbrelAppState::_startCloudStartup(OdrixStore& store) {
  // A hook that is set replaces the real operation entirely; the same holds for the restore and
  // upload calls.
  _detach(_hooks.cloudStartup ? _hooks.cloudStartup(store) : _cloudStartup(store),
          QStringLiteral("[云端]"));
}

void NimbrelAppState::_startRestoreSession(OdrixStore& store) {
  _detach(_hooks.restoreSession ? _hooks.restoreSession(store) : _restoreSession(store),
          QStringLiteral("[云端]"));
}

// ---- saving and stopping ----

QCoro::Task<void> NimbrelAppState::_persist() {
  QPointer self(this);
  // Errors end here as log lines, so callers that run this against a time limit need no handler.
  try {
    if (_store) co_await _store->save();
    if (!self) co_return;
    _updateTrayTooltip();
  } catch (...) {
    if (self) _log(QStringLiteral("[数据] 落盘失败: ") + saveErrorText(std::current_exception()));
  }
}

void NimbrelAppState::_updateTrayTooltip() {
  if (!_store || !_engine || !_engine->trayIsEnabled()) return;
  _engine->traySetTooltip(QStringLiteral("Nimbrel · 今日 ") +
                          QString::fromStdString(formatDistance(_store->todayView()->cm)));
}

QCoro::Task<void> NimbrelAppState::_quitFromTray() {
  // A second quit from the tray is ignored while the first one is still saving or uploading.
  if (_quitting) co_return;
  _foldCountersBeforeQuit();
  _quitting = true;
  QPointer self(this);
  co_await finishesWithin(_persist(), 3000ms, _hooks.deadlines);
  if (!self) co_return;
  // The upload follows the save, so a slow network cannot cost the local data. The two waits
  // together take at most 5 s.
  if (_store && cloudActive(_store->config)) {
    co_await finishesWithin(_callUploadDay(*_store, now()), kQuitUploadLimit, _hooks.deadlines);
    if (!self) co_return;
  }
  if (_engine) _engine->trayDisable();
  // By default this only ends the event loop; main then calls shutdown, which folds and saves once
  // more.
  _hooks.exitProcess(0);
}

QCoro::Task<void> NimbrelAppState::shutdown(std::chrono::milliseconds limit) {
  _foldCountersBeforeQuit();
  _quitting = true;
  // Stopped before the waits below, which let the event loop run and would otherwise let new
  // samples and saves in.
  if (_sampleTimer) _sampleTimer->stop();
  if (_persistTimer) _persistTimer->stop();
  QPointer self(this);
  // An open still running finishes first (within the limit), so what it writes lands and
  // what it read is saved with the rest.
  if (const std::shared_ptr<StoreLoad> load = _storeLoad) {
    const auto loaded = [](QFuture<void> done) -> QCoro::Task<void> { co_await done; };
    // This wait and the save below each get the whole limit, so an open still running can double
    // the time. If it runs past the limit, nothing is adopted and the save finds no store.
    co_await finishesWithin(loaded(load->done), limit, _hooks.deadlines);
    if (!self) co_return;
    _adoptLoadedStore();
  }
  if (_saveOnExit) co_await finishesWithin(_persist(), limit, _hooks.deadlines);
  if (!self) co_return;
  if (_engine) _engine->stop();
}

bool NimbrelAppState::closeHidesToTray() const {
  const HomeScreen screen = home();
  // On the splash, consent and fatal screens closing does not hide the window, even with a tray
  // icon up.
  if (screen != HomeScreen::shell && screen != HomeScreen::onboarding) return false;
  return _store && _store->config.trayEnabled && _engine && _engine->trayIsEnabled();
}

QCoro::Task<void> NimbrelAppState::saveWithin(std::chrono::milliseconds limit) {
  // No member is touched after the wait, so no QPointer is needed.
  if (_saveOnExit) co_await finishesWithin(_persist(), limit, _hooks.deadlines);
}

void NimbrelAppState::quit(int code) {
  // Saves nothing itself and relies on shutdown after the event loop, unlike _quitFromTray.
  _quitting = true;
  _hooks.exitProcess(code);
}

void NimbrelAppState::didChangeAppLifecycleState(AppLifecycle state) {
  switch (state) {
    case AppLifecycle::hidden:
    case AppLifecycle::paused:
    case AppLifecycle::detached:
      // A minimized start sets this before initState; _showUnlessInTray then brings the window up
      // after all if there turns out to be no tray icon.
      _visible = false;
      emit visibilityChanged(false);
      _detach(_persist(), QStringLiteral("[数据]"));
      break;
    case AppLifecycle::resumed:
      _visible = true;
      emit visibilityChanged(true);
      rebuild();
      break;
    case AppLifecycle::inactive:
      break;
  }
}

void NimbrelAppState::didChangePlatformBrightness() {
  _systemDark = _hooks.systemPrefersDark();
  _applyMica();
  // In the system mode the theme follows the platform at once.
  if (_themeMode == ThemeMode::system) rebuild();
}

void NimbrelAppState::_checkSystemBrightness() {
  if (_hooks.systemPrefersDark() != _systemDark) didChangePlatformBrightness();
}

void NimbrelAppState::_watchBrightness() {
  // Only the system mode needs to hear of changes, and only from a system that answers.
  const bool watch = _mounted && _themeMode == ThemeMode::system && _systemDark.has_value();
  if (!watch) {
    if (_brightnessTimer) _brightnessTimer->stop();
    return;
  }
  // Made at first need and kept when stopped, so switching the theme mode back and forth reuses
  // one timer. Changes are found by polling, up to 5 s late.
  if (!_brightnessTimer) {
    _brightnessTimer = new QTimer(this);
    _brightnessTimer->setInterval(5000);
    connect(_brightnessTimer, &QTimer::timeout, this, &NimbrelAppState::_checkSystemBrightness);
  }
  _brightnessTimer->start();
}

void NimbrelAppState::dispose() {
  if (_disposed) return;
  _disposed = true;
  // First, so a store that has finished opening but was not yet collected is saved below like any
  // other.
  _adoptLoadedStore();
  if (_storeLoad) {
    // Still opening: the open's own writes finish on its thread, the rest is dropped.
    const std::lock_guard lock(_storeLoad->mutex);
    // Under the lock there are two cases: the thread has not handed over yet and will see the
    // flag, or it has and its store is dropped on the next line.
    _storeLoad->abandoned = true;
    _storeLoad->store.reset();
  }
  _storeLoad.reset();
  if (_sampleTimer) _sampleTimer->stop();
  if (_persistTimer) _persistTimer->stop();
  if (_brightnessTimer) _brightnessTimer->stop();
  // The last save owns the store from here: saves still running finish before it goes.
  if (_store) {
    // The store is a parameter and so lives in the coroutine until the save is done, even after
    // the state is destroyed. _store is null from here on, which is what the waiting coroutines
    // test.
    [](std::unique_ptr<OdrixStore> store, bool save) -> QCoro::Task<void> {
      try {
        if (save) co_await store->save();
      } catch (...) {
      }
    }(std::move(_store), _saveOnExit);
  }
  if (_engine) _engine->stop();
  _mounted = false;
}
