/*
 * Prepares a scratch folder under the system temp directory, runs the replay tool on it through
 * the shell with stderr sent to a file, and reads back the JSON-lines trace the tool writes.
 * make_run_folder and link_game_files set the folder up; run_replay writes its input script and
 * the stderr file into it.
 */
#include "replay_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string quoted(const std::string& text)
{
    // Single quotes stop the shell from expanding anything; each ' inside becomes '\'' (close,
    // escaped quote, reopen), so it's turns into 'it'\''s'.
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

}  // namespace

std::string make_run_folder(const std::string& name)
{
    // The process id keeps parallel test processes apart; a leftover folder of the same name is
    // removed first.
    const fs::path dir = fs::temp_directory_path() / ("orvalis-test-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

void link_game_files(const std::string& dir, bool assets, bool dictionary)
{
    const fs::path game = ORVALIS_GAME_DIR;
    // A game folder that lacks a part leaves the run folder without it.
    if (assets && fs::exists(game / "Assets")) fs::create_directory_symlink(game / "Assets", fs::path(dir) / "Assets");
    // The dictionary is copied while Assets is only linked, so changes the run makes to Orvalis.db
    // stay in the run folder.
    if (dictionary && fs::exists(game / "Orvalis.db")) fs::copy_file(game / "Orvalis.db", fs::path(dir) / "Orvalis.db");
}

ReplayResult run_replay(const std::string& dir, const std::vector<std::string>& args, const std::string& input_script)
{
    const std::string trace = dir + "/trace.jsonl";
    const std::string errors = dir + "/replay-errors.txt";
    std::string command = quoted(ORVALIS_REPLAY_PATH) + " --dir " + quoted(dir) + " --trace " + quoted(trace);
    if (!input_script.empty()) {
        const std::string script = dir + "/input.txt";
        write_file(script, input_script);
        command += " --input " + quoted(script);
    }
    for (const std::string& arg : args) command += " " + quoted(arg);
    command += " 2>" + quoted(errors);

    ReplayResult result{};
    const int status = std::system(command.c_str());
    // -1000 marks a run that did not exit normally; the signed char cast turns status 255 into -1.
    result.exit_code = WIFEXITED(status) ? static_cast<signed char>(WEXITSTATUS(status)) : -1000;
    std::ifstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        // Blank lines are skipped, and a missing trace file gives no frames.
        if (!line.empty()) result.frames.push_back(nlohmann::json::parse(line));
    }
    result.errors = read_file(errors);
    return result;
}

std::string read_file(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
}
