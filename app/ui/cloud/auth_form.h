// What the four account dialogs (sign-in, both password resets, binding an e-mail address)
// share: their input checks, the labelled text field, the eye button of a password, the
// 60 s e-mail code button, the main button with its busy ring and the red error line (their
// small links are LinkButtons). Every text a user or the service gave is shown as plain text.
#pragma once

#include <QCoro/QCoroTask>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

#include "theme/theme.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/link_button.h"

class QLineEdit;
class QVBoxLayout;
class SafeAlertDialog;
struct CloudResult;

// ---- the checks (texts as typed; each trims what it must) ----

// One "@", a dot with text on both sides after it, no white space.
bool isEmailAddress(const QString& text);
// 3 to 20 ASCII letters, digits or underscores.
bool isAccountName(const QString& text);

struct SignInInput {
  bool registering = false;
  QString account, password, confirm, nickname, email, code;
};
// The first failing check's text, none when the input may be sent.
std::optional<QString> checkSignIn(const SignInInput& in);
std::optional<QString> checkEmailReset(const QString& email, const QString& code,
                                       const QString& password, const QString& confirm);
std::optional<QString> checkRecoveryReset(const QString& account, const QString& code,
                                          const QString& password, const QString& confirm);
std::optional<QString> checkBindEmail(const QString& email, const QString& code);

// ---- the controls ----

// A label in small muted text, 4 px, and a filled text box with a rounded outline that
// turns to the accent while focused; an optional trailing control sits inside its row.
class AuthField : public QWidget {
  Q_OBJECT
 public:
  AuthField(const QString& label, const QString& hint = {}, bool obscure = false,
            QWidget* parent = nullptr);
  ~AuthField() override;

  QLineEdit* edit() const { return _edit; }
  QString text() const;
  void setText(const QString& text);
  // Editing on or off (the busy flag, the locked account of the expired prompt).
  void setEditable(bool on);
  // A control shown at the box's right end (at least 30 by 30).
  void setSuffix(QWidget* suffix);
  QString label() const;

 private:
  void applyColors();

  QLabel* _label;
  QWidget* _box;
  QLineEdit* _edit;
  QMetaObject::Connection _focusWatch;
};

// The eye at the end of a password field: a crossed-out eye while the password is hidden,
// an open one while it shows; it works while the dialog is busy.
class PasswordEye : public QPushButton {
  Q_OBJECT
 public:
  explicit PasswordEye(AuthField* field, QWidget* parent = nullptr);
  bool obscured() const { return _obscured; }
  void toggle();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  AuthField* _field;
  bool _obscured = true;
};

// "获取验证码", then for 60 s after a sent code "<n> s" and disabled; usable only while the
// dialog is not busy and nothing is counting.
class EmailCodeButton : public QPushButton {
  Q_OBJECT
 public:
  static constexpr int kSeconds = 60;
  explicit EmailCodeButton(QWidget* parent = nullptr);

  int countdown() const { return _countdown; }
  void setBusy(bool busy);
  // A code went out: count down from 60 (a running count starts again).
  void startCountdown();
  bool counting() const { return _timer.isActive(); }
  // One second of the countdown (the timer's tick; tests call it instead of waiting).
  void tick();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void refresh();

  QTimer _timer;
  int _countdown = 0;
  bool _busy = false;
};

// The full-width filled main button, 40 px high; busy, a small white ring takes the place
// of its text (the dialog disables it meanwhile).
AppButton* authSubmitButton(const QString& text, QWidget* parent = nullptr);

// The one red line under the fields; hidden while there is no error.
class AuthErrorLine : public QLabel {
  Q_OBJECT
 public:
  explicit AuthErrorLine(QWidget* parent = nullptr);
  void setError(const std::optional<QString>& text);
  std::optional<QString> error() const;
};

// A wrapped plain-text label in the given size and colour role.
QLabel* authNote(const QString& text, double px, QRgb AppColors::*role, QWidget* parent);

