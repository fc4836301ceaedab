// Stand-ins until the attract screens land: these scenes show the black screen.
#include "shell/scenes/scenes.h"

void run_logo_scene(GameState&) {}
void run_title_scene(GameState&) {}
void run_difficulty_scene(GameState&) {}
void run_ranking_scene(GameState&) {}
void run_demo_script(GameState&) {}
void run_name_entry_scene(GameState&) {}
