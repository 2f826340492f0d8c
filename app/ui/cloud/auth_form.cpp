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
#include "ui/widgets/field_style.h"
#include "ui/widgets/safe_alert_dialog.h"

namespace {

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

std::optional<QString> checkSignIn(const SignInInput& in) {
  // Lengths are UTF-16 code units, which is what QString counts.
  if (!isAccountName(in.account.trimmed()))
    return QStringLiteral("账号需为 3-20 位字母、数字或下划线");
  if (in.password.size() < 8) return QStringLiteral("密码至少 8 位");
  if (!in.registering) return std::nullopt;
  if (!isEmailAddress(in.email.trimmed())) return QStringLiteral("请填写正确的邮箱");
  if (in.code.trimmed().isEmpty()) return QStringLiteral("请输入邮箱验证码");
  if (in.confirm != in.password) return QStringLiteral("两次输入的密码不一致");
  const QString nickname = in.nickname.trimmed();
  if (nickname.isEmpty()) return QStringLiteral("给自己起个用户名吧");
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
  label_ = new QLabel(label, this);
  label_->setTextFormat(Qt::PlainText);
  label_->setFont(appFont(12));
  v->addWidget(label_);
  box_ = new QWidget(this);
  box_->setObjectName(QStringLiteral("authFieldBox"));
  box_->setAttribute(Qt::WA_StyledBackground);
  auto* h = new QHBoxLayout(box_);
  h->setContentsMargins(10, 0, 4, 0);
  h->setSpacing(4);
  edit_ = new QLineEdit(box_);
  edit_->setFrame(false);
  edit_->setFont(field_style::font());
  edit_->setPlaceholderText(hint);
  edit_->setAccessibleName(label);
  edit_->setMinimumHeight(field_style::kHeight);
  if (obscure) edit_->setEchoMode(QLineEdit::Password);
  h->addWidget(edit_, 1);
  v->addWidget(box_);
  label_->setBuddy(edit_);
  applyColors();
  connect(&ThemeBus::instance(), &ThemeBus::changed, this, &AuthField::applyColors);
  // The outline follows the focus.
  focusWatch_ =
      connect(qApp, &QApplication::focusChanged, this, [this](QWidget* from, QWidget* to) {
        if (from == edit_ || to == edit_) applyColors();
      });
}

// The children go after this body: a focused edit then gives up the focus, and the
// handler above would run on a field that is half destroyed.
AuthField::~AuthField() { disconnect(focusWatch_); }

QString AuthField::text() const { return edit_->text(); }
void AuthField::setText(const QString& text) { edit_->setText(text); }
QString AuthField::label() const { return label_->text(); }

void AuthField::setEditable(bool on) {
  edit_->setEnabled(on);
  applyColors();
}

void AuthField::setSuffix(QWidget* suffix) {
  suffix->setParent(box_);
  suffix->setMinimumSize(30, 30);
  static_cast<QHBoxLayout*>(box_->layout())->addWidget(suffix, 0, Qt::AlignVCenter);
}

void AuthField::applyColors() {
  const AppColors& c = appColors();
  label_->setStyleSheet(QStringLiteral("color: %1;").arg(css(c.textMuted)));
  const bool focused = edit_->hasFocus();
  box_->setStyleSheet(field_style::boxSheet(box_->objectName(), c, focused));
  QColor muted = QColor::fromRgba(c.textMuted);
  edit_->setStyleSheet(field_style::bareEditSheet(c));
  QPalette p = edit_->palette();
  p.setColor(QPalette::PlaceholderText, muted);
  edit_->setPalette(p);
}

// ---- PasswordEye ----

PasswordEye::PasswordEye(AuthField* field, QWidget* parent) : QPushButton(parent), field_(field) {
  setCursor(Qt::PointingHandCursor);
  setFixedSize(30, 30);
  setFlat(true);
  setFocusPolicy(Qt::TabFocus);
  setAccessibleName(QStringLiteral("显示密码"));
  connect(this, &QPushButton::clicked, this, &PasswordEye::toggle);
}

void PasswordEye::toggle() {
  obscured_ = !obscured_;
  field_->edit()->setEchoMode(obscured_ ? QLineEdit::Password : QLineEdit::Normal);
  setAccessibleName(obscured_ ? QStringLiteral("显示密码") : QStringLiteral("隐藏密码"));
  update();
}

void PasswordEye::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(width() / 2.0 - 9, height() / 2.0 - 9, 18, 18);
  AppIcon::paint(
      p, r,
      obscured_ ? QStringLiteral("visibility_off_outlined") : QStringLiteral("visibility_outlined"),
      QColor::fromRgba(hasFocus() ? appColors().accent : appColors().textMuted));
}

// ---- EmailCodeButton ----

EmailCodeButton::EmailCodeButton(QWidget* parent) : QPushButton(parent) {
  setCursor(Qt::PointingHandCursor);
  setFont(appFont(12.5, QFont::DemiBold));
  // As tall as the field beside it.
  setMinimumWidth(96);
  setFixedHeight(field_style::kHeight);
  setAutoDefault(false);
  timer_.setInterval(1000);
  connect(&timer_, &QTimer::timeout, this, &EmailCodeButton::tick);
  refresh();
}

void EmailCodeButton::setBusy(bool busy) {
  busy_ = busy;
  refresh();
}

void EmailCodeButton::startCountdown() {
  timer_.stop();
  countdown_ = kSeconds;
  timer_.start();
  refresh();
}

void EmailCodeButton::tick() {
  countdown_ = std::max(0, countdown_ - 1);
  if (countdown_ == 0) timer_.stop();
  refresh();
}

void EmailCodeButton::refresh() {
  setText(countdown_ > 0 ? QStringLiteral("%1 s").arg(countdown_) : QStringLiteral("获取验证码"));
  setEnabled(!busy_ && countdown_ == 0);
  update();
}

