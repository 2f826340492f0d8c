// What the settings page asks of the desktop and of other screens: file and folder
// choosers, opening a folder, sharing a file and the privacy page (the account dialogs come
// through the page's AppDialogs).
// The defaults use the real facilities; tests put their own in place.
#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

struct SettingsPlatform {
  // A folder chosen with the given confirm text, or none when cancelled.
  std::function<QCoro::Task<std::optional<QString>>(QWidget* context, QString confirmText)>
      chooseFolder;
  // A save location for a backup (type group "备份文件", *.json) with a suggested name.
  std::function<QCoro::Task<std::optional<QString>>(QWidget* context, QString suggestedName)>
      chooseSaveFile;
  // One backup file to open (type group "备份文件", *.json).
  std::function<QCoro::Task<std::optional<QString>>(QWidget* context)> chooseOpenFile;
  // One picture for the avatar (type group "图片": jpg, jpeg, png, webp, bmp).
  std::function<QCoro::Task<std::optional<QString>>(QWidget* context)> chooseAvatarFile;
  // Opens the folder in the desktop's file manager; the error's description on failure.
  std::function<std::optional<QString>(const QString& folder)> openFolder;
  // Offers one file to the system share sheet; false where there is none.
  std::function<bool(const QString& file, const QString& subject, const QString& text)> shareFile;
  // The full privacy policy over the window.
  std::function<void(QWidget* context)> openPrivacyPolicy;

  // The facilities in use now (the defaults until a test replaces them).
  static SettingsPlatform& current();
  static SettingsPlatform defaults();
};
