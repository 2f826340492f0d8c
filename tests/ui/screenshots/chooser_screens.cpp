// The program's own choosers (the data folder, the backup to restore, where to save a
// backup) as the settings page opens them: Qt's dialogs, which must speak Chinese.
#include <QFileDialog>
#include <memory>

#include "screen_registry.h"
#include "ui/settings/settings_platform.h"

namespace {

// Opens a chooser over a stand-in window and hands back the dialog to be shot; the window
// and the waiting chooser go with it.
QWidget* chooser(const std::function<QCoro::Task<std::optional<QString>>(QWidget*)>& open) {
  auto* host = new QWidget;
  auto task = std::make_shared<QCoro::Task<std::optional<QString>>>(open(host));
  auto* dialog = host->findChild<QFileDialog*>();
  if (!dialog) {
    delete host;
    return nullptr;
  }
  dialog->setParent(nullptr, dialog->windowFlags());
  QObject::connect(dialog, &QObject::destroyed, host, [host, task] { host->deleteLater(); });
  return dialog;
}

NIMBREL_SCREEN("chooser-folder", QSize(820, 560), [](ScreenContext&) -> QWidget* {
  return chooser([](QWidget* host) {
    return SettingsPlatform::defaults().chooseFolder(host, QStringLiteral("移到这里"));
  });
});
NIMBREL_SCREEN("chooser-open-file", QSize(820, 560), [](ScreenContext&) -> QWidget* {
  return chooser([](QWidget* host) { return SettingsPlatform::defaults().chooseOpenFile(host); });
});
NIMBREL_SCREEN("chooser-save-file", QSize(820, 560), [](ScreenContext&) -> QWidget* {
  return chooser([](QWidget* host) {
    return SettingsPlatform::defaults().chooseSaveFile(
        host, QStringLiteral("nimbrel_backup_2025-03-16_1520.json"));
  });
});

}  // namespace
