// The game's working folder as players leave it: a damaged or odd-sized
// ranking file, a directory or a read-only file in its place, a dictionary
// that is garbage, empty or of the wrong shape, no Assets/ folder. In each the
// game starts, plays a game to its end and on through the name entry, and
// does what it does with a sound folder, only with what it can use.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <regex>

#include "shell/ranking.h"
#include "support/child_process.h"
#include "support/picture.h"
#include "support/replay_run.h"

namespace fs = std::filesystem;

namespace {

constexpr int GAME_FRAMES = 2400;

// A player who starts at the hardest level, drops every piece as fast as the
// taps allow and confirms the name entry's symbols with Space.
std::string fast_game_script()
{
    std::string script;
    for (int frame = 62; frame < GAME_FRAMES; frame += 2) script += std::to_string(frame) + " " + std::to_string(frame) + " DOWN\n";
    for (int frame = 71; frame < GAME_FRAMES; frame += 16) script += std::to_string(frame) + " " + std::to_string(frame) + " SPACE\n";
    return script;
}

std::string bytes_of(const RankingTable& table)
{
    unsigned char bytes[RANKING_FILE_BYTES];
    encode_ranking(table, bytes);
    return std::string(reinterpret_cast<char*>(bytes), RANKING_FILE_BYTES);
}

std::string default_bytes()
{
    RankingTable table;
    set_default_ranking(table);
    return bytes_of(table);
}

// What the game must hold after reading a file with these bytes: the bytes
// present over the leading bytes of the defaults.
RankingTable table_loaded_from(const std::string& file)
{
    std::string bytes = default_bytes();
    bytes.replace(0, std::min(file.size(), bytes.size()), file.substr(0, bytes.size()));
    RankingTable table;
    decode_ranking(reinterpret_cast<const unsigned char*>(bytes.data()), table);
    return table;
}

std::string zero_score_bytes()
{
    RankingTable table;
    set_default_ranking(table);
    for (RankingEntry& entry : table.entries) entry.score = 0;
    return bytes_of(table);
}

std::string random_bytes(uint32_t seed, size_t count)
{
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
    return bytes;
}

// UTF-8 of the trace back into the name slots (all symbols are in the BMP).
void name_from_utf8(const std::string& text, RankingEntry& entry)
{
    int slot = 0;
    for (size_t i = 0; i < text.size() && slot < NAME_SLOTS;) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        char16_t unit = lead;
        if (lead >= 0xE0 && i + 2 < text.size()) {
            unit = static_cast<char16_t>(((lead & 0x0F) << 12) | ((text[i + 1] & 0x3F) << 6) | (text[i + 2] & 0x3F));
            i += 3;
        } else {
            i += 1;
        }
        entry.name[slot][0] = unit;
        entry.name[slot][1] = 0;
        ++slot;
    }
}

struct GameOutcome {
    bool played = false;       // a piece fell in the playing sub-state
    bool ended = false;        // the game reached game over and left play
    int rank_position = -2;
    int final_score = 0;
    bool saved = false;
    RankingEntry entry{};
    std::string console;
    bool any_sound = false;
    int longest_word = 0;
};

GameOutcome read_outcome(const ReplayResult& run)
{
    GameOutcome outcome;
    for (size_t i = 0; i < run.frames.size(); ++i) {
        const nlohmann::json& f = run.frames[i];
        const int scene = f["scene"].get<int>();
        if (scene == SCENE_PLAY && f["sub_state"] == PLAY_ACTIVE && f["state"] == PIECE_FALLING) outcome.played = true;
        outcome.longest_word = std::max(outcome.longest_word, f["word"]["length"].get<int>());
        if (!f["sounds"].empty()) outcome.any_sound = true;
        outcome.console = f["console"].get<std::string>();
        if (i == 0) continue;
        const nlohmann::json& p = run.frames[i - 1];
        if (p["scene"] == SCENE_PLAY && scene != SCENE_PLAY && !outcome.ended) {
            outcome.ended = true;
            outcome.rank_position = f["rank_position"].get<int>();
            outcome.final_score = f["score"].get<int>();
        }
        if (p["scene"] == SCENE_NAME_ENTRY && scene == SCENE_RANKING_RESULT && !outcome.saved) {
            outcome.saved = true;
            name_from_utf8(f["new_entry"]["name"].get<std::string>(), outcome.entry);
            outcome.entry.score = f["new_entry"]["score"].get<int>();
            outcome.entry.play_time = f["new_entry"]["play_time"].get<int>();
            outcome.entry.progress = f["new_entry"]["progress"].get<int>();
        }
    }
    return outcome;
}

