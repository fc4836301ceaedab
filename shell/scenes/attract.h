// What every attract screen shares: the blinking "press Space" prompt and the
// handling of Space and Escape. The demonstration uses both as well.
#pragma once

#include "core/game_state.h"

// On for 14 frames, off for 16, in every 30: drawn when frame mod 30 is 16..29.
void draw_blinking_prompt(const GameState& state, int32_t frame);

// Space or the first pad button plays the confirm sound and leads to the
// difficulty menu; Escape clears run_flag. Both are tested on every call, so
// the two in one frame do both.
void handle_attract_input(GameState& state);
