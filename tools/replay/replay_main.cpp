// orvalis-replay: runs the real game headless, frame by frame, from an input
// script, and writes what each frame left as one JSON line.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "input_script.h"
#include "platform/replay_hooks.h"
#include "shell/frame_loop.h"
#include "platform/text_encoding.h"

namespace {

// Printed for any option error; --pad is the only option that takes no value.
const char USAGE[] =
    "usage: orvalis-replay [--dir DIR] [--frames N] [--seed S] [--input FILE] [--trace FILE]\n"
    "                      [--shot F=PATH.png]... [--pad] [--start-play D]\n";

// frames and start_play stay -1 when their options are absent. shots maps a frame number to every
// screenshot path asked for on it, since --shot may repeat.
struct Options {
    std::string dir;
    int frames = -1;
    uint32_t seed = 0;
    std::string input_path;
    std::string trace_path;
    std::map<int, std::vector<std::string>> shots;
    bool pad = false;
    int start_play = -1;
};

// Holds everything a run needs and is passed to every hook as its context pointer; shot_failures
// counts screenshots that could not be written.
struct Run {
    Options options;
    InputScript script;
    std::ofstream trace;
    int shot_failures = 0;
};

// The whole text must be a base-10 number in [low, high]. The empty check matters: strtoll on ""
// leaves end at the terminator and yields 0, which would otherwise pass. A value too large for
// long long comes back clamped and fails the range test.
bool parse_number(const std::string& text, long long low, long long high, long long& value)
{
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    return *end == 0 && value >= low && value <= high;
}

// Options may come in any order, and a repeated option overwrites the earlier one, except --shot,
// which adds. An unknown option, or an option that needs a value but comes last in argv, makes
// parsing fail.
bool parse_options(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        long long number = 0;
        if (arg == "--pad") {
            options.pad = true;
        } else if (!has_value) {
            return false;
        } else if (arg == "--dir") {
            options.dir = argv[++i];
        } else if (arg == "--frames") {
            if (!parse_number(argv[++i], 0, 1LL << 30, number)) return false;
            options.frames = static_cast<int>(number);
        } else if (arg == "--seed") {
            if (!parse_number(argv[++i], 0, 0xFFFFFFFFLL, number)) return false;
            options.seed = static_cast<uint32_t>(number);
        } else if (arg == "--input") {
            options.input_path = argv[++i];
        } else if (arg == "--trace") {
            options.trace_path = argv[++i];
        } else if (arg == "--shot") {
            // The value must be F=PATH with both parts: 120=a.png queues a.png for frame 120,
            // =a.png fails the number parse, and 120= is refused here.
            const std::string value = argv[++i];
            const size_t equals = value.find('=');
            if (equals == std::string::npos || equals + 1 == value.size()) return false;
            if (!parse_number(value.substr(0, equals), 0, 1LL << 30, number)) return false;
            options.shots[static_cast<int>(number)].push_back(value.substr(equals + 1));
        } else if (arg == "--start-play") {
            if (!parse_number(argv[++i], 0, 2, number)) return false;
            options.start_play = static_cast<int>(number);
        } else {
            return false;
        }
    }
    return true;
}

// Joins a relative path onto the current directory; if getcwd fails, the path is returned
// unchanged.
std::string absolute_path(const std::string& path)
{
    if (path.empty() || path[0] == '/') return path;
    char here[4096];
    if (getcwd(here, sizeof here) == nullptr) return path;
    return std::string(here) + "/" + path;
}

nlohmann::json ints(const int32_t* values, int count)
{
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < count; ++i) list.push_back(values[i]);
    return list;
}

// Played sounds are listed with their type; stopped sounds are listed as bare file names.
nlohmann::json sound_list(const ReplaySound* sounds, int count, bool with_type)
{
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < count; ++i) {
        if (with_type) {
            list.push_back({{"file", sounds[i].file}, {"type", sounds[i].type}});
        } else {
            list.push_back(sounds[i].file);
        }
    }
    return list;
}

