// Work time of a frame, scene by scene, against the 33.3 ms that a frame has:
// a whole attract cycle without input (logo, title, demonstration, ranking:
// 1,475 frames); a game played as a player plays one, from the title through
// the difficulty menu to its end, the name entry and the ranking that follows
// it; and the quickest way into play, Space on the logo at once and on the
// menu at once. The real game runs in-process on the headless platform; a
// frame's work is from its pump to its first present, without the pacing's
// sleep. Every frame counts, each screen's entry frame among them.
//
// The first seconds of each run keep the game's own pace in real time: the
// platform decodes the pictures and sounds on a thread of its own meanwhile,
// as it does while the real logo is shown. After that the run goes flat out.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <thread>
#include <vector>

#include "bench/support/bench_run.h"
#include "platform/replay_hooks.h"
#include "shell/frame_loop.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double FRAME_BUDGET_US = 1000000.0 / 30.0;
constexpr int ATTRACT_CYCLE_FRAMES = 1475;
constexpr int GAME_FRAME_LIMIT = 40000;
constexpr int REAL_TIME_FRAMES = 150;      // the logo's 121 frames and a little more
constexpr int32_t TITLE_CONFIRM_FRAME = 60;
constexpr int32_t MENU_CONFIRM_FRAME = 30;
constexpr int QUICK_PLAY_FRAMES = 300;     // the quick run stops this far into play

const char* scene_name(int32_t scene)
{
    switch (scene) {
    case SCENE_LOGO: return "logo";
    case SCENE_TITLE: return "title";
    case SCENE_DIFFICULTY: return "difficulty";
    case SCENE_DEMO: return "demonstration";
    case SCENE_RANKING: return "ranking";
    case SCENE_PLAY_SETUP: return "play set-up";
    case SCENE_PLAY: return "play";
    case SCENE_RANKING_RESULT: return "ranking after entry";
    case SCENE_NAME_ENTRY: return "name entry";
    default: return "other";
    }
}

enum Route { ROUTE_ATTRACT, ROUTE_PLAYER, ROUTE_QUICK };

struct SceneTimes {
    Route route = ROUTE_ATTRACT;
    int32_t scene_running = SCENE_LOGO;  // the scene whose handler runs in the next frame
    int32_t frames_in_scene = 0;         // frames of that scene already run
    int frames = 0;
    int play_frames = 0;
    bool close = false;
    Clock::time_point first_present;
    std::map<int32_t, std::vector<double>> work_us;
    double worst_us = 0;
    int32_t worst_scene = -1;
    int worst_frame = -1;
};

// The player confirms on the title (after the whole logo) and on the menu,
// drops and turns pieces and steers them now and then, and confirms the name
// entry's symbols; the quick run confirms on the logo's first frame that
// takes input and on the menu's. The attract run touches nothing.
void player_input(int frame, ReplayInput* input, void* context)
{
    const SceneTimes& times = *static_cast<const SceneTimes*>(context);
    *input = ReplayInput{};
    if (times.route == ROUTE_ATTRACT) return;
    input->close = times.close;
    const int32_t scene = times.scene_running;
    const int32_t at = times.frames_in_scene;
    if (times.route == ROUTE_QUICK) {
        input->keys[KEY_SPACE] = (scene == SCENE_LOGO || scene == SCENE_DIFFICULTY) && at == 1;
    } else {
        input->keys[KEY_SPACE] = (scene == SCENE_TITLE && at == TITLE_CONFIRM_FRAME) ||
                                 (scene == SCENE_DIFFICULTY && at == MENU_CONFIRM_FRAME);
    }
    if (scene == SCENE_NAME_ENTRY) {
        input->keys[KEY_SPACE] = frame % 12 == 0;
        return;
    }
    if (scene != SCENE_PLAY) return;
    input->keys[KEY_DOWN] = frame % 4 == 0;
    input->keys[KEY_Z] = frame % 37 == 0;
    input->keys[KEY_LEFT] = frame % 53 == 0;
    input->keys[KEY_RIGHT] = frame % 71 == 0;
}

void note_first_present(GameState&, void* context)
{
    static_cast<SceneTimes*>(context)->first_present = Clock::now();
}

