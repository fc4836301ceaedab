// Every screen loads its images and sounds again on entry; over a long run
// that must not pile up. The peak resident memory of a 200,000-frame replay
// (dozens of games, name entries and attract cycles) stays within 5 MB of a
// 5,000-frame one driven by the same input script.
//
// Resident memory means nothing under AddressSanitizer (its shadow memory and
// quarantine grow by design), so the sanitizer build skips this.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "core/game_state.h"
#include "support/child_process.h"
#include "support/random_input.h"
#include "support/replay_run.h"

#if defined(__SANITIZE_ADDRESS__)
#define MEMORY_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MEMORY_SANITIZED 1
#endif
#endif

namespace {

constexpr int SHORT_FRAMES = 5000;
constexpr int LONG_FRAMES = 200000;
constexpr long ALLOWED_GROWTH_KB = 5 * 1024;
constexpr int RANDOM_FROM_FRAME = 4200;

// The short run must have met every screen once, so that what the long run
// adds is what piles up, not what a first visit loads: a whole attract cycle,
// then a game at the hardest level with every piece dropped, its name entry
// with Right held through the whole alphabet (every symbol's text drawn once)
// and the ranking after it; random play follows.
std::string tour_of_every_screen()
{
    std::string script = "1500 1500 SPACE\n1510 1510 DOWN\n1516 1516 DOWN\n1530 1530 SPACE\n2700 2830 RIGHT\n";
    for (int frame = 1600; frame < 3700; frame += 2) script += std::to_string(frame) + " " + std::to_string(frame) + " DOWN\n";
    for (int frame = 3301; frame < 3950; frame += 16) script += std::to_string(frame) + " " + std::to_string(frame) + " SPACE\n";
    return script;
}

struct RunMemory {
    ChildEnd end;
    int games = 0;
    int name_entries = 0;
    int attract_cycles = 0;
    int frames = 0;
    double seconds = 0;
};

// The scene number of a trace line, found without parsing the whole line.
int scene_of(const std::string& line)
{
    const size_t at = line.find("\"scene\":");
    return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + 8);
}

RunMemory run_for(int frames, const std::string& name, const RandomInputPlan& plan, uint32_t seed)
{
    const std::string dir = make_run_folder(name);
    link_game_files(dir, true, true);
    write_file(dir + "/input.txt", tour_of_every_screen() + plan.script);
    ChildOptions options;
    options.capture_stdout = true;
    options.stderr_path = dir + "/errors.txt";
    const auto started = std::chrono::steady_clock::now();
    Child tool = start_child({ORVALIS_REPLAY_PATH, "--dir", dir, "--frames", std::to_string(frames), "--seed",
                              std::to_string(seed), "--pad", "--input", dir + "/input.txt", "--trace", "/dev/stdout"},
                             options);
    RunMemory run;
    int previous = -1;
    for (std::string line; read_child_line(tool, line);) {
        const int scene = scene_of(line);
        if (scene == SCENE_PLAY && previous == SCENE_PLAY_SETUP) ++run.games;
        if (scene == SCENE_NAME_ENTRY && previous == SCENE_PLAY) ++run.name_entries;
        if (scene == SCENE_LOGO && previous == SCENE_RANKING) ++run.attract_cycles;
        previous = scene;
        ++run.frames;
    }
    run.end = wait_child(tool);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_TRUE(run.end.exited && run.end.exit_code == 0) << read_file(dir + "/errors.txt");
    return run;
}

TEST(Memory, A200000FrameRunPeaksWithin5MBOfA5000FrameRun)
{
#ifdef MEMORY_SANITIZED
    GTEST_SKIP() << "resident memory is not meaningful under AddressSanitizer";
#endif
    const uint32_t seed = 4242;
    // One script for both runs: the short run reads the whole of it too, so
    // the script's own memory weighs the same in both.
    const RandomInputPlan plan = make_random_input(seed, LONG_FRAMES, 40, RANDOM_FROM_FRAME);
    const RunMemory short_run = run_for(SHORT_FRAMES, "memory-short", plan, seed);
    const RunMemory long_run = run_for(LONG_FRAMES, "memory-long", plan, seed);

    EXPECT_EQ(short_run.frames, SHORT_FRAMES);
    EXPECT_GE(short_run.name_entries, 1) << "the short run's tour must reach the name entry";
    EXPECT_GE(short_run.attract_cycles, 1);
    EXPECT_EQ(long_run.frames, LONG_FRAMES);
    EXPECT_GE(long_run.games, 10) << "the long run must replay many games";
    EXPECT_GE(long_run.name_entries, 3);
    const long growth_kb = long_run.end.peak_rss_kb - short_run.end.peak_rss_kb;
    EXPECT_LE(growth_kb, ALLOWED_GROWTH_KB);
    std::printf("peak resident memory: %d frames %ld KB, %d frames %ld KB (%+ld KB); the long run: %d games, "
                "%d name entries, %d attract cycles, %.0f s\n",
                SHORT_FRAMES, short_run.end.peak_rss_kb, LONG_FRAMES, long_run.end.peak_rss_kb, growth_kb,
                long_run.games, long_run.name_entries, long_run.attract_cycles, long_run.seconds);
}

}  // namespace
