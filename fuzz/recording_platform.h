// The few platform operations that the ranking screen calls, for the fuzz
// target: drawing does nothing, text is formatted as the platform formats it
// and kept so that the target can check what the screen would show.
#pragma once

#include <string>
#include <vector>

struct RecordedText {
    int x, y;
    std::string utf8;
    bool formatted;  // by draw_formatted_text, not draw_text
};

// Texts drawn since the last call, cleared by it.
std::vector<RecordedText> take_recorded_texts();
