#include "ui/app_root/state_presenter.h"

#include "ui/cloud/auth_dialog.h"
#include "ui/cloud/bind_email_dialog.h"
#include "ui/cloud/profile_dialog.h"
#include "ui/widgets/dialog_host.h"

StatePresenter::StatePresenter(NimbrelAppState& state, QWidget* context)
    : QObject(context), state_(&state), context_(context) {
  state.setDialogs(this);
  connect(&state, &NimbrelAppState::snackRequested, this, [this](const QString& text, int ms) {
    if (shows()) showSnackBar(context_, text, ms);
  });
  connect(&state, &NimbrelAppState::recordSnackRequested, this, [this](const QString& text) {
    if (shows()) showSnackBar(context_, QStringLiteral("🏆  ") + text, 5000);
  });
  connect(&state, &NimbrelAppState::updateCheckDue, this, [this] {
    if (shows() && updateCheck) updateCheck(context_);
  });
}

StatePresenter::~StatePresenter() {
  endDialogs();
  if (state_ && state_->dialogs() == this) state_->setDialogs(nullptr);
}

bool StatePresenter::shows() const { return state_ && context_ && state_->dialogs() == this; }

QCoro::Task<bool> StatePresenter::signIn(bool expired) {
  if (!shows() || !state_->store()) co_return false;
  co_return co_await showAuthDialog(context_, *state_->store(), state_->engine(), expired);
}

QCoro::Task<bool> StatePresenter::bindEmail() {
  if (!shows() || !state_->store()) co_return false;
  co_return co_await showBindEmailDialog(context_, *state_->store());
}

QCoro::Task<bool> StatePresenter::profile() {
  if (!shows() || !state_->store()) co_return false;
  co_return co_await showProfileDialog(context_, state_->engine(), *state_->store());
}
