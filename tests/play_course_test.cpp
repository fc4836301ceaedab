// The course of a game: set-up, READY, GO, play with its score tick and
// music switch, game over and the exit, both called directly and replayed
// frame by frame through the real loop over fixture artwork.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/text16.h"
#include "tests/play_fixture.h"
#include "support/replay_run.h"
#include "shell/frame_loop.h"
#include "shell/palette.h"
#include "shell/ranking.h"
#include "shell/scenes/scenes.h"

namespace {

using namespace play_fixture;
using nlohmann::json;
namespace fs = std::filesystem;

const char MUSIC[] = "Assets\\Music\\20.mp3";
const char DANGER_MUSIC[] = "Assets\\Music\\21.mp3";
const char READY_VOICE[] = "Assets\\Voice\\100_0.wav";
const char GO_VOICE[] = "Assets\\Voice\\100_1.wav";
const char GAME_OVER_VOICE[] = "Assets\\Voice\\100_2.wav";

struct Start {
    int32_t score;
    int32_t progress;
};
const Start STARTS[3] = {{0, 0}, {3000, 100}, {6000, 200}};

// --- Called directly, on the headless platform over the fixture assets.
class PlayCourse : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = make_run_folder("play-course-direct");
        ASSERT_EQ(chdir(folder.c_str()), 0);
        ASSERT_TRUE(write_fixture_game(folder, false));
        ASSERT_TRUE(start_headless_platform());
    }
    static void TearDownTestSuite()
    {
        stop_platform();
        fs::remove_all(folder);
    }

    static std::string folder;
};
std::string PlayCourse::folder;

TEST_F(PlayCourse, SetUpStartsEachDifficultyAfreshButKeepsTheGravityCount)
{
    for (int32_t difficulty = 0; difficulty < 3; ++difficulty) {
        GameState state;
        init_game_state(state);
        // What a previous game left behind.
        state.difficulty = difficulty;
        state.scene = SCENE_PLAY_SETUP;
        state.scene_frame = -9;
        state.gravity_counter = 17;
        state.fall_frames = 12;
        state.play = PlayRecord{PLAY_GAME_OVER, 999, 77, 5000, 3, MODE_BLOCK, MUSIC_DANGER};
        for (int32_t& cell : state.board.cells) cell = 5;
        for (int32_t& cell : state.piece.cells) cell = 6;
        state.placement = PiecePlacement{3, 4, 5, PIECE_LANDED};
        state.displayed_word.length = 2;
        text16_copy(state.displayed_word.written_form, WRITTEN_FORM_UNITS, u"言葉");
        text16_copy(state.displayed_word.display_reading, READING_UNITS, u"ことば");
        state.new_entry.score = 4;
        state.new_entry.name[0][0] = u'あ';

        run_play_setup(state);

        const PlayRecord& play = state.play;
        EXPECT_EQ(play.sub_state, PLAY_READY) << difficulty;
        EXPECT_EQ(play.score, STARTS[difficulty].score) << difficulty;
        EXPECT_EQ(play.progress, STARTS[difficulty].progress) << difficulty;
        EXPECT_EQ(play.play_time, 0);
        EXPECT_EQ(play.chain, 0);
        EXPECT_EQ(play.mode, MODE_WORD);
        EXPECT_EQ(play.music_phase, MUSIC_NORMAL);
        for (int32_t cell : state.board.cells) EXPECT_EQ(cell, EMPTY_CELL);
        for (int32_t cell : state.piece.cells) EXPECT_EQ(cell, EMPTY_CELL);
        EXPECT_EQ(state.placement.column, 0);
        EXPECT_EQ(state.placement.row, 0);
        EXPECT_EQ(state.placement.shape, 0);
        EXPECT_EQ(state.placement.state, PIECE_NONE);
        EXPECT_EQ(state.fall_frames, 0);
        EXPECT_EQ(state.gravity_counter, 17) << "the gravity count runs on from the last game";
        EXPECT_EQ(state.displayed_word.length, 0);
        EXPECT_EQ(state.displayed_word.written_form[0], 0);
        EXPECT_EQ(state.displayed_word.display_reading[0], 0);
        EXPECT_EQ(state.displayed_word.start, -1);
        EXPECT_EQ(state.displayed_word.end, -1);
        EXPECT_EQ(state.new_entry.score, 0);
        EXPECT_EQ(state.new_entry.name[0][0], 0);
        EXPECT_EQ(state.scene, SCENE_PLAY);
        EXPECT_EQ(state.scene_frame, 1);
        EXPECT_TRUE(state.keep_scene_frame);
        // Every file of the fixture loaded, each into its own handle.
        const int32_t handles[] = {state.play_backgrounds[0], state.play_backgrounds[5], state.game_ui, state.music,
                                   state.danger_music, state.move_sound, state.erase_sound, state.rotate_sound,
                                   state.drop_sound, state.lock_sound, state.announce_voice, state.go_voice};
        for (int32_t handle : handles) EXPECT_GE(handle, 0);
        EXPECT_NE(state.music, state.danger_music);
    }
}

