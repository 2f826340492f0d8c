#include "ui/settings/settings_platform.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QPointer>
#include <QTreeView>
#include <QUrl>

#include "core/platform.h"
// The policy page comes from its own screen; until it is in the tree the page uses the
// stand-in below.
#if __has_include("ui/first_run/privacy_policy_page.h")
#include "ui/first_run/privacy_policy_page.h"
#define NIMBREL_SETTINGS_POLICY_PAGE 1
#endif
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
  // The toolkit's own dialog: the date column as wide as its dates.
  if (auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView")))
    list->header()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
  co_return co_await done;
}

// Names the kinds of entries in Chinese, as the rest of the dialog speaks.
class ChineseKinds : public QFileIconProvider {
 public:
  QString type(const QFileInfo& info) const override {
    if (info.isDir()) return QStringLiteral("文件夹");
    const QString suffix = info.suffix().toUpper();
    return suffix.isEmpty() ? QStringLiteral("文件") : suffix + QStringLiteral(" 文件");
  }
};

QFileDialog* makeDialog(QWidget* context) {
  auto* dialog = new QFileDialog(context ? context->window() : nullptr);
  dialog->setWindowModality(Qt::WindowModal);
  static ChineseKinds* kinds = new ChineseKinds;  // lives as long as any dialog may
  dialog->setIconProvider(kinds);
  return dialog;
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
  p.chooseAvatarFile = [](QWidget* context) {
    QFileDialog* d = makeDialog(context);
    d->setAcceptMode(QFileDialog::AcceptOpen);
    d->setFileMode(QFileDialog::ExistingFile);
    d->setNameFilter(QStringLiteral("图片 (*.jpg *.jpeg *.png *.webp *.bmp)"));
    return runFileDialog(d);
  };
  p.openFolder = [](const QString& folder) -> std::optional<QString> {
    if (platform::openFolder(folder)) return std::nullopt;
    if (!QFileInfo(folder).isDir()) return QStringLiteral("这个文件夹不存在");
    return QStringLiteral("没有能打开文件夹的文件管理器");
  };
  p.shareFile = [](const QString&, const QString&, const QString&) { return false; };
#ifdef NIMBREL_SETTINGS_POLICY_PAGE
  p.openPrivacyPolicy = [](QWidget* context) { PrivacyPolicyPage::open(context); };
#else
  p.openPrivacyPolicy = [](QWidget* context) {
    showSnackBar(context, QStringLiteral("隐私政策页面还没有就绪"), 2000,
                 {.width = 260, .textSize = 12.5});
  };
#endif
  return p;
}

SettingsPlatform& SettingsPlatform::current() {
  static SettingsPlatform platform = defaults();
  return platform;
}
