// The calibration page: the user marks a distance with a ruler, moves the mouse along it
// while the engine counts, and the page turns each run into a sample, shows their average,
// spread, the nearest standard value and a verdict, and saves them as a measured profile
// that becomes the active one. The samples live in the page until saved; leaving the page
// drops them and ends a run that is still on.
#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/models.h"

class OdrixStore;
class OdrixEngine;
class CalibrationState;
class MeasurePad;
class QHBoxLayout;
class QLineEdit;
class QVBoxLayout;
class QScrollArea;
class RoleLabel;
class IconView;
class AppButton;
class TintBox;
template <typename T>
class SegmentedSelector;

class CalibrationPage : public QWidget {
  Q_OBJECT
 public:
  CalibrationPage(OdrixStore* store, OdrixEngine* engine /* may be null */,
                  std::function<void()> onProfileSaved, QWidget* parent = nullptr);
  ~CalibrationPage() override;

  // Redraws from the page's state and the store.
  void refresh();

  // "我的鼠标 " and the local month and day of t without leading zeros ("我的鼠标 3-7").
  static QString suggestedName(std::chrono::system_clock::time_point t);
  // "p_" and the milliseconds since the epoch in lower-case hexadecimal.
  static std::string profileIdAt(std::chrono::system_clock::time_point t);

  // Parts a person sees and tests drive.
  CalibrationState* state() const { return _state; }
  QLineEdit* distanceField() const { return _distanceCtrl; }
  QWidget* keysFocus() const { return _keysFocus; }
  MeasurePad* pad() const { return _pad; }
  QWidget* resultsCard() const { return _results; }
  QWidget* messageBox() const;
  QString messageText() const;
  AppButton* saveButton() const { return _saveButton; }
  AppButton* clearButton() const { return _clearButton; }
  SegmentedSelector<QString>* axisSelector() const { return _axisSelector; }

 protected:
  void showEvent(QShowEvent*) override;

 private:
  // Tests open the name dialog on its own through it.
  friend struct CalibrationPageProbe;

  // The handler of "保存为档案": names the samples and adds them as the active profile.
  QCoro::Task<void> _save();
  // The name dialog: the confirmed text, or none when it was cancelled or dismissed.
  QCoro::Task<std::optional<QString>> _askName();
  void _build();
  QHBoxLayout* _buildHeader();
  QWidget* _buildWhyCard();
  QWidget* _buildDistanceStep();
  QWidget* _buildMeasureStep();
  QWidget* _buildResultsStep();
  void _applyColors();
  void _rebuildSampleRows();
  QWidget* _sampleRow(int index, const CalibrationSample& sample);
  QCoro::Task<void> _saveSafely();

  OdrixStore* _store;
  OdrixEngine* _engine;
  std::function<void()> _onProfileSaved;
  CalibrationState* _state;

  QScrollArea* _scroll = nullptr;
  QWidget* _keysFocus = nullptr;
  QLineEdit* _distanceCtrl = nullptr;
  QWidget* _distanceBox = nullptr;
  SegmentedSelector<QString>* _axisSelector = nullptr;
  MeasurePad* _pad = nullptr;
  TintBox* _messageBox = nullptr;
  RoleLabel* _messageLabel = nullptr;

  QWidget* _results = nullptr;
  RoleLabel* _emptyResults = nullptr;
  QWidget* _resultsBody = nullptr;
  QVBoxLayout* _rowsLayout = nullptr;
  std::vector<CalibrationSample> _shownSamples;
  RoleLabel* _averageValue = nullptr;
  RoleLabel* _spreadValue = nullptr;
  QWidget* _nearestBlock = nullptr;
  RoleLabel* _nearestValue = nullptr;
  IconView* _verdictIcon = nullptr;
  RoleLabel* _verdictText = nullptr;
  AppButton* _saveButton = nullptr;
  AppButton* _clearButton = nullptr;
};
