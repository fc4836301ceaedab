#include <gtest/gtest.h>

#include "shell/hold_counters.h"

TEST(HoldCounters, CountsAHoldAndStartsAgainAfter1801Frames)
{
    int32_t counter = 0;
    counter = next_hold_count(counter, true);
    EXPECT_EQ(counter, 1) << "the first frame down is a press";
    for (int frame = 2; frame <= 1801; ++frame) counter = next_hold_count(counter, true);
    EXPECT_EQ(counter, 1801);
    counter = next_hold_count(counter, true);
    EXPECT_EQ(counter, 0) << "the 1802nd frame of a hold reads 0";
    counter = next_hold_count(counter, true);
    EXPECT_EQ(counter, 1) << "and the 1803rd presses again";
}

TEST(HoldCounters, ReleaseForOneFrameGivesANewPress)
{
    int32_t counter = 40;
    counter = next_hold_count(counter, false);
    EXPECT_EQ(counter, 0);
    counter = next_hold_count(counter, true);
    EXPECT_EQ(counter, 1);
}
