// Text drawing on the headless software renderer with the play screen's
// per-frame size changes (30 for the letters, 34 and 18 for the word texts);
// decoding one of the game's tunes.
#include <SDL_mixer.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "platform/platform_internal.h"
#include "platform/platform_text_internal.h"
#include "platform/replay_hooks.h"

namespace {

const char16_t* const LETTERS[] = {u"あ", u"い", u"う", u"え", u"お", u"か", u"き", u"く"};

// The renderer queues draws until a present (or a target change) runs them,
// so every benchmark presents as a frame would: after about 66 calls.
constexpr int PATTERNS_PER_FRAME = 22;

// One frame's text groups: a letter at 30, the written form at 34, the
// reading at 18; time per draw_text call, the presents' share included.
void BM_DrawTextSizePattern(benchmark::State& state)
{
    set_text_font_face(u"ＭＳ ゴシック", -1);
    set_text_font_style(34);
    const int white = pack_colour(255, 255, 255);
    int frame = 0;
    for (auto _ : state) {
        set_text_font_size(30);
        draw_text(100, 100, LETTERS[frame % 8], white, 0);
        set_text_font_size(34);
        draw_text(400, 200, u"日本語", white, 0);
        set_text_font_size(18);
        draw_text(400, 250, u"にほんご", white, 0);
        frame += 1;
        if (frame % PATTERNS_PER_FRAME == 0) present_frame();
    }
    state.SetItemsProcessed(state.iterations() * 3);
    state.counters["ns_per_call"] =
        benchmark::Counter(static_cast<double>(state.iterations() * 3), benchmark::Counter::kIsRate |
                                                                            benchmark::Counter::kInvert);
}
BENCHMARK(BM_DrawTextSizePattern)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// The same calls when every text is new (a cache miss each time): what the
// cache saves.
void BM_DrawTextUncached(benchmark::State& state)
{
    set_text_font_face(u"ＭＳ ゴシック", -1);
    const int white = pack_colour(255, 255, 255);
    int counter = 0;
    const int sizes[] = {30, 34, 18};
    for (auto _ : state) {
        set_text_font_size(sizes[counter % 3]);
        const std::u16string text = u"あい" + std::u16string(1, static_cast<char16_t>(u'0' + counter % 10)) +
                                    std::u16string(1, static_cast<char16_t>(0x3041 + (counter / 10) % 80));
        draw_text(100, 100, text.c_str(), white, 0);
        counter += 1;
        if (counter % (3 * PATTERNS_PER_FRAME) == 0) present_frame();
    }
    state.counters["ns_per_call"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate |
                                                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_DrawTextUncached)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// A frame without text: the clear and the present alone.
void BM_ClearAndPresent(benchmark::State& state)
{
    for (auto _ : state) {
        clear_drawing_target();
        present_frame();
    }
}
BENCHMARK(BM_ClearAndPresent)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// A whole play frame's text: 64 letters at 30, two word texts, the present.
void BM_PlayFrameText(benchmark::State& state)
{
    set_text_font_face(u"ＭＳ ゴシック", -1);
    const int grey = pack_colour(128, 128, 128);
    for (auto _ : state) {
        clear_drawing_target();
        set_text_font_size(30);
        for (int i = 0; i < 64; ++i) draw_text(40 * (i % 8), 40 * (i / 8), LETTERS[i % 8], grey, 0);
        set_text_font_size(34);
        draw_text(400, 200, u"日本語", grey, 0);
        set_text_font_size(18);
        draw_text(400, 250, u"にほんご", grey, 0);
        present_frame();
    }
}
BENCHMARK(BM_PlayFrameText)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// A 32-second tune decoded on a thread of its own, by the mixer's loader
// (argument 0) or by the platform's (1), while this thread calls the mixer
// as the drawing thread does: the longest of those calls is what a frame
// could wait, and what the mixer's own thread waits to play sound.
void BM_DecodeTune(benchmark::State& state)
{
    const std::string tune = (std::filesystem::path(ORVALIS_GAME_DIR) / "Assets" / "Music" / "2.mp3").string();
    if (!platform_internal::sound_is_open() || !std::filesystem::exists(tune)) {
        state.SkipWithError("no sound device, or no built tune");
        return;
    }
    using Clock = std::chrono::steady_clock;
    double longest_call_ms = 0;
    for (auto _ : state) {
        std::atomic<bool> done{false};
        std::thread decoder([&] {
            Mix_Chunk* chunk = state.range(0) == 0 ? Mix_LoadWAV(tune.c_str()) : platform_internal::decode_sound(tune);
            Mix_FreeChunk(chunk);
            done = true;
        });
        while (!done) {
            const Clock::time_point before = Clock::now();
            Mix_HaltChannel(-1);
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - before).count();
            longest_call_ms = std::max(longest_call_ms, ms);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        decoder.join();
    }
    state.counters["longest_mixer_call_ms"] = longest_call_ms;
}
BENCHMARK(BM_DecodeTune)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    ReplayConfig config{};
    config.seed = 0;
    config.stop_after_frames = -1;
    replay_configure(config);
    if (start_platform() != 0) {
        std::fprintf(stderr, "platform did not start\n");
        return 1;
    }
    // Opening the font files is start-up work, not a draw's: done once here.
    set_text_font_face(u"ＭＳ ゴシック", -1);
    for (const int size : {30, 34, 18}) {
        set_text_font_size(size);
        measure_text_width(u"あ", -1, 0);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const platform_internal::TextCacheCounters counters = platform_internal::text_cache_counters();
    std::printf("text cache: %llu hits, %llu renders\n", static_cast<unsigned long long>(counters.hits),
                static_cast<unsigned long long>(counters.renders));
    benchmark::Shutdown();
    stop_platform();
    return 0;
}
