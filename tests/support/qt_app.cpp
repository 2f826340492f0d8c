/*
 * Returns the existing application or makes one, with static arguments because Qt keeps referring
 * to them.
 */
#include "support/qt_app.h"

#include <QCoreApplication>

QCoreApplication* ensureQtApp() {
  if (auto* app = QCoreApplication::instance()) return app;
  static int argc = 1;
  static char name[] = "nimbrel_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return &app;
}
