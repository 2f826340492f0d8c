// The application root and its one state object. The state owns the store and the engine
// binding for the life of the process, runs the start-up in phases, the 300 ms sampling
// tick and the 10 s save, obeys the tray and overlay commands and applies settings to the
// engine. It holds no widgets: it says what the user should see (its signals and the
// dialogs it asks of AppDialogs), the root widget (ui/app_root) shows it, and tests drive
// the tick and the settings handling as plain calls.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "data/cloud.h"
#include "data/cloud_mirror.h"
#include "data/deadline.h"
#include "data/owner.h"
#include "data/store.h"
#include "engine/odrix_ffi.h"
#include "state/app_dialogs.h"
#include "state/nav_section.h"
#include "theme/theme.h"

class AppRoot;
class AppStateProbe;
class CloudSync;
struct ShellArgs;
struct StoreLoad;
class QTimer;

// ---- the tick's arithmetic ----

// One tick's non-negative deltas against the previous snapshot.
struct TickDeltas {
  double counts = 0;      // pointer counts, never below 0
  double cm = 0;          // centimetres, never below 0
  double wheel = 0;       // |difference| of the signed wheel total: up and down cancel
  int64_t clicks = 0;     // left clicks, 0 when the difference is below 1
  int64_t rawClicks = 0;  // the click difference before clamping
  KeyCounts keys{};       // presses per key label, labels shared by two keys added up

  // Whether the tick counted anything (movement shows in counts, so cm is not tested).
  bool changed() const { return counts > 0 || wheel > 0 || rawClicks > 0 || !keys.empty(); }
};

// The deltas from the previous to the current counters, and, when key statistics are on,
// from the previous to the current key counts. `keyBaseline` holds the previous count per
// virtual key and is updated only for the keys present in `currentKeys`, so a key missing
// from one reading is not counted again from zero when it returns.
TickDeltas tickDeltas(const Counters& previous, const Counters& current, bool keyStats,
                      const OdrixEngine::KeyCounts& currentKeys,
                      std::map<int, int64_t>& keyBaseline);

// ---- the state ----

// What the platform tells the application about its window.
enum class AppLifecycle { resumed, inactive, hidden, paused, detached };

// The top-level screen the root shows.
enum class HomeScreen { splash, fatal, consent, onboarding, shell };

ThemeMode parseThemeMode(const std::string& text);
AppPalette _parsePalette(const std::string& text);

// Everything the state reaches outside itself, replaceable by tests. Unset members get
// the real ones.
struct AppStateHooks {
  using TimePoint = OdrixStore::TimePoint;
  // Opens the store. Runs on a thread of its own (with an event loop), so it must touch
  // nothing of the user-interface thread; the store it returns is handed over when done.
  std::function<QCoro::Task<std::unique_ptr<OdrixStore>>()> openStore{};
  std::function<std::unique_ptr<OdrixEngine>()> openEngine{};
  std::function<TimePoint()> clock{};
  std::function<QCoro::Task<void>(std::chrono::milliseconds)> sleep{};
  // The clock of the time limits on saving and on the quit's report; empty: real timers.
  DeadlineFactory deadlines{};
  std::function<QCoro::Task<CloudMirror>(QString dataDir)> loadMirror{};
  // Whether the system asks for a dark look; none when it does not say.
  std::function<std::optional<bool>()> systemPrefersDark{};
  // Ends the run with the exit code (the runner ends its event loop).
  std::function<void(int code)> exitProcess{};
  // Completes once the first frame of the window is on screen (or at once when no window
  // is shown), so the splash paints before the store is read.
  std::function<QCoro::Task<void>()> firstFrame{};
  // Brings the main window up (tray command 1), before the engine raises it.
  std::function<void()> showWindow{};
  // A debug-log line; the program discards them.
  std::function<void(const QString&)> log{};
  // In place of the state's own cloud operations (tests record them instead of reaching
  // the service); unset runs the operations.
  std::function<QCoro::Task<void>(OdrixStore&, OdrixStore::TimePoint)> uploadDay{};
  std::function<void(OdrixStore&, bool)> maybeUploadTick{};
  std::function<QCoro::Task<void>(OdrixStore&)> cloudStartup{};
  std::function<QCoro::Task<void>(OdrixStore&)> restoreSession{};
};

class NimbrelAppState : public QObject {
  Q_OBJECT
 public:
  using TimePoint = OdrixStore::TimePoint;
  using Hooks = AppStateHooks;

  explicit NimbrelAppState(Hooks hooks = {}, QObject* parent = nullptr);
  ~NimbrelAppState() override;

  // Registers for lifecycle and brightness (the root forwards them) and starts _boot.
  void initState();
  // Stops the timers, starts a last save and stops capture (the state's end).
  void dispose();

