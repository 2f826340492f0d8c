// The account dialogs, one door for the state and every screen: the window that shows the
// state implements them once (ui/app_root) and hands them to its pages with their context.
// While no window does, nothing asks for them.
#pragma once

#include <QCoro/QCoroTask>

#include "core/lifetime.h"

class AppDialogs {
 public:
  // The sign-in and registration dialog (expired: the login ran out); true once the user
  // signed in or registered.
  virtual QCoro::Task<bool> signIn(bool expired) = 0;
  // The prompt to bind an e-mail address; true once one was bound.
  virtual QCoro::Task<bool> bindEmail() = 0;
  // The signed-in user's account dialog; true when it saved the profile or signed out.
  virtual QCoro::Task<bool> profile() = 0;

  // What a page keeps: it reads null once the implementation has gone.
  Guarded<AppDialogs> guard() { return {this, _lifetime}; }

 protected:
  ~AppDialogs() = default;
  // The implementation ends its guards first thing when it goes.
  void endDialogs() { _lifetime.end(); }

 private:
  Lifetime _lifetime;
};
