// The ten fixed colours of letters, texts and dimming boxes, packed once by a
// static initialiser before the entry function runs.
#pragma once

#include <cstdint>

struct Palette {
    int32_t colours[8];  // 0..6 by piece shape, 7 the grey of locked cells
    int32_t near_white;
    int32_t near_black;
};

extern Palette palette;

void init_palette();
