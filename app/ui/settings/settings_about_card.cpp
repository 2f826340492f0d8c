/*
 * Lays out the about card: fixed texts and three buttons for the privacy policy, the account and
 * the first-run guide. The last two start coroutines that wait on a dialog and then report back
 * through the callbacks given to the constructor. The card may be gone by the time a dialog
 * closes, so what is needed afterwards is kept in the coroutine frame.
 */
#include "ui/settings/settings_about_card.h"

#include <QPointer>
#include <exception>

#include "data/cloud.h"
#include "data/store.h"
#include "ui/settings/settings_card_kit.h"
#include "ui/settings/settings_dialog.h"
#include "ui/settings/settings_parts.h"
#include "ui/settings/settings_platform.h"
#include "ui/widgets/dialog_host.h"

using namespace settings_parts;

SettingsAboutCard::SettingsAboutCard(OdrixStore* store, std::function<void()> refreshPage,
                                     std::function<void()> configChanged,
                                     std::function<void()> restartOnboarding)
    : SettingsCard(QString::fromUtf8("关于"), {}, store, std::move(refreshPage)),
      _onConfigChanged(std::move(configChanged)),
      _onRestartOnboarding(std::move(restartOnboarding)) {
  auto* card = this;
  auto* body = card->body();
  auto* heading =
      _label(QString::fromUtf8("Nimbrel · 开发版"), 12.5, QFont::DemiBold, card, "main");
  body->addWidget(heading);
  body->addSpacing(6);
  auto* lines = _label(
      QString::fromUtf8("· 只记录鼠标移动的距离，不记录你点了什么、打了什么字\n"
                        "· 默认不记录按键；开启按键统计后只统计每个键的次数，不记顺序和内容\n"
                        "· 数据留在这台电脑上；登录云账号后只上传每日汇总与资料，不上传操作内容"),
      11.5, QFont::Normal, card);
  body->addWidget(lines);
  body->addSpacing(12);
  // The list order is the order on the card. Each button gets a row of its own, where the trailing
  // stretch keeps it at the left.
  for (auto* b : {rowButton(QString::fromUtf8("privacy"), QString::fromUtf8("隐私政策"),
                            [this] { SettingsPlatform::current().openPrivacyPolicy(this); }),
                  rowButton(QString::fromUtf8("person_off"), QString::fromUtf8("账号与注销"),
                            [this] { _openAccount(); }),
                  rowButton(QString::fromUtf8("restart"), QString::fromUtf8("重新运行首次引导"),
                            [this] { _confirmRestartOnboarding(); })}) {
    auto* row = hrow();
    row->addWidget(b);
    row->addStretch(1);
    body->addLayout(row);
    body->addSpacing(8);
  }
}

QCoro::Task<void> SettingsAboutCard::_openAccount() {
  QPointer<SettingsAboutCard> self(this);
  try {
    // These copies live in the coroutine frame, so they can still be tested when the card is gone.
    const StoreGuard store = guardOf(_store);
    const Guarded<AppDialogs> dialogs = _dialogs;
    if (!store || !dialogs) co_return;
    // A sign-in settles by itself (the state follows the session); a profile change is told.
    bool changed = false;
    if (isSignedIn(store->config))
      changed = co_await dialogs->profile();
    else
      co_await dialogs->signIn(false);
    // The page is refreshed after either dialog, but _onConfigChanged runs only when profile()
    // returned true; a sign-in leaves `changed` false.
    if (!self || !store) co_return;
    _refreshPage();
    if (changed && _onConfigChanged) _onConfigChanged();
  } catch (const std::exception& e) {
    qDebug("[云端] %s", e.what());
  }
}

QCoro::Task<void> SettingsAboutCard::_confirmRestartOnboarding() {
  // Copied before the dialog opens: the last line then uses only the frame's own copy and needs no
  // check that the card still exists.
  const auto onRestart = _onRestartOnboarding;
  const QString dlgTitle8 = QString::fromUtf8("重新运行首次引导？");
  QWidget* dlgContent8 = dialogText(
      QString::fromUtf8("会重新问一遍鼠标类型和每日目标。\n已经记录的历史数据不会丢失。"));
  std::vector<DialogAction> dlgActions8 = {{QString::fromUtf8("取消"), kNo},
                                           {QString::fromUtf8("开始"), kYes, true}};
  const std::optional<int> answer =
      co_await showDialog(this, dlgTitle8, dlgContent8, std::move(dlgActions8));
  // A dialog closed without an answer gives an empty optional, which doesn't equal kYes, so only
  // the confirming button restarts the guide.
  if (answer == kYes && onRestart) onRestart();
}
