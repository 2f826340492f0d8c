/*
 * Carries out the data card's backup actions as coroutines: three ways to export and two to
 * restore. The exports write a file and mostly end in a short message; both restores choose a file
 * and meet in _restoreFrom, which asks, reads, merges and saves. The card can be closed during any
 * wait, so each coroutine holds a QPointer to it and tests that before touching the card again.
 */
#include <QIcon>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "core/date_time.h"
#include "data/backup.h"
#include "data/store.h"
#include "ui/settings/settings_card_kit.h"
#include "ui/settings/settings_data_card.h"
#include "ui/settings/settings_dialog.h"
#include "ui/settings/settings_parts.h"
#include "ui/settings/settings_platform.h"
#include "ui/widgets/dialog_host.h"

using namespace settings_parts;

namespace {

// "YYYY-MM-DD_HHmm" in local time.
QString localStamp(std::chrono::system_clock::time_point t) {
  // tm_year counts from 1900 and tm_mon from 0: the values 124, 4, 6, 9 and 5 give
  // "2024-05-06_0905".
  const std::tm tm = localCalendar(t);
  return QString::fromUtf8("%1-%2-%3_%4%5")
      .arg(tm.tm_year + 1900)
      .arg(tm.tm_mon + 1, 2, 10, QLatin1Char('0'))
      .arg(tm.tm_mday, 2, 10, QLatin1Char('0'))
      .arg(tm.tm_hour, 2, 10, QLatin1Char('0'))
      .arg(tm.tm_min, 2, 10, QLatin1Char('0'));
}

}  // namespace

QCoro::Task<void> SettingsDataCard::_exportAndShare() {
  QPointer<SettingsDataCard> self(this);
  // Declared outside the try so that the handler can tell the cases apart: still empty means the
  // export failed, a name means the file exists and only the sharing went wrong.
  QString file;
  try {
    const QString folder = shareBackupFolder();
    file = co_await exportBackupTo(*_store, folder);
    if (!self) co_return;
    const auto share = SettingsPlatform::current().shareFile;
    // A platform without a share function counts as not shared, and the message then names the
    // file to send by hand. A successful share shows no message here.
    const bool shared =
        share &&
        share(file, QString::fromUtf8("Nimbrel备份"),
              QString::fromUtf8("Nimbrel的备份文件。换机时在新设备上选「从文件恢复」导入。"));
    if (!shared)
      _toast(QString::fromUtf8("已导出到 ") + fileNameOf(file) +
             QString::fromUtf8("，可手动拖到微信/QQ 窗口发送"));
  } catch (const std::exception& e) {
    if (!self) co_return;
    if (file.isEmpty())
      _toast(QString::fromUtf8("导出失败，请检查存储空间"));
    else
      _toast(QString::fromUtf8("已导出到 ") + fileNameOf(file) +
             QString::fromUtf8("，可手动拖到微信/QQ 窗口发送"));
  }
}

QCoro::Task<void> SettingsDataCard::_exportBackup() {
  QPointer<SettingsDataCard> self(this);
  try {
    const QString file = co_await exportBackup(*_store);
    if (self) _toast(QString::fromUtf8("已备份：") + fileNameOf(file));
  } catch (const std::exception&) {
    if (self) _toast(QString::fromUtf8("备份失败，请检查磁盘空间"));
  }
}

QCoro::Task<void> SettingsDataCard::_exportAs() {
  QPointer<SettingsDataCard> self(this);
  try {
    const QString suggested = QString::fromUtf8("nimbrel_backup_") + localStamp(_store->now()) +
                              QString::fromUtf8(".json");
    const auto choose = SettingsPlatform::current().chooseSaveFile;
    std::optional<QString> path;
    if (choose) path = co_await choose(this, suggested);
    // No chooser, a cancelled one and an empty path all end here without a message.
    if (!path || path->isEmpty() || !self) co_return;
    const QString file = co_await exportBackupToPath(*_store, *path);
    if (self) _toast(QString::fromUtf8("已保存：") + fileNameOf(file));
  } catch (const std::exception&) {
    if (self) _toast(QString::fromUtf8("保存失败，请检查目标位置"));
  }
}