void EmailCodeButton::paintEvent(QPaintEvent*) {
  const AppColors& c = appColors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor line = QColor::fromRgba(hasFocus() ? c.accent : c.border);
  p.setPen(QPen(line, hasFocus() ? 1.5 : 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  QColor ink = QColor::fromRgba(countdown_ > 0 ? c.textMuted : c.accent);
  if (!isEnabled() && countdown_ == 0) ink.setAlphaF(0.5);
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

void AuthErrorLine::setError(const std::optional<QString>& text) {
  setText(text.value_or(QString()));
  setVisible(text.has_value());
}

std::optional<QString> AuthErrorLine::error() const {
  if (isHidden()) return std::nullopt;
  return text();
}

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
  errorLine_ = new AuthErrorLine(this);
}

QSize AccountForm::sizeHint() const {
  const QSize natural = QWidget::sizeHint();
  if (minimumWidth() != maximumWidth()) return natural;
  return QSize(minimumWidth(),
               hasHeightForWidth() ? heightForWidth(minimumWidth()) : natural.height());
}

void AccountForm::setError(const std::optional<QString>& text) {
  const bool changed = errorLine_->error() != text;
  errorLine_->setError(text);
  if (changed) relayout();
}

void AccountForm::relayout() {
  if (layout()) layout()->activate();
  updateGeometry();
  adjustSize();
  if (frame_) frame_->updateGeometry();
}

void AccountForm::setBusy(bool busy) {
  // Disabling the focused field would hand the keyboard to the next enabled widget, which
  // may lie under the dialog's dim; the form holds it while busy and gives it back after.
  QWidget* focused = window()->focusWidget();
  if (busy && !busy_ && focused && isAncestorOf(focused)) {
    focusBeforeBusy_ = focused;
    setFocus(Qt::OtherFocusReason);
  }
  busy_ = busy;
  if (codeButton_) codeButton_->setBusy(busy);
  applyState();
  if (!busy && focusBeforeBusy_) {
    const QPointer<QWidget> back = std::exchange(focusBeforeBusy_, nullptr);
    if (back->isEnabled() && back->isVisible() && window()->focusWidget() == this)
      back->setFocus(Qt::OtherFocusReason);
  }
}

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
  if (busy_) return;
  if (failed) {
    setError(*failed);
    return;
  }
  runDetached(send(), {});
}

bool AccountForm::settled(const CloudResult& r) {
  setBusy(false);
  if (!r.ok()) setError(*r.error);
  return r.ok();
}

void AccountForm::submitOnEnter(AuthField* field, std::function<void()> submit) {
  connect(field->edit(), &QLineEdit::returnPressed, this, [submit] { submit(); });
}

QWidget* AccountForm::codeRow(AuthField* code) {
  auto* row = new QWidget(this);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(8);
  h->addWidget(code, 1);
  codeField_ = code;
  codeButton_ = new EmailCodeButton(row);
  h->addWidget(codeButton_, 0, Qt::AlignBottom);
  return row;
}

QCoro::Task<void> AccountForm::requestCode(QString email, std::string purpose,
                                           QString badEmailText) {
  if (busy_ || !codeButton_ || codeButton_->countdown() > 0) co_return;
  const QString address = email.trimmed();
  if (!isEmailAddress(address)) {
    setError(badEmailText);
    co_return;
  }
  QPointer<AccountForm> self(this);
  setError(std::nullopt);
  setBusy(true);
  const CloudResult r = co_await CloudApi::sendEmailCode(address.toStdString(), purpose);
  if (!self || !settled(r)) co_return;
  codeButton_->startCountdown();
  // The button is disabled now; the next thing to type is the code.
  if (codeField_) codeField_->edit()->setFocus(Qt::OtherFocusReason);
}

void AccountForm::closeWith(bool result) {
  if (frame_) frame_->closeWith(result);
}

// ---- PasswordResetForm ----

void PasswordResetForm::addPasswordRows(QVBoxLayout* v, std::initializer_list<AuthField*> fields) {
  password_ = new AuthField(QStringLiteral("新密码"), QStringLiteral("至少 8 位"), true, this);
  eye_ = new PasswordEye(password_);
  password_->setSuffix(eye_);
  v->addWidget(password_);
  confirm_ = new AuthField(QStringLiteral("确认新密码"), {}, true, this);
  v->addWidget(confirm_);
  v->addWidget(errorLine_);
  submit_ = authSubmitButton(QStringLiteral("重设密码"), this);
  v->addWidget(submit_);
  cancel_ = new AppButton(QStringLiteral("取消"), AppButton::Kind::text);

  connect(submit_, &QPushButton::clicked, this, [this] { _submit(); });
  for (AuthField* f : fields) submitOnEnter(f, [this] { _submit(); });
  for (AuthField* f : {password_, confirm_}) submitOnEnter(f, [this] { _submit(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { closeWith(false); });
}

void PasswordResetForm::applyResetState(std::initializer_list<AuthField*> fields) {
  const bool idle = !busy_;
  for (AuthField* f : fields) f->setEditable(idle);
  for (AuthField* f : {password_, confirm_}) f->setEditable(idle);
  submit_->setBusy(busy_);
  submit_->setEnabled(!busy_);
  cancel_->setEnabled(idle);
}

QCoro::Task<std::optional<bool>> showAccountForm(QWidget* context, AccountForm* body,
                                                 std::optional<QString> title,
                                                 QList<QWidget*> actions, QWidget* first) {
  auto* dialog = new SafeAlertDialog(std::move(title), body, std::move(actions), std::nullopt, 14);
  body->setFrame(dialog);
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
  co_await showSafeDialog<bool>(context, dialog);
}
