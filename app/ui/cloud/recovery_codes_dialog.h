// How many of the account's recovery codes are left, and a new batch on request (which
// voids every earlier code). New codes are shown only while this dialog is open.
#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <string>

class QLabel;
class QVBoxLayout;
class AppButton;
class SafeAlertDialog;
class Spinner;

// The most codes of a batch shown: they are laid out in one label, which an answer with
// 100,000 froze for seconds. A batch holds a few.
inline constexpr qsizetype kMaxRecoveryCodes = 100;

class RecoveryCodesDialog : public QWidget {
  Q_OBJECT
 public:
  RecoveryCodesDialog(std::string token, QWidget* parent = nullptr);

  // Made with its frame, for showing; close is its "关闭" and generate its main button.
  SafeAlertDialog* frame(AppButton** close, AppButton** generate);
  void attach(SafeAlertDialog* dialog, AppButton* close, AppButton* generate);

  bool loading() const { return _loading; }
  bool busy() const { return _busy; }
  int remaining() const { return _remaining; }
  const QStringList& codes() const { return _codes; }

 private:
  // It starts the first load once the frame is made.
  friend QCoro::Task<void> showRecoveryCodesDialog(QPointer<QWidget> context, std::string token);

  QCoro::Task<void> _load();
  QCoro::Task<void> _generate();
  void _rebuild();

  std::string _token;
  bool _loading = true;
  bool _busy = false;
  int _remaining = 0;
  bool _statusKnown = false;
  QStringList _codes;
  std::optional<QString> _error;

  QPointer<SafeAlertDialog> _dialog;
  AppButton* _close = nullptr;
  AppButton* _generateButton = nullptr;
  Spinner* _spinner = nullptr;
  QWidget* _warning = nullptr;
  QLabel* _codesLabel = nullptr;
  QLabel* _count = nullptr;
  QLabel* _countNote = nullptr;
  QLabel* _errorLine = nullptr;
};

// Shows the dialog over the window of context; completes when it closes.
QCoro::Task<void> showRecoveryCodesDialog(QPointer<QWidget> context, std::string token);
