// The program's own choosers (the data folder, the backup to restore, where to save a
// backup) as the settings page opens them: Qt's dialogs, which must speak Chinese.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <memory>

#include "screen_registry.h"
#include "ui/settings/settings_platform.h"

namespace {

// What the choosers list: a user's folder of a few sub-folders and backups, the same on
// every machine and every run.
QString fixtureFolder() {
  static QTemporaryDir* dir = [] {
    auto* d = new QTemporaryDir;
    const QDir root(d->path());
    const QDateTime at(QDate(2026, 12, 18),
                       QTime(9, 14, 30));  // local time, whole minutes either side
    for (const char* name : {"Nimbrel 数据", "旧电脑的备份", "照片"})
      root.mkdir(QString::fromUtf8(name));
    struct File {
      const char* name;
      int bytes;
    };
    for (const File& f :
         {File{"nimbrel_backup_2025-03-16_1520.json", 48'213},
          File{"nimbrel_backup_2026-12-01_0830.json", 131'072}, File{"说明.txt", 640}}) {
      QFile file(root.filePath(QString::fromUtf8(f.name)));
      if (file.open(QIODevice::WriteOnly)) file.write(QByteArray(f.bytes, ' '));
    }
    const auto stamp =
        std::filesystem::file_time_type::clock::now() -
        std::chrono::seconds(QDateTime::currentSecsSinceEpoch() - at.toSecsSinceEpoch());
    for (const QString& name : root.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
      std::error_code ignored;
      std::filesystem::last_write_time(root.filePath(name).toStdString(), stamp, ignored);
    }
    return d;
  }();
  return dir->path();
}

// Opens a chooser over a stand-in window and hands back the dialog to be shot, at the size
// it opened with; the window and the waiting chooser go with it.
QWidget* chooser(const std::function<QCoro::Task<std::optional<QString>>(QWidget*)>& open) {
  auto* host = new QWidget;
  auto task = std::make_shared<QCoro::Task<std::optional<QString>>>(open(host));
  auto* dialog = host->findChild<QFileDialog*>();
  if (!dialog) {
    delete host;
    return nullptr;
  }
  dialog->setDirectory(fixtureFolder());
  QObject::connect(dialog, &QObject::destroyed, host, [host, task] { host->deleteLater(); });
  return dialog;
}

NIMBREL_SCREEN("chooser-folder", kOwnSize, [](ScreenContext&) -> QWidget* {
  return chooser([](QWidget* host) {
    return SettingsPlatform::defaults().chooseFolder(host, QStringLiteral("放到这个文件夹"));
  });
});
NIMBREL_SCREEN("chooser-open-file", kOwnSize, [](ScreenContext&) -> QWidget* {
  return chooser([](QWidget* host) { return SettingsPlatform::defaults().chooseOpenFile(host); });
});
NIMBREL_SCREEN("chooser-save-file", kOwnSize, [](ScreenContext&) -> QWidget* {
  return chooser([](QWidget* host) {
    return SettingsPlatform::defaults().chooseSaveFile(
        host, QStringLiteral("nimbrel_backup_2025-03-16_1520.json"));
  });
});

}  // namespace
