#include <gtest/gtest.h>
#include <sqlite3.h>

#include <iconv.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "core/board.h"
#include "core/dictionary.h"
#include "core_fixture.h"

namespace {

const std::string BUILT_DICTIONARY = std::string(ORVALIS_GAME_DIR) + "/Orvalis.db";
const std::string BUILDER = std::string(ORVALIS_GAME_DIR) + "/../tools/dictionary/build_dictionary";

std::u16string utf16_of(const std::string& utf8)
{
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        char32_t c = extra == 0 ? lead : extra == 1 ? (lead & 0x1F) : extra == 2 ? (lead & 0x0F) : (lead & 0x07);
        for (int k = 1; k <= extra && i + k < utf8.size(); ++k) c = (c << 6) | (utf8[i + k] & 0x3F);
        i += extra + 1;
        if (c >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::map<std::string, std::string> all_rows(sqlite3* db)
{
    std::map<std::string, std::string> rows;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT key, word FROM list", -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        const auto* word = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
        rows[key ? key : ""] = word ? word : "";
    }
    sqlite3_finalize(statement);
    return rows;
}

class BuiltDictionary : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(std::filesystem::exists(BUILT_DICTIONARY)) << BUILT_DICTIONARY << " is built with the game";
        ASSERT_EQ(sqlite3_open_v2(BUILT_DICTIONARY.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    }
    void TearDown() override { sqlite3_close(db_); }
    sqlite3* db_ = nullptr;
};

TEST_F(BuiltDictionary, TheGamesOwnQueryIsAnsweredFromAnIndex)
{
    std::string game_query;
    sqlite3_trace_v2(
        db_, SQLITE_TRACE_STMT,
        [](unsigned, void* context, void* statement, void*) {
            *static_cast<std::string*>(context) = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
            return 0;
        },
        &game_query);
    lookup_written_form(db_, u"さくら");
    sqlite3_trace_v2(db_, 0, nullptr, nullptr);
    ASSERT_NE(game_query.find("LIKE 'さくら'"), std::string::npos) << game_query;

    sqlite3_stmt* plan = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db_, ("EXPLAIN QUERY PLAN " + game_query).c_str(), -1, &plan, nullptr), SQLITE_OK);
    std::string details;
    while (sqlite3_step(plan) == SQLITE_ROW) details += reinterpret_cast<const char*>(sqlite3_column_text(plan, 3));
    sqlite3_finalize(plan);
    EXPECT_EQ(details.rfind("SEARCH", 0), 0u) << details;
    EXPECT_TRUE(details.find("USING PRIMARY KEY") != std::string::npos ||
                details.find("USING INDEX") != std::string::npos ||
                details.find("USING COVERING INDEX") != std::string::npos)
        << details;
}

TEST_F(BuiltDictionary, EveryKeyIsTwoToEightGameLettersWithOneCommonWrittenForm)
{
    const std::map<std::string, std::string> rows = all_rows(db_);
    ASSERT_GT(rows.size(), 10000u);
    size_t duplicates = 0;
    for (const auto& [key, word] : rows) {
        const std::u16string letters = utf16_of(key);
        EXPECT_TRUE(letters.size() >= 2 && letters.size() <= 8) << key;
        for (char16_t c : letters) {
            bool known = false;
            for (const auto& entry : LETTER_TABLE) known = known || entry[0] == c;
            EXPECT_TRUE(known) << key;
        }
        EXPECT_FALSE(word.empty()) << key;
        EXPECT_LE(utf16_of(word).size(), 255u) << key;
    }
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db_, "SELECT count(*) - count(DISTINCT key) FROM list", -1, &count, nullptr);
    if (sqlite3_step(count) == SQLITE_ROW) duplicates = sqlite3_column_int(count, 0);
    sqlite3_finalize(count);
    EXPECT_EQ(duplicates, 0u);

    struct Case {
        const char16_t* reading;
        const char* written_form;
    };
    const Case known[] = {
        {u"さくら", "桜"},      // common kanji form
        {u"ねこ", "猫"},        // (uk) on a later sense only
        {u"これ", "これ"},      // usually written in kana
        {u"かめら", "カメラ"},  // a katakana word, found by its hiragana key
    };
    for (const Case& c : known)
        EXPECT_EQ(to_utf8(lookup_written_form(db_, c.reading).text), c.written_form) << to_utf8(c.reading);
}

// The builder run on a small EDICT file.
class Builder : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = std::filesystem::temp_directory_path() / ("orvalis_builder_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path write_euc_jp(const std::string& utf8)
    {
        iconv_t converter = iconv_open("EUC-JP", "UTF-8");
        std::string out(utf8.size() * 2 + 16, '\0');
        char* in = const_cast<char*>(utf8.data());
        size_t in_left = utf8.size();
        char* to = out.data();
        size_t to_left = out.size();
        EXPECT_NE(iconv(converter, &in, &in_left, &to, &to_left), static_cast<size_t>(-1));
        iconv_close(converter);
        out.resize(out.size() - to_left);
        const std::filesystem::path path = folder_ / "edict";
        std::ofstream(path, std::ios::binary) << out;
        return path;
    }
    int run(const std::filesystem::path& source, const std::filesystem::path& output)
    {
        const std::string command = "'" + BUILDER + "' '" + source.string() + "' '" + output.string() + "' >/dev/null 2>&1";
        return std::system(command.c_str());
    }
    std::filesystem::path folder_;
};

TEST_F(Builder, KeepsGameLetterReadingsAndPicksTheCommonWrittenForm)
{
    const std::filesystem::path source = write_euc_jp(
        "　？？？ /EDICT header/\n"
        "猫 [ねこ] /(n) (1) cat/(n) (2) (uk) bottom/(P)/\n"
        "此れ [これ] /(pn) (uk) this/(P)/\n"
        "是 [これ] /(pn) this/\n"
        "花 [はな] /(n) flower/\n"
        "華 [はな] /(n) flower (showy)/(P)/\n"
        "鼻 [はな] /(n) nose/(P)/\n"
        "カメラ /(n) camera/(P)/\n"
        "テレビ /(n) television/\n"
        "客 [きゃく] /(n) guest/\n"
        "ラーメン /(n) ramen/\n"
        "居る [ゐる] /(v1) to be/\n"
        "木 [き] /(n) tree/\n"
        "あいうえおかきく /(n) eight letters/\n"
        "あいうえおかきくけ /(n) nine letters/\n");
    const std::filesystem::path output = folder_ / "Orvalis.db";
    ASSERT_EQ(run(source, output), 0);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(output.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    const std::map<std::string, std::string> expected = {
        {"ねこ", "猫"},
        {"これ", "これ"},
        {"はな", "華"},  // the first (P) entry wins over an earlier plain one
        {"かめら", "カメラ"},
        {"あいうえおかきく", "あいうえおかきく"},
    };
    EXPECT_EQ(all_rows(db), expected);
    sqlite3_close(db);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "Orvalis.db.tmp"));
}

TEST_F(Builder, AFailedBuildLeavesTheOldDictionaryInPlace)
{
    const std::filesystem::path output = folder_ / "Orvalis.db";
    std::ofstream(output) << "old";
    EXPECT_NE(run(folder_ / "no_such_edict", output), 0);
    std::ifstream in(output);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), "old");
    EXPECT_FALSE(std::filesystem::exists(folder_ / "Orvalis.db.tmp"));
}

}  // namespace
