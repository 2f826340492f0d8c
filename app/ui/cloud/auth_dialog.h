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

  void _submit();
  void _sendCode();
  QCoro::Task<void> _openResetPassword();
  void setRegistering(bool on);

  bool registering() const { return registering_; }
  QString titleText() const;
  AuthField* accountField() const { return account_; }
  AuthField* passwordField() const { return password_; }
  AuthField* confirmField() const { return confirm_; }
  AuthField* nicknameField() const { return nickname_; }
  AuthField* emailField() const { return email_; }
  AuthField* codeField() const { return code_; }
  PasswordEye* eye() const { return eye_; }
  QCheckBox* rememberBox() const { return remember_; }
  QCheckBox* autoLoginBox() const { return autoLogin_; }
  AppButton* submitButton() const { return submit_; }
  LinkButton* modeLink() const { return modeLink_; }
  LinkButton* forgotLink() const { return forgot_; }
  QLabel* expiredNote() const { return note_; }

 protected:
  void applyState() override;

 private:
  QCoro::Task<void> submit();
  QCoro::Task<bool> adopt(CloudSession::Login login);
  QCheckBox* tick(const QString& label, bool value);

  OdrixStore& store_;
  bool expired_;
  bool lockAccount_ = false;
  bool registering_ = false;
  bool nicknameEdited_ = false;
  QLabel* note_;
  AuthField* account_;
  AuthField* password_;
  PasswordEye* eye_;
  QWidget* registerRows_;
  AuthField* confirm_;
  AuthField* nickname_;
  AuthField* email_;
  AuthField* code_;
  QWidget* ticks_;
  QCheckBox* remember_;
  QCheckBox* autoLogin_;
  AppButton* submit_;
  LinkButton* modeLink_;
  LinkButton* forgot_;
};

// The date of an instant in milliseconds, in the local zone, as YYYY-MM-DD.
QString graceDateText(int64_t graceUntilMs);