  // The first screen to show now.
  HomeScreen home() const;
  // Asks every view of the state to show it afresh.
  void rebuild();
  TimePoint now() const;

  // ---- what the screens show ----
  // Borrowed: the store once opened (null before), the engine while capturing (null in a
  // run without the engine library).
  OdrixStore* store() const { return _store.get(); }
  OdrixEngine* engine() const { return _engine.get(); }
  const QString& phaseText() const { return _phaseText; }
  double phaseProgress() const { return _phaseProgress; }
  const std::optional<QString>& fatal() const { return _fatal; }
  // The start-up has finished (the splash is gone).
  bool ready() const { return _ready; }
  // Whether the main window is shown (not hidden, not minimised).
  bool visible() const { return _visible; }
  // The page the next shell opens on.
  NavSection section() const { return _section; }
  int goalHitCount() const { return _goalHitCount; }
  ThemeMode themeMode() const { return _themeMode; }
  AppPalette palette() const { return _palette; }
  // The dialogs of the window that shows the state; null while no window does. Whoever
  // sets them clears them before they go.
  void setDialogs(AppDialogs* dialogs) { _dialogs = dialogs; }
  AppDialogs* dialogs() const { return _dialogs; }

  // ---- what the screens and the runner tell it ----
  void didChangeAppLifecycleState(AppLifecycle state);
  // The platform's brightness changed: asks it again and re-applies what depends on it.
  void didChangePlatformBrightness();
  // Saves (waiting at most `limit`) and stops capture: every way of quitting ends here.
  QCoro::Task<void> shutdown(std::chrono::milliseconds limit = std::chrono::milliseconds(3000));
  // Saves, waiting at most `limit`, and goes on running (a logout the user may cancel).
  QCoro::Task<void> saveWithin(std::chrono::milliseconds limit = std::chrono::milliseconds(3000));
  // Quits the run: the runner saves through shutdown() before the process ends.
  void quit(int code = 0);
  // Whether closing the main window hides it to the tray: only while the tray icon is
  // really shown and the window shows the onboarding or the shell; otherwise closing
  // would hide the only window with no way back, so it quits.
  bool closeHidesToTray() const;

  // ---- settings ----
  // The same without waiting (the screens' way in); what it throws goes to the debug log.
  void startConfigChanged();

 signals:
  // The state changed what the screen shows; views refresh from it.
  void rebuilt();
  // The main window was hidden or minimised (false), or shown again (true).
  void visibilityChanged(bool shown);
  // A snack bar with a trophy: the new-record message (text without the icon).
  void recordSnackRequested(const QString& text);
  // A floating snack bar of the cloud work, shown for ms.
  void snackRequested(const QString& text, int ms);
  // 2 s after the start-up: the time for the update check over the window.
  void updateCheckDue();

 private:
  friend class AppStateProbe;
  // The root wires the screens to these; nothing else calls them.
  friend class AppRoot;
  friend ShellArgs shellArgsFor(NimbrelAppState& state);

  // ---- what the root's screens tell it ----
  bool _effectiveDark() const;
  void _onPrivacyAgreed();
  void _onPrivacyRefused();
  void _onOnboardingDone(bool goCalibrate);
  // The tick the sampling timer runs; tests call it in its place.
  void _sample();
  TickDeltas _foldCounters(OdrixStore& store);
  void _foldCountersBeforeQuit();
  // Asks the platform and reports a change; the root calls it on a theme-change event and
  // a timer every 5 s while the theme follows a system that answers.
  void _checkSystemBrightness();

  // ---- settings ----
  // The configuration changed as a whole (an account dialog, a restored backup, another
  // data folder): applies all of it to the engine, then settles it.
  QCoro::Task<void> _onConfigChanged();
  // One setting changed (the store announced its key): in the shell the whole
  // configuration reaches the engine at once, before it only the key's own part; a setting
  // of the screens' is then settled.
  void _onConfigKeyChanged(std::string_view key);
  void _applySettings();
  void _applySettingsOncePerTurn();
  void _applyKeyOnly(std::string_view key);
  // Saves, refreshes the screens and starts the cloud when a new login or the switch
  // asks for it.
  QCoro::Task<void> _settleConfig();
  // The session adopted or ended a login.
  void _onAccountChanged();
  void _setThemeMode(ThemeMode mode);
  void _setPalette(AppPalette palette);
  void _toggleTheme();
  void _restartOnboarding();
  // The settings page's two cloud checks.
  QCoro::Task<ResendResult> _resendAllDays();
  QCoro::Task<std::optional<ReconcileReport>> _reconcile();

