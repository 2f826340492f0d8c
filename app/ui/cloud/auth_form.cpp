/*
 * Builds what the account dialogs share: input checks that return the first failing message,
 * themed fields and buttons, and two form bases that carry a request from busy back to idle.
 * submitChecked either shows a failed check or starts the request coroutine; settled ends the busy
 * state and shows the service's error. setBusy passes the flag to the code button and to the
 * subclass's applyState, and looks after the keyboard focus. setFrame ties a form to its dialog,
 * and until then relayout and closeWith have no dialog to reach.
 */
#include "ui/cloud/auth_form.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <utility>

#include "data/cloud.h"
#include "data/detached_task.h"
#include "theme/theme.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/field_caption.h"
#include "ui/widgets/field_style.h"
#include "ui/widgets/safe_alert_dialog.h"

namespace {

// HexArgb puts the alpha first, as in #80ff0000 for a half-transparent red, so a translucent theme
// colour keeps its alpha in a style sheet.
QString css(QRgb c) { return QColor::fromRgba(c).name(QColor::HexArgb); }

}  // namespace

// ---- the checks ----

bool isEmailAddress(const QString& text) {
  static const QRegularExpression re(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"));
  return re.match(text).hasMatch();
}

bool isAccountName(const QString& text) {
  static const QRegularExpression re(QStringLiteral("^[a-zA-Z0-9_]{3,20}$"));
  return re.match(text).hasMatch();
}

// The order of the checks decides which message shows when several fields are wrong. The passwords
// are compared as typed, so spaces in them count, while the other fields are trimmed first.
std::optional<QString> checkSignIn(const SignInInput& in) {
  // Lengths are UTF-16 code units, which is what QString counts.
  if (!isAccountName(in.account.trimmed()))
    return QStringLiteral("账号需为 3-20 位字母、数字或下划线");
  if (in.password.size() < 8) return QStringLiteral("密码至少 8 位");
  // A plain sign-in ends here: whatever is left in the registration fields cannot block it.
  if (!in.registering) return std::nullopt;
  if (!isEmailAddress(in.email.trimmed())) return QStringLiteral("请填写正确的邮箱");
  if (in.code.trimmed().isEmpty()) return QStringLiteral("请输入邮箱验证码");
  if (in.confirm != in.password) return QStringLiteral("两次输入的密码不一致");
  const QString nickname = in.nickname.trimmed();
  if (nickname.isEmpty()) return QStringLiteral("给自己起个用户名吧");
  // An emoji outside the basic plane takes two units, so eight of them already fill the 16.
  if (nickname.size() > 16) return QStringLiteral("用户名最多 16 个字");
  return std::nullopt;
}

std::optional<QString> checkEmailReset(const QString& email, const QString& code,
                                       const QString& password, const QString& confirm) {
  if (!isEmailAddress(email.trimmed())) return QStringLiteral("请填写正确的邮箱");
  if (code.trimmed().isEmpty()) return QStringLiteral("请输入邮箱验证码");
  if (password.size() < 8) return QStringLiteral("新密码至少 8 位");
  if (confirm != password) return QStringLiteral("两次输入的密码不一致");
  return std::nullopt;
}

// Unlike checkSignIn, the account only has to be non-empty here; its length and characters are not
// checked.
std::optional<QString> checkRecoveryReset(const QString& account, const QString& code,
                                          const QString& password, const QString& confirm) {
  if (account.trimmed().isEmpty()) return QStringLiteral("请输入账号");
  if (code.trimmed().isEmpty()) return QStringLiteral("请输入恢复码");
  if (password.size() < 8) return QStringLiteral("新密码至少 8 位");
  if (confirm != password) return QStringLiteral("两次输入的密码不一致");
  return std::nullopt;
}

std::optional<QString> checkBindEmail(const QString& email, const QString& code) {
  if (!isEmailAddress(email.trimmed())) return QStringLiteral("请填写正确的邮箱");
  if (code.trimmed().isEmpty()) return QStringLiteral("请输入邮箱验证码");
  return std::nullopt;
}

// ---- AuthField ----

AuthField::AuthField(const QString& label, const QString& hint, bool obscure, QWidget* parent)
    : QWidget(parent) {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(4);
  _label = new QLabel(label, this);
  _label->setTextFormat(Qt::PlainText);
  _label->setFont(appFont(12));
  v->addWidget(_label);
  _box = new QWidget(this);
  _box->setObjectName(QStringLiteral("authFieldBox"));
  // Makes the plain QWidget paint the background and outline that its style sheet describes.
  _box->setAttribute(Qt::WA_StyledBackground);
  auto* h = new QHBoxLayout(_box);
  h->setContentsMargins(10, 0, 4, 0);
  h->setSpacing(4);
  _edit = new QLineEdit(_box);
  _edit->setFrame(false);
  _edit->setFont(field_style::font());
  _edit->setPlaceholderText(hint);
  _edit->setMinimumHeight(field_style::kHeight);
  if (obscure) _edit->setEchoMode(QLineEdit::Password);
  h->addWidget(_edit, 1);
  v->addWidget(_box);
  captionField(_label, _edit, label);
  // Needs the label, box and edit to exist already, as it styles all three.
  applyColors();
  connect(&ThemeBus::instance(), &ThemeBus::changed, this, &AuthField::applyColors);
  // The outline follows the focus.
  _focusWatch =
      connect(qApp, &QApplication::focusChanged, this, [this](QWidget* from, QWidget* to) {
        // Both ends matter: losing the focus must drop the accent just as gaining it sets it.
        // Focus moves between other widgets are ignored, which saves rebuilding the sheets.
        if (from == _edit || to == _edit) applyColors();
      });
}

// The children go after this body: a focused edit then gives up the focus, and the
// handler above would run on a field that is half destroyed.
AuthField::~AuthField() { disconnect(_focusWatch); }

QString AuthField::text() const { return _edit->text(); }
void AuthField::setText(const QString& text) { _edit->setText(text); }
QString AuthField::label() const { return _label->text(); }

void AuthField::setEditable(bool on) {
  _edit->setEnabled(on);
  applyColors();
}

// The box becomes the parent and so the owner. The control lands to the right of the edit because
// it is added after it; a second call adds another control and does not replace the first. The
// cast relies on the constructor giving the box a QHBoxLayout.
void AuthField::setSuffix(QWidget* suffix) {
  suffix->setParent(_box);
  suffix->setMinimumSize(30, 30);
  static_cast<QHBoxLayout*>(_box->layout())->addWidget(suffix, 0, Qt::AlignVCenter);
}

// Runs at construction, on a theme change, on a focus change and from setEditable, so it reads the
// theme and the focus afresh and keeps no colour of its own.
void AuthField::applyColors() {
  const AppColors& c = appColors();
  _label->setStyleSheet(QStringLiteral("color: %1;").arg(css(c.textMuted)));
  const bool focused = _edit->hasFocus();
  _box->setStyleSheet(field_style::boxSheet(_box->objectName(), c, focused));
  QColor muted = QColor::fromRgba(c.textMuted);
  // A sheet given to an edit not yet polished is only stored, and its dot would come with
  // the first restyle after it shows; polished, the edit takes the new sheet at once.
  _edit->ensurePolished();
  _edit->setStyleSheet(field_style::bareEditSheet(c));
  QPalette p = _edit->palette();
  p.setColor(QPalette::PlaceholderText, muted);
  _edit->setPalette(p);
}

// ---- PasswordEye ----

PasswordEye::PasswordEye(AuthField* field, QWidget* parent) : QPushButton(parent), _field(field) {
  setCursor(Qt::PointingHandCursor);
  setFixedSize(30, 30);
  setFlat(true);
  // Reachable by Tab but not focused by a click, so clicking the eye leaves the cursor in the
  // password field.
  setFocusPolicy(Qt::TabFocus);
  setAccessibleName(QStringLiteral("显示密码"));
  connect(this, &QPushButton::clicked, this, &PasswordEye::toggle);
}

// Only the echo mode changes, never the text. _obscured starts true, so the field must have been
// created with obscure on for the two to agree. The accessible name tells what the next press
// does, not the present state.
void PasswordEye::toggle() {
  _obscured = !_obscured;
  _field->edit()->setEchoMode(_obscured ? QLineEdit::Password : QLineEdit::Normal);
  setAccessibleName(_obscured ? QStringLiteral("显示密码") : QStringLiteral("隐藏密码"));
  update();
}

void PasswordEye::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(width() / 2.0 - 9, height() / 2.0 - 9, 18, 18);
  AppIcon::paint(
      p, r,
      _obscured ? QStringLiteral("visibility_off_outlined") : QStringLiteral("visibility_outlined"),
      QColor::fromRgba(hasFocus() ? appColors().accent : appColors().textMuted));
}