// What the four dialogs' bodies have in common: the busy flag, the error line, the frame
// they close, Enter in a field reaching the one submit, and the e-mail code request.
class AccountForm : public QWidget {
  Q_OBJECT
 public:
  explicit AccountForm(QWidget* parent = nullptr);
  void setFrame(SafeAlertDialog* frame) { _frame = frame; }
  SafeAlertDialog* frame() const { return _frame; }
  bool busy() const { return _busy; }
  std::optional<QString> error() const { return _errorLine->error(); }
  AuthErrorLine* errorLine() const { return _errorLine; }
  EmailCodeButton* codeButton() const { return _codeButton; }
  // The form's fixed width, whatever its rows would like.
  QSize sizeHint() const override;
  void showBusyForScreenshot() { setBusy(true); }
  void showErrorForScreenshot(const QString& text) { setError(text); }

 protected:
  // The dialog's column: named, 340 px wide, rows 12 px apart.
  QVBoxLayout* column(const QString& name);
  void setBusy(bool busy);
  void setError(const std::optional<QString>& text);
  // Rows appeared or went: the frame takes the new height.
  void relayout();
  // Enables and disables the controls for the busy flag (and whatever else they follow).
  virtual void applyState() = 0;
  // Enter in the field runs submit (which does nothing while busy).
  void submitOnEnter(AuthField* field, std::function<void()> submit);
  // Unless busy: shows the failed check, or runs send when there is none.
  void submitChecked(const std::optional<QString>& failed,
                     const std::function<QCoro::Task<void>()>& send);
  // A request came back: the form is idle again, and the service's text shows when it
  // failed. True when it succeeded.
  bool settled(const CloudResult& r);
  // Sends a code for purpose to the trimmed address; on success the code button counts
  // down, on failure the error line shows the service's text.
  QCoro::Task<void> requestCode(QString email, std::string purpose, QString badEmailText);
  void closeWith(bool result);
  // A field of the dialog's column, the code row, the main button's row.
  QWidget* codeRow(AuthField* code);

  AuthErrorLine* _errorLine;
  EmailCodeButton* _codeButton = nullptr;
  AuthField* _codeField = nullptr;
  SafeAlertDialog* _frame = nullptr;
  bool _busy = false;

 private:
  QPointer<QWidget> _focusBeforeBusy;
};

// What both password resets add to the form: the new password with its eye and its
// confirmation, the main button and the cancel action.
class PasswordResetForm : public AccountForm {
  Q_OBJECT
 public:
  AuthField* passwordField() const { return _password; }
  AuthField* confirmField() const { return _confirm; }
  PasswordEye* eye() const { return _eye; }
  AppButton* submitButton() const { return _submitButton; }
  AppButton* cancelButton() const { return _cancel; }

 protected:
  using AccountForm::AccountForm;
  // The password rows, the error line and the main button under v's rows; Enter in any of
  // fields (and in the password rows) submits.
  void addPasswordRows(QVBoxLayout* v, std::initializer_list<AuthField*> fields);
  // The controls above follow the busy flag, and so do fields.
  void applyResetState(std::initializer_list<AuthField*> fields);

  AuthField* _password = nullptr;
  AuthField* _confirm = nullptr;
  PasswordEye* _eye = nullptr;
  AppButton* _submitButton = nullptr;
  AppButton* _cancel = nullptr;

 private:
  // The dialog's own request, run by the main button and Enter.
  virtual void _submit() = 0;
};

// Shows body in the account dialogs' frame (card colour, corners of 14) over context with
// the given actions, focuses first, and completes with the result (none when dismissed).
QCoro::Task<std::optional<bool>> showAccountForm(QWidget* context, AccountForm* body,
                                                 std::optional<QString> title,
                                                 QList<QWidget*> actions, QWidget* first);

// The notice after either reset: "密码已重设", the text and "知道了"; completes when closed.
QCoro::Task<void> showPasswordResetNotice(QWidget* context, QString text);
