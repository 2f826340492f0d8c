// Replaced by the cloud client's state operations.
#include "nimbrel_app.h"

QCoro::Task<void> _NimbrelAppState::_uploadDay(OdrixStore&, OdrixStore::TimePoint) { co_return; }

void _NimbrelAppState::_maybeUploadTick(OdrixStore&, bool) {}

QCoro::Task<void> _NimbrelAppState::_cloudStartup(OdrixStore&) { co_return; }

QCoro::Task<void> _NimbrelAppState::_restoreSession(OdrixStore&) { co_return; }

QCoro::Task<void> _NimbrelAppState::_promptRelogin(OdrixStore&) { co_return; }

QCoro::Task<ResendResult> _NimbrelAppState::_resendAllDays() {
  co_return ResendResult{QStringLiteral("还没准备好，稍后再试"), false};
}

QCoro::Task<std::optional<ReconcileReport>> _NimbrelAppState::_reconcile() {
  co_return std::nullopt;
}
