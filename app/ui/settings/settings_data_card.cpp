/*
 * Builds the data card and carries out its folder actions: opening the folder, copying its path
 * and moving the data elsewhere. The constructor lays out four parts from top to bottom and leaves
 * the changing texts empty; refresh() fills them from the store and decides whether the cloud part
 * shows. Button handlers start coroutines and drop the returned task, which runs on by itself. The
 * move is the long one: it copies first, then records the new place, then switches the store, and
 * from the copy onwards it no longer depends on this card being alive.
 */
#include "ui/settings/settings_data_card.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QVBoxLayout>
#include <exception>

#include "data/data_relocation.h"
#include "data/store.h"
#include "ui/settings/settings_card_kit.h"
#include "ui/settings/settings_dialog.h"
#include "ui/settings/settings_parts.h"
#include "ui/settings/settings_platform.h"
#include "ui/widgets/control_accessible.h"
#include "ui/widgets/dialog_host.h"
#include "ui/widgets/elided_label.h"

using namespace settings_parts;

namespace {

// Brings two spellings of a folder to one form before they are compared: a relative path becomes
// absolute, and "/a/b/../c/" becomes "/a/c". It works on the text of the path and does not resolve
// symbolic links.
QString absoluteOf(const QString& path) {
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

}  // namespace

SettingsDataCard::SettingsDataCard(OdrixStore* store, std::function<void()> refreshPage,
                                   const SettingsActions& actions)
    : SettingsCard(QString::fromUtf8("数据"),
                   QString::fromUtf8("绿色版：整个文件夹拷走就能带走全部数据，不写系统目录"), store,
                   std::move(refreshPage)),
      _onConfigChanged(actions.configChanged),
      _onResendAllDays(actions.resendAllDays),
      _onReconcile(actions.reconcile) {
  // The calls set the order on the page. They also create _dirLabel, _dayCountLabel and
  // _cloudBlock, which refresh() uses without a null check, so refresh() must not run before they
  // are done.
  _addFolderPart();
  _addBackupPart();
  _addCloudPart();
  _addCleanupPart();
}

QWidget* SettingsDataCard::_buttonRow(QWidget* parent, const std::vector<QWidget*>& list) {
  auto* box = new QWidget(parent);
  auto* flow = new FlowLayout(box, 8);
  for (QWidget* b : list) flow->addWidget(b);
  return box;
}

void SettingsDataCard::_heading(QWidget* parent, QVBoxLayout* into, const QString& text) {
  into->addSpacing(16);
  // A label of the program's own, as the section titles, so that it reads as a heading.
  auto* heading =
      new ElidedLabel(text, {appFont(12.5, QFont::DemiBold), &AppColors::textMain}, parent);
  heading->setObjectName(QString::fromUtf8("dataSubheading"));
  markAsHeading(heading);
  into->addWidget(heading);
  into->addSpacing(6);
}

void SettingsDataCard::_explain(QWidget* parent, QVBoxLayout* into, const QString& text) {
  // Going through _label puts the text among those recoloured on a theme change.
  into->addWidget(_label(text, 11.5, QFont::Normal, parent));
  into->addSpacing(10);
}

void SettingsDataCard::_addFolderPart() {
  QVBoxLayout* body = this->body();
  _dirLabel = _label({}, 11.5, QFont::Normal, this);
  _dirLabel->setObjectName(QString::fromUtf8("dataDirPath"));
  // Starting from the label's own font keeps its weight; the families are tried in order, so a
  // system without Consolas falls through to the next name. The pixel size set below replaces the
  // size that came with the font.
  QFont mono = _dirLabel->font();
  mono.setFamilies({QString::fromUtf8("Consolas"), QString::fromUtf8("DejaVu Sans Mono"),
                    QString::fromUtf8("monospace")});
  mono.setPixelSize(12);
  _dirLabel->setFont(mono);
  _dirLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  body->addWidget(_dirLabel);
  body->addSpacing(10);
  // The handlers ask the store for its folder at the moment of the click, not while the card is
  // built, so after a move they use the new place.
  body->addWidget(_buttonRow(
      this, {
                rowButton(QString::fromUtf8("folder"), QString::fromUtf8("打开数据文件夹"),
                          [this] { _openFolder(_store->dir()); }),
                rowButton(QString::fromUtf8("copy"), QString::fromUtf8("复制路径"),
                          [this] { _copyPath(); }),
                rowButton(QString::fromUtf8("move_folder"), QString::fromUtf8("更改数据位置…"),
                          [this] { _changeDataDir(); }),
            }));
  body->addSpacing(10);
  _dayCountLabel = _label({}, 11.5, QFont::Normal, this);
  _dayCountLabel->setObjectName(QString::fromUtf8("dayCount"));
  body->addWidget(_dayCountLabel);
}

void SettingsDataCard::_addBackupPart() {
  QVBoxLayout* body = this->body();
  _heading(this, body, QString::fromUtf8("备份与恢复"));
  _explain(
      this, body,
      QString::fromUtf8(
          "备份 = 一份含全部记录的 json 文件。「导出并分享」会弹出系统共享面板（能发到哪些应用由 "
          "Windows 决定，微信/QQ 桌面版通常不在列表里——那就用「另存为」存到桌面，再直接拖给微信/QQ "
          "窗口）。「导出备份」把快照留在上面的数据文件夹里，换电脑时整个文件夹拷过去，再在新机器上"
          "选"
          "「从备份恢复」。"));
  body->addWidget(_buttonRow(
      this, {
                rowButton(QString::fromUtf8("share"), QString::fromUtf8("导出并分享"),
                          [this] { _exportAndShare(); }),
                rowButton(QString::fromUtf8("backup"), QString::fromUtf8("导出备份"),
                          [this] { _exportBackup(); }),
                rowButton(QString::fromUtf8("save"), QString::fromUtf8("另存为…"),
                          [this] { _exportAs(); }),
                rowButton(QString::fromUtf8("restore"), QString::fromUtf8("从备份恢复"),
                          [this] { _restoreBackup(); }),
                rowButton(QString::fromUtf8("open_file"), QString::fromUtf8("从文件恢复"),
                          [this] { _restoreFromFile(); }),
            }));
}

void SettingsDataCard::_addCloudPart() {
  // A container of its own lets refresh() hide the heading, the explanation and the buttons in one
  // call. That is why they take _cloudBlock as parent and its layout as target, not the card's
  // body.
  _cloudBlock = new QWidget(this);
  _cloudBlock->setObjectName(QString::fromUtf8("cloudSyncBlock"));
  auto* cloud = new QVBoxLayout(_cloudBlock);
  cloud->setContentsMargins(0, 0, 0, 0);
  cloud->setSpacing(0);
  _heading(_cloudBlock, cloud, QString::fromUtf8("云端同步"));
  _explain(
      _cloudBlock, cloud,
      QString::fromUtf8("本机有些天可能没传到云端（比如那几天断网、或者换过设备）。如果发现旅程"
                        "页有、排行榜却没有，"
                        "点这里把本机记录重新推一遍。不会修改任何数据，也不会重复计算。"));
  cloud->addWidget(
      _buttonRow(_cloudBlock,
                 {
                     rowButton(QString::fromUtf8("check_list"),
                               QString::fromUtf8("检查云端是否缺天"), [this] { _reconcile(); }),
                     rowButton(QString::fromUtf8("cloud_upload"),
                               QString::fromUtf8("重新上传本机记录"), [this] { _resendAllDays(); }),
                 }));
  body()->addWidget(_cloudBlock);
}

void SettingsDataCard::_addCleanupPart() {
  QVBoxLayout* body = this->body();
  _heading(this, body, QString::fromUtf8("清理历史"));
  _explain(this, body,
           QString::fromUtf8("只保留最近的数据，更早的记录将被永久删除。操作不可撤销。"));
  std::vector<QWidget*> choices;
  // Each chip captures its own copy of keep, as the click comes long after the loop variable is
  // gone.
  for (int keep : {3, 7, 14, 30}) {
    // Never shown selected, whatever was chosen before.
    choices.push_back(new ChoiceChip(QString::fromUtf8("保留 %1 天").arg(keep),
                                     [this, keep] { _confirmCleanup(keep); }));
  }
  // Passes 0, which the clean-up treats as keeping today: the cut-off is raised to one day back,
  // so today's record is not among those removed.
  choices.push_back(rowButton(QString::fromUtf8("delete"), QString::fromUtf8("清理全部数据"),
                              [this] { _confirmCleanup(0); }));
  body->addWidget(_buttonRow(this, choices));
}

void SettingsDataCard::refresh() {
  const AppConfig& c = _store->config;
  _dirLabel->setText(_store->dir());
  _dayCountLabel->setText(QString::fromUtf8("共 %1 天记录，累计 %2")
                              .arg(_store->dayBuckets().size())
                              .arg(q(formatDistance(_store->totalCm()))));
  // Both conditions are needed: an active cloud is not enough when the local records belong to a
  // different account, and then the block stays hidden.
  _cloudBlock->setVisible(cloudActive(c) && dataBelongsTo(c.dataOwnerId, c.cloudId));
}

// ---------------------------------------------------------------- data folder

QCoro::Task<void> SettingsDataCard::_openFolder(QString path) {
  // The platform may supply no way to open folders; the fallback text then takes the place of the
  // error. An empty optional means success and shows nothing.
  const auto open = SettingsPlatform::current().openFolder;
  const std::optional<QString> error =
      open ? open(path) : QString::fromUtf8("没有能打开文件夹的文件管理器");
  if (error) _toast(QString::fromUtf8("打开失败：") + *error);
  co_return;
}

QCoro::Task<void> SettingsDataCard::_copyPath() {
  QGuiApplication::clipboard()->setText(_store->dir());
  _toast(QString::fromUtf8("路径已复制"));
  // Nothing is awaited here, so the whole body runs within the click; this statement is what makes
  // the function a coroutine, as its return type needs.
  co_return;
}

// Steps in order: choose a folder, confirm, copy, record the new location, switch the store,
// announce it. An exception from the copy skips the later steps, so the store stays in the old
// folder. Until the confirmation, a closed page or a vanished store ends the move quietly; after
// it, only the store has to survive.
QCoro::Task<void> SettingsDataCard::_changeDataDir() {
  QPointer<SettingsDataCard> self(this);
  const StoreGuard store = guardOf(_store);
  if (!store) co_return;
  // A copy held in the coroutine's own frame, since the notification may be due after the card and
  // its member are gone.
  const auto onConfigChanged = _onConfigChanged;
  // Kept for the handlers at the end, which compare it with the store's folder to tell whether the
  // switch had already happened.
  const QString startDir = store->dir();
  try {
    const auto choose = SettingsPlatform::current().chooseFolder;
    const QString confirmText = QString::fromUtf8("放到这个文件夹");
    std::optional<QString> chosen;
    if (choose) chosen = co_await choose(this, confirmText);
    // Covers a missing chooser, a cancelled or empty choice, and a page or store that went while
    // the chooser was open.
    if (!chosen || chosen->isEmpty() || !self || !store) co_return;
    const QString target = *chosen;
    // Picking the present folder again is caught before the confirmation, even when it is spelled
    // differently.
    if (absoluteOf(target) == absoluteOf(store->dir())) {
      _toast(QString::fromUtf8("这就是当前的数据文件夹"));
      co_return;
    }
    const QString source = store->dir();
    const QString dlgTitle1 = QString::fromUtf8("更改数据位置");
    QWidget* dlgContent1 = dialogText(
        QString::fromUtf8("把数据从\n") + source + QString::fromUtf8("\n搬到\n") + target +
        QString::fromUtf8("\n\n· 会先把数据完整复制过去并逐文件校验，成功了才切换；\n"
                          "· 原文件夹里的数据**不会删除**，你确认新位置没问题后可自行清理；\n"
                          "· 目标文件夹必须是空的。"));
    std::vector<DialogAction> dlgActions1 = {{QString::fromUtf8("取消"), kNo},
                                             {QString::fromUtf8("开始搬迁"), kYes, true}};
    const std::optional<int> answer =
        co_await showDialog(this, dlgTitle1, dlgContent1, std::move(dlgActions1));
    if (answer != kYes || !self || !store) co_return;
    const DataMoveResult result = co_await copyDataDir(source, target);
    co_await writeDataDirOverride(target);
    // The card is deliberately not tested here: closing the settings page during the copy must not
    // stop the switch halfway, between the recorded location and the store's own.
    if (!store) co_return;
    // The copy carried credential.enc, but the token is written again in the new place so
    // the new folder holds the token in use, not whatever the old file held.
    store->markTokenDirty();
    co_await store->relocate(target);
    if (!store) co_return;
    // Comes before the test of self, so the application hears of the move even if the page has
    // closed; only the refresh and the closing dialog need the card.
    if (onConfigChanged) onConfigChanged();
    if (!self) co_return;
    _refreshPage();
    const QString dlgTitle2 = QString::fromUtf8("已搬好");
    QWidget* dlgContent2 = dialogText(
        QString::fromUtf8("%1 个文件（%2）已搬到\n").arg(result.fileCount).arg(result.sizeText()) +
        target +
        QString::fromUtf8(
            "\n\n已经生效，不用重启。原文件夹里的那份还在，确认新位置一切正常后可以自己删掉。"));
    std::vector<DialogAction> dlgActions2 = {{QString::fromUtf8("知道了"), kYes, true}};
    co_await showDialog(this, dlgTitle2, dlgContent2, std::move(dlgActions2));
  } catch (const DataMoveException& e) {
    // A failed copy leaves dir() equal to startDir and there is nothing to announce. A different
    // folder means the store had moved before the error, and that must be announced with or
    // without the card.
    if (store && store->dir() != startDir && onConfigChanged) onConfigChanged();
    if (self) {
      _refreshPage();
      _toast(e.message);
    }
  } catch (const std::exception& e) {
    // A save that failed after the switch leaves the store in the new place: the
    // application state still hears of it.
    if (store && store->dir() != startDir && onConfigChanged) onConfigChanged();
    if (self) {
      _refreshPage();
      _toast(QString::fromUtf8("搬迁失败：") + errorText(e));
    }
  }
}