TEST_F(PlayCourse, GameOverExitGoesToTheNameEntryOnlyForARankedScore)
{
    struct Case {
        int32_t score;
        int32_t scene_frame;
        int32_t scene;
        int32_t rank_position;
    };
    RankingTable ranking;
    set_default_ranking(ranking);
    const int32_t fifth = ranking.entries[4].score;
    const int32_t first = ranking.entries[0].score;
    const Case cases[] = {
        {fifth, 180, SCENE_NAME_ENTRY, 4},      // equal to the fifth ranks above it
        {fifth - 1, 180, SCENE_LOGO, -1},       // below all five
        {first, 180, SCENE_NAME_ENTRY, 0},
        {first + 1, 400, SCENE_NAME_ENTRY, 0},  // a late frame still leaves
        {first, 179, SCENE_PLAY, -7},           // not yet
    };
    for (const Case& c : cases) {
        GameState state;
        init_game_state(state);
        state.ranking = ranking;
        state.scene = SCENE_PLAY;
        state.scene_frame = c.scene_frame;
        state.rank_position = -7;
        state.play = PlayRecord{PLAY_GAME_OVER, c.score, 123, 4567, 0, MODE_WORD, MUSIC_NORMAL};
        state.new_entry.name[1][0] = u'い';
        run_play_scene(state);
        EXPECT_EQ(state.scene, c.scene) << c.score << " at " << c.scene_frame;
        EXPECT_EQ(state.rank_position, c.rank_position) << c.score << " at " << c.scene_frame;
        if (c.scene == SCENE_PLAY) continue;
        EXPECT_EQ(state.scene_frame, -10);
        EXPECT_EQ(state.new_entry.score, c.score);
        EXPECT_EQ(state.new_entry.play_time, 4567);
        EXPECT_EQ(state.new_entry.progress, 123);
        for (const auto& slot : state.new_entry.name) EXPECT_EQ(slot[0], 0);
    }
}

// What the last pump's frame played and stopped, as "+file/type" and "-file".
std::string frame_sound_log()
{
    std::string log;
    const ReplaySound* sounds = nullptr;
    for (int i = 0, n = replay_frame_stops(&sounds); i < n; ++i) log += std::string("-") + sounds[i].file + " ";
    for (int i = 0, n = replay_frame_sounds(&sounds); i < n; ++i) {
        log += std::string("+") + sounds[i].file + "/" + std::to_string(sounds[i].type) + " ";
    }
    return log;
}

