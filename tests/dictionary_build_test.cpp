/*
 * Tests the SQLite dictionary the game reads, both as the built Orvalis.db in the game folder and
 * as the build_dictionary tool run on small inputs. BuiltDictionary opens the built file read-only
 * for each test. It checks the game's own lookup query plan, the rules on keys and words, and the
 * written forms returned for everyday readings. Builder makes a per-process temporary folder,
 * writes its EDICT and SKK inputs in EUC-JP through iconv, runs the tool with std::system and
 * reads back every row as a key-to-word map. Its later tests check that a rebuild replaces the
 * file beside a game that holds it, and that a failed build keeps the old file and leaves no .tmp.
 */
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
#include "shell/frame_loop.h"

namespace {

const std::string BUILT_DICTIONARY = std::string(ORVALIS_GAME_DIR) + "/Orvalis.db";
const std::string BUILDER = std::string(ORVALIS_GAME_DIR) + "/../tools/dictionary/build_dictionary";

// Decodes UTF-8 by its lead byte, which sets the number of continuation bytes, and emits code
// points above U+FFFF as surrogate pairs. Example: さ is E3 81 95. The lead gives extra 2 and c =
// 3, then 0xC1, then 0x3055.
std::u16string utf16_of(const std::string& utf8)
{
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        char32_t c = extra == 0 ? lead : extra == 1 ? (lead & 0x1F) : extra == 2 ? (lead & 0x0F) : (lead & 0x07);
        // The bound stops at a truncated sequence at the end of the string. i still moves past the
        // string's end, so the outer loop ends.
        for (int k = 1; k <= extra && i + k < utf8.size(); ++k) c = (c << 6) | (utf8[i + k] & 0x3F);
        i += extra + 1;
        // Example: U+10000 becomes D800 DC00.
        if (c >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

// Reads every row of table list into a map. A NULL column becomes an empty string, and a repeated
// key keeps the last row read, so the map holds only distinct keys.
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
        // The message says where the file comes from when it is missing.
        ASSERT_TRUE(std::filesystem::exists(BUILT_DICTIONARY)) << BUILT_DICTIONARY << " is built with the game";
        ASSERT_EQ(sqlite3_open_v2(BUILT_DICTIONARY.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    }
    void TearDown() override { sqlite3_close(db_); }
    sqlite3* db_ = nullptr;
};

TEST_F(BuiltDictionary, TheGamesOwnQueryIsAnsweredFromAnIndex)
{
    std::string game_query;
    // Every statement the game prepares overwrites game_query, so the text left after the lookup
    // is the game's last statement as it wrote it.
    sqlite3_trace_v2(
        db_, SQLITE_TRACE_STMT,
        [](unsigned, void* context, void* statement, void*) {
            *static_cast<std::string*>(context) = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
            return 0;
        },
        &game_query);
    lookup_written_form(db_, u"さくら");
    // Tracing is turned off before the test prepares its own statements, which would otherwise
    // replace game_query.
    sqlite3_trace_v2(db_, 0, nullptr, nullptr);
    // The game puts the key inline in its SQL, so the plan below is for the exact query the game
    // runs.
    ASSERT_NE(game_query.find("LIKE 'さくら'"), std::string::npos) << game_query;

    sqlite3_stmt* plan = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db_, ("EXPLAIN QUERY PLAN " + game_query).c_str(), -1, &plan, nullptr), SQLITE_OK);
    std::string details;
    while (sqlite3_step(plan) == SQLITE_ROW) details += reinterpret_cast<const char*>(sqlite3_column_text(plan, 3));
    sqlite3_finalize(plan);
    // rfind at position 0 tests for a prefix: the plan must begin with SEARCH, meaning a keyed
    // lookup rather than a scan of the table.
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
        // The length is counted in UTF-16 units, as utf16_of returns them.
        EXPECT_TRUE(letters.size() >= 2 && letters.size() <= 8) << key;
        for (char16_t c : letters) {
            bool known = false;
            // A letter counts as known when it equals the first element of any LETTER_TABLE entry.
            for (const auto& entry : LETTER_TABLE) known = known || entry[0] == c;
            EXPECT_TRUE(known) << key;
        }
        EXPECT_FALSE(word.empty()) << key;
        // The written form is measured after conversion, so the limit is 255 UTF-16 units, not
        // bytes.
        EXPECT_LE(utf16_of(word).size(), 255u) << key;
    }
    sqlite3_stmt* count = nullptr;
    // Duplicates are counted in SQL because all_rows folds a repeated key into one map entry.
    // count(*) - count(DISTINCT key) is 0 only when each key appears once.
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

TEST_F(BuiltDictionary, EverydayWordsShowTheWrittenFormAReaderExpects)
{
    struct Case {
        const char16_t* reading;
        const char* written_form;
    };
    // EDICT's file order put 垢, 汁, 云う, 先制, 一, 意志, 行き, 詠む and 画
    // first for the first nine.
    const Case everyday[] = {
        {u"あか", "赤"},       {u"しる", "知る"},     {u"いう", "言う"},     {u"せんせい", "先生"},
        {u"ひと", "人"},       {u"いし", "石"},       {u"ゆき", "雪"},       {u"よむ", "読む"},
        {u"かく", "書く"},     {u"やま", "山"},       {u"かわ", "川"},       {u"うみ", "海"},
        {u"そら", "空"},       {u"はな", "花"},       {u"いぬ", "犬"},       {u"とり", "鳥"},
        {u"さかな", "魚"},     {u"くるま", "車"},     {u"いえ", "家"},       {u"みち", "道"},
        {u"あめ", "雨"},       {u"なつ", "夏"},       {u"あき", "秋"},       {u"ふゆ", "冬"},
        {u"つき", "月"},       {u"ほし", "星"},       {u"たかい", "高い"},   {u"やすい", "安い"},
        {u"あおい", "青い"},   {u"しろい", "白い"},   {u"くろい", "黒い"},   {u"あかい", "赤い"},
        {u"ちいさい", "小さい"}, {u"ふるい", "古い"}, {u"みる", "見る"},     {u"きく", "聞く"},
        {u"はなす", "話す"},   {u"たつ", "立つ"},     {u"すわる", "座る"},   {u"あるく", "歩く"},
        {u"はしる", "走る"},   {u"かう", "買う"},     {u"のむ", "飲む"},     {u"ねる", "寝る"},
        {u"おきる", "起きる"}, {u"くる", "来る"},     {u"ある", "ある"},     {u"なに", "何"},
        {u"みみ", "耳"},       {u"あし", "足"},       {u"くち", "口"},       {u"かお", "顔"},
        {u"あたま", "頭"},     {u"こころ", "心"},     {u"もの", "物"},       {u"とき", "時"},
        {u"あさ", "朝"},       {u"いま", "今"},       {u"むら", "村"},       {u"くに", "国"},
        {u"しま", "島"},       {u"もり", "森"},       {u"はやし", "林"},     {u"おと", "音"},
        {u"うた", "歌"},       {u"ゆめ", "夢"},       {u"はこ", "箱"},       {u"ほん", "本"},
        {u"みせ", "店"},       {u"えき", "駅"},       {u"しお", "塩"},       {u"こめ", "米"},
        {u"さけ", "酒"},       {u"ちち", "父"},       {u"はは", "母"},       {u"あに", "兄"},
        {u"あね", "姉"},       {u"いもうと", "妹"},   {u"おとうと", "弟"},   {u"ひかり", "光"},
        {u"なみ", "波"},       {u"いわ", "岩"},       {u"つち", "土"},       {u"にわ", "庭"},
        {u"へや", "部屋"},     {u"つくえ", "机"},     {u"くつ", "靴"},       {u"わたし", "私"},
        {u"かれ", "彼"},       {u"なまえ", "名前"},   {u"はなし", "話"},     {u"あたらしい", "新しい"},
        {u"おもう", "思う"},   {u"いく", "行く"},     {u"かえる", "帰る"},   {u"もつ", "持つ"},
        {u"しぬ", "死ぬ"},
    };
    // Each reading goes through the game's own lookup_written_form, so these cases check the built
    // data and the query together.
    for (const Case& c : everyday)
        EXPECT_EQ(to_utf8(lookup_written_form(db_, c.reading).text), c.written_form) << to_utf8(c.reading);

    // Where SKK's order and a reader part ways: a verb's okurigana key comes
    // before the noun of the same reading (はる, よる), and SKK puts the kanji
    // of a word usually written in kana first (する, いる, ここ). Pinned so
    // that a change of either source or of the rule shows here.
    const Case off[] = {
        {u"はる", "貼る"},  // 春
        {u"よる", "寄る"},  // 夜
        {u"する", "擦る"},  // する
        {u"いる", "入る"},  // いる
        {u"ここ", "個々"},  // ここ
    };
    // These cases expect the written forms the current sources and rule produce, not the ones a
    // reader would pick.
    for (const Case& c : off)
        EXPECT_EQ(to_utf8(lookup_written_form(db_, c.reading).text), c.written_form) << to_utf8(c.reading);
}

// The builder run on small EDICT and SKK files.
class Builder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the name keeps runs from different processes apart. remove_all first
        // clears a folder left by an earlier run with the same id.
        folder_ = std::filesystem::temp_directory_path() / ("orvalis_builder_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path write_euc_jp(const std::string& name, const std::string& utf8)
    {
        iconv_t converter = iconv_open("EUC-JP", "UTF-8");
        // The buffer is twice the input size plus 16 bytes. resize later trims it to what iconv
        // wrote, which is out.size() - to_left.
        std::string out(utf8.size() * 2 + 16, '\0');
        char* in = const_cast<char*>(utf8.data());
        size_t in_left = utf8.size();
        char* to = out.data();
        size_t to_left = out.size();
        // A failed conversion marks the test failed but still writes whatever was converted.
        EXPECT_NE(iconv(converter, &in, &in_left, &to, &to_left), static_cast<size_t>(-1));
        iconv_close(converter);
        out.resize(out.size() - to_left);
        const std::filesystem::path path = folder_ / name;
        std::ofstream(path, std::ios::binary) << out;
        return path;
    }
    int run(const std::filesystem::path& edict, const std::filesystem::path& skk, const std::filesystem::path& output)
    {
        // Each path is quoted for the shell, and the tool's output is discarded. Only
        // std::system's status comes back, and the tests read any nonzero status as a failed
        // build.
        const std::string command = "'" + BUILDER + "' '" + edict.string() + "' '" + skk.string() + "' '" +
                                    output.string() + "' >/dev/null 2>&1";
        return std::system(command.c_str());
    }
    std::map<std::string, std::string> build(const std::string& edict, const std::string& skk)
    {
        const std::filesystem::path output = folder_ / "Orvalis.db";
        // EXPECT rather than ASSERT keeps a value-returning helper legal. A failed build then
        // shows as a failure plus whatever rows can be read.
        EXPECT_EQ(run(write_euc_jp("edict", edict), write_euc_jp("SKK-JISYO", skk), output), 0);
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(output.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        std::map<std::string, std::string> rows = all_rows(db);
        sqlite3_close(db);
        // A successful build must leave no working file beside the output.
        EXPECT_FALSE(std::filesystem::exists(folder_ / "Orvalis.db.tmp"));
        return rows;
    }
    std::filesystem::path folder_;
};

TEST_F(Builder, KeepsGameLetterReadingsAndPicksTheCommonWrittenForm)
{
    const std::map<std::string, std::string> rows = build(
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
        "あいうえおかきくけ /(n) nine letters/\n",
        ";; an SKK file that names none of these words\n"
        "ねこ /根子/\n");
    // The whole-map comparison also fails on extra rows. Every other input line, including the
    // one-letter き and the nine-letter line, must produce no row.
    const std::map<std::string, std::string> expected = {
        {"ねこ", "猫"},
        {"これ", "これ"},
        {"はな", "華"},  // the first (P) entry wins over an earlier plain one
        {"かめら", "カメラ"},
        {"あいうえおかきく", "あいうえおかきく"},
    };
    EXPECT_EQ(rows, expected);
}

TEST_F(Builder, SkkOrderPicksAmongTheCommonEntriesOkuriganaKeysFirst)
{
    // SKK keys ending in a Latin letter are okuri-ari entries. Their candidates are stems that
    // take the reading's tail, and text after ";" in a candidate is an annotation.
    const std::map<std::string, std::string> rows = build(
        "垢 [あか] /(n) dirt/(P)/\n"
        "赤 [あか] /(n) red/(P)/\n"
        "画 [かく] /(n) stroke/(P)/\n"
        "掻く [かく] /(v5k,vt) to scratch/(P)/\n"
        "書く [かく] /(v5k,vt) to write/(P)/\n"
        "汁 [しる] /(n) soup/(P)/\n"
        "識る [しる] /(v5r,vt) to know/\n"
        "熱い [あつい] /(adj-i) hot/(P)/\n"
        "暑い [あつい] /(adj-i) hot (weather)/(P)/\n"
        "新しい [あたらしい] /(adj-i) new/(P)/\n"
        "話し [はなし] /(io) (n) talk/(P)/\n"
        "噺 [はなし] /(n) story/(P)/\n"
        "臼 [うす] /(n) mortar/\n"
        "失す [うす] /(v2s-s,vi) (arch) to vanish/\n"
        "此処 [ここ] /(pn) (1) (uk) here/(P)/\n"
        "個々 [ここ] /(n) individual/(P)/\n"
        "又 [また] /(conj) (uk) again/(P)/\n",
        ";; okuri-ari entries.\n"
        "かk /書/掻/\n"
        "しr /知/識/\n"
        "あつi /暑;暑い部屋/熱;熱い湯/\n"
        "あたらs /新/\n"
        "はなs /話/\n"
        "うs /失/\n"
        ";; okuri-nasi entries.\n"
        "あか /赤/垢/\n"
        "かく /核/画/\n"
        "しる /汁/知/\n"
        "はなし /噺/話し/\n"
        "うす /臼/\n"
        "ここ /(concat \"here\")/此処/個々/\n");
    const std::map<std::string, std::string> expected = {
        {"あか", "赤"},              // SKK's first candidate, though EDICT lists 垢 first
        {"かく", "書く"},            // "かk" gives 書 + く before the noun 画
        {"しる", "汁"},              // 識る is no common word and 知る is not in this EDICT
        {"あつい", "暑い"},          // the candidate without its annotation
        {"あたらしい", "新しい"},    // stem あたら, tail しい
        {"はなし", "噺"},            // "はなs" gives 話し, but that entry is a noun
        {"うす", "臼"},              // 失す is classical: no okurigana match
        {"ここ", "ここ"},            // SKK's Lisp skipped, 此処 written in kana
        {"また", "また"},            // nothing in SKK: EDICT's own choice
    };
    EXPECT_EQ(rows, expected);
}

TEST_F(Builder, ReplacesTheDictionaryWhileAGameHoldsIt)
{
    const std::filesystem::path output = folder_ / "Orvalis.db";
    ASSERT_EQ(run(write_euc_jp("edict", "愛 [あい] /(n) love/(P)/\n"), write_euc_jp("SKK-JISYO", "あい /愛/\n"), output), 0);
    const std::filesystem::path previous = std::filesystem::current_path();
    // open_dictionary opens Orvalis.db in the working directory, so the test moves into folder_
    // and returns to the previous directory at the end.
    std::filesystem::current_path(folder_);
    GameState game{};
    // open_dictionary is called as the game calls it on a fresh GameState, and the connection it
    // sets is the one held for the rest of the test.
    open_dictionary(game);
    // From its first lookup on the game keeps a read lock on the file.
    EXPECT_EQ(to_utf8(lookup_written_form(game.dictionary_connection, u"あい").text), "愛");

    // A writer in place would wait for the game's end...
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(output.c_str(), &writer), SQLITE_OK);
    // SQLITE_BUSY shows that the game's read lock blocks a write to the file in place.
    EXPECT_EQ(sqlite3_exec(writer, "INSERT INTO list VALUES ('いう', '言う')", nullptr, nullptr, nullptr), SQLITE_BUSY);
    sqlite3_close(writer);
    // ...the builder, which renames a new file into place, does not; and a
    // game started after it reads the new file beside the running one.
    ASSERT_EQ(run(write_euc_jp("edict", "藍 [あい] /(n) indigo/(P)/\n"), write_euc_jp("SKK-JISYO", "あい /藍/\n"), output), 0);
    GameState next{};
    open_dictionary(next);
    EXPECT_EQ(to_utf8(lookup_written_form(next.dictionary_connection, u"あい").text), "藍");
    // The old connection still answers 愛 after the rename, while the new game reads 藍.
    EXPECT_EQ(to_utf8(lookup_written_form(game.dictionary_connection, u"あい").text), "愛")
        << "the running game reads on from the file it opened";
    sqlite3_close(next.dictionary_connection);
    sqlite3_close(game.dictionary_connection);
    std::filesystem::current_path(previous);
}

TEST_F(Builder, AFailedBuildLeavesTheOldDictionaryInPlace)
{
    const std::filesystem::path output = folder_ / "Orvalis.db";
    // The existing content must come through both failed builds byte for byte.
    std::ofstream(output) << "old";
    // The first run lacks its EDICT input and the second lacks its SKK input; each must give a
    // nonzero status.
    EXPECT_NE(run(folder_ / "no_such_edict", write_euc_jp("SKK-JISYO", "あい /愛/\n"), output), 0);
    EXPECT_NE(run(write_euc_jp("edict", "愛 [あい] /(n) love/(P)/\n"), folder_ / "no_such_skk", output), 0);
    std::ifstream in(output);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), "old");
    // No temporary file may be left behind either, even after a failure.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "Orvalis.db.tmp"));
}

}  // namespace
