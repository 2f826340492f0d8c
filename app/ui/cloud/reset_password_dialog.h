// The password reset by a code mailed to the account's address. It needs no login and
// changes nothing here: the user signs in again with the new password. True after a reset.
#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include "ui/cloud/auth_form.h"

QCoro::Task<bool> showResetPasswordDialog(QWidget* context);

// The dialog's body, for the tests and the screenshots.
class ResetPasswordDialog : public AccountForm {
  Q_OBJECT
 public:
  explicit ResetPasswordDialog(QWidget* parent = nullptr);

  void _submit();
  void _sendCode();

  AuthField* emailField() const { return email_; }
  AuthField* codeField() const { return code_; }
  AuthField* passwordField() const { return password_; }
  AuthField* confirmField() const { return confirm_; }
  PasswordEye* eye() const { return eye_; }
  AuthSubmitButton* submitButton() const { return submit_; }
  AuthLink* recoveryLink() const { return recovery_; }
  DialogButton* cancelButton() const { return cancel_; }
  void showBusyForScreenshot() { setBusy(true); }
  void showErrorForScreenshot(const QString& text) { setError(text); }

 protected:
  void applyState() override;

 private:
  QCoro::Task<void> submit();

  AuthField* email_;
  AuthField* code_;
  AuthField* password_;
  AuthField* confirm_;
  PasswordEye* eye_;
  AuthSubmitButton* submit_;
  AuthLink* recovery_;
  DialogButton* cancel_;
};
