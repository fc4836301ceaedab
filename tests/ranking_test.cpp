/*
 * Tests the ranking file and the table operations. Loading creates a missing file from the
 * defaults, while shorter, empty or longer files replace only the default bytes they cover and are
 * never rewritten. Saving writes 120 bytes through a temporary file and leaves the old file whole
 * when that fails. find_rank_position and insert_ranking_entry place and shift entries. Each file
 * test runs in its own run folder, entered in SetUp and left again in TearDown, so the relative
 * name savedata stays inside it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "shell/ranking.h"
#include "support/replay_run.h"

namespace {

// Each test runs in a fresh working directory, as the game does.
class RankingFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = std::filesystem::current_path();
        dir_ = make_run_folder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::current_path(dir_);
    }
    void TearDown() override { std::filesystem::current_path(previous_); }

    // The default table encoded, as the baseline that the tests patch byte by byte.
    std::string default_bytes()
    {
        RankingTable table;
        set_default_ranking(table);
        unsigned char bytes[RANKING_FILE_BYTES];
        encode_ranking(table, bytes);
        return std::string(reinterpret_cast<char*>(bytes), RANKING_FILE_BYTES);
    }

    std::filesystem::path previous_;
    std::string dir_;
};

// Each name slot gets a zero second unit. Play time 77 and progress 8 let the insert tests tell
// the new entry apart from the defaults.
RankingEntry entry(char16_t a, char16_t b, char16_t c, int32_t score)
{
    return RankingEntry{{{a, 0}, {b, 0}, {c, 0}}, score, 77, 8};
}

}  // namespace

TEST_F(RankingFile, AMissingFileIsCreatedWithThe120DefaultBytes)
{
    RankingTable table;
    load_ranking(table);
    // The first 24 bytes are place 0 of the defaults as written; the whole file holds 5 places of
    // 24 bytes each.
    const std::string bytes = read_file("savedata");
    ASSERT_EQ(bytes.size(), 120u);
    const unsigned char first[24] = {0x42, 0x30, 0, 0, 0x44, 0x30, 0, 0, 0x46, 0x30, 0, 0,
                                     0x88, 0x13, 0, 0, 0xB8, 0x0B, 0, 0, 0x2C, 0x01, 0, 0};
    EXPECT_EQ(bytes.substr(0, 24), std::string(reinterpret_cast<const char*>(first), 24));
    EXPECT_EQ(table.entries[4].name[2][0], u'そ');
    EXPECT_EQ(table.entries[4].score, 1000);
}

TEST_F(RankingFile, ShortEmptyAndLongFilesReplaceOnlyTheBytesTheyHold)
{
    std::string bytes = default_bytes();
    bytes[0] = 0x93;  // first symbol of entry 0 becomes U+3093
    bytes[24] = 0x93;  // first symbol of entry 1
    bytes[28] = 0x93;  // second symbol of entry 1: the last unit of a 30-byte file
    bytes[32] = 0x93;  // third symbol of entry 1: beyond it
    struct Case {
        const char* name;
        std::string file;
        char16_t entry0_symbol;
        char16_t entry1_first;
        char16_t entry1_second;
        char16_t entry1_third;
    };
    // Entry 1 starts at byte 24, with name slots at 24, 28 and 32. A 30-byte file reaches bytes 28
    // and 29, so its second symbol changes while the third, at 32, keeps the default か. Entry 1's
    // score lies past byte 30 and stays 4000 in every case, and the longer file's extra 50 bytes
    // change nothing.
    const Case cases[] = {
        {"empty", "", u'あ', u'え', u'お', u'か'},
        {"30 bytes", bytes.substr(0, 30), u'ん', u'ん', u'ん', u'か'},
        {"longer", bytes + std::string(50, '\x7f'), u'ん', u'ん', u'ん', u'ん'},
    };
    for (const Case& c : cases) {
        write_file("savedata", c.file);
        RankingTable table;
        load_ranking(table);
        EXPECT_EQ(table.entries[0].name[0][0], c.entry0_symbol) << c.name;
        EXPECT_EQ(table.entries[1].name[0][0], c.entry1_first) << c.name;
        EXPECT_EQ(table.entries[1].name[1][0], c.entry1_second) << c.name;
        EXPECT_EQ(table.entries[1].name[2][0], c.entry1_third) << c.name;
        EXPECT_EQ(table.entries[1].score, 4000) << c.name;
        EXPECT_EQ(read_file("savedata"), c.file) << c.name << ": start-up never rewrites a file it read";
    }
}

TEST_F(RankingFile, ASlotHoldingTwoUnitsIsOneSymbolAndSavesAs120Bytes)
{
    std::string bytes = default_bytes();
    bytes[2] = 0x41;  // a foreign second unit in entry 0's first slot
    write_file("savedata", bytes);
    RankingTable table;
    load_ranking(table);
    // Loading keeps only the first unit of the slot, so the foreign unit is dropped.
    EXPECT_EQ(table.entries[0].name[0][1], 0);
    insert_ranking_entry(table, entry(u'な', u'に', u'ぬ', 9000), 0);
    EXPECT_EQ(table.entries[1].name[0][0], u'あ');
    save_ranking(table);
    const std::string saved = read_file("savedata");
    ASSERT_EQ(saved.size(), 120u);
    // Byte 26 lies in entry 1's first slot, where the insert moved the former entry 0.
    EXPECT_EQ(saved[24 + 2], 0) << "the moved slot is written with a zero second unit";
}

TEST_F(RankingFile, AFailedSaveLeavesTheOldFileWhole)
{
    RankingTable table;
    load_ranking(table);
    const std::string before = read_file("savedata");
    insert_ranking_entry(table, entry(u'な', u'に', u'ぬ', 9000), 0);

    // The temporary file cannot be made (even root cannot open a folder as a file).
    std::filesystem::create_directory("savedata.tmp");
    // This save fails and must leave savedata untouched.
    save_ranking(table);
    EXPECT_EQ(read_file("savedata"), before);
    std::filesystem::remove("savedata.tmp");

    // A save file that may not be written stays as it is (root may write anything).
    chmod("savedata", 0444);
    save_ranking(table);
    // As root the write may succeed, so this check runs only for other users.
    if (geteuid() != 0) {
        EXPECT_EQ(read_file("savedata"), before);
    }
    chmod("savedata", 0644);
    // The file is removed and written afresh without the read-only mode, so the last save starts
    // from the original bytes.
    std::filesystem::remove("savedata");
    write_file("savedata", before);

    // A save that can go ahead replaces the file with 120 new bytes and leaves no temporary file
    // behind.
    save_ranking(table);
    EXPECT_NE(read_file("savedata"), before);
    EXPECT_EQ(read_file("savedata").size(), 120u);
    EXPECT_FALSE(std::filesystem::exists("savedata.tmp"));
}

// A score equal to a place's score goes above it. So 5000 takes place 0 and 1000 takes place 4,
// while 999 beats no place and gives -1.
TEST(RankPosition, FindsThePlaceAboveAnEqualScore)
{
    RankingTable table;
    set_default_ranking(table);
    const struct {
        int32_t score;
        int32_t place;
    } cases[] = {{5000, 0}, {4999, 1}, {1000, 4}, {999, -1}, {-5, -1}, {100000, 0}};
    for (const auto& c : cases) EXPECT_EQ(find_rank_position(table, c.score), c.place) << c.score;

    table.entries[0].score = 100;  // a table read out of order is used as it stands
    table.entries[1].score = 5000;
    // The search takes the first place from the top whose score the new one reaches, so 200 stops
    // at place 0's 100.
    EXPECT_EQ(find_rank_position(table, 200), 0);
}

// Inserting at 0 shifts places 0 to 3 down by one and drops the former place 4. Inserting at 4
// overwrites only the last place.
TEST(RankingInsert, MovesEntriesDownAndDropsTheLast)
{
    RankingTable table;
    set_default_ranking(table);
    insert_ranking_entry(table, entry(u'な', u'に', u'ぬ', 6000), 0);
    EXPECT_EQ(table.entries[0].name[0][0], u'な');
    EXPECT_EQ(table.entries[0].play_time, 77);
    EXPECT_EQ(table.entries[1].name[0][0], u'あ');
    EXPECT_EQ(table.entries[4].name[0][0], u'こ') << "the former last entry is gone";

    RankingTable second;
    set_default_ranking(second);
    insert_ranking_entry(second, entry(u'な', u'に', u'ぬ', 1000), 4);
    EXPECT_EQ(second.entries[3].name[0][0], u'こ');
    EXPECT_EQ(second.entries[4].name[0][0], u'な');
    EXPECT_EQ(second.entries[4].progress, 8);
}
