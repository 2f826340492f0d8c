// Shows what the application state asks for over one widget's window: its snack bars, the
// account dialogs (for the state and, through ShellArgs, every page) and the update check. The root
// makes one over itself; a screen shown without the root (in tests) may have one of its own. It
// lives as long as that widget, and only the one the state holds shows anything.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "state/nimbrel_app.h"

class StatePresenter : public QObject, public AppDialogs {
  Q_OBJECT
 public:
  StatePresenter(NimbrelAppState& state, QWidget* context);
  ~StatePresenter() override;

  // Runs the update check with its dialog over `parent`; unset, the check is left out.
  std::function<void(QWidget* parent)> updateCheck{};

  QCoro::Task<bool> signIn(bool expired) override;
  QCoro::Task<bool> bindEmail() override;
  QCoro::Task<bool> profile() override;

 private:
  bool shows() const;

  QPointer<NimbrelAppState> _state;
  QPointer<QWidget> _context;
};
