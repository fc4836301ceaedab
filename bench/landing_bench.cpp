// The cost of the worst landing step on the built dictionary, against the
// 33.3 ms of a frame, and of one dictionary lookup.
//
// The worst step is a landed square whose four blocks stand where the row and
// column runs through them are longest (rows 5-6, columns 3-4 of a full
// board), none of them a word: 42 + 43 + 41 + 42 = 168 lookups. No piece
// reaches the bound of 4 x 43 = 172 (it would need four blocks in the one
// worst cell), so that bound is measured too, as four searches through that
// cell.
//
// Each figure is taken on the connection the game opens (open_dictionary, in
// the game folder) and, beside it, on a plain open of the same file, whose
// every statement takes and drops the file lock: what holding the lock for
// the run saves. Each benchmark opens its own connection and closes it, so
// that a lock one of them holds never speeds up the other.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/board.h"
#include "core/dictionary.h"
#include "core/play_rules.h"
#include "core/word_search.h"
#include "shell/frame_loop.h"

namespace {

constexpr double FRAME_MS = 1000.0 / 30.0;
constexpr int32_t FILLER = 44;  // を: no key holds a run of it

enum Opening {
    GAME_OPEN,           // the game's own open, lock kept for the run
    LOCK_PER_STATEMENT,  // sqlite3_open16 alone
};

// The built dictionary, opened from the game folder for one benchmark run.
struct BuiltDictionary {
    sqlite3* connection = nullptr;

    explicit BuiltDictionary(Opening opening)
    {
        if (chdir(ORVALIS_GAME_DIR) != 0 || access("Orvalis.db", R_OK) != 0) {
            std::fprintf(stderr, "no dictionary in %s\n", ORVALIS_GAME_DIR);
            std::exit(1);
        }
        if (opening == GAME_OPEN) {
            GameState state{};
            open_dictionary(state);
            connection = state.dictionary_connection;
        } else {
            sqlite3_open16(u"Orvalis.db", &connection);
        }
    }
    ~BuiltDictionary() { sqlite3_close(connection); }
    BuiltDictionary(const BuiltDictionary&) = delete;
    BuiltDictionary& operator=(const BuiltDictionary&) = delete;
};

int count_lookups(unsigned, void* context, void*, void*)
{
    ++*static_cast<int*>(context);
    return 0;
}

// A full board with a square-shaped gap at rows 5-6, columns 3-4, and a
// landed square of the filler letter in it.
std::unique_ptr<GameState> worst_landing_state(sqlite3* dictionary)
{
    auto state = std::make_unique<GameState>();
    for (int32_t& c : state->board.cells) c = FILLER;
    for (int32_t& c : state->piece.cells) c = EMPTY_CELL;
    const int gap[][2] = {{5, 3}, {5, 4}, {6, 3}, {6, 4}};
    for (const auto& cell : gap) state->board.cells[cell[0] * BOARD_COLUMNS + cell[1]] = EMPTY_CELL;
    for (int element : SHAPE_BLOCKS[1]) state->piece.cells[element] = FILLER;
    state->placement = PiecePlacement{2, 4, 1, PIECE_LANDED};
    state->search_cursor = SearchCursor{3, 0};
    state->play = PlayRecord{PLAY_ACTIVE, 0, 0, 0, 0, MODE_WORD, MUSIC_NORMAL};
    state->move_sound = state->erase_sound = state->rotate_sound = -1;
    state->drop_sound = state->lock_sound = state->announce_voice = -1;
    state->dictionary_connection = dictionary;
    return state;
}

double median(std::vector<double> samples)
{
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// Times each iteration of `body` and reports the median (in ms, or in µs for
// short work) and its share of a frame.
template <typename Setup, typename Body>
void run_timed(benchmark::State& bench, bool microseconds, Setup setup, Body body)
{
    std::vector<double> samples_ms;
    for (auto _ : bench) {
        bench.PauseTiming();
        setup();
        bench.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        body();
        const auto stop = std::chrono::steady_clock::now();
        samples_ms.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
    }
    const double m = median(samples_ms);
    if (microseconds)
        bench.counters["median_us"] = m * 1000.0;
    else
        bench.counters["median_ms"] = m;
    bench.counters["frame_pct"] = 100.0 * m / FRAME_MS;
}

void BM_WorstLandingStep(benchmark::State& bench, Opening opening)
{
    const BuiltDictionary dictionary(opening);
    const std::unique_ptr<GameState> start = worst_landing_state(dictionary.connection);
    auto state = std::make_unique<GameState>(*start);

    int lookups = 0;
    sqlite3_trace_v2(dictionary.connection, SQLITE_TRACE_STMT, count_lookups, &lookups);
    landing_step(*state);
    sqlite3_trace_v2(dictionary.connection, 0, nullptr, nullptr);
    if (state->placement.state != PIECE_NONE) {
        bench.SkipWithError("the worst piece found a word: it must lock without one");
        return;
    }

    run_timed(bench, false, [&] { *state = *start; }, [&] { landing_step(*state); });
    bench.counters["lookups"] = lookups;
}
BENCHMARK_CAPTURE(BM_WorstLandingStep, lock_per_statement, LOCK_PER_STATEMENT)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WorstLandingStep, game_open, GAME_OPEN)->Unit(benchmark::kMillisecond);

void BM_FourWorstPivots(benchmark::State& bench, Opening opening)
{
    const BuiltDictionary dictionary(opening);
    const std::unique_ptr<GameState> start = worst_landing_state(dictionary.connection);
    auto state = std::make_unique<GameState>(*start);
    auto four_searches = [&] {
        for (int i = 0; i < 4; ++i)
            benchmark::DoNotOptimize(find_and_erase_word(state->piece, state->board, state->placement,
                                                         state->dictionary_connection, 2, 2));
    };
    int lookups = 0;
    sqlite3_trace_v2(dictionary.connection, SQLITE_TRACE_STMT, count_lookups, &lookups);
    four_searches();
    sqlite3_trace_v2(dictionary.connection, 0, nullptr, nullptr);

    run_timed(bench, false, [&] { *state = *start; }, four_searches);
    bench.counters["lookups"] = lookups;
}
BENCHMARK_CAPTURE(BM_FourWorstPivots, lock_per_statement, LOCK_PER_STATEMENT)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FourWorstPivots, game_open, GAME_OPEN)->Unit(benchmark::kMillisecond);

void BM_OneLookup(benchmark::State& bench, Opening opening, const char16_t* reading)
{
    const BuiltDictionary dictionary(opening);
    run_timed(bench, true, [] {}, [&] { benchmark::DoNotOptimize(lookup_written_form(dictionary.connection, reading)); });
}
BENCHMARK_CAPTURE(BM_OneLookup, hit_lock_per_statement, LOCK_PER_STATEMENT, u"さくら")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_OneLookup, hit_game_open, GAME_OPEN, u"さくら")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_OneLookup, miss_lock_per_statement, LOCK_PER_STATEMENT, u"をををを")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_OneLookup, miss_game_open, GAME_OPEN, u"をををを")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
