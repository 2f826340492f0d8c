/*
 * Offers to attach days recorded without an owner to the account in the configuration. refresh
 * decides from the store whether the card shows and with what count. The button starts a coroutine
 * that asks, claims the days, sets the owner, saves and then raises the store's revision. Card,
 * window and store may go away during its waits, so each is checked before it is used again.
 */
#include "ui/cloud/claim_data_card.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "core/errors.h"
#include "data/store.h"
#include "theme/theme.h"
#include "ui/cloud/account_parts.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/dialog_host.h"
#include "ui/widgets/tint_box.h"

ClaimDataCard::ClaimDataCard(OdrixStore& store, bool compact, QWidget* parent)
    : QWidget(parent), _store(store), _compact(compact) {
  setObjectName(QStringLiteral("claimDataCard"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, compact ? 10 : 8, 0, 0);
  _box = new TintBox({&AppColors::accent, 0.08}, {&AppColors::accent, 0.35}, 12, this);
  outer->addWidget(_box);
  auto* rows = new QVBoxLayout(_box);
  rows->setContentsMargins(14, 12, 14, 12);
  rows->setSpacing(6);
  _title =
      account_parts::label(QString(), &AppColors::textMain, appFont(14, QFont::DemiBold), _box);
  _title->setObjectName(QStringLiteral("claimTitle"));
  rows->addWidget(_title);
  rows->addWidget(account_parts::label(
      QStringLiteral("并入后：随本账号同步到云端，计入排行榜。\n不并入：仅保存在本机，不上传。"),
      &AppColors::textMuted, appFont(12), _box));
  _button = new AppButton(QStringLiteral("并入本账号"), AppButton::Kind::tonal, _box);
  _button->setObjectName(QStringLiteral("claimButton"));
  connect(_button, &QPushButton::clicked, this, [this] { _confirmAndClaim(); });
  rows->addWidget(_button, 0, Qt::AlignLeft);
  refresh();
}

// The configuration first: the count walks every day on record, and a folder with an owner
// (the usual case) needs none.
int ClaimDataCard::_unclaimedDays() const {
  const AppConfig& c = _store.config;
  // A set owner or a missing account id ends the question before any day is counted.
  if (!c.dataOwnerId.empty() || c.cloudId.empty()) return 0;
  return _store.anonymousDayCount();
}

bool ClaimDataCard::offered() const { return _unclaimedDays() > 0; }

void ClaimDataCard::refresh() {
  const int days = _unclaimedDays();
  if (days > 0) _title->setText(QStringLiteral("本机有 %1 天记录还未归属").arg(days));
  setVisible(days > 0);
}

// The card paints nothing itself; the tinted box inside it is the visible surface.
void ClaimDataCard::paintEvent(QPaintEvent*) {}

QCoro::Task<void> ClaimDataCard::_confirmAndClaim() {
  QPointer<ClaimDataCard> self(this);
  // Kept apart from the card, so the outcome can still be shown in the window when the card is
  // gone.
  QPointer<QWidget> window(this->window());
  const StoreGuard store = _store.guard();
  try {
    // This count is for the question; the closing message uses what claimAnonymousDays returns,
    // since the records may change while the question is open.
    const int n = store->anonymousDayCount();
    // Named arguments: g++ 12 mishandles temporaries inside a co_await expression.
    const QString title = QStringLiteral("并入本账号？");
    const QString text =
        QStringLiteral(
            "这 %1 天记录会并入当前账号：随云端同步，计入排行榜。\n\n不并入则只保存在本机。")
            .arg(n);
    const QString yesText = QStringLiteral("并入本账号");
    const QString noText = QStringLiteral("暂不并入");
    QWidget* context = this;
    const bool yes = co_await account_parts::confirm(context, title, text, yesText, false, noText);
    if (!yes || !store) co_return;
    // Read after the answer, so the days go to the account that is current then; with no account
    // left nothing is claimed.
    const std::string account = store->config.cloudId;
    if (account.empty()) co_return;
    const int claimed = store->claimAnonymousDays(account);
    if (claimed > 0) {
      // Once the owner is set _unclaimedDays answers 0, which hides the card at the next refresh.
      store->setConfig(&AppConfig::dataOwnerId, account);
      try {
        co_await store->save();
      } catch (const UserError& e) {
        // The claim stays in memory and the next save writes it; the start-up waits.
        if (self) self->refresh();
        if (window) showSnackBar(window, QStringLiteral("保存失败：") + e.message(), 4000);
        co_return;
      }
      if (!store) co_return;
      // Reached only after a successful save, so listeners are not told of a claim that has not
      // been written.
      store->revision.raise();
    }
    if (self) self->refresh();
    if (window)
      showSnackBar(window,
                   claimed < 1 ? QStringLiteral("没有需要并入的记录。")
                               : QStringLiteral("已并入 %1 天，稍后自动上传到云端。").arg(claimed),
                   2000);
  } catch (const std::exception& e) {
    // Any other standard exception, also one from the save, ends in the log without a message to
    // the user.
    qDebug("[云端] 并入记录失败: %s", e.what());
  }
}
