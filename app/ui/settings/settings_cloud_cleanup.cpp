/*
 * Compares the local day records with the cloud, sends them again and prunes old ones, each as a
 * coroutine that talks to the user through dialogs and toasts. A comparison that finds days
 * missing from the cloud can lead straight into the re-upload, which asks for its own
 * confirmation. Card and store may both vanish while a coroutine is suspended, so each one takes a
 * QPointer and a StoreGuard first and tests them after waiting.
 */
#include <QPointer>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "core/date_time.h"
#include "data/store.h"
#include "ui/settings/settings_card_kit.h"
#include "ui/settings/settings_data_card.h"
#include "ui/settings/settings_dialog.h"
#include "ui/settings/settings_parts.h"
#include "ui/widgets/dialog_host.h"

using namespace settings_parts;

std::string cleanupCutoffKey(std::chrono::system_clock::time_point now, int keep) {
  // A keep of 0 is raised to 1, so the cut-off is yesterday and today's records stay. With now on
  // 10 May, a keep of 3 gives 7 May, which leaves the 8th, 9th and 10th: three days counting
  // today.
  return dateKey(now - std::chrono::hours{24} * std::max(keep, 1));
}

std::vector<std::string> cleanupDates(const OdrixStore& store, int keep) {
  std::vector<std::string> out;
  const std::string cutoff = cleanupCutoffKey(store.now(), keep);
  for (const auto& [date, record] : store.dayBuckets())
    if (keep > 366 || date <= cutoff) out.push_back(date);
  std::sort(out.begin(), out.end());
  return out;
}

// The number at the end is the total, not the remainder: six dates are listed in full, while seven
// show the first six followed by " 等 7 天". An empty list gives an empty text.
QString reportDatePreview(const std::vector<std::string>& dates) {
  QStringList shown;
  for (size_t i = 0; i < dates.size() && i < 6; ++i) shown << q(dates[i]);
  QString text = shown.join(QString::fromUtf8("、"));
  if (dates.size() >= 7) text += QString::fromUtf8(" 等 %1 天").arg(dates.size());
  return text;
}

QCoro::Task<void> SettingsDataCard::_reconcile() {
  QPointer<SettingsDataCard> self(this);
  const StoreGuard store = guardOf(_store);
  // Stays empty when no callback is set, when the callback has no answer and when it throws, so
  // these three cases share the toast below.
  std::optional<ReconcileReport> report;
  try {
    if (_onReconcile) report = co_await _onReconcile();
  } catch (const std::exception& e) {
    qDebug("[云端] %s", e.what());
  }
  // Members may be touched again only after this test, since the page can close or the store go
  // during the request.
  if (!self || !store) co_return;
  if (!report) {
    // The cause is worked out from the present configuration, not from the failed call: an
    // inactive cloud gets the sign-in hint, anything else the network or account one.
    _toast(!cloudActive(_store->config)
               ? QString::fromUtf8(
                     "查不了：云功能没开或未登录。如果刚才还登着，可能是登录已过期——重新登录即可。")
               : QString::fromUtf8("查不了：网络不通，或本机记录不属于当前账号"));
    co_return;
  }
  auto* content = new QWidget;
  content->setObjectName(QString::fromUtf8("reconcileReport"));
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(6);
  if (report->isConsistent()) {
    col->addWidget(
        dialogText(QString::fromUtf8("本机和云端一致，共 %1 天。").arg(report->both.size())));
  } else {
    // The two differences are independent, so one report can show both blocks. Days found only in
    // the cloud get a note instead of an action.
    if (!report->localOnly.empty()) {
      col->addWidget(dialogText(
          QString::fromUtf8("本机有、云端没有：%1 天").arg(report->localOnly.size()), true, false));
      col->addWidget(dialogText(reportDatePreview(report->localOnly)));
    }
    if (!report->cloudOnly.empty()) {
      col->addWidget(dialogText(
          QString::fromUtf8("云端有、本机没有：%1 天").arg(report->cloudOnly.size()), true, false));
      col->addWidget(dialogText(reportDatePreview(report->cloudOnly)));
      col->addWidget(dialogText(QString::fromUtf8("可能是另一台设备的记录，不必处理。")));
    }
  }
  std::vector<DialogAction> actions;
  // Offered only when the cloud lacks local days. Without it the dialog has just the closing
  // button, whose kNo ends the coroutine as a dismissal does.
  if (!report->localOnly.empty()) actions.push_back({QString::fromUtf8("重新上传"), kYes});
  actions.push_back({QString::fromUtf8("知道了"), kNo, true});
  const QString dlgTitle5 = QString::fromUtf8("对账结果");
  QWidget* dlgContent5 = content;
  std::vector<DialogAction> dlgActions5 = actions;
  const std::optional<int> answer =
      co_await showDialog(this, dlgTitle5, dlgContent5, std::move(dlgActions5));
  if (answer == kYes && self) co_await _resendAllDays();
}

