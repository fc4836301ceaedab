#include <gtest/gtest.h>

#include "platform/platform.h"
#include "platform/replay_hooks.h"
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

// --- The pad, read through the headless platform: the script sets the bit
// word that pad_state answers on each frame.
namespace {

struct PadScript {
    int bits = 0;  // the word pad_state answers on the next pumped frame
};

void play_pad_script(int, ReplayInput* input, void* context)
{
    input->pad_bits = static_cast<const PadScript*>(context)->bits;
}

class PadHoldCounters : public ::testing::Test {
protected:
    void SetUp() override
    {
        ReplayConfig config{};
        config.pad_present = true;
        config.stop_after_frames = -1;
        config.input_source = play_pad_script;
        config.input_context = &script_;
        replay_configure(config);
        ASSERT_EQ(start_platform(), 0);
        hold_ = HoldCounters{};
    }
    void TearDown() override { stop_platform(); }

    // One frame with this bit word down on the pad.
    void frame(int bits, bool pad_present = true)
    {
        script_.bits = bits;
        pump_window_messages();
        update_pad_hold_counters(hold_, pad_present);
    }

    PadScript script_;
    HoldCounters hold_{};
};

// Each input counts from its own bit and from no other: an input never
// counted, or two bits swapped, leaves a counter at 0 or moves the wrong one.
TEST_F(PadHoldCounters, EachOfTheSevenInputsCountsFromItsOwnBit)
{
    const struct {
        const char* name;
        int input;
        int bit;
    } inputs[] = {
        {"down", PAD_DOWN, 0x01},         {"left", PAD_LEFT, 0x02},
        {"right", PAD_RIGHT, 0x04},       {"up", PAD_UP, 0x08},
        {"button 1", PAD_BUTTON_1, 0x10}, {"button 2", PAD_BUTTON_2, 0x20},
        {"button 3", PAD_BUTTON_3, 0x40},
    };
    for (const auto& c : inputs) {
        hold_ = HoldCounters{};
        const int32_t expected[] = {1, 2, 3, 0};  // held three frames, then let go
        for (int f = 0; f < 4; ++f) {
            frame(f < 3 ? c.bit : 0);
            for (int input = 0; input < PAD_INPUT_COUNT; ++input) {
                EXPECT_EQ(hold_.pad_counters[input], input == c.input ? expected[f] : 0)
                    << c.name << " held, counter " << input << ", frame " << f;
            }
        }
    }
}

TEST_F(PadHoldCounters, AllSevenCountTogetherAndFurtherButtonsAreIgnored)
{
    frame(0x7F);
    frame(0x7F);
    for (int input = 0; input < PAD_INPUT_COUNT; ++input) EXPECT_EQ(hold_.pad_counters[input], 2) << input;
    frame(0xFF80);  // only bits above the third button
    for (int input = 0; input < PAD_INPUT_COUNT; ++input) EXPECT_EQ(hold_.pad_counters[input], 0) << input;
}

TEST_F(PadHoldCounters, WithoutAPadEveryCounterReadsZero)
{
    frame(0x7F);
    frame(0x7F, false);
    for (int input = 0; input < PAD_INPUT_COUNT; ++input) EXPECT_EQ(hold_.pad_counters[input], 0) << input;
}

}  // namespace
