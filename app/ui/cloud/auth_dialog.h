// The sign-in and registration dialog: the only way to a cloud login. It stores the token,
// the account fields and the data-owner decision, turns the cloud on and saves before it
// answers true; false when it was closed without signing in.
#pragma once

#include <QCheckBox>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "data/cloud_session.h"
#include "ui/cloud/auth_form.h"

class OdrixStore;
class OdrixEngine;
struct CloudResult;

QCoro::Task<bool> showAuthDialog(QPointer<QWidget> context, OdrixStore& store, OdrixEngine* engine,
                                 bool expired = false);

// The dialog's body, for the tests and the screenshots.
class AuthDialog : public AccountForm {
  Q_OBJECT
 public:
  AuthDialog(OdrixStore& store, bool expired, QWidget* parent = nullptr);

  void setRegistering(bool on);

  bool registering() const { return _registering; }
  QString titleText() const;
  AuthField* accountField() const { return _account; }
  AuthField* passwordField() const { return _password; }
  AuthField* confirmField() const { return _confirm; }
  AuthField* nicknameField() const { return _nickname; }
  AuthField* emailField() const { return _email; }
  AuthField* codeField() const { return _code; }
  PasswordEye* eye() const { return _eye; }
  QCheckBox* rememberBox() const { return _remember; }
  QCheckBox* autoLoginBox() const { return _autoLogin; }
  AppButton* submitButton() const { return _submitButton; }
  LinkButton* modeLink() const { return _modeLink; }
  LinkButton* forgotLink() const { return _forgot; }
  QLabel* expiredNote() const { return _note; }

 protected:
  void applyState() override;

 private:
  // Tests send while busy or counting, which the disabled controls cannot.
  friend struct AuthDialogProbe;

  // The submit button and Enter: checks the form, then starts _sendSignIn.
  void _submit();
  void _sendCode();
  QCoro::Task<void> _openResetPassword();
  // The checked form sent: the sign-in or registration, then its login adopted.
  QCoro::Task<void> _sendSignIn();
  QCoro::Task<bool> _adoptLogin(CloudSession::Login login);
  QCheckBox* _tickBox(const QString& label, bool value);

  OdrixStore& _store;
  bool _expired;
  bool _lockAccount = false;
  bool _registering = false;
  bool _nicknameEdited = false;
  QLabel* _note;
  AuthField* _account;
  AuthField* _password;
  PasswordEye* _eye;
  QWidget* _registerRows;
  AuthField* _confirm;
  AuthField* _nickname;
  AuthField* _email;
  AuthField* _code;
  QWidget* _ticks;
  QCheckBox* _remember;
  QCheckBox* _autoLogin;
  AppButton* _submitButton;
  LinkButton* _modeLink;
  LinkButton* _forgot;
};

// The date of an instant in milliseconds, in the local zone, as YYYY-MM-DD.
QString graceDateText(int64_t graceUntilMs);
