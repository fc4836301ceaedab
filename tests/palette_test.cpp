// The palette is packed by a static initialiser, so these checks run in a
// process that never starts the platform: they see what main would see.
#include <gtest/gtest.h>

#include "shell/palette.h"

namespace {

int32_t argb(uint32_t red, uint32_t green, uint32_t blue)
{
    return static_cast<int32_t>(0xFF000000u | (red << 16) | (green << 8) | blue);
}

TEST(Palette, IsFilledBeforeMainWithTheTenColours)
{
    struct Case {
        const char* name;
        int32_t actual;
        int32_t expected;
    };
    const Case cases[] = {
        {"shape 0 light blue", palette.colours[0], argb(3, 169, 244)},
        {"shape 1 yellow", palette.colours[1], argb(255, 235, 59)},
        {"shape 2 purple", palette.colours[2], argb(156, 39, 176)},
        {"shape 3 indigo", palette.colours[3], argb(63, 81, 181)},
        {"shape 4 orange", palette.colours[4], argb(255, 152, 0)},
        {"shape 5 green", palette.colours[5], argb(76, 175, 80)},
        {"shape 6 red", palette.colours[6], argb(244, 67, 54)},
        {"locked grey", palette.colours[7], argb(97, 97, 97)},
        {"near white", palette.near_white, argb(250, 250, 250)},
        {"near black", palette.near_black, argb(33, 33, 33)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

}  // namespace
