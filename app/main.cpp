// The desktop runner: one program per user, the application and its main window, the
// start-minimized switch, and the end of the run, which always saves first (at most 3 s).
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QCoroTask>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QStringList>
#include <csignal>

#include "data/cloud_sync.h"
#include "nimbrel_app.h"
#include "ui/cloud/cloud_shell_hooks.h"
#include "ui/cloud/update_checker.h"
#include "ui/app_root/main_window.h"
#include "ui/app_root/single_instance.h"
#include "ui/qt_translations.h"

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace {

void discardLog(QtMsgType, const QMessageLogContext&, const QString&) {}

// The engine library finds the main window by its class, on X11 its WM_CLASS class.
void markWindowClass(QWidget& window) {
#if QT_CONFIG(xcb)
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->display()) return;
  Display* display = x11->display();
  char name[] = "nimbrel";
  char cls[] = "NimbrelWindow";
  XClassHint hint{name, cls};
  XSetClassHint(display, static_cast<Window>(window.winId()), &hint);
  XFlush(display);
#else
  Q_UNUSED(window);
#endif
}

// SIGTERM, SIGINT and SIGHUP end the run through the event loop, so the save runs first.
int signalPipe[2] = {-1, -1};

void onQuitSignal(int) {
  const char byte = 1;
  [[maybe_unused]] auto n = ::write(signalPipe[1], &byte, 1);
}

void watchQuitSignals(_NimbrelAppState& state) {
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
  QObject::connect(notifier, &QSocketNotifier::activated, qApp, [&state] {
    char byte;
    [[maybe_unused]] auto n = ::read(signalPipe[0], &byte, 1);
    state.quit(0);
  });
  struct sigaction action {};
  action.sa_handler = onQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  qInstallMessageHandler(discardLog);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Nimbrel"));
  QApplication::setApplicationDisplayName(QStringLiteral("Nimbrel"));
  QApplication::setQuitOnLastWindowClosed(false);
  installQtChineseTranslations();

  SingleInstance instance;
  if (!instance.claim()) return 0;

  MainWindow* windowRef = nullptr;
  _NimbrelAppState::Hooks hooks;
  hooks.showWindow = [&windowRef] {
    if (windowRef) windowRef->showFromTray();
  };
  hooks.checkForUpdate = [](QWidget* context) { CloudSync::detach(checkForUpdate(context)); };
  hooks.firstFrame = [&windowRef]() -> QCoro::Task<void> {
    if (windowRef) co_await windowRef->firstFrame();
  };
  // The shell's account card, bell and badges reach the cloud client through these.
  installCloudShellHooks();
  NimbrelApp root(std::move(hooks));
  _NimbrelAppState& state = root.state();

  MainWindow window(state);
  windowRef = &window;
  instance.onShowRequested = [&window] { window.showFromTray(); };
  window.winId();
  markWindowClass(window);

  watchQuitSignals(state);
  // A session that logs out asks for the data first.
  QObject::connect(&app, &QGuiApplication::commitDataRequest, &app,
                   [&state](QSessionManager&) { QCoro::waitFor(state.saveWithin()); });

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
