/*
 * Hands the process to game_main and returns its exit code.
 */
#include "shell/frame_loop.h"

int main()
{
    return game_main();
}
