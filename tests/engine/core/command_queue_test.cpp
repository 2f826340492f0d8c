/*
 * Pushes eleven values to show that the oldest two are lost, not the newest.
 */
#include <gtest/gtest.h>

#include "command_queue.h"

TEST(CommandQueue, KeepsTheNewestNineOldestFirst) {
  odrix::CommandQueue q;
  EXPECT_EQ(q.take(), 0);
  for (int i = 1; i <= 11; ++i) q.push(i);
  for (int i = 3; i <= 11; ++i) EXPECT_EQ(q.take(), i);
  EXPECT_EQ(q.take(), 0);
}
