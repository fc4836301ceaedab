#include "shell/palette.h"

#include "platform/platform.h"

namespace {

struct ColourTriple {
    int red;
    int green;
    int blue;
};

// Shape colours by tile index, then the grey of locked cells (tile 7), so a
// letter's colour index is its tile's index on the play sheet.
const ColourTriple LETTER_COLOURS[8] = {
    {3, 169, 244},   // light blue
    {255, 235, 59},  // yellow
    {156, 39, 176},  // purple
    {63, 81, 181},   // indigo
    {255, 152, 0},   // orange
    {76, 175, 80},   // green
    {244, 67, 54},   // red
    {97, 97, 97},    // grey
};
const ColourTriple NEAR_WHITE = {250, 250, 250};
const ColourTriple NEAR_BLACK = {33, 33, 33};

int32_t pack(ColourTriple colour)
{
    return pack_colour(colour.red, colour.green, colour.blue);
}

}  // namespace

Palette palette;

void init_palette()
{
    for (int i = 0; i < 8; ++i) palette.colours[i] = pack(LETTER_COLOURS[i]);
    palette.near_white = pack(NEAR_WHITE);
    palette.near_black = pack(NEAR_BLACK);
}

namespace {

// Dynamic initialisation of this translation unit runs before main, after
// `palette` has been zeroed: every reader sees the packed colours, and
// pack_colour needs no running platform.
[[maybe_unused]] const bool palette_filled = (init_palette(), true);

}  // namespace
