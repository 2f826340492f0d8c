// What the settings page asks of the application state, handed over once.
#pragma once

#include <QCoroTask>
#include <functional>
#include <optional>

#include "data/cloud.h"
#include "data/owner.h"
#include "theme/theme.h"

struct SettingsActions {
  std::function<void(ThemeMode)> setThemeMode;
  std::function<void(AppPalette)> setPalette;
  // The store changed beyond one setting (an account, the folder, restored or pruned records).
  std::function<void()> configChanged;
  std::function<QCoro::Task<ResendResult>()> resendAllDays;
  std::function<QCoro::Task<std::optional<ReconcileReport>>()> reconcile;
  std::function<void()> restartOnboarding;
};
