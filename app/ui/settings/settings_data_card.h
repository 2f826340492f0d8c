// The data folder: where it is and moving it, backups and restoring them (in
// settings_backups.cpp), the cloud checks and the clean-up of old records (in
// settings_cloud_cleanup.cpp).
#pragma once

#include <QCoroTask>
#include <chrono>
#include <string>
#include <vector>

#include "ui/settings/settings_actions.h"
#include "ui/settings/settings_card.h"

// The last date key that a clean-up keeping `keep` days removes: the date key of now
// minus max(keep, 1) days of 24 hours, as the store's pruning computes it.
std::string cleanupCutoffKey(std::chrono::system_clock::time_point now, int keep);
// The local dates at or before that cut-off: what the clean-up removes.
std::vector<std::string> cleanupDates(const OdrixStore& store, int keep);
// The date preview of a report line: up to six dates joined by "、", then " 等 n 天".
QString reportDatePreview(const std::vector<std::string>& dates);

class QVBoxLayout;

class SettingsDataCard : public SettingsCard {
 public:
  // Uses the actions' configChanged, resendAllDays and reconcile.
  SettingsDataCard(OdrixStore* store, std::function<void()> refreshPage,
                   const SettingsActions& actions);
  void refresh() override;

 private:
  // ---- building ----
  void _addFolderPart();
  void _addBackupPart();
  void _addCloudPart();
  void _addCleanupPart();
  QWidget* _buttonRow(QWidget* parent, const std::vector<QWidget*>& list);
  // A part's heading (a heading to assistive technology too) and its explanation.
  void _heading(QWidget* parent, QVBoxLayout* into, const QString& text);
  void _explain(QWidget* parent, QVBoxLayout* into, const QString& text);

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
  QCoro::Task<void> _restoreFrom(QString file, QString name);

  // ---- cloud checks and clean-up ----
  QCoro::Task<void> _reconcile();
  QCoro::Task<void> _resendAllDays();
  QCoro::Task<void> _confirmCleanup(int keep);

  std::function<void()> _onConfigChanged;
  std::function<QCoro::Task<ResendResult>()> _onResendAllDays;
  std::function<QCoro::Task<std::optional<ReconcileReport>>()> _onReconcile;
  QLabel* _dirLabel = nullptr;
  QLabel* _dayCountLabel = nullptr;
  QWidget* _cloudBlock = nullptr;
};
