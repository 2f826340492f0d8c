// The user's quick-pick list of counts-per-inch values. Every routine returns a new clean
// list: whole numbers from 50 to 60000, no repeats, ascending.
#pragma once

#include <span>
#include <vector>

// Drops values that are not finite numbers or lie outside 50..60000 (tested before
// rounding), rounds the rest (halves away from zero), keeps the first of each, sorts.
std::vector<double> sanitizeQuickCpis(std::span<const double> values);

// The clean list without the values that equal some rounded preset.
std::vector<double> dropPresetDuplicates(std::span<const double> quick,
                                         std::span<const double> presets);

// Whether some value of the list rounds to the same whole number as value.
bool quickCpiContains(std::span<const double> list, double value);

std::vector<double> addQuickCpi(std::span<const double> list, double value);
std::vector<double> removeQuickCpi(std::span<const double> list, double value);
