// The signed-in user's account dialog: avatar, id, nickname, bio and introduction with
// their review notes, the e-mail row, the online-status settings, the claim-data card and
// the account actions (sign out, login devices, recovery codes, delete account, save).
//
//   const bool changed = co_await showProfileDialog(context, engine, store);
//   // true after a save, a sign-out or this device's login ended on the devices page
#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "core/lifetime.h"

class OdrixStore;
class OdrixEngine;
using StoreGuard = Guarded<OdrixStore>;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QHBoxLayout;
class QVBoxLayout;
class RoundIconButton;
class AppButton;
class ChoiceChip;
class SafeAlertDialog;
class UserAvatar;
class ClaimDataCard;
class Spinner;

QCoro::Task<bool> showProfileDialog(QPointer<QWidget> context, OdrixEngine* engine,
                                    OdrixStore& store);

class ProfileDialog : public QWidget {
  Q_OBJECT
 public:
  explicit ProfileDialog(OdrixStore& store, QWidget* parent = nullptr);

  // The frame it is shown in (made once).
  SafeAlertDialog* frame();
  // Reads AppConfig again; the text fields keep what is typed.
  void refresh();

  bool busy() const { return _busy; }
  std::optional<QString> error() const { return _error; }
  int statusMode() const { return _statusMode; }

  static const QStringList& statusPresets();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // Tests check the deletion notice's text; the screenshots show the notice.
  friend struct ProfileDialogProbe;

  // ---- the operations ----
  QCoro::Task<void> _refresh();
  QCoro::Task<void> _save();
  QCoro::Task<void> _signOut();
  QCoro::Task<void> _openDevices();
  QCoro::Task<void> _openRecoveryCodes();
  QCoro::Task<void> _deleteAccount();
  QCoro::Task<void> _changeAvatar();
  QCoro::Task<void> _bindEmail();
  void _copyId();

  // The notice after a deletion; graceUntilMs 0 when the service named no date.
  static QCoro::Task<void> _showDeletedNotice(QWidget* context, int graceDays,
                                              int64_t graceUntilMs);
  static QString _deletedText(int graceDays, int64_t graceUntilMs);

  void _buildAvatarRow(QVBoxLayout* rows);
  void _buildFields(QVBoxLayout* rows);
  void _buildStatus(QVBoxLayout* rows);
  void _buildActions(QVBoxLayout* rows);
  bool _shown() const;
  void _close(bool value);
  void _setBusy(bool busy);
  void _setError(std::optional<QString> error);
  void _setStatusMode(int mode);
  // Saves the store; on failure shows "保存失败：…" on the dialog if it is still shown and
  // clears busy. True when saved.
  static QCoro::Task<bool> _saveOrReport(StoreGuard store, const QPointer<ProfileDialog>& self);

  OdrixStore& _store;
  QPointer<SafeAlertDialog> _dialog;
  int _statusMode = 1;
  bool _busy = false;
  std::optional<QString> _error;
  // Raised by every save, sign-out and avatar upload: an opening refresh of an older
  // generation writes nothing, so it cannot put the service's earlier values over what
  // the user saved.
  int _generation = 0;
  // The opening refresh starts after the first frame (a process's first request loads the
  // network and TLS libraries, which the opening need not wait for).
  bool _openingRefreshStarted = false;

  QWidget* _avatarRow = nullptr;
  QWidget* _avatarBox = nullptr;
  UserAvatar* _avatar = nullptr;
  QWidget* _avatarBusy = nullptr;
  QLabel* _avatarHint = nullptr;
  QLabel* _id = nullptr;
  RoundIconButton* _copy = nullptr;
  QLabel* _accountLine = nullptr;
  QLineEdit* _nickname = nullptr;
  QLineEdit* _bio = nullptr;
  QLabel* _bioNote = nullptr;
  QPlainTextEdit* _intro = nullptr;
  QWidget* _emailRow = nullptr;
  QLabel* _email = nullptr;
  AppButton* _bind = nullptr;
  QWidget* _statusSection = nullptr;
  QList<ChoiceChip*> _segments;
  QWidget* _presetBox = nullptr;
  QList<ChoiceChip*> _presets;
  QLineEdit* _statusText = nullptr;
  QLabel* _statusHelp = nullptr;
  QLabel* _errorLine = nullptr;
  ClaimDataCard* _claim = nullptr;
  QWidget* _accountButtons = nullptr;
  AppButton* _signOutButton = nullptr;
  AppButton* _devicesButton = nullptr;
  AppButton* _codesButton = nullptr;
  AppButton* _deleteButton = nullptr;
  AppButton* _saveButton = nullptr;
};

// The local clean-up after the service accepted a deletion: every local day record, the
// token, automatic login, the cloud switch and the data owner; then the save. It runs
// whether or not the dialog is still shown.
QCoro::Task<void> cleanUpDeletedAccount(StoreGuard store);
