// The one QApplication of a widget test program (QT_QPA_PLATFORM=offscreen comes from
// CTest): made on first use, or the one that already runs.
#pragma once

#include <QApplication>
#include <QCoreApplication>

inline QApplication* ensureUiApp() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return app;
  static int argc = 1;
  static char name[] = "nimbrel_ui_test";
  static char* argv[] = {name, nullptr};
  // Never destroyed: at exit it would outlive Qt's own globals (the pointing devices).
  static QApplication* app = new QApplication(argc, argv);
  return app;
}
