// The rules of one frame of play: the six inputs, the landing step that the
// fall count paces, the checks for an emptied and for a freed piece, and
// gravity. They keep no state of their own; everything is in the GameState.
#pragma once

#include "core/game_state.h"

// Frames counted in fall_frames before the landing step runs (on the 31st).
constexpr int32_t LANDING_STEP_FRAMES = 30;
constexpr int32_t SPAWN_COLUMN = 1;
constexpr int32_t SPAWN_ROW = -3;
constexpr int32_t WORD_SCORE = 50;
constexpr int32_t ROW_SCORE = 10;

// Called by the play scene once a frame, after drawing. The inputs and the
// landing step act only while playing; the counts, the checks and gravity
// run in every sub-state of play.
void apply_play_rules(GameState& state);

// Left, right, soft drop, turn either way and the mode toggle, in that order,
// each on a press (a hold counter of exactly 1).
void apply_play_input(GameState& state);

// By the piece's state: no piece spawns one (after the row clears in block
// mode); a landed piece that still cannot fall is searched for a word.
void landing_step(GameState& state);
// Clears every full row, one at a time from the top, scoring each in the chain.
void clear_full_rows(GameState& state);
// A new piece at column 1, row -3, or game over when row 0 is blocked in
// columns 1 to 4.
void spawn_piece(GameState& state);
// Walks the piece's blocks from grid row 3 up, each row left to right, until
// one yields a word; a walk without a word locks the piece.
void search_landed_piece(GameState& state);

// Releases a piece whose last blocks went into words.
void check_emptied_piece(GameState& state);
// A landed piece that a move or an erasure has put over a gap falls again.
void check_landed_piece(GameState& state);
// One row down whenever the counter reaches the interval that progress sets.
void apply_gravity(GameState& state);

// Frames per gravity step at this progress; 1 or less fires every frame.
int32_t gravity_interval(int32_t progress);
