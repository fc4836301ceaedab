#include "shell/frame_loop.h"

#include <cstdio>
#include <cstring>
#include <sqlite3.h>

#include "core/word_search.h"
#include "platform/platform.h"
#include "shell/hold_counters.h"
#include "shell/ranking.h"
#include "shell/scenes/scenes.h"

namespace {

constexpr int32_t PACING_BLOCK = 30;
constexpr int32_t CLOCK_MASK = 0x7FFFFFFF;

using SceneHandler = void (*)(GameState&);

struct SceneEntry {
    int32_t scene;
    SceneHandler handler;
};

const SceneEntry SCENE_HANDLERS[] = {
    {SCENE_LOGO, run_logo_scene},
    {SCENE_TITLE, run_title_scene},
    {SCENE_DIFFICULTY, run_difficulty_scene},
    {SCENE_DEMO, run_demo_script},
    {SCENE_RANKING, run_ranking_scene},
    {SCENE_PLAY_SETUP, run_play_setup},
    {SCENE_PLAY, run_play_scene},
    {SCENE_RANKING_RESULT, run_ranking_scene},
    {SCENE_NAME_ENTRY, run_name_entry_scene},
};

void make_platform_settings()
{
    set_narrow_text_code_page(65001);
    set_full_screen_scaling_rule(1);
    select_graphics_back_end(1);
    set_window_icon(810);
    set_window_title(u"おるばりす");
    set_window_client_size(720, 480);
    set_screen_mode(720, 480, 32, 60);
    // Only whether the marker opens counts, never what it holds.
    FILE* marker = std::fopen("fullscreen", "r");
    if (marker != nullptr) {
        std::fclose(marker);
        set_window_mode(0);
    } else {
        set_window_mode(1);
    }
}

}  // namespace

void init_game_state(GameState& state)
{
    state = GameState{};
    state.scene = SCENE_LOGO;
    state.scene_frame = -10;
    state.keep_scene_frame = false;
    state.run_flag = true;
    state.dictionary_connection = nullptr;
    state.game_ui_map = -1;
    state.demo_ui_map = -1;
    state.offscreen_surface = -1;
    for (int32_t& cell : state.board.cells) cell = EMPTY_CELL;
    for (int32_t& cell : state.piece.cells) cell = EMPTY_CELL;
    clear_word_match(state.displayed_word);
    for (int32_t& handle : state.play_backgrounds) handle = -1;
    state.game_ui = -1;
    state.music = -1;
    state.danger_music = -1;
    state.move_sound = -1;
    state.erase_sound = -1;
    state.rotate_sound = -1;
    state.drop_sound = -1;
    state.lock_sound = -1;
    state.announce_voice = -1;
    state.go_voice = -1;
}

void open_dictionary(GameState& state)
{
    state.dictionary_connection = nullptr;
    if (sqlite3_open16(u"Orvalis.db", &state.dictionary_connection) != SQLITE_OK) {
        show_console_text(u"SQLITE_OPEN_ERROR");
        return;
    }
    // Keep the lock of the first read for the whole run: every lookup would
    // otherwise take and drop the file lock and read the header again, most
    // of its cost. The game only reads, so what it keeps is a shared lock:
    // other readers still read, and the builder still replaces the file by
    // rename. Not so for a database in WAL mode, which SQLite would hold
    // exclusively: one of those keeps the lock per statement. Neither pragma
    // reports anything, so a missing or foreign file fails at the first
    // lookup as before.
    sqlite3_stmt* mode = nullptr;
    bool write_ahead_log = false;
    if (sqlite3_prepare_v2(state.dictionary_connection, "PRAGMA journal_mode;", -1, &mode, nullptr) == SQLITE_OK &&
        sqlite3_step(mode) == SQLITE_ROW) {
        const unsigned char* name = sqlite3_column_text(mode, 0);
        write_ahead_log = name != nullptr && std::strcmp(reinterpret_cast<const char*>(name), "wal") == 0;
    }
    sqlite3_finalize(mode);
    if (!write_ahead_log)
        sqlite3_exec(state.dictionary_connection, "PRAGMA locking_mode=EXCLUSIVE;", nullptr, nullptr, nullptr);
}

void change_scene(GameState& state, int32_t scene)
{
    state.scene = scene;
    state.scene_frame = -10;
}

void start_frame_pacing(GameState& state)
{
    if (state.pacing_index == 0 || state.pacing_index == PACING_BLOCK) {
        state.pacing_base_time = read_millisecond_clock(0);
        state.pacing_index = 0;
    }
    state.pacing_index += 1;
}

int32_t pacing_wait(int32_t pacing_index, int32_t base_time, int32_t now)
{
    const int32_t elapsed = static_cast<int32_t>((static_cast<uint32_t>(now) - static_cast<uint32_t>(base_time)) & CLOCK_MASK);
    const int32_t target = pacing_index * 1000 / PACING_BLOCK;
    return target - elapsed;
}

void pace_frame(const GameState& state)
{
    const int32_t wait = pacing_wait(state.pacing_index, state.pacing_base_time, read_millisecond_clock(0));
    if (wait > 0) Sleep(wait);
}

void dispatch_scene(GameState& state)
{
    for (const SceneEntry& entry : SCENE_HANDLERS) {
        if (entry.scene == state.scene) {
            entry.handler(state);
            return;
        }
    }
}

FrameResult run_frame(GameState& state)
{
    if (pump_window_messages() != 0) return FRAME_STOPPED;
    if (clear_drawing_target() != 0) return FRAME_STOPPED;
    if (!state.run_flag) return FRAME_STOPPED;
    start_frame_pacing(state);
    update_key_hold_counters(state.hold);
    update_pad_hold_counters(state.hold, state.pad_present);

    state.keep_scene_frame = false;
    dispatch_scene(state);
    if (!state.keep_scene_frame) state.scene_frame += 1;
    if (state.scene == SCENE_PLAY) advance_play_sub_state(state);

    present_frame();
    pace_frame(state);
    // Nothing has been drawn since the first present: both show one picture.
    return present_frame() == 0 ? FRAME_SHOWN : FRAME_SHOWN_LAST;
}

int game_main_with_hooks(const FrameHooks& hooks)
{
    GameState state;
    init_game_state(state);
    load_ranking(state.ranking);
    make_platform_settings();
    if (start_platform() == -1) return -1;

    open_dictionary(state);
    state.game_ui_map = load_image(u"Assets\\Image\\GameUIMap.png", 0);
    state.demo_ui_map = load_image(u"Assets\\Image\\DemoUIMap.png", 0);
    state.offscreen_surface = make_offscreen_surface(720, 480, 0);
    state.pad_present = pad_count() >= 1;

    if (hooks.before_loop != nullptr) hooks.before_loop(state, hooks.context);

    if (present_frame() == 0) {
        for (;;) {
            const FrameResult result = run_frame(state);
            if (result == FRAME_STOPPED) break;
            if (hooks.after_frame != nullptr) hooks.after_frame(state, hooks.context);
            if (result == FRAME_SHOWN_LAST) break;
        }
    }

    stop_platform();
    sqlite3_close(state.dictionary_connection);
    return 0;
}

int game_main()
{
    return game_main_with_hooks(FrameHooks{nullptr, nullptr, nullptr});
}
