// What the benchmarks that run the real game in-process share: a run folder
// laid out like the game folder, and percentiles of measured frame times.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

// Enters a fresh folder holding links to the built game's Assets/ and a copy
// of its dictionary (each only when the game folder has it); leave_run_folder
// goes back and removes it.
inline std::filesystem::path enter_run_folder(const std::string& name)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("orvalis-bench-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path game = ORVALIS_GAME_DIR;
    if (fs::exists(game / "Assets")) fs::create_directory_symlink(game / "Assets", dir / "Assets");
    if (fs::exists(game / "Orvalis.db")) fs::copy_file(game / "Orvalis.db", dir / "Orvalis.db");
    const fs::path here = fs::current_path();
    fs::current_path(dir);
    return here;
}

inline void leave_run_folder(const std::filesystem::path& back)
{
    const std::filesystem::path dir = std::filesystem::current_path();
    std::filesystem::current_path(back);
    std::filesystem::remove_all(dir);
}

// The value below which `share` of the values lie (nearest rank).
inline double percentile(std::vector<double> values, double share)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(share * static_cast<double>(values.size() - 1))];
}
