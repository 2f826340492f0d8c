// The password reset by a code mailed to the account's address. It needs no login and
// changes nothing here: the user signs in again with the new password. True after a reset.
#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include "ui/cloud/auth_form.h"

QCoro::Task<bool> showResetPasswordDialog(QWidget* context);

// The dialog's body, for the tests and the screenshots.
class ResetPasswordDialog : public PasswordResetForm {
  Q_OBJECT
 public:
  explicit ResetPasswordDialog(QWidget* parent = nullptr);

  AuthField* emailField() const { return _email; }
  AuthField* codeField() const { return _code; }
  LinkButton* recoveryLink() const { return _recovery; }

 protected:
  void applyState() override;

 private:
  void _submit() override;
  void _sendCode();
  QCoro::Task<void> submit();

  AuthField* _email;
  AuthField* _code;
  LinkButton* _recovery;
};
