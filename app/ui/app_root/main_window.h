// The main window of the program: it holds the root and tells the state what happens to
// the window (shown, hidden, minimised, restored, closed).
#pragma once

#include <QWidget>

#include "nimbrel_app.h"

class AppRoot;

class MainWindow : public QWidget {
  Q_OBJECT
 public:
  explicit MainWindow(_NimbrelAppState& state, QWidget* parent = nullptr);

  AppRoot* root() const { return root_; }
  // Shows, restores and raises the window (tray command 1, a second start of the program).
  void showFromTray();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  _NimbrelAppState& state_;
  AppRoot* root_ = nullptr;
};