// Gathers one frame's state, the sounds started and stopped on it, the console text and the work
// time into the fields of one trace line.
nlohmann::json frame_record(const GameState& state)
{
    const ReplaySound* sounds = nullptr;
    const int sound_count = replay_frame_sounds(&sounds);
    const ReplaySound* stops = nullptr;
    const int stop_count = replay_frame_stops(&stops);
    const WordMatch& word = state.displayed_word;
    std::string name;
    // Each name slot is converted as a single UTF-16 unit and appended.
    for (const auto& slot : state.new_entry.name) name += utf16_to_utf8(slot, 1);

    nlohmann::json record;
    record["frame"] = replay_current_frame();
    record["scene"] = state.scene;
    record["scene_frame"] = state.scene_frame;
    record["run_flag"] = state.run_flag;
    record["difficulty"] = state.difficulty;
    record["pacing_index"] = state.pacing_index;
    record["sub_state"] = state.play.sub_state;
    record["score"] = state.play.score;
    record["progress"] = state.play.progress;
    record["play_time"] = state.play.play_time;
    record["chain"] = state.play.chain;
    record["mode"] = state.play.mode;
    record["music_phase"] = state.play.music_phase;
    record["board"] = ints(state.board.cells, BOARD_CELLS);
    record["piece"] = ints(state.piece.cells, PIECE_CELLS);
    record["column"] = state.placement.column;
    record["row"] = state.placement.row;
    record["shape"] = state.placement.shape;
    record["state"] = state.placement.state;
    record["fall_frames"] = state.fall_frames;
    record["gravity_counter"] = state.gravity_counter;
    record["word"] = {
        {"length", word.length},
        {"key_reading", utf16_to_utf8(word.key_reading, READING_UNITS)},
        {"display_reading", utf16_to_utf8(word.display_reading, READING_UNITS)},
        {"written_form", utf16_to_utf8(word.written_form, WRITTEN_FORM_UNITS)},
    };
    record["rank_position"] = state.rank_position;
    record["letter_position"] = state.letter_position;
    record["symbol_index"] = state.symbol_index;
    record["new_entry"] = {
        {"name", name},
        {"score", state.new_entry.score},
        {"play_time", state.new_entry.play_time},
        {"progress", state.new_entry.progress},
    };
    record["sounds"] = sound_list(sounds, sound_count, true);
    record["stopped"] = sound_list(stops, stop_count, false);
    record["console"] = replay_console_text();
    record["us"] = replay_frame_work_us();
    return record;
}

// Input hook: fills the frame's ReplayInput from the parsed script.
void supply_input(int frame, ReplayInput* input, void* context)
{
    const Run& run = *static_cast<const Run*>(context);
    script_input_for_frame(run.script, frame, *input);
}

// With --start-play, sets the difficulty and enters SCENE_PLAY_SETUP before the first frame runs.
void before_loop(GameState& state, void* context)
{
    const Run& run = *static_cast<const Run*>(context);
    if (run.options.start_play < 0) return;
    state.difficulty = run.options.start_play;
    change_scene(state, SCENE_PLAY_SETUP);
}

void after_frame(const GameState& state, void* context)
{
    Run& run = *static_cast<Run*>(context);
    const int frame = replay_current_frame();
    // An indent of -1 writes the record on one line, and the replace handler substitutes invalid
    // UTF-8 instead of throwing, so every frame becomes one JSON line.
    if (run.trace.is_open()) run.trace << frame_record(state).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    const auto shots = run.options.shots.find(frame);
    if (shots == run.options.shots.end()) return;
    // Screenshots are taken after the trace line, on the frame they were requested for. A failure
    // is reported and counted, and the run goes on.
    for (const std::string& path : shots->second) {
        if (replay_save_screenshot(path.c_str()) != 0) {
            std::cerr << "orvalis-replay: cannot write screenshot " << path << '\n';
            ++run.shot_failures;
        }
    }
}

}  // namespace

// Exits with 2 on a bad option, script, directory or trace file; otherwise it returns whatever the
// game returns.
int main(int argc, char** argv)
{
    static Run run;
    if (!parse_options(argc, argv, run.options)) {
        std::cerr << USAGE;
        return 2;
    }
    if (!run.options.input_path.empty()) {
        std::ifstream file(run.options.input_path);
        if (!file) {
            std::cerr << "orvalis-replay: cannot read input script " << run.options.input_path << '\n';
            return 2;
        }
        std::stringstream text;
        text << file.rdbuf();
        std::string error;
        if (!parse_input_script(text.str(), run.script, error)) {
            std::cerr << "orvalis-replay: " << error << '\n';
            return 2;
        }
    }
    // Paths given on the command line are taken from where the tool was started.
    if (!run.options.trace_path.empty()) run.options.trace_path = absolute_path(run.options.trace_path);
    for (auto& [frame, paths] : run.options.shots) {
        for (std::string& path : paths) path = absolute_path(path);
    }
    // The input script was already read from the launch directory, and the trace and screenshot
    // paths are already absolute, so this change of directory moves only where the game itself
    // looks.
    if (!run.options.dir.empty() && chdir(run.options.dir.c_str()) != 0) {
        std::cerr << "orvalis-replay: cannot enter " << run.options.dir << '\n';
        return 2;
    }
    if (!run.options.trace_path.empty()) {
        // Opened after the change of directory, through the absolute path; trunc discards any
        // earlier trace.
        run.trace.open(run.options.trace_path, std::ios::trunc);
        if (!run.trace) {
            std::cerr << "orvalis-replay: cannot write trace " << run.options.trace_path << '\n';
            return 2;
        }
    }

    // Starts zero-initialised and is filled from the options; the Run itself is the context passed
    // to the input hook.
    ReplayConfig config{};
    config.seed = run.options.seed;
    config.pad_present = run.options.pad;
    config.stop_after_frames = run.options.frames;
    config.input_source = supply_input;
    config.input_context = &run;
    replay_configure(config);

    // Runs the game loop, calling before_loop once before it and after_frame after each frame.
    const int result = game_main_with_hooks(FrameHooks{before_loop, after_frame, &run});
    // Closing flushes the last trace lines before the result is returned.
    run.trace.close();
    return result;
}