void expect_clean_end(const ReplayResult& run)
{
    EXPECT_EQ(run.exit_code, 0) << run.errors.substr(0, 3000);
    for (const char* report : {"AddressSanitizer", "runtime error", "LeakSanitizer"}) {
        EXPECT_EQ(run.errors.find(report), std::string::npos) << run.errors.substr(0, 3000);
    }
}

// --- The ranking file.

enum SaveTarget {
    SAVE_REPLACES_FILE,  // the save writes a whole new 120-byte file
    SAVE_LEAVES_IT,      // nothing on disk changes; the table in memory has the entry
};

struct SavedataCase {
    const char* name;
    std::function<void(const std::string& dir)> make;
    std::string loaded;  // the bytes the game reads at start-up ("" for none)
    SaveTarget save;
    bool run_as_nobody;
    bool ranked;  // the fast game's score enters this table: a name entry and a save follow
};

void PrintTo(const SavedataCase& c, std::ostream* out)
{
    *out << c.name;
}

std::string foreign_table()
{
    // Random content with names no game writes: lone surrogates, zeros and
    // the highest unit, and extreme numbers.
    std::string bytes = random_bytes(99, RANKING_FILE_BYTES);
    const uint16_t odd_units[] = {0xD800, 0xDFFF, 0x0000, 0xFFFF, 0x0025};
    for (int i = 0; i < 5; ++i) {
        bytes[static_cast<size_t>(i * 24)] = static_cast<char>(odd_units[i] & 0xFF);
        bytes[static_cast<size_t>(i * 24 + 1)] = static_cast<char>(odd_units[i] >> 8);
    }
    return bytes;
}

class DamagedSavedata : public testing::TestWithParam<SavedataCase> {};

TEST_P(DamagedSavedata, TheGameStartsPlaysAndSavesAsTheFileAllows)
{
    const SavedataCase& c = GetParam();
    const std::string dir = make_run_folder(std::string("savedata-") + c.name);
    link_game_files(dir, true, true);
    c.make(dir);
    const std::string path = dir + "/savedata";
    const bool was_file = fs::is_regular_file(path);
    const std::string before = was_file ? read_file(path) : "";

    bool as_nobody = false;
    if (c.run_as_nobody && geteuid() == 0) {
        // Root may write a read-only file; a player may not. Run as nobody in
        // a folder that anyone may write, so only the file's mode stops it.
        as_nobody = true;
        fs::permissions(dir, fs::perms::all);
    }
    ReplayResult run;
    if (as_nobody) {
        write_file(dir + "/input.txt", fast_game_script());
        chmod((dir + "/input.txt").c_str(), 0644);
        ChildOptions options;
        options.as_nobody = true;
        options.stderr_path = dir + "/replay-errors.txt";
        Child tool = start_child({ORVALIS_REPLAY_PATH, "--dir", dir, "--frames", std::to_string(GAME_FRAMES),
                                  "--start-play", "2", "--input", dir + "/input.txt", "--trace", dir + "/trace.jsonl"},
                                 options);
        const ChildEnd end = wait_child(tool);
        if (end.exit_code == 126 || end.exit_code == 127) GTEST_SKIP() << "the replay tool cannot run as nobody here";
        run.exit_code = end.exited ? end.exit_code : -1000;
        run.errors = read_file(dir + "/replay-errors.txt");
        std::ifstream lines(dir + "/trace.jsonl");
        for (std::string line; std::getline(lines, line);) run.frames.push_back(nlohmann::json::parse(line));
    } else {
        run = run_replay(dir, {"--frames", std::to_string(GAME_FRAMES), "--start-play", "2"}, fast_game_script());
    }
    expect_clean_end(run);
    ASSERT_EQ(run.frames.size(), static_cast<size_t>(GAME_FRAMES));
    const GameOutcome outcome = read_outcome(run);
    ASSERT_TRUE(outcome.played);
    ASSERT_TRUE(outcome.ended);

    if (c.ranked) {
        EXPECT_TRUE(outcome.saved) << "the game's score enters the table";
    }
    RankingTable table = table_loaded_from(c.loaded);
    EXPECT_EQ(outcome.rank_position, find_rank_position(table, outcome.final_score))
        << "the game over decides by the table it read";
    EXPECT_EQ(run.frames.back()["console"], "");

    if (outcome.saved) insert_ranking_entry(table, outcome.entry, outcome.rank_position);
    if (c.save == SAVE_REPLACES_FILE && outcome.saved) {
        EXPECT_EQ(read_file(path), bytes_of(table)) << "a whole new file with the new entry";
    } else if (was_file) {
        EXPECT_EQ(read_file(path), before) << "the file stays as it was";
    } else {
        EXPECT_TRUE(fs::is_directory(path));
    }
    EXPECT_FALSE(fs::exists(dir + "/savedata.tmp"));
}

