// The scene handlers that the frame loop calls by scene number. Each takes
// the GameState, draws its frame on the cleared screen, reads input only
// through the hold counters and may change the scene.
#pragma once

#include "core/game_state.h"

// Attract screens, difficulty menu and the two ranking scenes.
void run_logo_scene(GameState& state);
void run_title_scene(GameState& state);
void run_difficulty_scene(GameState& state);
void run_ranking_scene(GameState& state);

// The scripted demonstration.
void run_demo_script(GameState& state);

// A game: its one-frame set-up and every frame of play.
void run_play_setup(GameState& state);
void run_play_scene(GameState& state);
// Called by the loop after its advance of scene_frame whenever the scene is
// then SCENE_PLAY: READY and GO timers, play time and the score tick.
void advance_play_sub_state(GameState& state);
// The switch to the danger music and back, by the top three board rows.
void update_music_phase(GameState& state);

// The name entry after a ranked game.
void run_name_entry_scene(GameState& state);
