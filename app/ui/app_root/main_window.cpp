#include "ui/app_root/main_window.h"

#include <QCloseEvent>
#include <QCoroSignal>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/app_root/app_root.h"
#include "ui/pages/journey_page.h"
#include "ui/pages/weekly_report_page.h"

MainWindow::MainWindow(NimbrelAppState& state, QWidget* parent) : QWidget(parent), _state(state) {
  setWindowTitle(QStringLiteral("Nimbrel"));
  setObjectName(QStringLiteral("mainWindow"));
  resize(1100, 720);
  setMinimumSize(860, 560);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  _root = new AppRoot(_state, this);
  layout->addWidget(_root);
  _root->installEventFilter(this);
  // Once start-up is over: what the first visit of the journey and weekly pages would
  // otherwise pay inside its click (the glyphs of their texts, their icons), one page per
  // turn of the event loop.
  connect(this, &MainWindow::firstFramePainted, this, [this] {
    QTimer::singleShot(4000, this, [this] {
      if (!_state.store() || !isVisible()) return;
      JourneyPage::paintAhead(_state.store(), _root->size(), devicePixelRatioF());
      QTimer::singleShot(0, this, [this] {
        if (_state.store() && isVisible())
          WeeklyReportPage::paintAhead(_state.store(), _root->size(), devicePixelRatioF());
      });
    });
  });
}

bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
  if (watched == _root && e->type() == QEvent::Paint && !_painted) {
    _painted = true;
    // After this paint has reached the window.
    QTimer::singleShot(0, this, [this] { emit firstFramePainted(); });
  }
  return QWidget::eventFilter(watched, e);
}

QCoro::Task<void> MainWindow::firstFrame() {
  if (_painted || !isVisible()) co_return;
  // A window manager that never exposes the window must not hold up the start.
  co_await qCoro(this, &MainWindow::firstFramePainted, std::chrono::milliseconds(500));
}

void MainWindow::showFromTray() {
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
}

void MainWindow::closeEvent(QCloseEvent* e) {
  if (_state.closeHidesToTray()) {
    e->ignore();
    hide();
    return;
  }
  // No way back from the tray: closing ends the run, saved first by the runner.
  e->ignore();
  _state.quit(0);
}

void MainWindow::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (!isMinimized()) _state.didChangeAppLifecycleState(AppLifecycle::resumed);
}

void MainWindow::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  if (!e->spontaneous()) _state.didChangeAppLifecycleState(AppLifecycle::hidden);
}

void MainWindow::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::WindowStateChange) {
    _state.didChangeAppLifecycleState(isMinimized() ? AppLifecycle::hidden : AppLifecycle::resumed);
  } else if (e->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible()) {
    _state.didChangeAppLifecycleState(AppLifecycle::inactive);
  }
}
