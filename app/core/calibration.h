// Turning ruler calibration samples into what the calibration page shows and saves.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <utility>

// One ruler measurement along one axis.
struct CalibrationSample {
  std::string axis{};  // "X" or "Y"
  double cm = 0.0;
  double counts = 0.0;
  double cpi = 0.0;  // counts ÷ (cm ÷ 2.54)

  bool operator==(const CalibrationSample&) const = default;
};

enum class MeasureQuality {
  needMore,  // fewer than 2 samples
  good,      // spread below 3 %
  fair,      // spread from 3 % to below 8 %
  poor,      // spread of 8 % or more
};

// The counts-per-inch values mice commonly ship with, ascending.
inline constexpr double kCommonCpis[] = {400, 800, 1000, 1200, 1600, 2000, 2400, 3200, 4000, 6400};

// Mean of the samples' cpi; 0 for none.
double averageCpi(std::span<const CalibrationSample> samples);
// (largest − smallest) ÷ mean × 100; 0 for fewer than 2 samples or a mean not above 0.
double spreadPercent(std::span<const CalibrationSample> samples);
MeasureQuality qualityOf(std::span<const CalibrationSample> samples);
// The nearest common value (the smaller on a tie) and the deviation from it in percent,
// positive when cpi is above it; none for a value not above 0 or not a number.
std::optional<std::pair<double, double>> nearestCommonCpi(double cpi);
// (x, y): the mean cpi of each axis' samples; an axis without samples takes the mean of all.
std::pair<double, double> axisAverages(std::span<const CalibrationSample> samples);
