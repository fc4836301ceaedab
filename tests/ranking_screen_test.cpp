#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "shell/ranking.h"
#include "shell/ranking_screen.h"

namespace {

std::string utf8(char16_t unit)
{
    std::string out;
    if (unit < 0x80) {
        out += static_cast<char>(unit);
    } else if (unit < 0x800) {
        out += static_cast<char>(0xC0 | (unit >> 6));
        out += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (unit >> 12));
        out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (unit & 0x3F));
    }
    return out;
}

// The game's formats are plain ASCII; printf gives what the platform draws.
std::string format(const char16_t* format16, int a, int b = 0, int c = 0)
{
    std::string narrow;
    for (const char16_t* at = format16; *at != 0; ++at) narrow += static_cast<char>(*at);
    char text[64];
    std::snprintf(text, sizeof text, narrow.c_str(), a, b, c);
    return text;
}

std::string play_time_text(int32_t frames)
{
    const PlayTimeParts parts = split_play_time(frames);
    return format(PLAY_TIME_FORMAT, parts.minutes, parts.seconds, parts.hundredths);
}

}  // namespace

TEST(RankingScreen, TheDefaultTableReadsAsItsFivePlaces)
{
    const struct {
        const char* name;
        const char* score;
        const char* time;
        const char* progress;
    } expected[RANKING_SIZE] = {
        {"あいう", "5000", "01:40.00", "300"},
        {"えおか", "4000", "01:23.30", "250"},
        {"きくけ", "3000", "01:06.60", "200"},
        {"こさし", "2000", "00:50.00", "150"},
        {"すせそ", "1000", "00:33.30", "100"},
    };
    RankingTable table;
    set_default_ranking(table);
    for (int place = 0; place < RANKING_SIZE; ++place) {
        const RankingEntry& entry = table.entries[place];
        std::string name;
        for (const auto& slot : entry.name) name += utf8(slot[0]);
        EXPECT_EQ(name, expected[place].name) << "place " << place;
        EXPECT_EQ(format(SCORE_FORMAT, entry.score), expected[place].score) << "place " << place;
        EXPECT_EQ(play_time_text(entry.play_time), expected[place].time) << "place " << place;
        EXPECT_EQ(format(PROGRESS_FORMAT, entry.progress), expected[place].progress) << "place " << place;
    }
}

TEST(RankingScreen, PlayTimesShowThreeHundredthsPerFrameAndUnlimitedMinutes)
{
    const struct {
        int32_t frames;
        const char* text;
    } cases[] = {
        {0, "00:00.00"},        {29, "00:00.87"},       {30, "00:01.00"},
        {1799, "00:59.87"},     {1800, "01:00.00"},     {180000, "100:00.00"},
        // Only a file written elsewhere holds these: truncating division keeps the sign.
        {-31, "00:-1.-3"},      {-1800, "-1:00.00"},
    };
    for (const auto& c : cases) EXPECT_EQ(play_time_text(c.frames), c.text) << c.frames << " frames";
}

TEST(RankingScreen, ProgressHasAtLeastThreeDigits)
{
    EXPECT_EQ(format(PROGRESS_FORMAT, 5), "005");
    EXPECT_EQ(format(PROGRESS_FORMAT, 1234), "1234");
    EXPECT_EQ(format(PROGRESS_FORMAT, -7), "-07");
}
