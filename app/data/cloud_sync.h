// The cloud work of the application state without any widget: day reports, the cloud
// start-up with its pull, mirror merge, notices and back-fill, the settings page's two
// checks and the upkeep of the login. It keeps its own bookkeeping and reaches the screens
// only through its hooks.
#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "core/lifetime.h"
#include "data/cloud.h"
#include "data/cloud_mirror.h"
#include "data/deadline.h"
#include "data/owner.h"
#include "data/store.h"

// What one CloudSync keeps between its operations.
struct CloudBookkeeping {
  OdrixStore::TimePoint lastUpload{};  // the epoch: the first due check passes at once
  bool uploading = false;
  bool cloudStartupRunning = false;
  std::optional<QString> lastUploadError{};
  bool foreignNoticeShown = false;
  bool loginAdopted = false;  // a login was adopted since the settings last settled
  bool knownCloudEnabled = false;
  bool bindPromptOpen = false;
  bool reloginOpen = false;
  std::optional<CloudMirror> cloudMirror{};
};

class CloudSync {
 public:
  using TimePoint = OdrixStore::TimePoint;

  // What the screens offer; an absent hook means "not available now".
  struct Hooks {
    std::function<TimePoint()> clock{};  // absent: the store's clock
    std::function<bool()> mounted{};     // absent: mounted
    std::function<bool()> visible{};     // absent: visible
    std::function<void()> rebuild{};
    // A floating snack bar (size 12.5) for ms; absent when no messenger is there.
    std::function<void(const QString& text, int ms)> snackBar{};
    // Whether dialogs can be shown now (a window to show them over); absent: yes.
    std::function<bool()> canShowDialogs{};
    // The sign-in dialog; absent when there is no navigator.
    std::function<QCoro::Task<bool>(bool expired)> showAuthDialog{};
    // The bind-e-mail dialog; absent when there is no navigator.
    std::function<QCoro::Task<bool>()> showBindEmailDialog{};
    // The clock of the quit's time limit; empty: real timers.
    DeadlineFactory deadlines{};
  };

  // The minimum spacing of reports from the tick (300 s, measured in microseconds).
  static constexpr std::chrono::microseconds kReportSpacing{299'999'999};
  // The most days one back-fill sends.
  static constexpr size_t kBatchLimit = 400;

  CloudSync();
  explicit CloudSync(Hooks hooks);
  ~CloudSync() { _lifetime.end(); }
  CloudSync(const CloudSync&) = delete;
  CloudSync& operator=(const CloudSync&) = delete;

  Hooks hooks;

  // ---- day reporting ----
  QCoro::Task<void> uploadDay(StoreGuard store, TimePoint at);
  void maybeUploadTick(OdrixStore& store, bool changed);
  // The quit's report of today: at most limitMs, every failure ignored.
  QCoro::Task<void> uploadDayWithin(StoreGuard store, TimePoint at, int limitMs = 2000);

  // ---- start-up and back-fill ----
  QCoro::Task<void> cloudStartup(StoreGuard store);
  QCoro::Task<void> cloudStartupBody(StoreGuard store);
  QCoro::Task<void> maybePromptBindEmail(StoreGuard store);

  // ---- the settings page's checks ----
  QCoro::Task<ResendResult> resendAllDays(StoreGuard store);
  QCoro::Task<std::optional<ReconcileReport>> reconcile(StoreGuard store);

  // ---- the login ----
  QCoro::Task<void> restoreSession(StoreGuard store);
  QCoro::Task<void> promptRelogin(StoreGuard store);
  // What follows a refused login: sign out locally, then offer the login again.
  QCoro::Task<void> authExpired(StoreGuard store);
  // Runs authExpired whenever the store's session announces authExpired, one run at a time.
  void followSession(OdrixStore& store);
  // An authExpired run is under way.
  bool expiring() const { return _expiring; }

  // Deletes cloud_mirror.json and empties the mirror held here, so another account's
  // days never reach the next start-up.
  QCoro::Task<void> clearCloudMirror(StoreGuard store);

  // Starts a task nobody waits for; whatever it throws goes to the debug log.
  static void detach(QCoro::Task<void> task);

  CloudBookkeeping& book() { return _book; }
  const CloudBookkeeping& book() const { return _book; }

 private:
  TimePoint _now(const OdrixStore& store) const {
    return hooks.clock ? hooks.clock() : store.now();
  }
  bool _mounted() const { return !hooks.mounted || hooks.mounted(); }
  bool _visible() const { return !hooks.visible || hooks.visible(); }
  bool _canShowDialogs() const { return !hooks.canShowDialogs || hooks.canShowDialogs(); }
  void _rebuild() const {
    if (hooks.rebuild) hooks.rebuild();
  }
  QCoro::Task<void> _backfill(StoreGuard store);

  // Each operation's guard of this object, checked after every wait with the store's.
  Guarded<CloudSync> _self() { return {this, _lifetime}; }

  CloudBookkeeping _book;
  bool _expiring = false;
  Lifetime _lifetime;
};

// Signs out after an expired login: token "", automatic login and cloud switch off, the
// token and the configuration marked and saved. The changes are made before the first wait.
QCoro::Task<void> signOutExpired(StoreGuard store);

// Copies the account's profile, review states, status and worn frame into config; true
// when a compared field changed. Marks, never saves. Nothing is written when the store has
// gone or the token changed while a request ran, nor when stillWanted (if given) says no
// after one.
QCoro::Task<bool> syncAccountFromCloud(StoreGuard store, std::function<bool()> stillWanted = {});
