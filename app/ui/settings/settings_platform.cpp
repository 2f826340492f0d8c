#include "ui/settings/settings_platform.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

#include "platform.h"
#include "ui/settings/settings_dialog.h"
#include "ui/widgets/dialog_host.h"

namespace {

using settings_parts::Completion;

// A file dialog shown without a nested event loop; the answer arrives by its signals.
QCoro::Task<std::optional<QString>> runFileDialog(QFileDialog* dialog) {
  Completion<std::optional<QString>> done;
  QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                   [done](const QString& file) { done.complete(file); });
  QObject::connect(dialog, &QDialog::finished, dialog, [done, dialog](int result) {
    const QStringList files = dialog->selectedFiles();
    if (result == QDialog::Accepted && !files.isEmpty()) done.complete(files.first());
    done.complete(std::nullopt);
    dialog->deleteLater();
  });
  QObject::connect(dialog, &QObject::destroyed, [done] { done.complete(std::nullopt); });
  dialog->open();
  co_return co_await done;
}

QFileDialog* makeDialog(QWidget* context) {
  auto* dialog = new QFileDialog(context ? context->window() : nullptr);
  dialog->setWindowModality(Qt::WindowModal);
  return dialog;
}

QCoro::Task<bool> placeholderAccountDialog(QWidget* context, OdrixStore*) {
  showSnackBar(context, QStringLiteral("云账号功能还没有就绪"), 2000);
  co_return false;
}

}  // namespace

SettingsPlatform SettingsPlatform::defaults() {
  SettingsPlatform p;
  p.chooseFolder = [](QWidget* context, QString confirmText) {
    QFileDialog* d = makeDialog(context);
    d->setFileMode(QFileDialog::Directory);
    d->setOption(QFileDialog::ShowDirsOnly);
    // The confirm text needs the toolkit's own dialog.
    d->setOption(QFileDialog::DontUseNativeDialog);
    d->setLabelText(QFileDialog::Accept, confirmText);
    return runFileDialog(d);
  };
  p.chooseSaveFile = [](QWidget* context, QString suggestedName) {
    QFileDialog* d = makeDialog(context);
    d->setAcceptMode(QFileDialog::AcceptSave);
    d->setFileMode(QFileDialog::AnyFile);
    d->setNameFilter(QStringLiteral("备份文件 (*.json)"));
    d->selectFile(suggestedName);
    return runFileDialog(d);
  };
  p.chooseOpenFile = [](QWidget* context) {
    QFileDialog* d = makeDialog(context);
    d->setAcceptMode(QFileDialog::AcceptOpen);
    d->setFileMode(QFileDialog::ExistingFile);
    d->setNameFilter(QStringLiteral("备份文件 (*.json)"));
    return runFileDialog(d);
  };
  p.openFolder = [](const QString& folder) -> std::optional<QString> {
    if (platform::openFolder(folder)) return std::nullopt;
    if (!QFileInfo(folder).isDir()) return QStringLiteral("这个文件夹不存在");
    return QStringLiteral("没有能打开文件夹的文件管理器");
  };
  p.shareFile = [](const QString&, const QString&, const QString&) { return false; };
  p.showAuthDialog = placeholderAccountDialog;
  p.showProfileDialog = placeholderAccountDialog;
  p.openPrivacyPolicy = [](QWidget* context) {
    showSnackBar(context, QStringLiteral("隐私政策页面还没有就绪"), 2000);
  };
  return p;
}

SettingsPlatform& SettingsPlatform::current() {
  static SettingsPlatform platform = defaults();
  return platform;
}
