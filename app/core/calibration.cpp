/*
 * Reduces ruler samples to averages, a spread and a grade, without keeping state or changing the
 * samples. The grade is read off the spread, and the spread is measured against the mean, so a cpi
 * that is not a number ends as a poor grade.
 */
#include "core/calibration.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

double averageCpi(std::span<const CalibrationSample> samples) {
  if (samples.empty()) return 0.0;
  double sum = 0.0;
  for (const CalibrationSample& s : samples) sum += s.cpi;
  return sum / double(samples.size());
}

double spreadPercent(std::span<const CalibrationSample> samples) {
  if (samples.size() < 2) return 0.0;
  double smallest = samples[0].cpi;
  double largest = samples[0].cpi;
  for (const CalibrationSample& s : samples) {
    // A sample that is not a number makes the spread not a number (graded poor).
    if (std::isnan(s.cpi)) return std::numeric_limits<double>::quiet_NaN();
    smallest = std::min(smallest, s.cpi);
    largest = std::max(largest, s.cpi);
  }
  const double mean = averageCpi(samples);
  // Cpis of 780 and 820 have the mean 800 and so a spread of 5, which qualityOf grades fair.
  if (mean > 0 || std::isnan(mean)) return (largest - smallest) / mean * 100;
  return 0.0;
}

MeasureQuality qualityOf(std::span<const CalibrationSample> samples) {
  if (samples.size() < 2) return MeasureQuality::needMore;
  const double s = spreadPercent(samples);
  if (s < 3) return MeasureQuality::good;
  if (s >= 8 || std::isnan(s)) return MeasureQuality::poor;
  return MeasureQuality::fair;
}

std::optional<std::pair<double, double>> nearestCommonCpi(double cpi) {
  // Written as a negation so that a NaN, which fails every ordering test, is turned away too.
  if (!(cpi > 0)) return std::nullopt;
  double kept = kCommonCpis[0];
  for (const double common : kCommonCpis) {
    // The strict comparison keeps the earlier, smaller value on a tie: 900 stays with 800, a
    // deviation of 12.5.
    if (std::abs(common - cpi) < std::abs(kept - cpi)) kept = common;
  }
  return std::pair{kept, (cpi - kept) / kept * 100};
}

std::pair<double, double> axisAverages(std::span<const CalibrationSample> samples) {
  std::vector<CalibrationSample> xs, ys;
  for (const CalibrationSample& s : samples) {
    if (s.axis == "X") xs.push_back(s);
    if (s.axis == "Y") ys.push_back(s);
  }
  const double all = averageCpi(samples);
  return {xs.empty() ? all : averageCpi(xs), ys.empty() ? all : averageCpi(ys)};
}
