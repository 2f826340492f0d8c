// The password reset by one of the account's recovery codes, for accounts without a bound
// address. It needs no login and changes nothing here. True after a reset.
#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include "ui/cloud/auth_form.h"

QCoro::Task<bool> showRecoveryResetDialog(QWidget* context);

// The notice text after a reset, with the number of codes left.
QString recoveryResetNoticeText(int remaining);

// The dialog's body, for the tests and the screenshots.
class RecoveryResetDialog : public PasswordResetForm {
  Q_OBJECT
 public:
  explicit RecoveryResetDialog(QWidget* parent = nullptr);

  AuthField* accountField() const { return _account; }
  AuthField* codeField() const { return _code; }

 protected:
  void applyState() override;

 private:
  void _submit() override;
  QCoro::Task<void> submit();

  AuthField* _account;
  AuthField* _code;
};
