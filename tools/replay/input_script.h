// The replay tool's input script: lines "FIRST LAST NAME..." naming the
// inputs held down on frames FIRST to LAST inclusive.
#pragma once

#include <string>
#include <vector>

#include "platform/replay_hooks.h"

struct ScriptLine {
    int first;
    int last;
    std::vector<int> keys;  // DirectInput scan codes
    int pad_bits;
    bool close;
};

struct InputScript {
    std::vector<ScriptLine> lines;
};

// Parses the script text; on a bad line returns false with a message that
// names the line.
bool parse_input_script(const std::string& text, InputScript& script, std::string& error);

// The inputs held on one frame.
void script_input_for_frame(const InputScript& script, int frame, ReplayInput& input);
