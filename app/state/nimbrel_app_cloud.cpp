// The application state's cloud operations: thin bodies over CloudSync, which works on the
// state's own bookkeeping fields and reaches the user only through the state's signals and
// the dialogs of the window showing it.
#include <QPointer>
#include <map>
#include <memory>

#include "data/cloud_sync.h"
#include "state/nimbrel_app.h"

namespace {

// One CloudSync per state, made at its first cloud operation (the first tick at the latest)
// and kept for the life of the process, as the state is.
std::map<const NimbrelAppState*, std::unique_ptr<CloudSync>>& syncs() {
  static std::map<const NimbrelAppState*, std::unique_ptr<CloudSync>> m;
  return m;
}

}  // namespace

CloudSync& NimbrelAppState::_cloudSync() {
  std::unique_ptr<CloudSync>& slot = syncs()[this];
  if (slot) return *slot;
  CloudSyncFields f;
  f.lastUpload = &_lastUpload;
  f.uploading = &_uploading;
  f.cloudStartupRunning = &_cloudStartupRunning;
  f.lastUploadError = &_lastUploadError;
  f.foreignNoticeShown = &_foreignNoticeShown;
  f.loginAdopted = &_loginAdopted;
  f.knownCloudEnabled = &_knownCloudEnabled;
  f.bindPromptOpen = &_bindPromptOpen;
  f.reloginOpen = &_reloginOpen;
  f.cloudMirror = &_cloudMirror;

  QPointer<NimbrelAppState> self(this);
  CloudSync::Hooks h;
  h.clock = [self] { return self ? self->now() : std::chrono::system_clock::now(); };
  h.mounted = [self] { return self && self->_mounted; };
  h.visible = [self] { return self && self->_visible; };
  h.rebuild = [self] {
    if (self) self->rebuild();
  };
  h.canShowDialogs = [self] { return self && self->_dialogs; };
  h.snackBar = [self](const QString& text, int ms) {
    if (self) emit self->snackRequested(text, ms);
  };
  h.showAuthDialog = [self](bool expired) -> QCoro::Task<bool> {
    if (!self || !self->_dialogs || !self->_store) co_return false;
    co_return co_await self->_dialogs->signIn(expired);
  };
  // The start-up's one-time bind prompt; the input method is on while it is open.
  h.showBindEmailDialog = [self]() -> QCoro::Task<bool> {
    if (!self || !self->_dialogs || !self->_store) co_return false;
    ImeRequest ime(guardOf(self->_engine.get()));
    bool bound = false;
    try {
      bound = co_await self->_dialogs->bindEmail();
    } catch (...) {
    }
    ime.release();
    co_return bound;
  };
  slot = std::make_unique<CloudSync>(f, std::move(h));
  setCloudLogSink([self](const QString& line) {
    if (self) self->_log(line);
  });
  QObject::connect(this, &QObject::destroyed, [key = this] { syncs().erase(key); });
  return *slot;
}

QCoro::Task<void> NimbrelAppState::_authExpired() {
  QPointer self(this);
  // However it ends (a throw included), the next refusal may run it again.
  const std::shared_ptr<void> done(nullptr, [self](void*) {
    if (self) self->_expiring = false;
  });
  if (!_store) co_return;
  const StoreGuard store = _store->guard();
  co_await _hooks.signOutExpired(*_store);
  if (!self || !store || !_mounted) co_return;
  rebuild();
  co_await _promptRelogin(*store);
}

QCoro::Task<void> NimbrelAppState::_uploadDay(OdrixStore& store, OdrixStore::TimePoint at) {
  return _cloudSync().uploadDay(store, at);
}

void NimbrelAppState::_maybeUploadTick(OdrixStore& store, bool changed) {
  _cloudSync().maybeUploadTick(store, changed);
}

QCoro::Task<void> NimbrelAppState::_cloudStartup(OdrixStore& store) {
  return _cloudSync().cloudStartup(store);
}

QCoro::Task<void> NimbrelAppState::_restoreSession(OdrixStore& store) {
  return _cloudSync().restoreSession(store);
}

QCoro::Task<void> NimbrelAppState::_promptRelogin(OdrixStore& store) {
  return _cloudSync().promptRelogin(store);
}

QCoro::Task<ResendResult> NimbrelAppState::_resendAllDays() {
  if (!_store) {
    return []() -> QCoro::Task<ResendResult> {
      co_return ResendResult{QStringLiteral("还没准备好，稍后再试"), false};
    }();
  }
  return _cloudSync().resendAllDays(*_store);
}

QCoro::Task<std::optional<ReconcileReport>> NimbrelAppState::_reconcile() {
  if (!_store) {
    return []() -> QCoro::Task<std::optional<ReconcileReport>> { co_return std::nullopt; }();
  }
  return _cloudSync().reconcile(*_store);
}
