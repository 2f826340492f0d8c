// The desktop runner's part for Linux and other POSIX systems: the X11 class of the main
// window, and SIGTERM, SIGINT and SIGHUP ending the run through the event loop.
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <csignal>

#include "platform_runner.h"
#include "ui/app_root/main_window.h"

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace platform {

namespace {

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

int signalPipe[2] = {-1, -1};

void onQuitSignal(int) {
  const char byte = 1;
  [[maybe_unused]] auto n = ::write(signalPipe[1], &byte, 1);
}

void watchQuitSignals(std::function<void()> quit) {
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
  QObject::connect(notifier, &QSocketNotifier::activated, qApp, [quit = std::move(quit)] {
    char byte;
    [[maybe_unused]] auto n = ::read(signalPipe[0], &byte, 1);
    if (quit) quit();
  });
  struct sigaction action {};
  action.sa_handler = onQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &action, nullptr);
}

}  // namespace

void adoptMainWindow(MainWindow& window, RunnerHooks hooks) {
  window.winId();
  markWindowClass(window);
  watchQuitSignals(hooks.quit);
  // A session that logs out asks for the data first.
  QObject::connect(qApp, &QGuiApplication::commitDataRequest, qApp,
                   [saveNow = hooks.saveNow](QSessionManager&) {
                     if (saveNow) saveNow();
                   });
}

void showMainWindow(MainWindow& window) { window.showFromTray(); }

}  // namespace platform
