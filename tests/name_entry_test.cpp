#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>

#include "scene_trace.h"
#include "shell/ranking.h"
#include "shell/scenes/name_entry.h"

namespace {

// A table that any finished game enters, at place 2.
RankingTable low_scores_table()
{
    const struct {
        char16_t name[NAME_SLOTS];
        int32_t score, play_time, progress;
    } rows[RANKING_SIZE] = {
        {{u'ち', u'つ', u'て'}, 1000000, 90000, 900},
        {{u'と', u'な', u'に'}, 900000, 80000, 800},
        {{u'ぬ', u'ね', u'の'}, -1, 0, 0},
        {{u'は', u'ひ', u'ふ'}, -2, 0, 0},
        {{u'へ', u'ほ', u'ま'}, -3, 0, 0},
    };
    RankingTable table{};
    for (int place = 0; place < RANKING_SIZE; ++place) {
        for (int slot = 0; slot < NAME_SLOTS; ++slot) table.entries[place].name[slot][0] = rows[place].name[slot];
        table.entries[place].score = rows[place].score;
        table.entries[place].play_time = rows[place].play_time;
        table.entries[place].progress = rows[place].progress;
    }
    return table;
}

std::string file_bytes(const RankingTable& table)
{
    unsigned char bytes[RANKING_FILE_BYTES];
    encode_ranking(table, bytes);
    return std::string(reinterpret_cast<char*>(bytes), RANKING_FILE_BYTES);
}

// A dictionary that knows no word: the game tops out soon, with no erasing
// and no lookup errors over the screen.
void write_empty_dictionary(const std::string& dir)
{
    sqlite3* db = nullptr;
    if (sqlite3_open((dir + "/Orvalis.db").c_str(), &db) == SQLITE_OK) {
        sqlite3_exec(db, "CREATE TABLE list (key TEXT COLLATE NOCASE PRIMARY KEY, word TEXT)", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
}

std::string prepared_folder(const std::string& name)
{
    const std::string dir = run_folder_with_assets(name);
    write_empty_dictionary(dir);
    write_file(dir + "/savedata", file_bytes(low_scores_table()));
    return dir;
}

std::string frame_span(int first, int last, const std::string& inputs)
{
    return std::to_string(first) + " " + std::to_string(last) + " " + inputs + "\n";
}

// The pixels of a screenshot that are text-bright, in a w x h box at (x, y).
std::vector<bool> bright_mask(const Picture& picture, int x, int y, int w, int h)
{
    std::vector<bool> mask;
    if (picture.rgba.empty()) return mask;
    for (int row = y; row < y + h; ++row) {
        for (int column = x; column < x + w; ++column) {
            const unsigned char* p = picture.at(column, row);
            mask.push_back(p[0] >= 160 && p[1] >= 160 && p[2] >= 160);
        }
    }
    return mask;
}

int count_set(const std::vector<bool>& mask)
{
    int count = 0;
    for (bool set : mask) count += set ? 1 : 0;
    return count;
}

class NameEntryAfterAGame : public testing::Test {
protected:
    // One game played out without input, then the name entry from the frame
    // it starts: every run of the suite is the same game (same seed).
    static void SetUpTestSuite()
    {
        const ReplayResult run = run_replay(prepared_folder("name-entry-find"), {"--start-play", "0", "--frames", "3000"});
        for (size_t frame = 0; frame < run.frames.size(); ++frame) {
            if (scene_in_frame(run.frames, frame) == SCENE_NAME_ENTRY) {
                entry_frame = static_cast<int>(frame);
                break;
            }
        }
        if (entry_frame < 0) return;

        const int e = entry_frame;
        // ？ by stepping back over the wrap (0, 48, 47); あ by stepping on over
        // it (48, 0); a third slot taken back; え by a held Right (steps at
        // counters 1, 12 and 13); う chosen in the same frame as え is confirmed.
        const std::string script = frame_span(e + 2, e + 2, "LEFT") + frame_span(e + 4, e + 4, "LEFT") +
                                   frame_span(e + 6, e + 6, "SPACE") + frame_span(e + 8, e + 8, "RIGHT") +
                                   frame_span(e + 10, e + 10, "RIGHT") + frame_span(e + 12, e + 12, "SPACE") +
                                   frame_span(e + 14, e + 14, "ESCAPE") + frame_span(e + 16, e + 28, "RIGHT") +
                                   frame_span(e + 30, e + 30, "SPACE LEFT") + frame_span(e + 34, e + 34, "SPACE") +
                                   frame_span(e + 40, e + 40, "SPACE LEFT ESCAPE") +
                                   frame_span(e + 100, e + 100, "SPACE ESCAPE");
        folder = prepared_folder("name-entry");
        result = run_replay(folder,
                            {"--start-play", "0", "--frames", std::to_string(e + 260), "--shot",
                             std::to_string(e + 64) + "=" + folder + "/entry.png", "--shot",
                             std::to_string(e + 120) + "=" + folder + "/ranking.png"},
                            script);
    }

    void SetUp() override
    {
        ASSERT_GE(entry_frame, 0) << "the game never reached the name entry";
        ASSERT_EQ(result.exit_code, 0) << result.errors;
        ASSERT_EQ(result.frames.size(), static_cast<size_t>(entry_frame + 260));
    }

    // The state that frame entry_frame + k left.
    static const nlohmann::json& after(int k) { return result.frames[entry_frame + k]; }

    static inline int entry_frame = -1;
    static inline std::string folder;
    static inline ReplayResult result;
};

}  // namespace

TEST(NameAlphabet, HoldsTheLettersThenTheTwoMarksAndTheBlank)
{
    const struct {
        int index;
        char16_t symbol;
    } cases[] = {{0, u'あ'}, {4, u'お'}, {5, u'か'}, {14, u'そ'}, {45, u'ん'}, {46, u'！'}, {47, u'？'}, {48, u'\u3000'}};
    for (const auto& c : cases) EXPECT_EQ(NAME_ALPHABET[c.index][0], c.symbol) << "index " << c.index;
    for (const auto& symbol : NAME_ALPHABET) EXPECT_EQ(symbol[1], 0) << "one unit per symbol";
}

// ctest runs every test in a process of its own, and each replays the game:
// so the name entry's steps are checked in three tests rather than many.
TEST_F(NameEntryAfterAGame, TheCursorWrapsAndRepeatsAndConfirmsAndBackStepsFillTheSlots)
{
    EXPECT_EQ(scene_in_frame(result.frames, entry_frame - 1), SCENE_PLAY);
    EXPECT_EQ(after(0)["rank_position"], 2);
    EXPECT_EQ(times_played(after(0), NAME_ENTRY_MUSIC, 3), 1);

    const struct {
        int k;
        int symbol;
        int letter_position;
        const char* name;
    } steps[] = {
        {0, 0, 0, "あ"},
        {2, 48, 0, "あ"},       // Left from あ wraps to the blank
        {4, 47, 0, "\u3000"},  // and on to ？
        {6, 47, 1, "？"},       // confirmed; the next slot fills from the next frame
        {7, 47, 1, "？？"},
        {8, 48, 1, "？？"},
        {10, 0, 1, "？\u3000"}, // Right from the blank wraps to あ
        {12, 0, 2, "？あ"},
        {13, 0, 2, "？ああ"},
        {14, 0, 1, "？あ"},     // back: the third slot empties, the cursor stays
        {16, 1, 1, "？あ"},     // Right held from here: counter 1 steps,
        {26, 1, 1, "？い"},     // 2 to 11 do not,
        {27, 2, 1, "？い"},     // 12 and 13 do
        {28, 3, 1, "？う"},
        {29, 3, 1, "？え"},
        {30, 2, 2, "？え"},     // confirm stores え; Left in that frame moves on for the next slot
        {31, 2, 2, "？えう"},
        {34, 2, 3, "？えう"},
        {40, 2, 3, "？えう"},   // finished: Space, Left and Escape do nothing
        {63, 2, 3, "？えう"},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(after(step.k)["symbol_index"], step.symbol) << "entry frame + " << step.k;
        EXPECT_EQ(after(step.k)["letter_position"], step.letter_position) << "entry frame + " << step.k;
        EXPECT_EQ(after(step.k)["new_entry"]["name"], step.name) << "entry frame + " << step.k;
    }
    for (int k : {2, 4, 8, 10, 14, 16, 27, 28, 30}) EXPECT_EQ(times_played(after(k), MOVE_SOUND, 1), 1) << k;
    EXPECT_EQ(times_played(after(20), MOVE_SOUND), 0) << "no step on counters 2 to 11";
    for (int k : {6, 12, 30, 34}) EXPECT_EQ(times_played(after(k), CONFIRM_SOUND, 1), 1) << k;
    EXPECT_TRUE(after(40)["sounds"].empty());
}

TEST_F(NameEntryAfterAGame, ThirtyFramesAfterTheThirdConfirmTheEntryIsSavedAndTheRankingShows181Frames)
{
    EXPECT_EQ(after(34)["scene_frame"], 1);
    EXPECT_EQ(after(63)["scene"], SCENE_NAME_ENTRY);
    EXPECT_EQ(after(64)["scene"], SCENE_RANKING_RESULT);
    EXPECT_EQ(after(64)["scene_frame"], -9) << "kept: the ranking's first frame does its entry work";

    RankingTable expected = low_scores_table();
    RankingEntry entry{};
    entry.name[0][0] = u'？';
    entry.name[1][0] = u'え';
    entry.name[2][0] = u'う';
    entry.score = after(64)["new_entry"]["score"];
    entry.play_time = after(64)["new_entry"]["play_time"];
    entry.progress = after(64)["new_entry"]["progress"];
    EXPECT_EQ(entry.score, result.frames[entry_frame - 1]["score"]) << "the game's own score";
    insert_ranking_entry(expected, entry, 2);
    const std::string saved = read_file(folder + "/savedata");
    EXPECT_EQ(saved.size(), 120u);
    EXPECT_EQ(saved, file_bytes(expected)) << "new entry at place 2, the places below moved down one";

    int frames_shown = 0;
    for (int k = 65; scene_in_frame(result.frames, entry_frame + k) == SCENE_RANKING_RESULT; ++k) ++frames_shown;
    EXPECT_EQ(frames_shown, 181);
    EXPECT_EQ(after(100)["scene"], SCENE_RANKING_RESULT) << "Space is ignored";
    EXPECT_TRUE(after(100)["run_flag"].get<bool>()) << "Escape is ignored";
    EXPECT_TRUE(after(100)["sounds"].empty());
    for (int k = 65; k < 65 + 180; ++k) ASSERT_TRUE(after(k)["stopped"].empty()) << "the music plays on";
    const nlohmann::json& last = after(65 + 180);
    EXPECT_EQ(last["scene"], SCENE_LOGO);
    EXPECT_TRUE(was_stopped(last, NAME_ENTRY_MUSIC));
}

TEST_F(NameEntryAfterAGame, TheScreensShowTheirSheetPiecesAndTheRankingShowsTheEnteredName)
{
    // Both screens draw the name at size 72 from x 165: the entry screen at
    // y 125, the ranking's third place at y 279.
    const std::vector<bool> entered = bright_mask(load_picture(folder + "/entry.png"), 165, 125, 216, 78);
    const std::vector<bool> ranked = bright_mask(load_picture(folder + "/ranking.png"), 165, 279, 216, 78);
    ASSERT_FALSE(entered.empty()) << IMG_GetError();
    ASSERT_FALSE(ranked.empty()) << IMG_GetError();
    EXPECT_GT(count_set(entered), 300) << "the entry screen shows a name";
    int differing = 0;
    for (size_t i = 0; i < entered.size(); ++i) differing += entered[i] != ranked[i] ? 1 : 0;
    EXPECT_LT(differing, count_set(entered) / 20) << "the ranking shows the same three symbols";

    const Picture sheet = load_picture(folder + "/Assets/Image/DemoUIMap.png");
    const Picture entry_screen = load_picture(folder + "/entry.png");
    const Picture ranking_screen = load_picture(folder + "/ranking.png");
    ASSERT_FALSE(sheet.rgba.empty());
    EXPECT_GT(region_shown(entry_screen, 20, 15, sheet, 0, 235, 400, 70), 0.99) << "entry: title label";
    EXPECT_GT(region_shown(entry_screen, 25, 100, sheet, 220, 50, 110, 110), 0.99) << "entry: badge of place 2";
    EXPECT_GT(region_shown(entry_screen, 10, 420, sheet, 0, 490, 700, 40), 0.99) << "entry: help line";
    EXPECT_GT(region_shown(ranking_screen, 20, 15, sheet, 0, 165, 400, 70), 0.99) << "ranking: heading";
    // Each badge is drawn over the one above it: the last shows whole, the first down to the second.
    EXPECT_GT(region_shown(ranking_screen, 20, 385, sheet, 440, 50, 110, 110), 0.99) << "ranking: badge of place 4";
    EXPECT_GT(region_shown(ranking_screen, 20, 95, sheet, 0, 50, 110, 90), 0.99) << "ranking: badge of place 0";
}
