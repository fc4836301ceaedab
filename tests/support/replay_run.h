// Running the real game headless from a test: a fresh folder to run in,
// the replay tool started on it, and its trace read back.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct ReplayResult {
    int exit_code;
    std::vector<nlohmann::json> frames;  // one per traced frame, in order
    std::string errors;                  // what the tool wrote to stderr
};

// A new empty folder for one test, named after it.
std::string make_run_folder(const std::string& name);

// Links the built game folder's Assets/ and Orvalis.db into a run folder.
void link_game_files(const std::string& dir, bool assets, bool dictionary);

// Runs orvalis-replay with --dir dir, the given arguments and, when not
// empty, an input script; always traces to dir/trace.jsonl.
ReplayResult run_replay(const std::string& dir, const std::vector<std::string>& args,
                        const std::string& input_script = "");

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