TEST_F(PlayCourse, DangerMusicFromABlockInRowTwoUntilTheTopThreeRowsAreEmpty)
{
    const std::string to_danger = "-Assets\\Music\\20.mp3 +Assets\\Music\\21.mp3/3 ";
    const std::string to_normal = "-Assets\\Music\\21.mp3 +Assets\\Music\\20.mp3/3 ";
    struct Case {
        const char* name;
        int32_t phase_before;
        int blocked_row;  // -1: empty board
        int32_t phase_after;
        std::string sounds;
    };
    const Case cases[] = {
        {"row 2 in normal", MUSIC_NORMAL, 2, MUSIC_DANGER, to_danger},
        {"row 3 in normal", MUSIC_NORMAL, 3, MUSIC_NORMAL, ""},
        {"row 1 in normal", MUSIC_NORMAL, 1, MUSIC_NORMAL, ""},
        {"row 1 in danger", MUSIC_DANGER, 1, MUSIC_DANGER, ""},
        {"row 0 in danger", MUSIC_DANGER, 0, MUSIC_DANGER, ""},
        {"row 3 in danger", MUSIC_DANGER, 3, MUSIC_NORMAL, to_normal},
        {"empty in danger", MUSIC_DANGER, -1, MUSIC_NORMAL, to_normal},
        {"row 2 in an unknown phase", 5, 2, 5, ""},
    };
    for (const Case& c : cases) {
        GameState state;
        init_game_state(state);
        state.music = load_sound(u"Assets\\Music\\20.mp3", 3, -1);
        state.danger_music = load_sound(u"Assets\\Music\\21.mp3", 3, -1);
        state.play.music_phase = c.phase_before;
        if (c.blocked_row >= 0) state.board.cells[c.blocked_row * BOARD_COLUMNS + 5] = 0;
        pump_window_messages();
        update_music_phase(state);
        EXPECT_EQ(state.play.music_phase, c.phase_after) << c.name;
        EXPECT_EQ(frame_sound_log(), c.sounds) << c.name;
    }
}

// --- Replayed through the real loop.
bool sounded(const json& frame, const char* file, int type)
{
    for (const json& sound : frame["sounds"]) {
        if (sound["file"] == file && sound["type"] == type) return true;
    }
    return false;
}

bool stopped(const json& frame, const char* file)
{
    for (const json& stop : frame["stopped"]) {
        if (stop == file) return true;
    }
    return false;
}

bool row_occupied(const json& frame, int row)
{
    for (int column = 0; column < BOARD_COLUMNS; ++column) {
        if (frame["board"][row * BOARD_COLUMNS + column].get<int>() >= 0) return true;
    }
    return false;
}

int first_frame(const std::vector<json>& frames, bool (*test)(const json&))
{
    for (size_t f = 0; f < frames.size(); ++f) {
        if (test(frames[f])) return static_cast<int>(f);
    }
    return -1;
}

ReplayResult replay_game(const std::string& dir, int difficulty, bool every_pair_a_word, int frames,
                         const std::vector<std::string>& more = {})
{
    EXPECT_TRUE(write_fixture_game(dir, every_pair_a_word));
    std::vector<std::string> args = {"--start-play", std::to_string(difficulty), "--frames", std::to_string(frames),
                                     "--seed", "7"};
    args.insert(args.end(), more.begin(), more.end());
    return run_replay(dir, args);
}

// The music phase through a whole replay: it goes to danger in the frame a
// block stands in row 2 and back in the frame rows 0 to 2 are all empty,
// each time with the switch of the two musics. Returns the switches back.
int check_music_follows_the_board(const std::vector<json>& frames)
{
    int back_to_normal = 0;
    for (size_t f = 1; f < frames.size() && frames[f]["scene"] == SCENE_PLAY; ++f) {
        const json& frame = frames[f];
        const int before = frames[f - 1]["music_phase"].get<int>();
        const bool top_empty = !row_occupied(frame, 0) && !row_occupied(frame, 1) && !row_occupied(frame, 2);
        int expected = before;
        if (before == MUSIC_NORMAL && row_occupied(frame, 2)) expected = MUSIC_DANGER;
        if (before == MUSIC_DANGER && top_empty) expected = MUSIC_NORMAL;
        EXPECT_EQ(frame["music_phase"], expected) << "frame " << f;
        const bool to_danger = before == MUSIC_NORMAL && expected == MUSIC_DANGER;
        const bool to_normal = before == MUSIC_DANGER && expected == MUSIC_NORMAL;
        EXPECT_EQ(sounded(frame, DANGER_MUSIC, 3), to_danger) << "frame " << f;
        if (to_danger) {
            EXPECT_TRUE(stopped(frame, MUSIC)) << "frame " << f;
        }
        if (to_normal) {
            EXPECT_TRUE(stopped(frame, DANGER_MUSIC)) << "frame " << f;
            EXPECT_TRUE(sounded(frame, MUSIC, 3)) << "frame " << f;
            ++back_to_normal;
        }
    }
    return back_to_normal;
}

