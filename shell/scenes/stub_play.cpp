// Stand-ins until a game is playable: these scenes show the black screen.
#include "shell/scenes/scenes.h"

void run_play_setup(GameState&) {}
void run_play_scene(GameState&) {}
void advance_play_sub_state(GameState&) {}
