// Start-up to the first present, and the work of an idle frame (the loop
// with a scene that draws nothing), on the headless platform.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/support/bench_run.h"
#include "support/child_process.h"
#include "platform/replay_hooks.h"
#include "shell/frame_loop.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Measure {
    Clock::time_point started;
    double startup_us = 0;
    int32_t idle_scene = -1;
    std::vector<double> frame_us;
};

void no_input(int, ReplayInput* input, void*)
{
    *input = ReplayInput{};
}

void before_loop(GameState& state, void* context)
{
    Measure& measure = *static_cast<Measure*>(context);
    measure.startup_us = std::chrono::duration<double, std::micro>(Clock::now() - measure.started).count();
    if (measure.idle_scene >= 0) state.scene = measure.idle_scene;
}

void after_frame(const GameState&, void* context)
{
    static_cast<Measure*>(context)->frame_us.push_back(static_cast<double>(replay_frame_work_us()));
}

Measure run_game(int frames, int32_t idle_scene)
{
    const std::filesystem::path back = enter_run_folder("spine");

    Measure measure;
    measure.idle_scene = idle_scene;
    replay_configure(ReplayConfig{0, false, frames, no_input, nullptr});
    measure.started = Clock::now();
    game_main_with_hooks(FrameHooks{before_loop, after_frame, &measure});

    leave_run_folder(back);
    return measure;
}

constexpr const char* ONE_STARTUP = "--one-startup";

// A player's start is always the first in its process: a start after others
// in one process finds the heap, the libraries' first-call work and the
// file cache already warm. Each start is measured in a process of its own,
// this program run again; -1 when that run failed.
double startup_in_own_process_us()
{
    int exit_code = -1;
    const std::string out = run_and_capture({"/proc/self/exe", ONE_STARTUP}, &exit_code);
    if (exit_code != 0 || out.empty()) return -1;
    return std::strtod(out.c_str(), nullptr);
}

void BM_StartupToFirstPresent(benchmark::State& state)
{
    std::vector<double> startups;
    for (auto _ : state) {
        const double us = startup_in_own_process_us();
        if (us < 0) {
            state.SkipWithError("the start in a process of its own failed");
            return;
        }
        startups.push_back(us);
    }
    state.counters["median_ms"] = percentile(startups, 0.5) / 1000.0;
    state.counters["min_ms"] = percentile(startups, 0.0) / 1000.0;
    state.counters["max_ms"] = percentile(startups, 1.0) / 1000.0;
}
BENCHMARK(BM_StartupToFirstPresent)->Iterations(9)->Unit(benchmark::kMillisecond);

void BM_IdleFrameWork(benchmark::State& state)
{
    Measure measure;
    for (auto _ : state) measure = run_game(3000, 99);
    state.counters["median_us"] = percentile(measure.frame_us, 0.5);
    state.counters["p99_us"] = percentile(measure.frame_us, 0.99);
    state.counters["p99_share_of_frame_pct"] = percentile(measure.frame_us, 0.99) / 33333.0 * 100.0;
}
BENCHMARK(BM_IdleFrameWork)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], ONE_STARTUP) == 0) {
        std::printf("%.0f\n", run_game(1, -1).startup_us);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
