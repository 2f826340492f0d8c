// The settings section of the main window: goal, appearance, chart range, start-up and
// tray, mouse precision, the data folder with backups, cloud checks and clean-up, and the
// about card. The page keeps only view state; every value it shows is read from the store
// on each refresh, and every change goes back through the application state's callbacks.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/cloud.h"
#include "data/owner.h"
#include "state/app_dialogs.h"
#include "theme/theme.h"

class OdrixStore;
class OdrixEngine;
class QLabel;
class QVBoxLayout;

class AppButton;
class ChoiceChip;

namespace settings_parts {
class SwitchRow;
class NumberField;
class CpiAddField;
class FlowLayout;
}  // namespace settings_parts

// A number typed by the user: decimal text in the C locale's form, finite. None for
// anything else (empty text, "1e999", "inf", "nan", stray characters).
std::optional<double> parseFiniteNumber(const QString& text);

// The last date key that a clean-up keeping `keep` days removes: the date key of now
// minus max(keep, 1) days of 24 hours, as the store's pruning computes it.
std::string cleanupCutoffKey(std::chrono::system_clock::time_point now, int keep);
// The local dates at or before that cut-off: what the clean-up removes.
std::vector<std::string> cleanupDates(const OdrixStore& store, int keep);

class SettingsPage : public QWidget {
  Q_OBJECT
 public:
  SettingsPage(OdrixStore* store, ThemeMode themeMode, AppPalette palette,
               std::function<void(ThemeMode)> onSetThemeMode,
               std::function<void(AppPalette)> onSetPalette, std::function<void()> onConfigChanged,
               std::function<QCoro::Task<ResendResult>()> onResendAllDays,
               std::function<QCoro::Task<std::optional<ReconcileReport>>()> onReconcile,
               std::function<void()> onRestartOnboarding, QWidget* parent = nullptr);
  ~SettingsPage() override;

  // The account dialogs the account row and the cloud switch open; none opens nothing.
  void setDialogs(Guarded<AppDialogs> dialogs) { _dialogs = dialogs; }

  // Reads the store again and updates the shown controls (the text fields keep their text).
  void refresh();

  // The shell built the page again with new theme inputs: a changed value reaches the
  // page's own copy, an unchanged one leaves the page's pick alone.
  void setThemeInputs(ThemeMode themeMode, AppPalette palette);

  // The date preview of a report line: up to six dates joined by "、", then " 等 n 天".
  static QString _preview(const std::vector<std::string>& dates);

 private:
  // ---- building ----
  // The cards the first frame shows are built with the page, the rest right after that
  // frame (_buildRest), in the same order, focus chain and look.
  void _build();
  void _addCard(size_t index);
  void _buildRest();
  QWidget* _buildGoalCard();
  QWidget* _buildAppearanceCard();
  QWidget* _buildRangeCard();
  QWidget* _buildStartupCard();
  QWidget* _buildPrecisionCard();
  QWidget* _buildDataCard();
  QWidget* _buildAboutCard();
  void _rebuildQuickChips();

  // ---- each card's part of refresh, in the page's order ----
  void _refreshGoalCard();
  void _refreshAppearanceCard();
  void _refreshRangeCard();
  void _refreshStartupCard();
  void _refreshPrecisionCard();
  void _refreshDataCard();

  // ---- the two routines every handler uses ----
  // A setting takes value through the store, which announces it (the state saves it and
  // applies it); the page shows it.
  // (Defined in settings_card_kit.h, beside the store's definition.)
  template <typename T, typename V>
  void _set(T AppConfig::*field, V value);
  void _toast(const QString& text);

  // ---- goal, appearance, range, start-up ----
  void _submitGoal(const QString& text);
  void _pickThemeMode(ThemeMode mode);
  void _pickPalette(AppPalette palette);
  QCoro::Task<void> _toggleCloud(bool value);

