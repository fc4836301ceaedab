#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/dictionary.h"
#include "core_fixture.h"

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
    const std::filesystem::path not_a_database = "Orvalis.db";
    std::ofstream(not_a_database) << "this is not an SQLite database, only text that is long enough to be read";
    sqlite3* foreign = nullptr;
    ASSERT_EQ(sqlite3_open16(u"Orvalis.db", &foreign), SQLITE_OK);
    sqlite3* created = nullptr;  // a missing file is created empty by the open
    ASSERT_EQ(sqlite3_open16(u"missing.db", &created), SQLITE_OK);

    FixtureDictionary no_table({}, "CREATE TABLE words (key TEXT, word TEXT)");
    FixtureDictionary no_word_column({}, "CREATE TABLE list (key TEXT, reading TEXT)");
    sqlite3* const connections[] = {no_table.connection, no_word_column.connection, foreign, created, nullptr};
    for (sqlite3* connection : connections) {
        WrittenForm found;
        const std::string added = console_added([&] { found = lookup_written_form(connection, u"あい"); });
        EXPECT_EQ(added, "SQLITE_PREPARE_ERROR");
        EXPECT_EQ(found.text[0], 0);
    }
    sqlite3_close(foreign);
    sqlite3_close(created);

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

}  // namespace
