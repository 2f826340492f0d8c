/*
 * Checks the calibration arithmetic (average, spread, quality, nearest common CPI, averages per
 * axis) and then the functions that clean and edit a list of quick CPI values. Samples are built
 * by hand, so each expected figure can be worked out on paper. The quick list functions take a
 * list and return a new one, and a value is matched after rounding to a whole number.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/calibration.h"
#include "core/quick_cpi.h"

namespace {

// The third figure is the count for 10 cm of travel at the given CPI: 800 * 10 / 2.54 is about
// 3149.6.
std::vector<CalibrationSample> samplesOf(std::initializer_list<double> cpis,
                                         const char* axis = "X") {
  std::vector<CalibrationSample> out;
  for (double cpi : cpis) out.push_back(CalibrationSample{axis, 10, cpi * 10 / 2.54, cpi});
  return out;
}

TEST(Calibration, SpreadAndQuality) {
  struct Case {
    std::vector<double> cpis;
    double mean;
    double spread;
    MeasureQuality quality;
  };
  // Spread is the range over the mean, in percent: 800 and 820 give 20 / 810 = 2.469. A single
  // sample has spread 0 but is still needMore.
  const Case cases[] = {
      {{800, 820}, 810, 2.469, MeasureQuality::good},
      {{800, 850}, 825, 6.061, MeasureQuality::fair},
      {{800, 900}, 850, 11.765, MeasureQuality::poor},
      {{800}, 800, 0, MeasureQuality::needMore},
      {{}, 0, 0, MeasureQuality::needMore},
      {{800, 824}, 812, 2.956, MeasureQuality::good},
      {{0, 0}, 0, 0, MeasureQuality::good},  // a mean not above 0 has no spread
  };
  for (const Case& c : cases) {
    std::vector<CalibrationSample> samples;
    // The count stays 0, so the results can come from the CPI figures alone.
    for (double cpi : c.cpis) samples.push_back(CalibrationSample{"X", 10, 0, cpi});
    EXPECT_DOUBLE_EQ(averageCpi(samples), c.mean);
    EXPECT_NEAR(spreadPercent(samples), c.spread, 0.001);
    EXPECT_EQ(qualityOf(samples), c.quality);
  }
}

TEST(Calibration, QualityBoundaries) {
  // Exactly 3 % is fair, exactly 8 % is poor; a sample that is not a number is poor.
  std::vector<CalibrationSample> six{{"X", 1, 0, 97}, {"X", 1, 0, 100}, {"X", 1, 0, 103}};
  EXPECT_DOUBLE_EQ(spreadPercent(six), 6.0);
  // The mean is 100 and the range 3, both exact in binary, so the comparison lands on the limit
  // itself and not beside it.
  std::vector<CalibrationSample> exact3{{"X", 1, 0, 98.5}, {"X", 1, 0, 101.5}};
  EXPECT_DOUBLE_EQ(spreadPercent(exact3), 3.0);
  EXPECT_EQ(qualityOf(exact3), MeasureQuality::fair);
  std::vector<CalibrationSample> exact8{{"X", 1, 0, 96}, {"X", 1, 0, 104}};
  EXPECT_DOUBLE_EQ(spreadPercent(exact8), 8.0);
  EXPECT_EQ(qualityOf(exact8), MeasureQuality::poor);
  std::vector<CalibrationSample> bad{{"X", 1, 0, 800}, {"X", 1, 0, std::nan("")}};
  EXPECT_EQ(qualityOf(bad), MeasureQuality::poor);
}

TEST(Calibration, NearestCommonCpi) {
  struct Case {
    double cpi;
    double common;
    double deviation;
  };
  // Deviation is relative to the common value: (900 - 800) / 800 = 12.5 %. 900 lies 100 from both
  // 800 and 1000, and the lower one wins.
  const Case cases[] = {
      {900, 800, 12.5}, {7000, 6400, 9.375},   {1, 400, -99.75},
      {1100, 1000, 10}, {1599, 1600, -0.0625}, {800, 800, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cpi);
    const auto r = nearestCommonCpi(c.cpi);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->first, c.common);
    EXPECT_DOUBLE_EQ(r->second, c.deviation);
  }
  EXPECT_FALSE(nearestCommonCpi(0).has_value());
  EXPECT_FALSE(nearestCommonCpi(-800).has_value());
  EXPECT_FALSE(nearestCommonCpi(std::nan("")).has_value());
}

TEST(Calibration, AxisAverages) {
  // An axis without samples takes the average of the other one; with no samples at all both are 0.
  EXPECT_EQ(axisAverages(samplesOf({800, 820}, "X")), (std::pair<double, double>{810, 810}));
  std::vector<CalibrationSample> both = samplesOf({800, 820}, "X");
  for (const auto& s : samplesOf({1000}, "Y")) both.push_back(s);
  EXPECT_EQ(axisAverages(both), (std::pair<double, double>{810, 1000}));
  EXPECT_EQ(axisAverages({}), (std::pair<double, double>{0, 0}));
}

TEST(QuickCpi, Sanitize) {
  const std::vector<double> in{49.6,         50,       799.5, 800.4, 60000.4,
                               std::nan(""), HUGE_VAL, 60000, 1600};
  // The result is ascending and without repeats: 799.5 and 800.4 both round to 800, which appears
  // once. NaN and infinity are dropped.
  EXPECT_EQ(sanitizeQuickCpis(in), (std::vector<double>{50, 800, 1600, 60000}));
  EXPECT_EQ(sanitizeQuickCpis(std::vector<double>{}), std::vector<double>{});
}

TEST(QuickCpi, ListOperations) {
  const std::vector<double> list{800, 3200};
  const std::vector<double> presets{800, 1600, 400, 1000, 1200, 1800};
  EXPECT_EQ(dropPresetDuplicates(list, std::vector<double>{800, 1600}), std::vector<double>{3200});
  EXPECT_EQ(dropPresetDuplicates(std::vector<double>{800.4, 2400, 1799.6}, presets),
            std::vector<double>{2400});
  // 3199.5 rounds up to 3200 and is found, while 3199.4 rounds to 3199 and is not.
  EXPECT_TRUE(quickCpiContains(list, 3199.5));
  EXPECT_FALSE(quickCpiContains(list, 3199.4));
  EXPECT_EQ(addQuickCpi(list, 1600.2), (std::vector<double>{800, 1600, 3200}));
  // A value out of range, or one that rounds to an entry already there, leaves the list as it was.
  EXPECT_EQ(addQuickCpi(list, 70000), list);
  EXPECT_EQ(addQuickCpi(list, 800.3), list);
  EXPECT_EQ(removeQuickCpi(std::vector<double>{800, 1600}, 1600.4), std::vector<double>{800});
  EXPECT_EQ(removeQuickCpi(list, 1000), list);
  EXPECT_EQ(list, (std::vector<double>{800, 3200}));  // inputs are never changed
}

}  // namespace
