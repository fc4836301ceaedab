// Hold counters: for every key and pad input, the frames it has been down
// without a break. Scenes act on a press, a counter of exactly 1.
#pragma once

#include "core/game_state.h"

// The rule for one counter in one frame: up, or held past 1801 frames, gives 0.
int32_t next_hold_count(int32_t counter, bool down);

// Asks key_state for every code 0..255 in ascending order.
void update_key_hold_counters(HoldCounters& hold);
// Without a pad the seven counters read 0 and the pad is never asked.
void update_pad_hold_counters(HoldCounters& hold, bool pad_present);