// The label region's middle, clear of the board's letters in these shots.
Rgb label_pixel(const Screenshot& shot) { return shot.at(158 + 132, 215 + 20); }

// Left alone, pieces pile up in the spawn columns until the top row blocks
// the next one: the whole timeline of a game, from set-up to the exit.
TEST(PlayCourseReplay, AGameLeftAloneFollowsTheTimelineFromSetUpToTheExit)
{
    RankingTable ranking;
    set_default_ranking(ranking);
    for (int difficulty = 0; difficulty < 3; ++difficulty) {
        SCOPED_TRACE("difficulty " + std::to_string(difficulty));
        const std::string name = "timeline-" + std::to_string(difficulty);
        const std::string dir = make_run_folder(name);
        // Pictures of the set-up frame and of the first and last frame of
        // READY and of GO, and of the first frame of play.
        std::vector<std::string> shots;
        const int shot_frames[] = {0, 1, 30, 31, 61, 62};
        for (int f : shot_frames) shots.insert(shots.end(), {"--shot", std::to_string(f) + "=" + dir + "/shot-" + std::to_string(f) + ".png"});
        const ReplayResult run = replay_game(dir, difficulty, false, 1500, shots);
        ASSERT_EQ(run.exit_code, 0) << run.errors;
        const std::vector<json>& frames = run.frames;
        ASSERT_GT(frames.size(), 300u);
        const int32_t start_score = STARTS[difficulty].score;
        const int32_t start_progress = STARTS[difficulty].progress;

        // The set-up frame: black, READY voice, start values.
        EXPECT_EQ(frames[0]["frame"], 0);
        EXPECT_EQ(frames[0]["scene"], SCENE_PLAY);
        EXPECT_EQ(frames[0]["scene_frame"], 1);
        EXPECT_EQ(frames[0]["score"], start_score);
        EXPECT_EQ(frames[0]["progress"], start_progress);
        EXPECT_TRUE(sounded(frames[0], READY_VOICE, 1));

        const int over = first_frame(frames, [](const json& f) { return f["sub_state"] == PLAY_GAME_OVER; });
        ASSERT_GT(over, 62) << "the game never ended";
        ASSERT_GT(static_cast<int>(frames.size()), over + 181);
        EXPECT_TRUE(sounded(frames[over], GAME_OVER_VOICE, 1));

        for (int f = 0; f < over; ++f) {
            const json& frame = frames[f];
            ASSERT_EQ(frame["scene"], SCENE_PLAY) << "frame " << f;
            // READY after frames 0..29 (shown in 1..30), GO after 30..60
            // (shown in 31..61), playing from the end of frame 61.
            const int sub_state = f < 30 ? PLAY_READY : f < 61 ? PLAY_GO : PLAY_ACTIVE;
            ASSERT_EQ(frame["sub_state"], sub_state) << "frame " << f;
            const int scene_frame = f < 30 ? f + 1 : f < 61 ? f - 30 : (f - 61) % 31;
            ASSERT_EQ(frame["scene_frame"], scene_frame) << "frame " << f;
            ASSERT_EQ(sounded(frame, GO_VOICE, 1), f == 30) << "frame " << f;
            ASSERT_EQ(sounded(frame, MUSIC, 3), f == 61) << "frame " << f;
            // Frames that end in play count from frame 62 on.
            ASSERT_EQ(frame["play_time"], f < 62 ? 0 : f - 61) << "frame " << f;
            // A tick at the end of every 31st frame of play: 92, 123, ...
            const int ticks = f < 61 ? 0 : (f - 61) / 31;
            ASSERT_EQ(frame["score"], start_score + ticks * (difficulty + 1)) << "frame " << f;
            // The first landing step comes on the first frame of play and spawns.
            if (f < 62) {
                ASSERT_EQ(frame["state"], PIECE_NONE) << "frame " << f;
            }
            if (f == 62) {
                ASSERT_EQ(frame["state"], PIECE_FALLING);
                ASSERT_EQ(frame["progress"], start_progress + 1);
                ASSERT_EQ(frame["column"], 1);
            }
        }

        // Game over shows 180 frames; the exit comes in the 180th.
        const json& last = frames[over - 1];
        for (int f = over; f < over + 180; ++f) {
            const json& frame = frames[f];
            ASSERT_EQ(frame["scene"], SCENE_PLAY) << "frame " << f;
            ASSERT_EQ(frame["sub_state"], PLAY_GAME_OVER) << "frame " << f;
            ASSERT_EQ(frame["scene_frame"], f - over + 1) << "frame " << f;
            ASSERT_EQ(frame["play_time"], over - 62) << "frame " << f;
            ASSERT_EQ(frame["score"], last["score"]) << "frame " << f;
            ASSERT_FALSE(stopped(frame, MUSIC) || stopped(frame, DANGER_MUSIC)) << "frame " << f;
        }
        const json& exit = frames[over + 180];
        const int32_t final_score = last["score"].get<int32_t>();
        const int32_t rank = find_rank_position(ranking, final_score);
        EXPECT_EQ(exit["scene"], rank >= 0 ? SCENE_NAME_ENTRY : SCENE_LOGO);
        EXPECT_EQ(exit["rank_position"], rank);
        EXPECT_EQ(exit["new_entry"]["score"], final_score);
        EXPECT_EQ(exit["new_entry"]["play_time"], over - 62);
        EXPECT_EQ(exit["new_entry"]["progress"], frames[over + 179]["progress"]);
        EXPECT_TRUE(stopped(exit, MUSIC));
        EXPECT_TRUE(stopped(exit, DANGER_MUSIC));

        // The danger music starts in the frame a block first stands in row 2.
        const int danger = first_frame(frames, [](const json& f) { return row_occupied(f, 2); });
        ASSERT_GT(danger, 62);
        ASSERT_LT(danger, over);
        EXPECT_EQ(frames[danger - 1]["music_phase"], MUSIC_NORMAL);
        EXPECT_EQ(frames[danger]["music_phase"], MUSIC_DANGER);
        EXPECT_TRUE(stopped(frames[danger], MUSIC));
        EXPECT_TRUE(sounded(frames[danger], DANGER_MUSIC, 3));
        check_music_follows_the_board(frames);

        const Screenshot set_up = read_screenshot(dir + "/shot-0.png");
        ASSERT_TRUE(set_up.loaded());
        EXPECT_EQ(set_up.count_near(0, 0, 720, 480, Rgb{0, 0, 0}, 0), 720 * 480) << "the set-up frame is black";
        const Rgb expected_labels[] = {READY_LABEL_COLOUR, READY_LABEL_COLOUR, GO_LABEL_COLOUR, GO_LABEL_COLOUR,
                                       veiled(background_colour(start_progress / 50))};
        for (int i = 1; i < 6; ++i) {
            const Screenshot shot = read_screenshot(dir + "/shot-" + std::to_string(shot_frames[i]) + ".png");
            ASSERT_TRUE(shot.loaded());
            EXPECT_TRUE(near(label_pixel(shot), expected_labels[i - 1])) << "frame " << shot_frames[i];
            // The HUD shows the start score from the first picture on.
            EXPECT_TRUE(near(shot.at(668 + 12, 79 + 18), digit_colour(0))) << "frame " << shot_frames[i];
            EXPECT_TRUE(near(shot.at(5, 300), veiled(background_colour(start_progress / 50)))) << "frame " << shot_frames[i];
        }
        if (!::testing::Test::HasFailure()) fs::remove_all(dir);
    }
}

