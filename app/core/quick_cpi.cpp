/*
 * Cleans and edits the quick-pick list without keeping state: each caller gets a new vector and
 * its input stays as it was. Adding, removing and dropping presets build a candidate list and pass
 * it through sanitizeQuickCpis last, so even an unclean list comes back clean.
 */
#include "core/quick_cpi.h"

#include <algorithm>
#include <cmath>

std::vector<double> sanitizeQuickCpis(std::span<const double> values) {
  std::vector<double> out;
  for (const double v : values) {
    // The raw value is tested, so 49.6 is dropped although it would round to 50.
    if (!std::isfinite(v) || v < 50 || v > 60000) continue;
    const double r = std::round(v);
    if (std::find(out.begin(), out.end(), r) == out.end()) out.push_back(r);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<double> dropPresetDuplicates(std::span<const double> quick,
                                         std::span<const double> presets) {
  std::vector<double> rounded;
  for (const double p : presets) rounded.push_back(std::round(p));
  std::vector<double> kept;
  // Compared after rounding, so that 800.4 cannot slip past the preset 800 and become a
  // second 800 chip.
  for (const double v : quick) {
    if (std::find(rounded.begin(), rounded.end(), std::round(v)) == rounded.end()) {
      kept.push_back(v);
    }
  }
  return sanitizeQuickCpis(kept);
}

bool quickCpiContains(std::span<const double> list, double value) {
  const double r = std::round(value);
  return std::any_of(list.begin(), list.end(), [r](double v) { return std::round(v) == r; });
}

std::vector<double> addQuickCpi(std::span<const double> list, double value) {
  std::vector<double> all(list.begin(), list.end());
  // A value out of range or already listed disappears in the clean-up, so nothing is added then.
  all.push_back(value);
  return sanitizeQuickCpis(all);
}

std::vector<double> removeQuickCpi(std::span<const double> list, double value) {
  const double r = std::round(value);
  std::vector<double> kept;
  for (const double v : list) {
    // Both sides are rounded: removing 800.4 takes out 800.
    if (std::round(v) != r) kept.push_back(v);
  }
  return sanitizeQuickCpis(kept);
}
