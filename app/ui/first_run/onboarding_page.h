// The four-step first-run guide: welcome, which mouse (its counts per inch, or a later
// ruler measurement), a daily goal, and whether to use the cloud. It writes the choices
// straight into the store and only marks them dirty; the root applies and saves them
// after onDone.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/models.h"

class OdrixStore;
class QLabel;
class QLineEdit;
class StepDots;
class AppButton;
class BigChoice;
class ChoiceChip;

// The manual counts-per-inch entry: one or more ASCII digits, read in the C locale, a
// finite value from 50 to 60000; anything else gives nothing.
std::optional<double> parseManualCpi(const QString& text);

class OnboardingPage : public QWidget {
  Q_OBJECT
 public:
  OnboardingPage(OdrixStore* store, std::function<void(bool goCalibrate)> onDone,
                 QWidget* parent = nullptr);

  int step() const { return _step; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QWidget* _buildWelcome();
  QWidget* _buildMouse();
  QWidget* _buildGoal();
  QWidget* _buildCloud();

  void _next();
  void _back();
  void _finish();
  void _refresh();
  void _setSensitivity(double value, ProfileSource source, const std::string& name);
  void _pickMouse(double cpi, const std::string& name);
  void _toggleManualEntry();
  void _mouseStepForward();
  void _setGoal(double goalCm);
  void _pickCloud(bool enabled);

  OdrixStore* _store;
  std::function<void(bool)> _onDone;

  int _step = 0;
  bool _goCalibrate = false;
  QLineEdit* _dpiController = nullptr;  // a child: goes away with the page
  bool _manualEntry = false;
  bool _finished = false;

  StepDots* _dots = nullptr;
  std::vector<QWidget*> _stepPages;
  AppButton* _backButton = nullptr;
  AppButton* _forwardButton = nullptr;
  BigChoice* _manualChoice = nullptr;
  QWidget* _manualRow = nullptr;
  std::vector<std::pair<ChoiceChip*, double>> _goalChips;
  QLabel* _goalLine = nullptr;
};