// After a game the loop goes on through the real scenes: Space on the logo
// opens the difficulty menu and Space there starts the next game, whose
// set-up leaves the gravity count where the last game's final frame left it.
TEST(PlayCourseReplay, ASecondGameStartsWithTheGravityCountTheFirstLeft)
{
    const std::string dir = make_run_folder("second-game");
    // Space is no input of play, so pressing it all along only acts once the
    // first game has given way to the logo.
    std::string script;
    for (int f = 100; f < 2400; f += 4) script += std::to_string(f) + " " + std::to_string(f) + " SPACE\n";
    ASSERT_TRUE(write_fixture_game(dir, false));
    const ReplayResult run = run_replay(dir, {"--start-play", "0", "--frames", "2500", "--seed", "7"}, script);
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    const std::vector<json>& frames = run.frames;

    int exit = -1;
    for (size_t f = 1; f < frames.size() && exit < 0; ++f) {
        if (frames[f]["scene"] != SCENE_PLAY) exit = static_cast<int>(f);
    }
    ASSERT_GT(exit, 0) << "the first game never ended";
    int second = -1;
    for (size_t f = exit; f < frames.size() && second < 0; ++f) {
        if (frames[f]["scene"] == SCENE_PLAY) second = static_cast<int>(f);
    }
    ASSERT_GT(second, exit) << "no second game began";

    const int left = frames[exit]["gravity_counter"].get<int>();
    EXPECT_NE(left, 0) << "pick a seed whose first game ends with the count under way";
    EXPECT_EQ(frames[second]["scene_frame"], 1);
    EXPECT_EQ(frames[second]["sub_state"], PLAY_READY);
    EXPECT_EQ(frames[second]["play_time"], 0);
    EXPECT_EQ(frames[second]["fall_frames"], 0);
    EXPECT_EQ(frames[second]["gravity_counter"], left);
    for (const json& cell : frames[second]["board"]) EXPECT_EQ(cell, EMPTY_CELL);
    // The rules of the second game count on from there: at progress 0 a
    // count of 31 fires, perhaps long before 31 frames of this game.
    EXPECT_EQ(frames[second + 1]["gravity_counter"], left + 1 >= 31 ? 0 : left + 1);
    if (!HasFailure()) fs::remove_all(dir);
}

