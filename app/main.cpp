// The desktop runner: creates the application and its main window.
#include <QApplication>
#include <QMainWindow>
#include <QStringList>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Nimbrel"));

  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Nimbrel"));
  window.resize(1100, 720);
  if (!QApplication::arguments().contains(QStringLiteral("--start-minimized"))) window.show();
  return app.exec();
}
