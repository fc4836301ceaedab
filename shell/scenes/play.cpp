// One game: its one-frame set-up, every frame of play, the READY and GO
// announcements, the score tick, the music switch and the game-over exit.
#include "shell/scenes/scenes.h"

#include "core/play_rules.h"
#include "core/word_search.h"
#include "platform/platform.h"
#include "shell/frame_loop.h"
#include "shell/play_screen.h"
#include "shell/ranking.h"

namespace {

// The tail acts once scene_frame, after the frame's increment, exceeds this:
// 30 frames of READY after the set-up frame, then 31 of GO, then a score
// tick every 31 frames of play.
constexpr int32_t SUB_STATE_PERIOD = 30;
// Frames from the game-over step to the exit.
constexpr int32_t GAME_OVER_FRAMES = 180;

constexpr int SOUND_VOICES = 3;
constexpr int PLAY_ONCE = 1;
constexpr int PLAY_LOOPING = 3;

constexpr int32_t DANGER_ROW = 2;

struct PlayStart {
    int32_t score;
    int32_t progress;
};

// By difficulty: the harder games start further on, and so faster.
constexpr PlayStart PLAY_STARTS[3] = {
    {0, 0},
    {3000, 100},
    {6000, 200},
};

const char16_t* const BACKGROUND_FILES[PLAY_BACKGROUND_COUNT] = {
    u"Assets\\Image\\Background\\0.png", u"Assets\\Image\\Background\\1.png",
    u"Assets\\Image\\Background\\2.png", u"Assets\\Image\\Background\\3.png",
    u"Assets\\Image\\Background\\4.png", u"Assets\\Image\\Background\\5.png",
};

// The sounds of a game, loaded after the images in this order.
struct SoundAsset {
    int32_t GameState::*handle;
    const char16_t* file;
};

const SoundAsset PLAY_SOUNDS[] = {
    {&GameState::music, u"Assets\\Music\\20.mp3"},
    {&GameState::danger_music, u"Assets\\Music\\21.mp3"},
    {&GameState::move_sound, u"Assets\\Voice\\20_0.wav"},
    {&GameState::erase_sound, u"Assets\\Voice\\20_1.wav"},
    {&GameState::rotate_sound, u"Assets\\Voice\\20_2.wav"},
    {&GameState::drop_sound, u"Assets\\Voice\\20_4.wav"},
    {&GameState::lock_sound, u"Assets\\Voice\\20_5.wav"},
    {&GameState::announce_voice, u"Assets\\Voice\\100_0.wav"},
    {&GameState::go_voice, u"Assets\\Voice\\100_1.wav"},
};

// Played by the game-over step; loaded over the READY voice once GO begins,
// which lets the READY voice play on.
const char16_t GAME_OVER_VOICE_FILE[] = u"Assets\\Voice\\100_2.wav";

int32_t load_game_sound(const char16_t* file)
{
    return load_sound(file, SOUND_VOICES, -1);
}

// Every screen loads its files afresh into the shared handles; nothing is
// released, so a sound that is still playing is never cut off.
void load_play_assets(GameState& state)
{
    for (int i = 0; i < PLAY_BACKGROUND_COUNT; ++i) state.play_backgrounds[i] = load_image(BACKGROUND_FILES[i], 0);
    state.game_ui = load_image(u"Assets\\Image\\GameUI.png", 0);
    for (const SoundAsset& sound : PLAY_SOUNDS) state.*sound.handle = load_game_sound(sound.file);
}

void reset_play_record(GameState& state)
{
    int32_t difficulty = state.difficulty;
    if (difficulty < 0 || difficulty > 2) difficulty = 0;
    const PlayStart start = PLAY_STARTS[difficulty];
    state.play.sub_state = PLAY_READY;
    state.play.score = start.score;
    state.play.progress = start.progress;
    state.play.play_time = 0;
    state.play.chain = 0;
    state.play.mode = MODE_WORD;
    state.play.music_phase = MUSIC_NORMAL;
}

bool any_block_in_row(const Board& board, int row)
{
    for (int column = 0; column < BOARD_COLUMNS; ++column) {
        if (board.cells[row * BOARD_COLUMNS + column] >= 0) return true;
    }
    return false;
}

void leave_play_when_over(GameState& state)
{
    if (state.play.sub_state != PLAY_GAME_OVER || state.scene_frame < GAME_OVER_FRAMES) return;
    stop_sound(state.music);
    stop_sound(state.danger_music);
    for (char16_t(&slot)[2] : state.new_entry.name) {
        slot[0] = 0;
        slot[1] = 0;
    }
    state.new_entry.score = state.play.score;
    state.new_entry.play_time = state.play.play_time;
    state.new_entry.progress = state.play.progress;
    state.rank_position = find_rank_position(state.ranking, state.play.score);
    change_scene(state, state.rank_position >= 0 ? SCENE_NAME_ENTRY : SCENE_LOGO);
}

}  // namespace