bool word_shown_next(const std::vector<json>& frames, size_t f)
{
    return f + 1 < frames.size() && frames[f]["word"]["length"].get<int>() > 0 && frames[f]["sub_state"] == PLAY_ACTIVE &&
           frames[f + 1]["scene"] == SCENE_PLAY;
}

bool board_and_piece_shown_next(const std::vector<json>& frames, size_t f)
{
    if (f + 1 >= frames.size() || frames[f]["sub_state"] != PLAY_ACTIVE || frames[f + 1]["scene"] != SCENE_PLAY) return false;
    bool board = false;
    for (const json& cell : frames[f]["board"]) board = board || cell.get<int>() >= 0;
    bool piece = false;
    for (int i = 0; i < PIECE_CELLS; ++i) {
        piece = piece || (frames[f]["piece"][i].get<int>() >= 0 && frames[f]["row"].get<int>() + i / PIECE_SIZE >= 0);
    }
    return board && piece;
}

int first_frame_where(const std::vector<json>& frames, bool (*test)(const std::vector<json>&, size_t))
{
    for (size_t f = 0; f < frames.size(); ++f) {
        if (test(frames, f)) return static_cast<int>(f);
    }
    return -1;
}

std::string hud_number_row(const Screenshot& shot, int y)
{
    std::string row;
    for (int x = 668 - 6 * 24; x <= 668; x += 24) {
        const Rgb pixel = shot.at(x + 12, y + 18);
        char glyph = '.';
        for (int digit = 0; digit < 10; ++digit) {
            if (near(pixel, digit_colour(digit))) glyph = static_cast<char>('0' + digit);
        }
        row += glyph;
    }
    return row;
}

std::string right_aligned(int value)
{
    std::string text = std::to_string(value);
    return std::string(7 - text.size(), '.') + text;
}

Rgb palette_rgb(int32_t packed) { return {(packed >> 16) & 0xFF, (packed >> 8) & 0xFF, packed & 0xFF}; }

