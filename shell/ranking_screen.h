// The ranking table as a picture: drawn once per entry of a ranking scene
// into the off-screen surface, which the scene then copies every frame.
#pragma once

#include "core/game_state.h"

// The formats of the numbers on the ranking and name-entry screens: score,
// progress (at least three digits) and play time as minutes, seconds and
// hundredths, from split_play_time.
extern const char16_t SCORE_FORMAT[];
extern const char16_t PROGRESS_FORMAT[];
extern const char16_t PLAY_TIME_FORMAT[];

struct PlayTimeParts {
    int32_t minutes;
    int32_t seconds;
    int32_t hundredths;  // three per frame: 00 to 87
};

// Truncating division, so a negative time from a foreign file keeps its sign.
PlayTimeParts split_play_time(int32_t frames);

// Draws the whole table into the surface; leaves the screen as the drawing
// target, blending opaque and the font at size 18. Switching to the surface
// presents the screen's current picture first.
void render_ranking_screen(const RankingTable& table, int32_t background, int32_t sheet, int32_t surface);
