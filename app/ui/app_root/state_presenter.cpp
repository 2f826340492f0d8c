#include "ui/app_root/state_presenter.h"

#include "theme/theme.h"
#include "ui/cloud/auth_dialog.h"
#include "ui/cloud/bind_email_dialog.h"
#include "ui/cloud/profile_dialog.h"
#include "ui/widgets/dialog_host.h"

StatePresenter::StatePresenter(NimbrelAppState& state, QWidget* context)
    : QObject(context), _state(&state), _context(context) {
  state.setDialogs(this);
  connect(&state, &NimbrelAppState::snackRequested, this, [this](const QString& text, int ms) {
    // The state's notices are the cloud's (a restore, another account's data, a sign-out).
    if (shows()) showSnackBar(_context, text, ms, {.textSize = 12.5});
  });
  connect(&state, &NimbrelAppState::recordSnackRequested, this, [this](const QString& text) {
    if (shows())
      showSnackBar(
          _context, text, 5000,
          {.sign = QStringLiteral("emoji_events_outlined"), .signColor = QColor::fromRgba(kAmber)});
  });
  connect(&state, &NimbrelAppState::updateCheckDue, this, [this] {
    if (shows() && updateCheck) updateCheck(_context);
  });
}

StatePresenter::~StatePresenter() {
  endDialogs();
  if (_state && _state->dialogs() == this) _state->setDialogs(nullptr);
}

bool StatePresenter::shows() const { return _state && _context && _state->dialogs() == this; }

QCoro::Task<bool> StatePresenter::signIn(bool expired) {
  if (!shows() || !_state->store()) co_return false;
  co_return co_await showAuthDialog(_context, *_state->store(), _state->engine(), expired);
}

QCoro::Task<bool> StatePresenter::bindEmail() {
  if (!shows() || !_state->store()) co_return false;
  co_return co_await showBindEmailDialog(_context, *_state->store());
}

QCoro::Task<bool> StatePresenter::profile() {
  if (!shows() || !_state->store()) co_return false;
  co_return co_await showProfileDialog(_context, _state->engine(), *_state->store());
}