  // ---- mouse precision ----
  QCoro::Task<void> _changeSensitivity(double value);
  void _submitCpi(const QString& text);
  void _beginAddCpi();
  void _cancelAddCpi();
  void _commitAddCpi();
  QCoro::Task<void> _showQuickCpiMenu(QPoint globalPos, double value);

  // ---- data folder ----
  QCoro::Task<void> _openFolder(QString path);
  QCoro::Task<void> _copyPath();
  QCoro::Task<void> _changeDataDir();

  // ---- backups ----
  QCoro::Task<void> _exportAndShare();
  QCoro::Task<void> _exportBackup();
  QCoro::Task<void> _exportAs();
  QCoro::Task<void> _restoreBackup();
  QCoro::Task<void> _restoreFromFile();
  // Returns false when the file could not be used after the confirmation.
  QCoro::Task<void> _restoreFrom(QString file, QString name);

  // ---- cloud checks and clean-up ----
  QCoro::Task<void> _reconcile();
  QCoro::Task<void> _resendAllDays();
  QCoro::Task<void> _confirmCleanup(int keep);

  // ---- about ----
  QCoro::Task<void> _openAccount();
  QCoro::Task<void> _confirmRestartOnboarding();

  // ---- constructor fields ----
  OdrixStore* _store;
  Guarded<AppDialogs> _dialogs;
  ThemeMode _themeModeInput;
  AppPalette _paletteInput;
  std::function<void(ThemeMode)> _onSetThemeMode;
  std::function<void(AppPalette)> _onSetPalette;
  // The store changed beyond one setting (an account, the folder, restored or pruned records).
  std::function<void()> _onConfigChanged;
  std::function<QCoro::Task<ResendResult>()> _onResendAllDays;
  std::function<QCoro::Task<std::optional<ReconcileReport>>()> _onReconcile;
  std::function<void()> _onRestartOnboarding;

  // ---- view state ----
  bool _addingCpi = false;
  ThemeMode _themeMode;
  AppPalette _palette;

  // ---- controls updated by refresh ----
  std::vector<std::pair<double, ChoiceChip*>> _goalChips;
  settings_parts::NumberField* _goalField = nullptr;  // _goalCtrl
  QLabel* _goalStatus = nullptr;
  std::vector<std::pair<ThemeMode, ChoiceChip*>> _themeChips;
  std::vector<std::pair<AppPalette, ChoiceChip*>> _paletteChips;
  settings_parts::SwitchRow* _micaRow = nullptr;
  std::vector<std::pair<int, ChoiceChip*>> _rangeChips;
  settings_parts::SwitchRow* _trayRow = nullptr;
  settings_parts::SwitchRow* _autostartRow = nullptr;
  settings_parts::SwitchRow* _keyStatsRow = nullptr;
  settings_parts::SwitchRow* _geocodeRow = nullptr;
  settings_parts::SwitchRow* _cloudRow = nullptr;
  settings_parts::SwitchRow* _overlayRow = nullptr;
  settings_parts::SwitchRow* _clickThroughRow = nullptr;
  QWidget* _cpiChipBox = nullptr;
  settings_parts::FlowLayout* _cpiFlow = nullptr;
  std::vector<std::pair<double, ChoiceChip*>> _presetChips;
  std::vector<std::pair<double, ChoiceChip*>> _quickChips;
  std::vector<double> _shownQuick;
  AppButton* _addChip = nullptr;
  settings_parts::CpiAddField* _cpiAddField = nullptr;  // _cpiAddCtrl and _cpiAddFocus
  settings_parts::NumberField* _cpiField = nullptr;     // _cpiCtrl
  QLabel* _dirLabel = nullptr;
  QLabel* _dayCountLabel = nullptr;
  QWidget* _cloudBlock = nullptr;
  QVBoxLayout* _column = nullptr;
  size_t _cardsBuilt = 0;  // the cards built so far, in the page's order
  std::vector<QLabel*> _labels;  // muted and primary texts, recoloured on theme changes
};