  // ---- start-up ----
  QCoro::Task<void> _boot();
  // Starts the store's open on its own thread; _awaitStore takes the store over once it
  // is done (or rethrows why it could not open).
  void _startStoreLoad();
  QCoro::Task<void> _awaitStore();
  // Takes over a finished load's store unless already taken.
  void _adoptLoadedStore();
  QCoro::Task<void> _startCollecting(OdrixStore& store, TimePoint startedAt);
  void _setPhase(const QString& text, double progress);
  void _setFatal(const QString& text);
  QCoro::Task<void> _updateCheckLater();

  // ---- the tick and saving ----
  void _pollTrayCommands();
  void _pollOverlayCommands();
  void _tickBookkeeping(OdrixStore& store, bool changed);
  void _showRecordSnack(double cm);
  QCoro::Task<void> _persist();
  void _updateTrayTooltip();
  QCoro::Task<void> _quitFromTray();

  // ---- applying settings ----
  void _applySensitivity();
  void _applyAutostart();
  void _applyTray();
  // Started hidden, the window is the only way in while no tray icon is shown.
  void _showUnlessInTray();
  void _applyKeyCapture();
  void _applyMica();
  void _applyOverlay();
  void _watchBrightness();

  // ---- cloud operations (defined with the cloud client, nimbrel_app_cloud.cpp) ----
  QCoro::Task<void> _uploadDay(OdrixStore& store, OdrixStore::TimePoint at);
  void _maybeUploadTick(OdrixStore& store, bool changed);
  QCoro::Task<void> _cloudStartup(OdrixStore& store);
  QCoro::Task<void> _restoreSession(OdrixStore& store);
  // Makes the state's CloudSync; the store is open, and every cloud operation takes it.
  void _makeCloudSync();

  // The cloud operations as the rest of the state starts them (through the hooks).
  QCoro::Task<void> _callUploadDay(OdrixStore& store, OdrixStore::TimePoint at);
  void _startCloudStartup(OdrixStore& store);
  void _startRestoreSession(OdrixStore& store);

  // Starts a task nobody waits for; what it throws goes to the debug log.
  void _detach(QCoro::Task<void> task, const QString& area);
  void _log(const QString& line) const;
  // Shows a snack when the store cannot write config.json, profiles.json or the token.
  void _tellUnwritableFiles(OdrixStore& store);
  QCoro::Task<void> _delay(std::chrono::milliseconds ms);

  // ---- fields ----
  std::unique_ptr<OdrixStore> _store{};
  // The cloud work on the store, made with it and gone before it.
  std::unique_ptr<CloudSync> _cloud{};
  // The open in flight (null before it starts and once its store is taken over).
  std::shared_ptr<StoreLoad> _storeLoad{};
  std::unique_ptr<OdrixEngine> _engine{};
  QTimer* _sampleTimer = nullptr;
  QTimer* _persistTimer = nullptr;
  QTimer* _brightnessTimer = nullptr;
  // The system's last answer on dark mode, asked once and then on changes only, since
  // asking may take a round trip to the desktop.
  std::optional<bool> _systemDark{};
  Counters _lastCounters = kZeroCounters;
  std::map<int, int64_t> _lastKeyCounts{};
  bool _visible = true;
  double _goalFraction = 0;
  std::optional<std::string> _goalReachedDate{};
  int _goalHitCount = 0;
  double _recordToBeatCm = 0;
  std::optional<std::string> _dayKey{};
  std::optional<std::string> _recordBeatenDate{};
  // In place of the navigator: the dialogs of the window showing the state.
  AppDialogs* _dialogs = nullptr;
  // The files the user was told this run could not be written.
  std::set<QString> _toldUnwritable{};
  // Whether the whole configuration was applied in this turn of the event loop, and
  // whether a later key of the same turn asks for one more run.
  enum class ApplyTurn { none, applied, again } _applyTurn = ApplyTurn::none;
  // Theme and screens.
  ThemeMode _themeMode = ThemeMode::light;
  AppPalette _palette = AppPalette::classic;
  NavSection _section = NavSection::overview;
  bool _needPrivacy = false;
  double _phaseProgress = 0;
  QString _phaseText = QStringLiteral("正在启动…");
  std::optional<QString> _fatal{};
  bool _ready = false;

  // The state is part of the shown tree from initState to dispose.
  bool _mounted = false;
  // Set once the run is ending: no more ticks, and a refused consent saves nothing.
  bool _quitting = false;
  // Saving begins with the user's consent: before it nothing is written, not even a folder.
  bool _saveOnExit = false;
  bool _disposed = false;
  Hooks _hooks;
};

// The application root: it only makes its state.
class NimbrelApp {
 public:
  explicit NimbrelApp(NimbrelAppState::Hooks hooks = {});
  NimbrelAppState& state() { return *_state; }

 private:
  std::unique_ptr<NimbrelAppState> _state;
};
