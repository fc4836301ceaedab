/*
 * Turns the replay input script into ScriptLines and, for a given frame, gives the inputs held on
 * it. parse_input_script reads the text line by line, drops '#' comments and blank lines, and
 * checks the two frame numbers. It then maps each name through INPUT_NAMES to scan codes, pad bits
 * or the close request. script_input_for_frame clears a ReplayInput and merges every line whose
 * inclusive range holds the frame, so overlapping lines add together instead of overriding each
 * other.
 */
#include "input_script.h"

#include <cstring>
#include <sstream>

namespace {

struct InputName {
    const char* name;
    int key;       // scan code, or -1
    int pad_bit;   // pad state bit, or 0
    bool close;
};

const InputName INPUT_NAMES[] = {
    {"ESCAPE", 0x01, 0, false},
    {"Z", 0x2C, 0, false},
    {"X", 0x2D, 0, false},
    {"C", 0x2E, 0, false},
    {"SPACE", 0x39, 0, false},
    {"UP", 0xC8, 0, false},
    {"DOWN", 0xD0, 0, false},
    {"LEFT", 0xCB, 0, false},
    {"RIGHT", 0xCD, 0, false},
    {"PAD_DOWN", -1, 0x01, false},
    {"PAD_LEFT", -1, 0x02, false},
    {"PAD_RIGHT", -1, 0x04, false},
    {"PAD_UP", -1, 0x08, false},
    {"PAD_BUTTON_1", -1, 0x10, false},
    {"PAD_BUTTON_2", -1, 0x20, false},
    {"PAD_BUTTON_3", -1, 0x40, false},
    {"CLOSE", -1, 0, true},
};

const InputName* find_input(const std::string& name)
{
    for (const InputName& input : INPUT_NAMES) {
        if (name == input.name) return &input;
    }
    return nullptr;
}

// Only digits are allowed, so a sign or a negative number is refused. At most nine digits keeps
// std::stoi within int range, since 999999999 fits.
bool parse_frame(const std::string& word, int& frame)
{
    if (word.empty() || word.size() > 9) return false;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
    }
    frame = std::stoi(word);
    return true;
}

}  // namespace

bool parse_input_script(const std::string& text, InputScript& script, std::string& error)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Counted before any line is skipped, so error messages give the line's place in the file,
        // counting blank and comment lines.
        ++number;
        const size_t comment = line.find('#');
        if (comment != std::string::npos) line.erase(comment);
        std::istringstream words(line);
        std::vector<std::string> parts;
        for (std::string word; words >> word;) parts.push_back(word);
        if (parts.empty()) continue;

        const std::string where = "input script line " + std::to_string(number) + ": ";
        ScriptLine entry{0, 0, {}, 0, false};
        // A line needs FIRST, LAST and at least one name.
        if (parts.size() < 3 || !parse_frame(parts[0], entry.first) || !parse_frame(parts[1], entry.last)) {
            error = where + "expected FIRST LAST NAME... with frame numbers 0 or more";
            return false;
        }
        if (entry.last < entry.first) {
            error = where + "LAST is before FIRST";
            return false;
        }
        for (size_t i = 2; i < parts.size(); ++i) {
            const InputName* input = find_input(parts[i]);
            if (input == nullptr) {
                error = where + "unknown input name '" + parts[i] + "'";
                return false;
            }
            if (input->key >= 0) entry.keys.push_back(input->key);
            entry.pad_bits |= input->pad_bit;
            entry.close = entry.close || input->close;
        }
        script.lines.push_back(entry);
    }
    return true;
}

void script_input_for_frame(const InputScript& script, int frame, ReplayInput& input)
{
    // Everything starts released, so an input is held only on frames that some line covers.
    std::memset(&input, 0, sizeof input);
    for (const ScriptLine& line : script.lines) {
        if (frame < line.first || frame > line.last) continue;
        for (int key : line.keys) input.keys[key] = true;
        input.pad_bits |= line.pad_bits;
        input.close = input.close || line.close;
    }
}
