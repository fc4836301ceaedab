// Seeded random play for long runs of the replay tool: taps, rapid bursts,
// chords, long holds (past the hold counter's restart now and then) and
// idle stretches long enough for the attract screens to run their course.
// Escape and the close box are never pressed, so a run goes on to its end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The inputs the generator presses, by bit.
enum RandomInput {
    IN_Z, IN_X, IN_C, IN_SPACE, IN_UP, IN_DOWN, IN_LEFT, IN_RIGHT,
    IN_PAD_DOWN, IN_PAD_LEFT, IN_PAD_RIGHT, IN_PAD_UP, IN_PAD_BUTTON_1, IN_PAD_BUTTON_2, IN_PAD_BUTTON_3,
    RANDOM_INPUT_COUNT
};

struct RandomInputPlan {
    std::string script;               // the replay tool's input script
    std::vector<uint16_t> down;       // per frame: bit i set while input i is down
    int lines = 0;
};

// mean_gap: frames between the starts of two events, on average; the
// memory test passes a larger one so that a 200,000-frame script stays small.
// Nothing is pressed before first_frame.
RandomInputPlan make_random_input(uint32_t seed, int frames, int mean_gap, int first_frame = 0);

// Hold counters of the generated inputs, as the game counts them: 1 on the
// first frame of a hold, up to 1801, then 0 and 1 again.
struct RandomHoldCounters {
    int32_t counters[RANDOM_INPUT_COUNT] = {};
    void advance(uint16_t down_bits);
    bool pressed(RandomInput input) const { return counters[input] == 1; }
    // The name entry's auto-repeat: a press, or a hold of 12 frames or more.
    bool stepping(RandomInput input) const { return counters[input] == 1 || counters[input] >= 12; }
};
