// The scripted demonstration of the attract cycle: a fixed script of 931
// frames (0 to 930) on the play screen's layout, a function of the frame
// number alone. It searches no dictionary, draws no random numbers and tests
// no collisions; its only call into the puzzle core is lock_piece.
#pragma once

#include "core/game_state.h"

constexpr int32_t DEMO_LAST_FRAME = 930;

// Applies the script's event of frame n, if it has one.
void apply_demo_event(GameState& state, int32_t n);