const SavedataCase SAVEDATA_CASES[] = {
    {"random_bytes", [](const std::string& dir) { write_file(dir + "/savedata", foreign_table()); }, foreign_table(),
     SAVE_REPLACES_FILE, false, false},
    {"empty", [](const std::string& dir) { write_file(dir + "/savedata", ""); }, "", SAVE_REPLACES_FILE, false, true},
    {"one_byte", [](const std::string& dir) { write_file(dir + "/savedata", "\x7F"); }, "\x7F", SAVE_REPLACES_FILE,
     false, true},
    {"thirty_bytes", [](const std::string& dir) { write_file(dir + "/savedata", random_bytes(30, 30)); },
     random_bytes(30, 30), SAVE_REPLACES_FILE, false, false},
    {"119_bytes", [](const std::string& dir) { write_file(dir + "/savedata", random_bytes(119, 119)); },
     random_bytes(119, 119), SAVE_REPLACES_FILE, false, false},
    {"4096_bytes", [](const std::string& dir) { write_file(dir + "/savedata", random_bytes(4096, 4096)); },
     random_bytes(4096, 4096), SAVE_REPLACES_FILE, false, false},
    {"directory", [](const std::string& dir) { fs::create_directory(dir + "/savedata"); }, "", SAVE_LEAVES_IT, false, true},
    {"read_only",
     [](const std::string& dir) {
         write_file(dir + "/savedata", zero_score_bytes());
         chmod((dir + "/savedata").c_str(), 0444);
     },
     zero_score_bytes(), SAVE_LEAVES_IT, true, true},
};

std::string savedata_case_name(const testing::TestParamInfo<SavedataCase>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedSavedata, testing::ValuesIn(SAVEDATA_CASES), savedata_case_name);

TEST(DamagedSavedataShown, AForeignTableIsDrawnOnTheAttractRanking)
{
    // A whole attract cycle without input ends on the ranking screen, which
    // draws the foreign names and numbers as they stand.
    const std::string dir = make_run_folder("savedata-shown");
    link_game_files(dir, true, true);
    write_file(dir + "/savedata", foreign_table());
    const ReplayResult run = run_replay(dir, {"--frames", "1475"});
    expect_clean_end(run);
    ASSERT_EQ(run.frames.size(), 1475u);
    EXPECT_EQ(run.frames[1300]["scene"], SCENE_RANKING);
    EXPECT_EQ(run.frames.back()["scene"], SCENE_LOGO);
    EXPECT_EQ(read_file(dir + "/savedata"), foreign_table()) << "start-up does not rewrite a file it could read";
}

// --- The dictionary.

void write_dictionary_without_columns(const std::string& path)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE list (reading TEXT, kanji TEXT); INSERT INTO list VALUES ('あい', '愛');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

struct DictionaryCase {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* console;  // the whole console text, as a pattern
};

void PrintTo(const DictionaryCase& c, std::ostream* out)
{
    *out << c.name;
}

class DamagedDictionary : public testing::TestWithParam<DictionaryCase> {};

