// The desktop runner: one program per user, the application and its main window, the
// start-minimized switch, and the end of the run, which always saves first (at most 3 s).
#include <QApplication>
#include <QCoroTask>
#include <QStringList>

#include "data/cloud_sync.h"
#include "platform_runner.h"
#include "state/nimbrel_app.h"
#include "theme/theme.h"
#include "ui/app_root/app_root.h"
#include "ui/app_root/cloud_shell_hooks.h"
#include "ui/app_root/main_window.h"
#include "ui/app_root/single_instance.h"
#include "ui/app_root/state_presenter.h"
#include "ui/cloud/update_checker.h"
#include "ui/qt_translations.h"
#include "ui/widgets/control_accessible.h"
#include "ui/widgets/line_breaks.h"

namespace {

void discardLog(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

int main(int argc, char** argv) {
  qInstallMessageHandler(discardLog);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Nimbrel"));
  QApplication::setApplicationDisplayName(QStringLiteral("Nimbrel"));
  QApplication::setQuitOnLastWindowClosed(false);
  installFontFallbacks();
  line_breaks::installParagraphBreaking();
  installQtChineseTranslations();
  installControlAccessibility();

  SingleInstance instance;
  if (!instance.claim()) return 0;

  MainWindow* windowRef = nullptr;
  NimbrelAppState::Hooks hooks;
  hooks.showWindow = [&windowRef] {
    if (windowRef) platform::showMainWindow(*windowRef);
  };
  hooks.firstFrame = [&windowRef]() -> QCoro::Task<void> {
    if (windowRef) co_await windowRef->firstFrame();
  };
  // The shell's account card, bell and badges reach the cloud client through these.
  installCloudShellHooks();
  NimbrelApp root(std::move(hooks));
  NimbrelAppState& state = root.state();

  MainWindow window(state);
  windowRef = &window;
  window.root()->presenter().updateCheck = [](QWidget* parent) {
    CloudSync::detach(checkForUpdate(parent));
  };
  instance.onShowRequested = [&window] { platform::showMainWindow(window); };
  platform::RunnerHooks runner;
  runner.quit = [&state] { state.quit(0); };
  runner.saveNow = [&state] { QCoro::waitFor(state.saveWithin()); };
  runner.minimized = [&state](bool minimized) {
    state.didChangeAppLifecycleState(minimized ? AppLifecycle::hidden : AppLifecycle::resumed);
  };
  platform::adoptMainWindow(window, std::move(runner));

  if (QApplication::arguments().contains(QStringLiteral("--start-minimized"))) {
    state.didChangeAppLifecycleState(AppLifecycle::hidden);
  } else {
    window.show();
  }
  state.initState();
  const int code = app.exec();

  // Whatever ended the run (tray, closing the window, a signal), what was counted is
  // saved before the process ends; a refused consent saves nothing.
  QCoro::waitFor(state.shutdown());
  windowRef = nullptr;
  return code;
}
