// Starts the real platform (not the replay mode) and prints the first draws
// that a game makes: a shape and its four letters, for two pieces. A test
// launches it again and again to see that every launch deals another game.
#include <cstdio>

#include "platform/platform.h"

int main()
{
    if (start_platform() != 0) return 1;
    for (int piece = 0; piece < 2; ++piece) {
        std::printf("%d", random_integer(6));
        for (int letter = 0; letter < 4; ++letter) std::printf(" %d", random_integer(45));
        std::printf(piece == 0 ? " " : "\n");
    }
    stop_platform();
    return 0;
}