void record_frame(const GameState& state, void* context)
{
    SceneTimes& times = *static_cast<SceneTimes*>(context);
    const double us = static_cast<double>(replay_frame_work_us());
    times.work_us[times.scene_running].push_back(us);
    if (us > times.worst_us) {
        times.worst_us = us;
        times.worst_scene = times.scene_running;
        times.worst_frame = times.frames;
    }
    times.frames += 1;
    if (times.scene_running == SCENE_PLAY) times.play_frames += 1;
    if (times.route == ROUTE_PLAYER && times.scene_running == SCENE_RANKING_RESULT && state.scene == SCENE_LOGO) {
        times.close = true;
    }
    if (times.route == ROUTE_QUICK && times.play_frames >= QUICK_PLAY_FRAMES) times.close = true;
    times.frames_in_scene = state.scene == times.scene_running ? times.frames_in_scene + 1 : 0;
    times.scene_running = state.scene;
    // The game's pace: frame n ends n thirtieths of a second after the first present.
    if (times.frames <= REAL_TIME_FRAMES) {
        std::this_thread::sleep_until(times.first_present + std::chrono::microseconds(static_cast<int64_t>(
                                                                 times.frames * FRAME_BUDGET_US)));
    }
}

SceneTimes run(Route route)
{
    const char* const FOLDERS[] = {"attract", "game", "quick"};
    const std::filesystem::path back = enter_run_folder(FOLDERS[route]);
    SceneTimes times;
    times.route = route;
    const int frames = route == ROUTE_ATTRACT ? ATTRACT_CYCLE_FRAMES : GAME_FRAME_LIMIT;
    replay_configure(ReplayConfig{1, false, frames, player_input, &times});
    game_main_with_hooks(FrameHooks{note_first_present, record_frame, &times});
    leave_run_folder(back);
    return times;
}

void report(benchmark::State& state, const char* title, const SceneTimes& times)
{
    std::printf("%s: frame work by scene (budget %.1f ms a frame)\n", title, FRAME_BUDGET_US / 1000.0);
    std::printf("  %-20s %7s %10s %8s %10s %8s %10s\n", "scene", "frames", "median ms", "share", "p99 ms", "share",
                "max ms");
    for (const auto& [scene, values] : times.work_us) {
        const double median = percentile(values, 0.5);
        const double p99 = percentile(values, 0.99);
        const double max = percentile(values, 1.0);
        std::printf("  %-20s %7zu %10.2f %7.1f%% %10.2f %7.1f%% %10.2f\n", scene_name(scene), values.size(),
                    median / 1000.0, median / FRAME_BUDGET_US * 100.0, p99 / 1000.0, p99 / FRAME_BUDGET_US * 100.0,
                    max / 1000.0);
        std::string name = scene_name(scene);
        for (char& c : name) c = c == ' ' || c == '-' ? '_' : c;
        state.counters[name + "_p99_pct"] = p99 / FRAME_BUDGET_US * 100.0;
        state.counters[name + "_max_pct"] = max / FRAME_BUDGET_US * 100.0;
    }
    std::printf("  longest frame: %.2f ms (%s, frame %d of %d)\n", times.worst_us / 1000.0,
                scene_name(times.worst_scene), times.worst_frame, times.frames);
}

void BM_AttractCycleFrameWork(benchmark::State& state)
{
    SceneTimes times;
    for (auto _ : state) times = run(ROUTE_ATTRACT);
    report(state, "attract cycle", times);
}
BENCHMARK(BM_AttractCycleFrameWork)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PlayedGameFrameWork(benchmark::State& state)
{
    SceneTimes times;
    for (auto _ : state) times = run(ROUTE_PLAYER);
    report(state, "a game from the title to its end, name entry and ranking", times);
}
BENCHMARK(BM_PlayedGameFrameWork)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_QuickestWayIntoPlayFrameWork(benchmark::State& state)
{
    SceneTimes times;
    for (auto _ : state) times = run(ROUTE_QUICK);
    report(state, "Space on the logo at once and on the menu at once, 300 frames of play", times);
}
BENCHMARK(BM_QuickestWayIntoPlayFrameWork)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
