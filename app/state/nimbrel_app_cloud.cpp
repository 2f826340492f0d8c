// The application state's cloud operations: thin bodies over the state's CloudSync, which
// reaches the user only through the state's signals and the dialogs of the window showing it.
#include <QPointer>
#include <memory>

#include "data/cloud_sync.h"
#include "state/nimbrel_app.h"

// Wires the cloud worker to the state through callbacks, then forwards each cloud operation to it.
// The callbacks hold a QPointer, so one that fires after the state is gone answers false, does
// nothing or, for the clock, falls back to the system time. _makeCloudSync must run before the
// forwarders, which use _cloud unchecked; only the two settings-page checks test for an open store
// first.
void NimbrelAppState::_makeCloudSync() {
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
      // A dialog that throws counts as not bound: bound keeps its false and the release below
      // still runs. After the await only locals of this coroutine are used, so the state may have
      // gone meanwhile.
      bound = co_await self->_dialogs->bindEmail();
    } catch (...) {
    }
    ime.release();
    co_return bound;
  };
  _cloud = std::make_unique<CloudSync>(std::move(h));
  setCloudLogSink([self](const QString& line) {
    if (self) self->_log(line);
  });
}

QCoro::Task<void> NimbrelAppState::_uploadDay(OdrixStore& store, OdrixStore::TimePoint at) {
  return _cloud->uploadDay(store, at);
}

void NimbrelAppState::_maybeUploadTick(OdrixStore& store, bool changed) {
  _cloud->maybeUploadTick(store, changed);
}

QCoro::Task<void> NimbrelAppState::_cloudStartup(OdrixStore& store) {
  return _cloud->cloudStartup(store);
}

QCoro::Task<void> NimbrelAppState::_restoreSession(OdrixStore& store) {
  return _cloud->restoreSession(store);
}

QCoro::Task<ResendResult> NimbrelAppState::_resendAllDays() {
  if (!_store) {
    // The lambda captures nothing, so its task stays valid after the temporary closure is
    // destroyed.
    return []() -> QCoro::Task<ResendResult> {
      co_return ResendResult{QStringLiteral("还没准备好，稍后再试"), false};
    }();
  }
  return _cloud->resendAllDays(*_store);
}

QCoro::Task<std::optional<ReconcileReport>> NimbrelAppState::_reconcile() {
  if (!_store) {
    // No store gives an empty result, not a report with nothing in it.
    return []() -> QCoro::Task<std::optional<ReconcileReport>> { co_return std::nullopt; }();
  }
  return _cloud->reconcile(*_store);
}
