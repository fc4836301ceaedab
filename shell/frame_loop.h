// The entry point and the frame loop: start-up, thirty frames a second
// dispatched to the current scene's handler, shutdown.
#pragma once

#include "core/game_state.h"

// The program's entry; returns its exit code (-1 when the platform does not
// start, else 0).
int game_main();

// For tools that drive the real game headless: before_loop may set the state
// up after start-up (a tool that starts a game directly, say); after_frame
// sees the state that each frame left, after its last present.
struct FrameHooks {
    void (*before_loop)(GameState& state, void* context);
    void (*after_frame)(const GameState& state, void* context);
    void* context;
};
int game_main_with_hooks(const FrameHooks& hooks);

// Every field at its start value, before anything is loaded.
void init_game_state(GameState& state);

// Opens "Orvalis.db" in the working folder for the run (a missing file is
// created empty), as the game and the tools that measure it do.
void open_dictionary(GameState& state);

// Sets the scene; its handler sees scene_frame -9 in its first frame.
void change_scene(GameState& state, int32_t scene);

enum FrameResult {
    FRAME_STOPPED,     // the loop ended at the head of the frame: nothing shown
    FRAME_SHOWN,       // presented; the loop goes on
    FRAME_SHOWN_LAST,  // presented, but the last present failed: the loop ends
};
// Steps 1 to 11 of one frame.
FrameResult run_frame(GameState& state);

// Step 4: the clock is read at the head of each block of 30 frames.
void start_frame_pacing(GameState& state);
// Step 10: frame k of a block ends no earlier than k * 1000 / 30 ms after the
// block's clock reading (modulo 2^31).
void pace_frame(const GameState& state);
// The milliseconds pace_frame would sleep for, given a clock reading.
int32_t pacing_wait(int32_t pacing_index, int32_t base_time, int32_t now);

// Calls the handler of state.scene; a number without one draws nothing.
void dispatch_scene(GameState& state);
