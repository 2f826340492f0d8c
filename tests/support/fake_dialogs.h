// Account dialogs for screens shown without the root: each answers what its function says
// (false when unset) and counts its openings.
#pragma once

#include <QCoro/QCoroTask>
#include <functional>

#include "state/app_dialogs.h"

class FakeDialogs : public AppDialogs {
 public:
  ~FakeDialogs() { endDialogs(); }

  std::function<QCoro::Task<bool>(bool expired)> onSignIn;
  std::function<QCoro::Task<bool>()> onBindEmail;
  std::function<QCoro::Task<bool>()> onProfile;
  int signIns = 0, bindEmails = 0, profiles = 0;

  QCoro::Task<bool> signIn(bool expired) override {
    ++signIns;
    if (!onSignIn) return answer(false);
    return onSignIn(expired);
  }
  QCoro::Task<bool> bindEmail() override {
    ++bindEmails;
    if (!onBindEmail) return answer(false);
    return onBindEmail();
  }
  QCoro::Task<bool> profile() override {
    ++profiles;
    if (!onProfile) return answer(false);
    return onProfile();
  }

 private:
  static QCoro::Task<bool> answer(bool value) { co_return value; }
};
