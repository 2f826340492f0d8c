#include <gtest/gtest.h>

#include "odrix_engine.h"

// No other test touches the flag, so it starts as 1 without ever being set.
TEST(CloseToTray, StartsOnAndFollowsTheLastSetting) {
  EXPECT_EQ(odrix_should_close_to_tray(), 1);
  odrix_set_close_to_tray(0);
  EXPECT_EQ(odrix_should_close_to_tray(), 0);
  for (int32_t on : {1, 2, -1}) {
    odrix_set_close_to_tray(0);
    odrix_set_close_to_tray(on);
    EXPECT_EQ(odrix_should_close_to_tray(), 1) << on;
  }
}

TEST(DpiAwareness, Succeeds) { EXPECT_NE(odrix_make_dpi_aware(), 0); }
