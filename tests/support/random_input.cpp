#include "random_input.h"

#include <random>

namespace {

const char* const INPUT_NAMES[RANDOM_INPUT_COUNT] = {
    "Z", "X", "C", "SPACE", "UP", "DOWN", "LEFT", "RIGHT",
    "PAD_DOWN", "PAD_LEFT", "PAD_RIGHT", "PAD_UP", "PAD_BUTTON_1", "PAD_BUTTON_2", "PAD_BUTTON_3",
};

// How often each input is picked: the confirm inputs often enough that the
// attract screens, the menu and the name entry are left again and again.
const int INPUT_WEIGHTS[RANDOM_INPUT_COUNT] = {6, 6, 3, 7, 4, 8, 8, 8, 4, 4, 4, 2, 4, 3, 2};

struct Hold {
    int first;
    int last;
    uint16_t inputs;
};

}  // namespace

void RandomHoldCounters::advance(uint16_t down_bits)
{
    for (int i = 0; i < RANDOM_INPUT_COUNT; ++i) {
        const bool down = (down_bits >> i) & 1;
        counters[i] = down && counters[i] <= 1800 ? counters[i] + 1 : 0;
    }
}

RandomInputPlan make_random_input(uint32_t seed, int frames, int mean_gap, int first_frame)
{
    std::mt19937 random(seed);
    std::discrete_distribution<int> pick_input(std::begin(INPUT_WEIGHTS), std::end(INPUT_WEIGHTS));
    auto roll = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };

    std::vector<Hold> holds;
    int frame = first_frame + roll(0, 20);
    while (frame < frames) {
        const int kind = roll(0, 999);
        const uint16_t input = static_cast<uint16_t>(1u << pick_input(random));
        if (kind < 550) {  // a tap
            holds.push_back({frame, frame + roll(0, 4), input});
        } else if (kind < 700) {  // a burst of rapid presses, sometimes a frame apart
            int at = frame;
            for (int taps = roll(2, 8); taps > 0; --taps) {
                const int length = roll(0, 1);
                holds.push_back({at, at + length, input});
                at += length + 1 + roll(1, 3);
            }
        } else if (kind < 800) {  // two inputs at once
            const uint16_t other = static_cast<uint16_t>(1u << pick_input(random));
            holds.push_back({frame, frame + roll(0, 6), static_cast<uint16_t>(input | other)});
        } else if (kind < 900) {  // a hold past the name entry's auto-repeat
            holds.push_back({frame, frame + roll(11, 120), input});
        } else if (kind < 903) {  // a hold past the counter's restart at 1801
            holds.push_back({frame, frame + roll(1800, 1900), input});
        } else if (kind < 912) {  // nobody at the controls for a while
            frame += roll(300, 1300);
        } else if (kind < 917) {  // long enough for a whole attract cycle
            frame += roll(1300, 2600);
        }
        frame += roll(1, 2 * mean_gap);
    }

    RandomInputPlan plan;
    plan.down.assign(static_cast<size_t>(frames), 0);
    for (const Hold& hold : holds) {
        const int last = hold.last < frames ? hold.last : frames - 1;
        if (hold.first > last) continue;
        for (int f = hold.first; f <= last; ++f) plan.down[static_cast<size_t>(f)] |= hold.inputs;
        plan.script += std::to_string(hold.first) + " " + std::to_string(last);
        for (int i = 0; i < RANDOM_INPUT_COUNT; ++i) {
            if ((hold.inputs >> i) & 1) plan.script += std::string(" ") + INPUT_NAMES[i];
        }
        plan.script += "\n";
        ++plan.lines;
    }
    return plan;
}
