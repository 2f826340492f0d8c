#include "ui/settings/settings_platform.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLayout>
#include <QListView>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <memory>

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

// The toolkit's own dialog opens at a size that shows its columns whole: the places at the
// side, and in the list a name, the size, the kind and the date with its time. The widths
// come from the fonts, since the folder is read only after the dialog shows.
void fitToColumns(QFileDialog* dialog) {
  auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
  if (!list) return;  // the desktop's own dialog sizes itself
  QHeaderView* header = list->header();
  const int pad = 24;
  auto widest = [](const QFontMetrics& fm, std::initializer_list<QString> texts) {
    int w = 0;
    for (const QString& t : texts) w = qMax(w, fm.horizontalAdvance(t));
    return w;
  };
  auto title = [&](int section) {
    return header->model() ? header->model()->headerData(section, Qt::Horizontal).toString()
                           : QString();
  };
  const QFontMetrics fm(list->font());
  const QDateTime wideDate(QDate(2026, 12, 28), QTime(23, 58));
  const int columns[] = {
      240,
      widest(fm, {title(1), QStringLiteral("1023.99 KiB")}) + pad,
      widest(fm, {title(2), QStringLiteral("文件夹"), QStringLiteral("JSON 文件")}) + pad,
      widest(fm, {title(3), QLocale::system().toString(wideDate, QLocale::ShortFormat)}) + pad,
  };
  int listWidth = list->verticalScrollBar()->sizeHint().width() + 2 * list->frameWidth();
  for (int i = 0; i < header->count() && i < 4; ++i) {
    if (header->isSectionHidden(i)) continue;
    // Every one, the name too: the dialog brings back the widths it was last closed with.
    header->resizeSection(i, columns[i]);
    listWidth += columns[i];
  }
  header->setSectionResizeMode(3, QHeaderView::ResizeToContents);

  auto* side = dialog->findChild<QListView*>(QStringLiteral("sidebar"));
  int sideWidth = 0;
  if (side && side->isVisible() && side->model()) {
    // The places are known already: the view measures them itself.
    const QAbstractItemView* places = side;
    sideWidth = places->sizeHintForColumn(0) + 2 * side->frameWidth() + 4;
  }
  // The dialog's margins and the splitter's handle come on top of the two views: the
  // views' shortfall at the size it opened with is what the dialog still needs.
  if (dialog->layout()) dialog->layout()->activate();
  const int views = list->width() + (sideWidth > 0 ? side->width() : 0);
  QSize size(dialog->width() + qMax(0, sideWidth + listWidth - views), qMax(dialog->height(), 480));
  if (const QScreen* screen = dialog->screen())
    size = size.boundedTo(screen->availableGeometry().size());
  dialog->resize(size);
  auto* splitter = dialog->findChild<QSplitter*>(QStringLiteral("splitter"));
  if (splitter && sideWidth > 0) splitter->setSizes({sideWidth, splitter->width() - sideWidth});

  // Once the first folder is read its entries are measured: what the columns still lack
  // widens the dialog, that once.
  auto* model = qobject_cast<QFileSystemModel*>(list->model());
  if (!model) return;
  auto once = std::make_shared<QMetaObject::Connection>();
  *once = QObject::connect(model, &QFileSystemModel::directoryLoaded, dialog, [dialog, list, once] {
    QObject::disconnect(*once);
    QTimer::singleShot(0, dialog, [dialog, list] {
      const QHeaderView* header = list->header();
      const QAbstractItemView* view = list;
      int needed = 0;
      for (int i = 0; i < header->count(); ++i)
        if (!header->isSectionHidden(i))
          needed += qMax(header->sectionSize(i), view->sizeHintForColumn(i));
      const int missing = needed - list->viewport()->width();
      if (missing <= 0) return;
      int width = dialog->width() + missing;
      if (const QScreen* screen = dialog->screen())
        width = qMin(width, screen->availableGeometry().width());
      dialog->resize(width, dialog->height());
    });
  });
}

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
  fitToColumns(dialog);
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
