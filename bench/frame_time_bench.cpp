// Work time of a frame, scene by scene, against the 33.3 ms that a frame has:
// a whole attract cycle without input (logo, title, demonstration, ranking:
// 1,475 frames), and a game played to its end through the name entry and the
// ranking that follows it. The real game runs in-process on the headless
// platform; a frame's work is from its pump to its first present, without
// the pacing's sleep.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <vector>

#include "bench/support/bench_run.h"
#include "platform/replay_hooks.h"
#include "shell/frame_loop.h"

namespace {

constexpr double FRAME_BUDGET_US = 1000000.0 / 30.0;
constexpr int ATTRACT_CYCLE_FRAMES = 1475;
constexpr int GAME_FRAME_LIMIT = 40000;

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

struct SceneTimes {
    bool play_game = false;
    int32_t scene_running = SCENE_LOGO;  // the scene whose handler runs in the next frame
    bool game_left = false;              // the game has come back to the logo: close
    std::map<int32_t, std::vector<double>> work_us;
};

// A player who drops and turns pieces and steers them now and then, and
// confirms the name entry's symbols; the attract run touches nothing.
void player_input(int frame, ReplayInput* input, void* context)
{
    const SceneTimes& times = *static_cast<const SceneTimes*>(context);
    *input = ReplayInput{};
    if (!times.play_game) return;
    input->close = times.game_left;
    if (times.scene_running == SCENE_NAME_ENTRY) {
        input->keys[KEY_SPACE] = frame % 12 == 0;
        return;
    }
    input->keys[KEY_DOWN] = frame % 4 == 0;
    input->keys[KEY_Z] = frame % 37 == 0;
    input->keys[KEY_LEFT] = frame % 53 == 0;
    input->keys[KEY_RIGHT] = frame % 71 == 0;
}

void start_game(GameState& state, void* context)
{
    const SceneTimes& times = *static_cast<const SceneTimes*>(context);
    if (!times.play_game) return;
    state.difficulty = 0;
    change_scene(state, SCENE_PLAY_SETUP);
    static_cast<SceneTimes*>(context)->scene_running = SCENE_PLAY_SETUP;
}

void record_frame(const GameState& state, void* context)
{
    SceneTimes& times = *static_cast<SceneTimes*>(context);
    times.work_us[times.scene_running].push_back(static_cast<double>(replay_frame_work_us()));
    if (times.scene_running == SCENE_RANKING_RESULT && state.scene == SCENE_LOGO) times.game_left = true;
    times.scene_running = state.scene;
}

SceneTimes run(bool play_game)
{
    const std::filesystem::path back = enter_run_folder(play_game ? "game" : "attract");
    SceneTimes times;
    times.play_game = play_game;
    replay_configure(ReplayConfig{1, false, play_game ? GAME_FRAME_LIMIT : ATTRACT_CYCLE_FRAMES, player_input, &times});
    game_main_with_hooks(FrameHooks{start_game, record_frame, &times});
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
    }
}

void BM_AttractCycleFrameWork(benchmark::State& state)
{
    SceneTimes times;
    for (auto _ : state) times = run(false);
    report(state, "attract cycle", times);
}
BENCHMARK(BM_AttractCycleFrameWork)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PlayedGameFrameWork(benchmark::State& state)
{
    SceneTimes times;
    for (auto _ : state) times = run(true);
    report(state, "a game to its end, name entry and ranking", times);
}
BENCHMARK(BM_PlayedGameFrameWork)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