// With every pair of letters a word, the first landing finds one: the
// replayed pictures show it beside the board with the HUD, and later the
// locked letters in grey under a falling piece in its shape's colour.
TEST(PlayCourseReplay, ReplayedPicturesShowTheBoardThePieceTheHudAndTheWordFound)
{
    const std::string dir = make_run_folder("pictures");
    const ReplayResult first = replay_game(dir, 0, true, 1200);
    ASSERT_EQ(first.exit_code, 0) << first.errors;
    const int word = first_frame_where(first.frames, word_shown_next);
    const int board = first_frame_where(first.frames, board_and_piece_shown_next);
    ASSERT_GT(word, 62) << "no word was found";
    ASSERT_GT(board, 62) << "no frame with a locked letter and a piece";
    check_music_follows_the_board(first.frames);

    // The same seed replays the same game, now with its two pictures.
    const std::string word_shot = dir + "/word.png";
    const std::string board_shot = dir + "/board.png";
    const ReplayResult run = replay_game(dir, 0, true, board + 2,
                                         {"--shot", std::to_string(word + 1) + "=" + word_shot, "--shot",
                                          std::to_string(board + 1) + "=" + board_shot});
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    ASSERT_GT(static_cast<int>(run.frames.size()), board + 1);
    ASSERT_EQ(run.frames[word]["word"], first.frames[word]["word"]);
    ASSERT_EQ(run.frames[board]["board"], first.frames[board]["board"]);

    const json& at_word = run.frames[word];
    EXPECT_EQ(at_word["word"]["written_form"], "語");
    const Screenshot shot = read_screenshot(word_shot);
    ASSERT_TRUE(shot.loaded());
    EXPECT_GT(shot.count_near(530, 388, 190, 34, Rgb{245, 245, 245}, 4), 10) << "written form";
    EXPECT_GT(shot.count_near(532, 421, 188, 20, Rgb{245, 245, 245}, 4), 5) << "reading";
    EXPECT_EQ(hud_number_row(shot, 79), right_aligned(at_word["score"].get<int>()));
    EXPECT_EQ(hud_number_row(shot, 194), right_aligned(at_word["progress"].get<int>()));
    EXPECT_TRUE(near(shot.at(16, 60), WORD_LABEL_COLOUR));
    // A pixel that nothing covers shows the background under the veil; the
    // overlay stands over the veil at full strength.
    EXPECT_TRUE(near(shot.at(5, 300), veiled(background_colour(at_word["progress"].get<int>() / 50))));
    EXPECT_TRUE(near(shot.at(50, 460), OVERLAY_MARK_COLOUR, 1));

    const json& at_board = run.frames[board];
    const Screenshot picture = read_screenshot(board_shot);
    ASSERT_TRUE(picture.loaded());
    const int shape = at_board["shape"].get<int>();
    bool under_piece[BOARD_CELLS] = {};
    for (int i = 0; i < PIECE_CELLS; ++i) {
        const int row = at_board["row"].get<int>() + i / PIECE_SIZE;
        const int column = at_board["column"].get<int>() + i % PIECE_SIZE;
        if (at_board["piece"][i].get<int>() >= 0 && row >= 0 && row < BOARD_ROWS && column >= 0 && column < BOARD_COLUMNS) {
            under_piece[row * BOARD_COLUMNS + column] = true;
        }
    }
    for (int i = 0; i < BOARD_CELLS; ++i) {
        // The piece is drawn over the board where the two overlap.
        if (at_board["board"][i].get<int>() < 0 || under_piece[i]) continue;
        const int x = 141 + 50 * (i % BOARD_COLUMNS);
        const int y = 36 + 50 * (i / BOARD_COLUMNS);
        EXPECT_TRUE(near(picture.at(x + 2, y + 2), tile_colour(7))) << "board cell " << i;
        EXPECT_GT(picture.count_near(x + 8, y + 8, 34, 34, palette_rgb(palette.colours[7]), 4), 5) << "board cell " << i;
    }
    for (int i = 0; i < PIECE_CELLS; ++i) {
        const int row = at_board["row"].get<int>() + i / PIECE_SIZE;
        if (at_board["piece"][i].get<int>() < 0 || row < 0) continue;
        const int x = 141 + 50 * (at_board["column"].get<int>() + i % PIECE_SIZE);
        const int y = 36 + 50 * row;
        EXPECT_TRUE(near(picture.at(x + 2, y + 2), tile_colour(shape))) << "piece cell " << i;
        EXPECT_GT(picture.count_near(x + 8, y + 8, 34, 34, palette_rgb(palette.colours[shape]), 4), 5) << "piece cell " << i;
    }
    if (!HasFailure()) fs::remove_all(dir);
}