TEST_P(DamagedDictionary, LookupsFailOnTheConsoleAndPlayGoesOn)
{
    const DictionaryCase& c = GetParam();
    const std::string dir = make_run_folder(std::string("dictionary-") + c.name);
    link_game_files(dir, true, false);
    c.make(dir + "/Orvalis.db");
    const ReplayResult run = run_replay(dir, {"--frames", std::to_string(GAME_FRAMES), "--start-play", "2"}, fast_game_script());
    expect_clean_end(run);
    const GameOutcome outcome = read_outcome(run);
    EXPECT_TRUE(outcome.played);
    EXPECT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.longest_word, 0) << "no lookup can find a word";
    EXPECT_TRUE(std::regex_match(outcome.console, std::regex(c.console))) << outcome.console.substr(0, 300);
    EXPECT_FALSE(outcome.console.empty());
    EXPECT_EQ(read_file(dir + "/savedata").size(), static_cast<size_t>(RANKING_FILE_BYTES));
}

const DictionaryCase DICTIONARY_CASES[] = {
    {"garbage", [](const std::string& path) { write_file(path, random_bytes(7, 8192)); }, "(SQLITE_PREPARE_ERROR)+"},
    {"empty", [](const std::string& path) { write_file(path, ""); }, "(SQLITE_PREPARE_ERROR)+"},
    {"missing", [](const std::string&) {}, "(SQLITE_PREPARE_ERROR)+"},
    {"list_without_its_columns", write_dictionary_without_columns, "(SQLITE_PREPARE_ERROR)+"},
    {"directory", [](const std::string& path) { fs::create_directory(path); },
     "SQLITE_OPEN_ERROR(SQLITE_PREPARE_ERROR)+"},
};

std::string dictionary_case_name(const testing::TestParamInfo<DictionaryCase>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedDictionary, testing::ValuesIn(DICTIONARY_CASES), dictionary_case_name);

// --- No Assets/ folder.

TEST(MissingAssets, TheAttractScreensDrawOnlyWhatNeedsNoImage)
{
    const std::string dir = make_run_folder("no-assets-attract");
    link_game_files(dir, false, true);
    const std::string logo = dir + "/logo.png";
    const std::string title = dir + "/title.png";
    // Frame 70 shows the logo at full strength and the prompt; frame 220 the
    // title with its version text.
    const ReplayResult run = run_replay(dir, {"--frames", "230", "--shot", "70=" + logo, "--shot", "220=" + title});
    expect_clean_end(run);
    ASSERT_EQ(run.frames.size(), 230u);
    EXPECT_EQ(run.frames[70]["scene"], SCENE_LOGO);
    EXPECT_EQ(run.frames[220]["scene"], SCENE_TITLE);

    const Picture logo_shot = read_picture(logo);
    const Picture title_shot = read_picture(title);
    ASSERT_EQ(logo_shot.width, 720);
    ASSERT_EQ(title_shot.width, 720);
    EXPECT_EQ(count_lit_pixels(logo_shot, WHOLE_SCREEN), 0) << "the logo and the prompt are images";
    const PictureArea version_band = {0, 440, 720, 40};
    const PictureArea above_version = {0, 0, 720, 440};
    EXPECT_EQ(count_lit_pixels(title_shot, above_version), 0) << "the title picture is an image";
    EXPECT_GT(count_lit_pixels(title_shot, version_band), 0) << "the version text needs no image";
}

TEST(MissingAssets, AGameIsPlayedInSilenceToItsEnd)
{
    const std::string dir = make_run_folder("no-assets-play");
    link_game_files(dir, false, true);
    const std::string shot = dir + "/play.png";
    const ReplayResult run = run_replay(dir, {"--frames", std::to_string(GAME_FRAMES), "--start-play", "2", "--shot",
                                              "200=" + shot},
                                        fast_game_script());
    expect_clean_end(run);
    const GameOutcome outcome = read_outcome(run);
    EXPECT_TRUE(outcome.played);
    EXPECT_TRUE(outcome.ended);
    EXPECT_FALSE(outcome.any_sound) << "a sound that did not load plays nothing";
    EXPECT_GT(outcome.longest_word, 0) << "the dictionary still works";
    EXPECT_EQ(outcome.rank_position, find_rank_position(table_loaded_from(""), outcome.final_score));
    // The play screen's veils and letters are drawn without any image.
    const Picture play = read_picture(shot);
    ASSERT_EQ(play.width, 720);
    EXPECT_GT(count_lit_pixels(play, WHOLE_SCREEN), 720 * 480 / 2);
}

}  // namespace
