#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/dictionary.h"
#include "core_fixture.h"
#include "shell/frame_loop.h"
#include "support/child_process.h"
#include "support/replay_run.h"

namespace fs = std::filesystem;

namespace {

// What the console overlay gained while `action` ran.
template <typename Action>
std::string console_added(Action action)
{
    const std::string before = replay_console_text();
    action();
    const std::string after = replay_console_text();
    return after.substr(before.size());
}

class Lookup : public PlatformTest {};

TEST_F(Lookup, ReturnsTheWordOfAnExactKeyOnlyAndReportsNothingOnAMiss)
{
    FixtureDictionary words({{"さくら", "桜"}, {"さくらんほ", "桜桃"}, {"から", ""}});
    struct Case {
        const char16_t* reading;
        const char* written_form;
    };
    const Case cases[] = {
        {u"さくら", "桜"},
        {u"さく", ""},      // the beginning of a key is no match
        {u"ねこ", ""},
        {u"から", ""},      // an empty word reads as no word
    };
    for (const Case& c : cases) {
        const std::string added = console_added([&] {
            EXPECT_EQ(to_utf8(lookup_written_form(words.connection, c.reading).text), c.written_form)
                << to_utf8(c.reading);
        });
        EXPECT_EQ(added, "") << to_utf8(c.reading);
    }
}

TEST_F(Lookup, ReturnsA255UnitWordWholeAndCutsALongerOne)
{
    std::string longest;
    for (int i = 0; i < 255; ++i) longest += "語";
    FixtureDictionary words({{"なかい", longest}, {"なかいな", longest + "尾"}});
    WrittenForm found = lookup_written_form(words.connection, u"なかい");
    EXPECT_EQ(std::char_traits<char16_t>::length(found.text), 255u);
    EXPECT_EQ(to_utf8(found.text), longest);
    found = lookup_written_form(words.connection, u"なかいな");
    EXPECT_EQ(to_utf8(found.text), longest) << "bounded to 255 units";
}

TEST_F(Lookup, ADictionaryWithoutTheTableOrItsColumnsFailsToPrepareAndPlayGoesOn)
{
    // Files as a player may leave them, opened as the game opens them; the
    // open creates a missing file empty and changes no file it finds.
    struct FileCase {
        const char* name;
        const char* bytes;  // nullptr: no file
        const char* schema;  // made with SQLite, when not nullptr
    };
    const FileCase files[] = {
        {"missing", nullptr, nullptr},
        {"text", "this is not an SQLite database, only text that is long enough to be read", nullptr},
        {"no table list", nullptr, "CREATE TABLE words (key TEXT, word TEXT)"},
    };
    for (const FileCase& c : files) {
        fs::remove("Orvalis.db");
        if (c.bytes != nullptr) write_file("Orvalis.db", c.bytes);
        if (c.schema != nullptr) {
            sqlite3* maker = nullptr;
            ASSERT_EQ(sqlite3_open("Orvalis.db", &maker), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(maker, c.schema, nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(maker);
        }
        const std::string before = read_file("Orvalis.db");
        GameState game{};
        const std::string opened = console_added([&] { open_dictionary(game); });
        EXPECT_EQ(opened, "") << c.name;
        ASSERT_NE(game.dictionary_connection, nullptr) << c.name;
        WrittenForm found;
        const std::string added = console_added([&] { found = lookup_written_form(game.dictionary_connection, u"あい"); });
        EXPECT_EQ(added, "SQLITE_PREPARE_ERROR") << c.name;
        EXPECT_EQ(found.text[0], 0) << c.name;
        sqlite3_close(game.dictionary_connection);
        EXPECT_TRUE(fs::exists("Orvalis.db")) << c.name;
        EXPECT_EQ(read_file("Orvalis.db"), before) << c.name;
    }

    FixtureDictionary no_table({}, "CREATE TABLE words (key TEXT, word TEXT)");
    FixtureDictionary no_word_column({}, "CREATE TABLE list (key TEXT, reading TEXT)");
    sqlite3* const connections[] = {no_table.connection, no_word_column.connection, nullptr};
    for (sqlite3* connection : connections) {
        WrittenForm found;
        const std::string added = console_added([&] { found = lookup_written_form(connection, u"あい"); });
        EXPECT_EQ(added, "SQLITE_PREPARE_ERROR");
        EXPECT_EQ(found.text[0], 0);
    }

    const std::string twice = console_added([&] {
        lookup_written_form(no_table.connection, u"あい");
        lookup_written_form(no_table.connection, u"いう");
    });
    EXPECT_EQ(twice, "SQLITE_PREPARE_ERROR" "SQLITE_PREPARE_ERROR") << "side by side, no line break";
}

TEST_F(Lookup, AStepErrorIsReportedAsDoneErrorWithAnEmptyResult)
{
    // abs() of the smallest integer fails while the row is computed, after a
    // successful preparation.
    FixtureDictionary failing({}, "CREATE VIEW list (key, word) AS SELECT 'あい', abs(-9223372036854775807 - 1)");
    WrittenForm found;
    const std::string added = console_added([&] { found = lookup_written_form(failing.connection, u"あい"); });
    EXPECT_EQ(added, "SQLITE_DONE_ERROR");
    EXPECT_EQ(found.text[0], 0);
}

TEST_F(Lookup, AnotherProgramReadsTheDictionaryWhileAGameHoldsIt)
{
    // SQLite holds a WAL-mode database exclusively once a connection keeps
    // its lock: the game keeps it only in the rollback mode that the builder
    // writes.
    for (const char* journal_mode : {"DELETE", "WAL"}) {
        fs::remove("Orvalis.db");
        sqlite3* maker = nullptr;
        ASSERT_EQ(sqlite3_open("Orvalis.db", &maker), SQLITE_OK);
        const std::string schema = std::string("PRAGMA journal_mode=") + journal_mode +
                                   "; CREATE TABLE list (key TEXT COLLATE NOCASE PRIMARY KEY, word TEXT) WITHOUT ROWID;"
                                   " INSERT INTO list VALUES ('あい', '愛');";
        ASSERT_EQ(sqlite3_exec(maker, schema.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(maker);

        GameState game{};
        open_dictionary(game);
        EXPECT_EQ(to_utf8(lookup_written_form(game.dictionary_connection, u"あい").text), "愛") << journal_mode;
        int exit_code = -1;
        const std::string read = run_and_capture({"sqlite3", "Orvalis.db", "SELECT word FROM list;"}, &exit_code);
        EXPECT_EQ(exit_code, 0) << journal_mode;
        EXPECT_EQ(read, "愛\n") << journal_mode;
        EXPECT_EQ(to_utf8(lookup_written_form(game.dictionary_connection, u"あい").text), "愛") << journal_mode;
        sqlite3_close(game.dictionary_connection);
    }
}

// The game keeps its read lock on the dictionary from its first lookup to its
// end. Another game on the same file must still read, and the file must stay
// as it was: the game never writes to it.
TEST_F(Lookup, ASecondGamePlaysBesideAGameThatHoldsTheDictionaryAndNeitherWritesIt)
{
    const std::string dir = make_run_folder("held-dictionary");
    link_game_files(dir, true, true);
    const fs::path file = fs::path(dir) / "Orvalis.db";
    ASSERT_TRUE(fs::exists(file)) << "the built dictionary";
    const fs::file_time_type long_ago = fs::last_write_time(file) - std::chrono::hours(24 * 400);
    fs::last_write_time(file, long_ago);
    const std::string bytes = read_file(file);

    fs::current_path(dir);
    GameState first{};
    open_dictionary(first);
    ASSERT_EQ(to_utf8(lookup_written_form(first.dictionary_connection, u"さくら").text), "桜");

    // The second game drops every piece at once, which erases words within
    // its first few hundred frames.
    std::string script;
    for (int frame = 62; frame < 900; frame += 2) script += std::to_string(frame) + " " + std::to_string(frame) + " DOWN\n";
    write_file(dir + "/input.txt", script);
    ChildOptions options;
    options.stderr_path = dir + "/replay-errors.txt";
    Child second = start_child({ORVALIS_REPLAY_PATH, "--dir", dir, "--trace", dir + "/trace.jsonl", "--input",
                                dir + "/input.txt", "--frames", "900", "--start-play", "2"},
                               options);
    // The first game reads on while the second holds its own lock.
    int lookups_beside = 0;
    ChildEnd end;
    while (!wait_child_for(second, 5, end)) {
        EXPECT_EQ(to_utf8(lookup_written_form(first.dictionary_connection, u"さくら").text), "桜");
        ++lookups_beside;
    }
    EXPECT_GT(lookups_beside, 0);
    ASSERT_TRUE(end.exited && end.exit_code == 0) << read_file(dir + "/replay-errors.txt").substr(0, 2000);

    int longest_word = 0;
    std::string console = "no frame";
    std::ifstream trace(dir + "/trace.jsonl");
    for (std::string line; std::getline(trace, line);) {
        const nlohmann::json frame = nlohmann::json::parse(line);
        longest_word = std::max(longest_word, frame["word"]["length"].get<int>());
        console = frame["console"].get<std::string>();
    }
    EXPECT_GT(longest_word, 0) << "the second game found words";
    EXPECT_EQ(console, "") << "and never failed a lookup";

    sqlite3_close(first.dictionary_connection);
    EXPECT_EQ(read_file(file.string()), bytes);
    EXPECT_EQ(fs::last_write_time(file), long_ago);
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        EXPECT_FALSE(fs::exists(file.string() + suffix)) << suffix;
    fs::remove_all(dir);
}

}  // namespace