void run_play_setup(GameState& state)
{
    load_play_assets(state);
    reset_play_record(state);
    for (int32_t& cell : state.board.cells) cell = EMPTY_CELL;
    for (int32_t& cell : state.piece.cells) cell = EMPTY_CELL;
    clear_word_match(state.displayed_word);
    state.placement = PiecePlacement{0, 0, 0, PIECE_NONE};
    state.fall_frames = 0;
    // gravity_counter carries over from the last game: the first gravity
    // step may come early. search_cursor is set by the first spawn.
    state.new_entry = RankingEntry{};
    play_sound(state.announce_voice, PLAY_ONCE, 1);
    // The loop adds no increment this frame, so READY lasts 30 frames.
    state.scene = SCENE_PLAY;
    state.scene_frame = 1;
    state.keep_scene_frame = true;
}

void run_play_scene(GameState& state)
{
    // The screen shows the state the previous frame left, before this
    // frame's input and rules.
    draw_play_screen(state);
    apply_play_rules(state);
    leave_play_when_over(state);
    update_music_phase(state);
}

void update_music_phase(GameState& state)
{
    if (state.play.music_phase == MUSIC_NORMAL) {
        if (any_block_in_row(state.board, DANGER_ROW)) {
            stop_sound(state.music);
            play_sound(state.danger_music, PLAY_LOOPING, 1);
            state.play.music_phase = MUSIC_DANGER;
        }
    } else if (state.play.music_phase == MUSIC_DANGER) {
        // The danger music holds while anything stands in the top three rows.
        if (!any_block_in_row(state.board, 0) && !any_block_in_row(state.board, 1) &&
            !any_block_in_row(state.board, DANGER_ROW)) {
            stop_sound(state.danger_music);
            play_sound(state.music, PLAY_LOOPING, 1);
            state.play.music_phase = MUSIC_NORMAL;
        }
    }
}

void advance_play_sub_state(GameState& state)
{
    const int32_t sub_state = state.play.sub_state;
    if (sub_state == PLAY_ACTIVE) state.play.play_time += 1;
    if (state.scene_frame <= SUB_STATE_PERIOD) return;
    switch (sub_state) {
    case PLAY_READY:
        play_sound(state.go_voice, PLAY_ONCE, 1);
        state.announce_voice = load_game_sound(GAME_OVER_VOICE_FILE);
        state.play.sub_state = PLAY_GO;
        state.scene_frame = 0;
        break;
    case PLAY_GO:
        play_sound(state.music, PLAY_LOOPING, 1);
        state.play.sub_state = PLAY_ACTIVE;
        state.scene_frame = 0;
        break;
    case PLAY_ACTIVE:
        state.play.score += state.difficulty + 1;
        state.scene_frame = 0;
        break;
    default:
        // Game over keeps counting towards the exit.
        break;
    }
}
