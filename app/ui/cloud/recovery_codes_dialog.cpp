/*
 * Shows how many recovery codes are left and issues a new batch. showRecoveryCodesDialog builds
 * the content and its frame, starts _load without waiting for it and then waits for the dialog to
 * close. _load and _generate change the state fields and then call _rebuild, which derives from
 * them what is visible and enabled. A code's text is kept in _codes alone, so it goes when the
 * content is destroyed.
 */
#include "ui/cloud/recovery_codes_dialog.h"

#include <QLabel>
#include <QVBoxLayout>

#include "data/cloud.h"
#include "data/json.h"
#include "data/json_util.h"
#include "ui/cloud/account_parts.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/dialog_host.h"
#include "ui/widgets/safe_alert_dialog.h"
#include "ui/widgets/spinner.h"
#include "ui/widgets/tint_box.h"

// Builds the widgets without deciding which of them show; that waits for the first _rebuild in
// attach. The token is kept for both the status request and a new batch.
RecoveryCodesDialog::RecoveryCodesDialog(std::string token, QWidget* parent)
    : QWidget(parent), _token(std::move(token)) {
  setObjectName(QStringLiteral("recoveryCodesDialog"));
  using namespace account_parts;
  auto* rows = new QVBoxLayout(this);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(10);
  rows->addWidget(label(QStringLiteral("忘记密码时用它重设。密码是加密存储的，连我们也看不到，所以"
                                       "这是唯一能自己救回账号的办法。"),
                        &AppColors::textMain, appFont(13.5), this));
  _spinner = new Spinner(22.0, this);
  rows->addWidget(_spinner, 0, Qt::AlignHCenter);

  _warning = new TintBox(TintBox::Paint::of(kCautionOrange, 0.12),
                         TintBox::Paint::of(kCautionOrange, 0.5), 10, this);
  auto* warnRows = new QVBoxLayout(_warning);
  warnRows->setContentsMargins(12, 10, 12, 10);
  auto* warnText = label(
      QStringLiteral(
          "现在抄下来。**关掉这个窗口就再也看不到了**——服务器只存它的哈希，我们也还原不出来。"),
      &AppColors::textMain, appFont(13), _warning);
  QPalette pal = warnText->palette();
  pal.setColor(QPalette::WindowText, QColor::fromRgba(kCautionOrange).darker(115));
  warnText->setPalette(pal);
  warnRows->addWidget(warnText);
  rows->addWidget(_warning);

  _codesLabel = label(QString(), &AppColors::textMain, QFont(), this);
  _codesLabel->setObjectName(QStringLiteral("recoveryCodes"));
  // A code of eight groups fits the dialog's width on one line: it is never broken at a
  // hyphen, which would read as two codes.
  QFont mono(QStringLiteral("monospace"));
  mono.setStyleHint(QFont::Monospace);
  mono.setPixelSize(14);
  mono.setBold(true);
  mono.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
  _codesLabel->setFont(mono);
  _codesLabel->setWordWrap(false);
  // Lets the user select and copy the codes by mouse or keyboard.
  _codesLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  rows->addWidget(_codesLabel);

  _count = label(QString(), &AppColors::textMain, appFont(14, QFont::DemiBold), this);
  _count->setObjectName(QStringLiteral("recoveryCount"));
  rows->addWidget(_count);
  _countNote = label(QStringLiteral("出于安全考虑，码本身不会再次显示。找不到抄件就重新生成一批。"),
                     &AppColors::textMuted, appFont(12), this);
  rows->addWidget(_countNote);
  _errorLine = errorLine(this);
  rows->addWidget(_errorLine);
}

SafeAlertDialog* RecoveryCodesDialog::frame(AppButton** close, AppButton** generate) {
  *close = new AppButton(QStringLiteral("关闭"));
  (*close)->setObjectName(QStringLiteral("recoveryClose"));
  *generate = new AppButton(QStringLiteral("生成恢复码"), AppButton::Kind::filled);
  (*generate)->setObjectName(QStringLiteral("recoveryGenerate"));
  // The frame takes this widget as its content together with both buttons; the caller gets the
  // buttons back through the two pointers.
  auto* dialog = new SafeAlertDialog(QStringLiteral("恢复码"), this, {*close, *generate});
  attach(dialog, *close, *generate);
  return dialog;
}

// Must run before _load, as _rebuild reaches the buttons and the frame through the fields set
// here. The first _rebuild shows the spinner and keeps the generate button disabled, because
// _loading starts as true.
void RecoveryCodesDialog::attach(SafeAlertDialog* dialog, AppButton* close, AppButton* generate) {
  _dialog = dialog;
  _close = close;
  _generateButton = generate;
  connect(close, &QPushButton::clicked, this, [this] {
    if (_dialog && !_busy) _dialog->closeWith(QVariant());
  });
  // The returned task is dropped and the coroutine runs on by itself, so _generate has to check
  // whether the widget still exists.
  connect(generate, &QPushButton::clicked, this, [this] { _generate(); });
  _rebuild();
}