QCoro::Task<void> SettingsDataCard::_restoreBackup() {
  QPointer<SettingsDataCard> self(this);
  std::vector<QString> files;
  try {
    files = co_await listBackups(_store->dir());
  } catch (const std::exception& e) {
    if (self) _toast(QString::fromUtf8("读不了数据文件夹：") + errorText(e));
    co_return;
  }
  if (!self) co_return;
  if (files.empty()) {
    _toast(QString::fromUtf8("数据文件夹里还没有备份文件"));
    co_return;
  }
  auto* list = new QWidget;
  list->setObjectName(QString::fromUtf8("backupList"));
  list->setMinimumWidth(372);  // as wide as the 420 frame holds inside its padding
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(2);
  for (size_t i = 0; i < files.size(); ++i) {
    auto* row = new QToolButton(list);
    row->setObjectName(QString::fromUtf8("backupRow"));
    row->setText(fileNameOf(files[i]));
    row->setIcon(
        QIcon(iconPixmap(QString::fromUtf8("document"), QColor::fromRgba(appColors().textMuted), 16,
                         devicePixelRatioF())));
    row->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    row->setAutoRaise(true);
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->setFont(appFont(12.5));
    row->setCursor(Qt::PointingHandCursor);
    row->setStyleSheet(
        QString::fromUtf8("QToolButton{color:%1;text-align:left;padding:6px 4px;border:none;}"
                          "QToolButton:hover{background:%2;border-radius:6px;}")
            .arg(QColor::fromRgba(appColors().textMain).name(),
                 QColor::fromRgba(appColors().hover).name()));
    // Rows answer with their index plus 100 to stay apart from the button codes: the first file
    // gives 100, the fourth 103. Below, a value under 100 or no value counts as cancelled, and 100
    // is taken off again to find the file.
    const int index = int(i) + 100;
    // The row is also the connection's context object, so the connection ends with it.
    connect(row, &QToolButton::clicked, row, [row, index] { closeDialogWith(row, index); });
    rows->addWidget(row);
  }
  const QString dlgTitle3 = QString::fromUtf8("选择备份文件");
  std::vector<DialogAction> dlgActions3 = {{QString::fromUtf8("取消"), kNo}};
  const std::optional<int> picked =
      co_await showDialog(this, dlgTitle3, list, std::move(dlgActions3));
  if (!picked || *picked < 100 || !self) co_return;
  const QString file = files[size_t(*picked - 100)];
  try {
    co_await _restoreFrom(file, fileNameOf(file));
  } catch (const std::exception& e) {
    if (self) _toast(QString::fromUtf8("恢复失败：") + errorText(e));
  }
}

QCoro::Task<void> SettingsDataCard::_restoreFromFile() {
  QPointer<SettingsDataCard> self(this);
  try {
    const auto choose = SettingsPlatform::current().chooseOpenFile;
    std::optional<QString> file;
    if (choose) file = co_await choose(this);
    if (!file || file->isEmpty() || !self) co_return;
    co_await _restoreFrom(*file, fileNameOf(*file));
  } catch (const std::exception&) {
    if (self) _toast(QString::fromUtf8("打不开这个文件"));
  }
}

// The strings are taken by value because a coroutine keeps its parameters across suspensions;
// references could outlive what they point to while the dialog is open.
QCoro::Task<void> SettingsDataCard::_restoreFrom(QString file, QString name) {
  QPointer<SettingsDataCard> self(this);
  const StoreGuard store = guardOf(_store);
  const auto onConfigChanged = _onConfigChanged;
  const QString dlgTitle4 = QString::fromUtf8("从备份恢复");
  QWidget* dlgContent4 =
      dialogText(QString::fromUtf8("将恢复 ") + name +
                 QString::fromUtf8("。\n与已有记录同一天的，保留里程更大的那份，不会重复累加。"));
  std::vector<DialogAction> dlgActions4 = {{QString::fromUtf8("取消"), kNo},
                                           {QString::fromUtf8("恢复"), kYes, true}};
  const std::optional<int> answer =
      co_await showDialog(this, dlgTitle4, dlgContent4, std::move(dlgActions4));
  if (answer != kYes || !self) co_return;
  const std::optional<BackupContent> content = co_await readBackup(file);
  if (!self || !store) co_return;
  // The file is read in full before the store is touched, so an unreadable backup changes nothing.
  if (!content) {
    _toast(QString::fromUtf8("备份文件已损坏，或不是Nimbrel的备份"));
    co_return;
  }
  const std::vector<std::string> adopted = restoreOrigin(*store, content->origin);
  const int n = store->importBackupRecords(content->records);
  store->markConfigDirty();
  // A failed save is kept for later instead of ending the restore: the records are already merged,
  // so the callback and the page refresh below must still run.
  std::optional<QString> saveError;
  try {
    co_await store->save();
  } catch (const std::exception& e) {
    saveError = errorText(e);
  }
  if (!self || !store) co_return;
  if (onConfigChanged) onConfigChanged();
  // Tested again because the callback is outside code that may have closed the card.
  if (!self) co_return;
  _refreshPage();
  if (saveError) {
    // The records are in memory and reach the disk with the next save that succeeds.
    _toast(QString::fromUtf8("已恢复，但保存失败：") + *saveError);
    co_return;
  }
  const auto has = [&](const char* key) {
    return std::find(adopted.begin(), adopted.end(), key) != adopted.end();
  };
  // Days no mouse can make (a damaged or forged backup) are named, never taken.
  const QString skipped =
      content->skippedDays > 0
          ? QString::fromUtf8("，跳过 %1 天超出合理范围的记录").arg(content->skippedDays)
          : QString();
  // The first match wins. Nothing imported and nothing adopted means all was there already; an
  // adopted "device_id" is mentioned ahead of the plain count; no new days but another adopted
  // value reports the account details. Otherwise n = 5 gives "已恢复 5 天记录". The note on skipped days
  // is added to whichever message is chosen.
  if (n == 0 && adopted.empty())
    _toast(QString::fromUtf8("备份里的记录都已存在") + skipped);
  else if (has("device_id"))
    _toast(QString::fromUtf8("已恢复 %1 天记录（沿用原设备标识）").arg(n) + skipped);
  else if (n == 0)
    _toast(QString::fromUtf8("已同步备份里的账号信息") + skipped);
  else
    _toast(QString::fromUtf8("已恢复 %1 天记录").arg(n) + skipped);
}