// ---- EmailCodeButton ----

EmailCodeButton::EmailCodeButton(QWidget* parent) : QPushButton(parent) {
  setCursor(Qt::PointingHandCursor);
  setFont(appFont(12.5, QFont::DemiBold));
  // As tall as the field beside it.
  setMinimumWidth(96);
  setFixedHeight(field_style::kHeight);
  // In a QDialog an auto-default button could be pressed by Enter; Enter in a field is meant to
  // submit the form.
  setAutoDefault(false);
  _timer.setInterval(1000);
  connect(&_timer, &QTimer::timeout, this, &EmailCodeButton::tick);
  refresh();
}

// Only records the flag; refresh weighs it against the countdown, so going idle during a count
// does not enable the button.
void EmailCodeButton::setBusy(bool busy) {
  _busy = busy;
  refresh();
}

// Stopping and starting the timer gives the first second its full length even when a count was
// running. From 60, the first tick shows 59 and the sixtieth reaches 0, where the timer stops and
// the button returns unless the form is busy.
void EmailCodeButton::startCountdown() {
  _timer.stop();
  _countdown = kSeconds;
  _timer.start();
  refresh();
}

void EmailCodeButton::tick() {
  // The clamp keeps a direct call at zero from going negative.
  _countdown = std::max(0, _countdown - 1);
  if (_countdown == 0) _timer.stop();
  refresh();
}

