// The play screen's work per frame at its heaviest: every board cell full,
// a piece over it and a word beside it, so every font size change of the
// frame happens. Drawn on the headless platform (dummy video driver, software
// renderer) over the built game's artwork when there is one, else over the
// flat fixture. Prints the median and the 99th percentile and their share of
// the 33.3 ms a frame has.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/text16.h"
#include "shell/frame_loop.h"
#include "shell/play_screen.h"
#include "tests/play_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr double FRAME_MS = 1000.0 / 30.0;
constexpr int SAMPLES = 900;  // thirty seconds of play

GameState bench_state;
bool ready = false;
const char* artwork = "none";
double first_frame_ms = 0;

bool set_up()
{
    const fs::path dir = fs::temp_directory_path() / ("orvalis-play-screen-bench-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path game_assets = fs::path(ORVALIS_GAME_DIR) / "Assets";
    if (fs::exists(game_assets / "Image" / "GameUIMap.png")) {
        fs::create_directory_symlink(game_assets, dir / "Assets");
        artwork = "the built game's";
    } else {
        if (!play_fixture::write_fixture_game(dir.string(), false)) return false;
        artwork = "the flat fixture";
    }
    if (chdir(dir.c_str()) != 0) return false;
    if (!play_fixture::start_headless_platform()) return false;

    GameState& state = bench_state;
    init_game_state(state);
    state.game_ui_map = load_image(u"Assets\\Image\\GameUIMap.png", 0);
    state.game_ui = load_image(u"Assets\\Image\\GameUI.png", 0);
    const char16_t* backgrounds[6] = {
        u"Assets\\Image\\Background\\0.png", u"Assets\\Image\\Background\\1.png",
        u"Assets\\Image\\Background\\2.png", u"Assets\\Image\\Background\\3.png",
        u"Assets\\Image\\Background\\4.png", u"Assets\\Image\\Background\\5.png",
    };
    for (int i = 0; i < 6; ++i) state.play_backgrounds[i] = load_image(backgrounds[i], 0);

    state.play = PlayRecord{PLAY_ACTIVE, 123456, 262, 54321, 2, MODE_WORD, MUSIC_DANGER};
    for (int i = 0; i < BOARD_CELLS; ++i) state.board.cells[i] = i % LETTER_COUNT;
    for (int32_t& cell : state.piece.cells) cell = EMPTY_CELL;
    // A T piece over the board's top rows.
    state.piece.cells[4 + 0] = 10;
    state.piece.cells[4 + 1] = 11;
    state.piece.cells[4 + 2] = 12;
    state.piece.cells[8 + 1] = 13;
    state.placement = PiecePlacement{1, 0, 2, PIECE_FALLING};
    state.displayed_word.length = 4;
    text16_copy(state.displayed_word.key_reading, READING_UNITS, u"おるばりす");
    text16_copy(state.displayed_word.display_reading, READING_UNITS, u"こくさいれんごう");
    text16_copy(state.displayed_word.written_form, WRITTEN_FORM_UNITS, u"国際連合");
    if (state.game_ui_map < 0) return false;

    // The first frame renders the letters' glyphs for the first time; the
    // figures below are for the frames after it, as in play.
    const auto start = std::chrono::steady_clock::now();
    clear_drawing_target();
    draw_play_screen(state);
    present_frame();
    first_frame_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return true;
}

void report(benchmark::State& state, std::vector<double>& ms, const char* what)
{
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    const double p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    const double worst = ms.back();
    state.counters["median_ms"] = median;
    state.counters["p99_ms"] = p99;
    state.counters["p99_frame_pct"] = 100.0 * p99 / FRAME_MS;
    std::printf("play screen, %s, over %s artwork, %zu frames: median %.3f ms (%.1f%% of a frame), "
                "99th percentile %.3f ms (%.1f%% of a frame), slowest %.3f ms\n",
                what, artwork, ms.size(), median, 100.0 * median / FRAME_MS, p99, 100.0 * p99 / FRAME_MS, worst);
}

enum Work { DRAW_AND_PRESENT, PRESENT_ONLY };

template <Work What>
void BM_PlayScreenFrame(benchmark::State& state)
{
    if (!ready) {
        state.SkipWithError("the headless platform or the play sheet did not load");
        return;
    }
    std::vector<double> ms;
    ms.reserve(SAMPLES);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        clear_drawing_target();
        if (What != PRESENT_ONLY) draw_play_screen(bench_state);
        // The renderer queues its work until the present, so the present
        // belongs to every sample.
        present_frame();
        const auto end = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    const char* names[] = {"clear, draw and present: the frame's work", "clear and present, nothing drawn"};
    report(state, ms, names[What]);
}

BENCHMARK(BM_PlayScreenFrame<DRAW_AND_PRESENT>)
    ->Name("play_screen/draw_and_present")
    ->Iterations(SAMPLES)
    ->Unit(benchmark::kMillisecond);
// The platform's own share of a frame: clearing and presenting the screen.
BENCHMARK(BM_PlayScreenFrame<PRESENT_ONLY>)
    ->Name("play_screen/present_only")
    ->Iterations(SAMPLES)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    ready = set_up();
    if (ready) std::printf("play screen, first frame over %s artwork: %.3f ms\n", artwork, first_frame_ms);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    stop_platform();
    return 0;
}