// The board cells that a traced frame's piece covers on the board.
std::vector<int> piece_cells_on_board(const json& frame)
{
    std::vector<int> cells;
    for (int i = 0; i < PIECE_CELLS; ++i) {
        const int row = frame["row"].get<int>() + i / PIECE_SIZE;
        const int column = frame["column"].get<int>() + i % PIECE_SIZE;
        if (frame["piece"][i].get<int>() >= 0 && row >= 0 && row < BOARD_ROWS && column >= 0 && column < BOARD_COLUMNS) {
            cells.push_back(row * BOARD_COLUMNS + column);
        }
    }
    return cells;
}

// A frame to press Left on: the piece falls with blocks on the board, can
// step left, and neither falls nor lands in that frame.
bool left_press_frame(const std::vector<json>& frames, size_t f)
{
    if (f < 1 || f + 1 >= frames.size()) return false;
    const json& before = frames[f - 1];
    const json& at = frames[f];
    return before["sub_state"] == PLAY_ACTIVE && before["state"] == PIECE_FALLING && at["state"] == PIECE_FALLING &&
           before["column"].get<int>() >= 1 && before["row"] == at["row"] && before["column"] == at["column"] &&
           piece_cells_on_board(before).size() >= 2;
}

// The piece as a picture shows it: its shape's tile on every cell that
// `shown` covers, and not on the cells that only `other` covers.
void expect_piece_drawn_as(const Screenshot& shot, const json& shown, const json& other, const char* what)
{
    const Rgb tile = tile_colour(shown["shape"].get<int>());
    // A cell's corner, clear of its letter.
    auto tiled = [&](int cell) {
        return near(shot.at(141 + 50 * (cell % BOARD_COLUMNS) + 2, 36 + 50 * (cell / BOARD_COLUMNS) + 2), tile);
    };
    const std::vector<int> drawn = piece_cells_on_board(shown);
    for (int cell : drawn) EXPECT_TRUE(tiled(cell)) << what << ": cell " << cell << " shows no piece";
    for (int cell : piece_cells_on_board(other)) {
        if (std::find(drawn.begin(), drawn.end(), cell) != drawn.end()) continue;
        EXPECT_FALSE(tiled(cell)) << what << ": cell " << cell << " shows the piece";
    }
}

// A frame of play draws what the frame before it left and only then reads
// its input: the picture of the frame of a Left press still shows the piece
// in its old column, the next frame's shows it moved.
TEST(PlayCourseReplay, AFrameShowsThePieceBeforeItsOwnLeftPress)
{
    const std::string dir = make_run_folder("draw-before-rules");
    const ReplayResult alone = replay_game(dir, 0, false, 400);
    ASSERT_EQ(alone.exit_code, 0) << alone.errors;
    const int press = first_frame_where(alone.frames, left_press_frame);
    ASSERT_GT(press, 62) << "no frame to press Left on";

    // The same seed replays the same game up to the press.
    const std::string at_press = dir + "/press.png";
    const std::string after_press = dir + "/after.png";
    const std::string p = std::to_string(press);
    const ReplayResult run = run_replay(dir,
                                        {"--start-play", "0", "--frames", std::to_string(press + 2), "--seed", "7",
                                         "--shot", p + "=" + at_press, "--shot", std::to_string(press + 1) + "=" + after_press},
                                        p + " " + p + " LEFT\n");
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    ASSERT_GT(static_cast<int>(run.frames.size()), press + 1);
    const json& before = run.frames[press - 1];
    const json& moved = run.frames[press];
    for (const char* field : {"board", "piece", "column", "row", "shape", "state"}) {
        ASSERT_EQ(before[field], alone.frames[press - 1][field]) << field;
    }
    ASSERT_EQ(moved["column"].get<int>(), before["column"].get<int>() - 1) << "the press moved the piece left";
    ASSERT_EQ(moved["row"], before["row"]);

    const Screenshot press_shot = read_screenshot(at_press);
    const Screenshot next_shot = read_screenshot(after_press);
    ASSERT_TRUE(press_shot.loaded());
    ASSERT_TRUE(next_shot.loaded());
    expect_piece_drawn_as(press_shot, before, moved, "frame of the press");
    expect_piece_drawn_as(next_shot, moved, before, "frame after the press");
    if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
