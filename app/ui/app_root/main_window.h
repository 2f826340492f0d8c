// The main window of the program: it holds the root and tells the state what happens to
// the window (shown, hidden, minimised, restored, closed).
#pragma once

#include <QCoroTask>
#include <QWidget>

#include "state/nimbrel_app.h"

class AppRoot;

class MainWindow : public QWidget {
  Q_OBJECT
 public:
  explicit MainWindow(NimbrelAppState& state, QWidget* parent = nullptr);

  AppRoot* root() const { return _root; }
  // Shows, restores and raises the window (tray command 1, a second start of the program).
  void showFromTray();
  // Whether the window has painted a frame yet.
  bool painted() const { return _painted; }
  // Completes after the first frame, or at once when the window is hidden or has painted.
  QCoro::Task<void> firstFrame();

 signals:
  void firstFramePainted();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void changeEvent(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  NimbrelAppState& _state;
  AppRoot* _root = nullptr;
  bool _painted = false;
};