void EmailCodeButton::refresh() {
  setText(_countdown > 0 ? QStringLiteral("%1 s").arg(_countdown) : QStringLiteral("获取验证码"));
  setEnabled(!_busy && _countdown == 0);
  update();
}

void EmailCodeButton::paintEvent(QPaintEvent*) {
  const AppColors& c = appColors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor line = QColor::fromRgba(hasFocus() ? c.accent : c.border);
  p.setPen(QPen(line, hasFocus() ? 1.5 : 1));
  p.setBrush(Qt::NoBrush);
  // The half-pixel inset centres the 1 px line on the pixels, so it stays sharp and inside the
  // widget.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  QColor ink = QColor::fromRgba(_countdown > 0 ? c.textMuted : c.accent);
  // Fades the text only when busy is what disables the button; during a count the muted colour
  // already shows it.
  if (!isEnabled() && _countdown == 0) ink.setAlphaF(0.5);
  p.setPen(ink);
  p.setFont(font());
  p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

// ---- the submit button ----

AppButton* authSubmitButton(const QString& text, QWidget* parent) {
  AppButton::Look look;
  look.busyFillAlpha = 0.7;
  auto* b = new AppButton(text, AppButton::Kind::filled, look, parent);
  b->setMinimumHeight(40);
  b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return b;
}

// ---- AuthErrorLine ----

AuthErrorLine::AuthErrorLine(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
  setFont(appFont(12));
  setStyleSheet(QStringLiteral("color: %1;").arg(css(kDangerRed)));
  setAccessibleName(QStringLiteral("错误"));
  hide();
}

// An empty string still counts as an error and shows an empty line; only nullopt hides it.
void AuthErrorLine::setError(const std::optional<QString>& text) {
  setText(text.value_or(QString()));
  setVisible(text.has_value());
}

std::optional<QString> AuthErrorLine::error() const {
  // isHidden reports the line's own hide, whereas isVisible would also be false while the dialog
  // is not on screen, and a set error would then read as none.
  if (isHidden()) return std::nullopt;
  return text();
}

// The role is a pointer to a member of AppColors, read once from the current theme when the label
// is made.
QLabel* authNote(const QString& text, double px, QRgb AppColors::*role, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(true);
  l->setFont(appFont(px));
  l->setStyleSheet(QStringLiteral("color: %1;").arg(css(appColors().*role)));
  return l;
}

// ---- AccountForm ----

AccountForm::AccountForm(QWidget* parent) : QWidget(parent) {
  // Created here but put in no layout: the subclass places it, as addPasswordRows does.
  _errorLine = new AuthErrorLine(this);
}

QSize AccountForm::sizeHint() const {
  const QSize natural = QWidget::sizeHint();
  // Equal minimum and maximum mean a fixed width, such as the 340 from column. The height is then
  // worked out for that width, so wrapped notes and errors get all their lines.
  if (minimumWidth() != maximumWidth()) return natural;
  return QSize(minimumWidth(),
               hasHeightForWidth() ? heightForWidth(minimumWidth()) : natural.height());
}

void AccountForm::setError(const std::optional<QString>& text) {
  // Compared before the change, so repeating the same message, or clearing an empty line, costs no
  // relayout.
  const bool changed = _errorLine->error() != text;
  _errorLine->setError(text);
  if (changed) relayout();
}

// Works from the inside out: the form's own layout is settled first, then its size, and last the
// frame is told that its content's hint has changed.
void AccountForm::relayout() {
  if (layout()) layout()->activate();
  updateGeometry();
  adjustSize();
  if (_frame) _frame->updateGeometry();
}

void AccountForm::setBusy(bool busy) {
  // Disabling the focused field would hand the keyboard to the next enabled widget, which
  // may lie under the dialog's dim; the form holds it while busy and gives it back after.
  QWidget* focused = window()->focusWidget();
  // Only the step from idle to busy records the focus, and only when it is inside this form; a
  // repeated setBusy(true) keeps the first record.
  if (busy && !_busy && focused && isAncestorOf(focused)) {
    _focusBeforeBusy = focused;
    setFocus(Qt::OtherFocusReason);
  }
  _busy = busy;
  if (_codeButton) _codeButton->setBusy(busy);
  // Comes after _busy is set, because applyState reads it, and before the focus is given back,
  // because a field that is still disabled would be passed over below.
  applyState();
  if (!busy && _focusBeforeBusy) {
    const QPointer<QWidget> back = std::exchange(_focusBeforeBusy, nullptr);
    // Gives the focus back only if the form still holds it, so a focus moved elsewhere in the
    // meantime is left alone.
    if (back->isEnabled() && back->isVisible() && window()->focusWidget() == this)
      back->setFocus(Qt::OtherFocusReason);
  }
}

// Call it once per form: it installs the widget's layout, and a widget takes only one. The fixed
// width is also what sizeHint tests for.
QVBoxLayout* AccountForm::column(const QString& name) {
  setObjectName(name);
  setFixedWidth(340);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  return v;
}

void AccountForm::submitChecked(const std::optional<QString>& failed,
                                const std::function<QCoro::Task<void>()>& send) {
  // Enter can arrive while a request runs, so the guard sits here; without it a second request
  // could start beside the first.
  if (_busy) return;
  if (failed) {
    setError(*failed);
    return;
  }
  runDetached(send(), {});
}

// Goes idle before showing the error, so the controls work again by the time the message appears.
// The error is read only when the result is not ok.
bool AccountForm::settled(const CloudResult& r) {
  setBusy(false);
  if (!r.ok()) setError(*r.error);
  return r.ok();
}

void AccountForm::submitOnEnter(AuthField* field, std::function<void()> submit) {
  connect(field->edit(), &QLineEdit::returnPressed, this, [submit] { submit(); });
}

// Also records the button and the field for setBusy and requestCode, so a form has one code row.
// The button's click is not connected here. Bottom alignment sets it beside the text box, not the
// label above it.
QWidget* AccountForm::codeRow(AuthField* code) {
  auto* row = new QWidget(this);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(8);
  h->addWidget(code, 1);
  _codeField = code;
  _codeButton = new EmailCodeButton(row);
  h->addWidget(_codeButton, 0, Qt::AlignBottom);
  return row;
}

// The strings are taken by value because the coroutine outlives the call that started it.
QCoro::Task<void> AccountForm::requestCode(QString email, std::string purpose,
                                           QString badEmailText) {
  if (_busy || !_codeButton || _codeButton->countdown() > 0) co_return;
  const QString address = email.trimmed();
  if (!isEmailAddress(address)) {
    setError(badEmailText);
    co_return;
  }
  // The form may be destroyed while the request is out, so self is tested after the wait before
  // any member is touched.
  QPointer<AccountForm> self(this);
  setError(std::nullopt);
  setBusy(true);
  const CloudResult r = co_await CloudApi::sendEmailCode(address.toStdString(), purpose);
  // The order matters: settled works on the form, so it must not run once self is null. It also
  // gives the focus back, which the steps below then move on to the code field.
  if (!self || !settled(r)) co_return;
  _codeButton->startCountdown();
  // The button is disabled now; the next thing to type is the code.
  if (_codeField) _codeField->edit()->setFocus(Qt::OtherFocusReason);
}

void AccountForm::closeWith(bool result) {
  if (_frame) _frame->closeWith(result);
}

// ---- PasswordResetForm ----

void PasswordResetForm::addPasswordRows(QVBoxLayout* v, std::initializer_list<AuthField*> fields) {
  _password = new AuthField(QStringLiteral("新密码"), QStringLiteral("至少 8 位"), true, this);
  // Made without a parent; setSuffix hands it to the field's box.
  _eye = new PasswordEye(_password);
  _password->setSuffix(_eye);
  v->addWidget(_password);
  _confirm = new AuthField(QStringLiteral("确认新密码"), {}, true, this);
  v->addWidget(_confirm);
  v->addWidget(_errorLine);
  _submitButton = authSubmitButton(QStringLiteral("重设密码"), this);
  v->addWidget(_submitButton);
  // Stays out of the column and has no parent yet: it is meant for the dialog's actions, reached
  // through cancelButton.
  _cancel = new AppButton(QStringLiteral("取消"), AppButton::Kind::text);

  connect(_submitButton, &QPushButton::clicked, this, [this] { _submit(); });
  for (AuthField* f : fields) submitOnEnter(f, [this] { _submit(); });
  for (AuthField* f : {_password, _confirm}) submitOnEnter(f, [this] { _submit(); });
  connect(_cancel, &QPushButton::clicked, this, [this] { closeWith(false); });
}

// Call only after addPasswordRows, since the pointers are null until then. The eye is left out on
// purpose, so the password can be looked at during a request.
void PasswordResetForm::applyResetState(std::initializer_list<AuthField*> fields) {
  const bool idle = !_busy;
  for (AuthField* f : fields) f->setEditable(idle);
  for (AuthField* f : {_password, _confirm}) f->setEditable(idle);
  _submitButton->setBusy(_busy);
  _submitButton->setEnabled(!_busy);
  _cancel->setEnabled(idle);
}

QCoro::Task<std::optional<bool>> showAccountForm(QWidget* context, AccountForm* body,
                                                 std::optional<QString> title,
                                                 QList<QWidget*> actions, QWidget* first) {
  auto* dialog = new SafeAlertDialog(std::move(title), body, std::move(actions), std::nullopt, 14);
  // Set before the dialog shows, so closeWith and relayout reach it from the first event on.
  body->setFrame(dialog);
  // The zero timer waits for the event loop, by when the dialog has been put up and can take the
  // focus. With first as the context, the call is dropped if that widget is gone by then.
  if (first) QTimer::singleShot(0, first, [first] { first->setFocus(Qt::OtherFocusReason); });
  co_return co_await showSafeDialog<bool>(context, dialog);
}

QCoro::Task<void> showPasswordResetNotice(QWidget* context, QString text) {
  auto* ok = new AppButton(QStringLiteral("知道了"), AppButton::Kind::filled);
  auto* body = authNote(text, 13, &AppColors::textMain, nullptr);
  auto* dialog = new SafeAlertDialog(QStringLiteral("密码已重设"), body, {ok});
  dialog->setObjectName(QStringLiteral("passwordResetNotice"));
  QObject::connect(ok, &QPushButton::clicked, dialog, [dialog] { dialog->closeWith(true); });
  QTimer::singleShot(0, ok, [ok] { ok->setFocus(Qt::OtherFocusReason); });
  // The result is ignored: pressing the button and dismissing the notice both just let the caller
  // go on.
  co_await showSafeDialog<bool>(context, dialog);
}