QCoro::Task<void> SettingsDataCard::_resendAllDays() {
  QPointer<SettingsDataCard> self(this);
  const StoreGuard store = guardOf(_store);
  const size_t n = _store->dayBuckets().size();
  if (n == 0) {
    _toast(QString::fromUtf8("本机还没有记录"));
    co_return;
  }
  const QString dlgTitle6 = QString::fromUtf8("重新上传本机记录");
  QWidget* dlgContent6 =
      dialogText(QString::fromUtf8(
                     "会把本机的 %1 天记录再推一遍到云端。\n同一天同设备是覆盖写入，不会重复累加。")
                     .arg(n));
  std::vector<DialogAction> dlgActions6 = {{QString::fromUtf8("取消"), kNo},
                                           {QString::fromUtf8("重新上传"), kYes, true}};
  const std::optional<int> answer =
      co_await showDialog(this, dlgTitle6, dlgContent6, std::move(dlgActions6));
  if (answer != kYes || !self || !store) co_return;
  // A thrown error is turned into a result of the same type, so success and failure go on through
  // the same guard test, notification and toast.
  ResendResult result;
  try {
    if (_onResendAllDays) result = co_await _onResendAllDays();
  } catch (const std::exception& e) {
    result = {QString::fromUtf8("上传失败：") + errorText(e), false};
  }
  if (!self || !store) co_return;
  if (_onConfigChanged) _onConfigChanged();
  _toast(result.message);
}

// The value of keep selects the wording as well as the range: 0 stands for keeping today alone and
// has its own title, warning and button text. Nothing is deleted until the dialog returns kYes; a
// dismissal returns no value, which differs from kYes and so counts as a refusal.
QCoro::Task<void> SettingsDataCard::_confirmCleanup(int keep) {
  QPointer<SettingsDataCard> self(this);
  const StoreGuard store = guardOf(_store);
  // The date shown is the one the pruning itself stops at (a day in the data's calendar).
  const QString cutoff = q(cleanupCutoffKey(_store->now(), keep));
  const size_t days = _store->dayBuckets().size();
  auto* content = new QWidget;
  content->setObjectName(QString::fromUtf8("cleanupText"));
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(8);
  col->addWidget(dialogText(
      keep != 0 ? QString::fromUtf8("将删除 %1 及之前的所有记录，只保留最近 %2 天的数据。")
                      .arg(cutoff)
                      .arg(keep)
                : QString::fromUtf8("这将删除今天之前（含昨天）的全部记录，今天的记录会保留。"),
      false, false));
  col->addWidget(dialogText(QString::fromUtf8("当前共 %1 天记录，累计 %2。此操作不可撤销。")
                                .arg(days)
                                .arg(q(formatDistance(_store->totalCm())))));
  col->addWidget(
      dialogText(QString::fromUtf8("会删除其中 %1 天。").arg(cleanupDates(*_store, keep).size())));
  const QString dlgTitle7 =
      keep != 0 ? QString::fromUtf8("清理历史数据") : QString::fromUtf8("清理历史数据（保留今天）");
  QWidget* dlgContent7 = content;
  std::vector<DialogAction> dlgActions7 = {
      {QString::fromUtf8("取消"), kNo},
      {keep != 0 ? QString::fromUtf8("确认清理") : QString::fromUtf8("确认删除"), kYes, true}};
  const std::optional<int> answer =
      co_await showDialog(this, dlgTitle7, dlgContent7, std::move(dlgActions7));
  if (answer != kYes || !self || !store) co_return;
  const int removed = _store->pruneOlderThan(keep);
  // The records changed, not a setting: the shell and the state refresh and save.
  _refreshPage();
  if (_onConfigChanged) _onConfigChanged();
  // The callbacks above run code outside this card, so self is tested once more before the toast
  // uses it.
  if (self) _toast(QString::fromUtf8("已清理 %1 天记录").arg(removed));
}
