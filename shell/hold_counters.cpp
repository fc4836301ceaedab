/*
 * Advances, once a frame, the hold counter of every key code and of each pad input by one shared
 * rule, so that a counter counts the frames its input has been down in a row and drops to 0 on
 * release.
 */
#include "shell/hold_counters.h"

#include "platform/platform.h"

int32_t next_hold_count(int32_t counter, bool down)
{
    // A counter that has passed HOLD_COUNTER_LIMIT drops to 0 even while held, then counts again
    // from 1, so a long hold reads as a fresh press.
    if (down && counter <= HOLD_COUNTER_LIMIT) return counter + 1;
    return 0;
}

void update_key_hold_counters(HoldCounters& hold)
{
    for (int code = 0; code < KEY_CODE_COUNT; ++code) {
        hold.key_counters[code] = next_hold_count(hold.key_counters[code], key_state(code) == 1);
    }
}

void update_pad_hold_counters(HoldCounters& hold, bool pad_present)
{
    if (!pad_present) {
        for (int input = 0; input < PAD_INPUT_COUNT; ++input) hold.pad_counters[input] = 0;
        return;
    }
    // Bit n of the pad reading drives counter n.
    const int bits = pad_state(1);
    for (int input = 0; input < PAD_INPUT_COUNT; ++input) {
        hold.pad_counters[input] = next_hold_count(hold.pad_counters[input], (bits & (1 << input)) != 0);
    }
}