void RecoveryCodesDialog::_rebuild() {
  _spinner->setVisible(_loading);
  // One of three views shows: the spinner while loading, the warning with the codes once there are
  // new ones, or else the count if it is known. The error line is independent of them.
  const bool showCodes = !_loading && !_codes.isEmpty();
  _warning->setVisible(showCodes);
  _codesLabel->setVisible(showCodes);
  _codesLabel->setText(_codes.join(u'\n'));
  // A failed status request knows no count: only its error line shows then.
  const bool showCount = !_loading && _codes.isEmpty() && _statusKnown;
  _count->setVisible(showCount);
  // With no code left there is no lost copy to replace, so the note is hidden.
  _countNote->setVisible(showCount && _remaining >= 1);
  _count->setText(_remaining < 1
                      ? QStringLiteral("还没有生成过恢复码。现在生成，忘记密码时才有退路。")
                      : QStringLiteral("还有 %1 个未使用的恢复码。").arg(_remaining));
  account_parts::setError(_errorLine, _error);
  if (_generateButton) {
    _generateButton->setText(_codes.isEmpty() ? QStringLiteral("生成恢复码")
                                              : QStringLiteral("重新生成"));
    _generateButton->setEnabled(!_loading && !_busy);
    _generateButton->setBusy(_busy);
  }
  // Closing while a batch is issued would void the old codes and lose the new ones.
  if (_close) _close->setEnabled(!_busy);
  if (_dialog) DialogHost::setDismissible(_dialog, !_busy);
  updateGeometry();
}

QCoro::Task<void> RecoveryCodesDialog::_load() {
  QPointer<RecoveryCodesDialog> self(this);
  const CloudResult r = co_await CloudApi::recoveryStatus(_token);
  if (!self) co_return;
  // Cleared after a failure too, so the spinner stops and a new batch can be requested even though
  // the count is unknown.
  _loading = false;
  if (r.ok()) {
    _statusKnown = true;
    // Limited before the cast to int: -3 becomes 0, and a huge number becomes 1,000,000.
    _remaining = int(std::clamp<int64_t>(r.integer("remaining", 0), 0, 1'000'000));
  } else {
    _error = r.error;
  }
  _rebuild();
}

QCoro::Task<void> RecoveryCodesDialog::_generate() {
  QPointer<RecoveryCodesDialog> self(this);
  if (_loading || _busy) co_return;
  const QString title = QStringLiteral("重新生成恢复码");
  const QString text = QStringLiteral(
      "之前那批会**全部作废**，包括你已经抄下来的。\n新的一批只显示一次，请准备好纸笔。");
  const QString yesText = QStringLiteral("生成");
  QWidget* context = this;
  const bool yes = co_await account_parts::confirm(context, title, text, yesText, false);
  if (!yes || !self) co_return;
  // Set only after the user agreed. The _rebuild that follows locks the close button and dismissal
  // before the request goes out.
  _busy = true;
  _rebuild();
  const CloudResult r = co_await CloudApi::issueRecoveryCodes(_token);
  if (!self) co_return;
  _busy = false;
  if (!r.ok()) {
    // _codes is left alone, so a batch issued earlier in this dialog stays readable above the
    // error.
    _error = r.error;
  } else {
    // Built aside and then put in place of the old list, since the new batch voids it. Entries
    // without a scalar text are skipped and don't count towards the limit.
    QStringList codes;
    const auto& data = r.data();
    if (auto it = data.find("codes"); it != data.end() && it->is_array())
      for (const auto& item : *it) {
        if (codes.size() >= kMaxRecoveryCodes) break;
        if (const std::optional<std::string> code = jsonio::scalarText(item))
          codes << QString::fromStdString(*code);
      }
    _codes = codes;
    _remaining = int(codes.size());
    _statusKnown = true;
    _error.reset();
  }
  _rebuild();
}

QCoro::Task<void> showRecoveryCodesDialog(QPointer<QWidget> context, std::string token) {
  // The window may have gone before this coroutine got to run; then nothing is built.
  if (!context) co_return;
  auto* content = new RecoveryCodesDialog(std::move(token));
  AppButton* close = nullptr;
  AppButton* generate = nullptr;
  SafeAlertDialog* dialog = content->frame(&close, &generate);
  // Not awaited, so the dialog opens at once with its spinner. It comes after frame() because the
  // answer's _rebuild needs the buttons attached.
  content->_load();
  co_await showSafeDialog<bool>(context, dialog);
}
