// Binds an e-mail address to the signed-in account with a code mailed to it, so that a
// forgotten password can be reset by e-mail. True when an address was bound and saved;
// false when the user left without binding. It leaves the input method to its opener.
#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include "ui/cloud/auth_form.h"

class OdrixStore;

QCoro::Task<bool> showBindEmailDialog(QPointer<QWidget> context, OdrixStore& store);

// The dialog's body, for the tests and the screenshots.
class BindEmailDialog : public AccountForm {
  Q_OBJECT
 public:
  explicit BindEmailDialog(OdrixStore& store, QWidget* parent = nullptr);

  AuthField* emailField() const { return _email; }
  AuthField* codeField() const { return _code; }
  AppButton* submitButton() const { return _submitButton; }
  AppButton* laterButton() const { return _later; }

 protected:
  void applyState() override;

 private:
  void _submit();
  void _sendCode();
  QCoro::Task<void> submit();

  OdrixStore& _store;
  AuthField* _email;
  AuthField* _code;
  AppButton* _submitButton;
  AppButton* _later;
};
