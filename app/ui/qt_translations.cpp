/*
 * Tries each folder with a fresh translator owned by the application object, so the one that is
 * accepted lives as long as the application does.
 */
#include "ui/qt_translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

bool installQtChineseTranslations() {
  auto* app = QCoreApplication::instance();
  if (!app) return false;
  const QStringList folders = {
      QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
      QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
  for (const QString& folder : folders) {
    auto* translator = new QTranslator(app);
    if (translator->load(QStringLiteral("qtbase_zh_CN"), folder) &&
        QCoreApplication::installTranslator(translator))
      return true;
    // A translator that failed is freed now, not at exit.
    delete translator;
  }
  return false;
}
