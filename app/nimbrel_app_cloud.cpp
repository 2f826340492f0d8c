// The application state's cloud operations: thin bodies over CloudSync, which works on the
// state's own bookkeeping fields and reaches the window through the state's dialog context.
#include <QPointer>
#include <map>
#include <memory>

#include "data/cloud_sync.h"
#include "nimbrel_app.h"
#include "ui/cloud/auth_dialog.h"
#include "ui/cloud/bind_email_dialog.h"
#include "ui/widgets/dialog_host.h"

namespace {

// One CloudSync per state, made at its first cloud operation (the first tick at the latest)
// and kept for the life of the process, as the state is.
std::map<const _NimbrelAppState*, std::unique_ptr<CloudSync>>& syncs() {
  static std::map<const _NimbrelAppState*, std::unique_ptr<CloudSync>> m;
  return m;
}

CloudSync& cloudSyncOf(_NimbrelAppState* s) {
  std::unique_ptr<CloudSync>& slot = syncs()[s];
  if (slot) return *slot;
  CloudSyncFields f;
  f.lastUpload = &s->_lastUpload;
  f.uploading = &s->_uploading;
  f.cloudStartupRunning = &s->_cloudStartupRunning;
  f.lastUploadError = &s->_lastUploadError;
  f.foreignNoticeShown = &s->_foreignNoticeShown;
  f.knownToken = &s->_knownToken;
  f.knownCloudEnabled = &s->_knownCloudEnabled;
  f.bindPromptOpen = &s->_bindPromptOpen;
  f.reloginOpen = &s->_reloginOpen;
  f.cloudMirror = &s->_cloudMirror;

  QPointer<_NimbrelAppState> self(s);
  CloudSync::Hooks h;
  h.clock = [self] { return self ? self->now() : std::chrono::system_clock::now(); };
  h.mounted = [self] { return self && self->_mounted; };
  h.visible = [self] { return self && self->_visible; };
  h.rebuild = [self] {
    if (self) self->rebuild();
  };
  h.canShowDialogs = [self] { return self && self->_dialogContext; };
  h.snackBar = [self](const QString& text, int ms) {
    if (self && self->_dialogContext) showSnackBar(self->_dialogContext, text, ms);
  };
  h.showAuthDialog = [self](bool expired) -> QCoro::Task<bool> {
    if (!self || !self->_dialogContext || !self->_store) co_return false;
    co_return co_await showAuthDialog(self->_dialogContext, *self->_store, self->_engine.get(),
                                      expired);
  };
  // The start-up's one-time bind prompt; the input method is on while it is open.
  h.showBindEmailDialog = [self]() -> QCoro::Task<bool> {
    if (!self || !self->_dialogContext || !self->_store) co_return false;
    OdrixEngine* engine = self->_engine.get();
    if (engine) engine->setImeEnabled(true);
    bool bound = false;
    try {
      bound = co_await showBindEmailDialog(self->_dialogContext, *self->_store);
    } catch (...) {
    }
    if (self && engine) engine->setImeEnabled(false);
    co_return bound;
  };
  slot = std::make_unique<CloudSync>(f, std::move(h));
  // A 401 for a token that is no longer the signed-in one leaves the new login alone.
  CloudApi::currentToken = [self]() -> std::string {
    return self && self->_store ? self->_store->config.cloudToken : std::string();
  };
  setCloudLogSink([self](const QString& line) {
    if (self) self->_log(line);
  });
  QObject::connect(s, &QObject::destroyed, [s] { syncs().erase(s); });
  return *slot;
}

}  // namespace

QCoro::Task<void> _NimbrelAppState::_uploadDay(OdrixStore& store, OdrixStore::TimePoint at) {
  return cloudSyncOf(this).uploadDay(store, at);
}

void _NimbrelAppState::_maybeUploadTick(OdrixStore& store, bool changed) {
  cloudSyncOf(this).maybeUploadTick(store, changed);
}

QCoro::Task<void> _NimbrelAppState::_cloudStartup(OdrixStore& store) {
  return cloudSyncOf(this).cloudStartup(store);
}

QCoro::Task<void> _NimbrelAppState::_restoreSession(OdrixStore& store) {
  return cloudSyncOf(this).restoreSession(store);
}

QCoro::Task<void> _NimbrelAppState::_promptRelogin(OdrixStore& store) {
  return cloudSyncOf(this).promptRelogin(store);
}

QCoro::Task<ResendResult> _NimbrelAppState::_resendAllDays() {
  if (!_store) {
    return []() -> QCoro::Task<ResendResult> {
      co_return ResendResult{QStringLiteral("还没准备好，稍后再试"), false};
    }();
  }
  return cloudSyncOf(this).resendAllDays(*_store);
}

QCoro::Task<std::optional<ReconcileReport>> _NimbrelAppState::_reconcile() {
  if (!_store) {
    return []() -> QCoro::Task<std::optional<ReconcileReport>> { co_return std::nullopt; }();
  }
  return cloudSyncOf(this).reconcile(*_store);
}
