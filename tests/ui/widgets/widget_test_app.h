// One QApplication for a widget test program whose main() comes from GoogleTest, on the
// offscreen platform unless the environment names another.
#pragma once

#include <QApplication>

inline QApplication* ensureWidgetApp() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return app;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "nimbrel_widget_test";
  static char* argv[] = {name, nullptr};
  // Never destroyed: tearing the application down among other statics at exit crashes.
  static QApplication* app = new QApplication(argc, argv);
  return app;
}
