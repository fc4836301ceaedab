/*
 * Checks how the ranking table reads on the ranking screen. The text tests rebuild each shown
 * field of the default table from the game's own format strings and split_play_time, using two
 * helpers that turn a UTF-16 unit into UTF-8 and a format into printf output. The picture test
 * paints a fixture sheet whose six label pieces are flat colours and draws the table through the
 * headless platform into an off-screen surface. It then copies that surface to the screen and
 * reads a screenshot back, finding each label by its colour.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "shell/ranking.h"
#include "shell/ranking_screen.h"
#include "tests/play_fixture.h"

namespace {

// Encodes one UTF-16 unit as one to three UTF-8 bytes, with no pairing of surrogates. For u'あ'
// (0x3042, not below 0x800) the three steps give 0xE3, then 0x80 | (0xC1 & 0x3F) = 0x81, then 0x80
// | 0x02 = 0x82.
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
    // Each unit is cut to its low byte, which leaves ASCII text unchanged.
    for (const char16_t* at = format16; *at != 0; ++at) narrow += static_cast<char>(*at);
    char text[64];
    // All three numbers are passed every time, so one helper serves formats with one, two or three
    // conversions. printf ignores the ones a format does not use, and any text past 63 characters
    // is cut.
    std::snprintf(text, sizeof text, narrow.c_str(), a, b, c);
    return text;
}

std::string play_time_text(int32_t frames)
{
    // Renders a frame count as PLAY_TIME_FORMAT shows it, from the minutes, seconds and hundredths
    // that split_play_time derives.
    const PlayTimeParts parts = split_play_time(frames);
    return format(PLAY_TIME_FORMAT, parts.minutes, parts.seconds, parts.hundredths);
}

}  // namespace

// Scores fall by 1000 a place and progress by 50. Play times fall by 500 frames, so the second
// place's 2500 frames are 83 seconds and 10 frames, which at three hundredths a frame read
// 01:23.30.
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
        // Only the first unit of each name slot is read.
        for (const auto& slot : entry.name) name += utf8(slot[0]);
        EXPECT_EQ(name, expected[place].name) << "place " << place;
        EXPECT_EQ(format(SCORE_FORMAT, entry.score), expected[place].score) << "place " << place;
        EXPECT_EQ(play_time_text(entry.play_time), expected[place].time) << "place " << place;
        EXPECT_EQ(format(PROGRESS_FORMAT, entry.progress), expected[place].progress) << "place " << place;
    }
}

// The cases show hundredths as the frame within its second times three, so 29 frames show .87.
// Minutes have no cap: 180000 frames are 6000 seconds and show as 100:00.00.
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
    // For -31 frames, -31 / 30 gives -1 second with remainder -1. That remainder gives -3
    // hundredths, and -1 / 60 leaves 0 minutes.
    for (const auto& c : cases) EXPECT_EQ(play_time_text(c.frames), c.text) << c.frames << " frames";
}

// The sign takes one of the three places, so -7 pads to -07; longer numbers are not cut.
TEST(RankingScreen, ProgressHasAtLeastThreeDigits)
{
    EXPECT_EQ(format(PROGRESS_FORMAT, 5), "005");
    EXPECT_EQ(format(PROGRESS_FORMAT, 1234), "1234");
    EXPECT_EQ(format(PROGRESS_FORMAT, -7), "-07");
}

// --- The table drawn into the off-screen surface over a fixture sheet whose
// six label pieces are each one flat colour, then copied to the screen and
// read back: each place shows its own size of label at its own place.
namespace {

using namespace play_fixture;
namespace fs = std::filesystem;

// A rectangle of the fixture sheet that the screen cuts one label from. It is filled with a colour
// that no other piece and not the black background uses, so a pixel of that colour on screen can
// only come from this piece.
struct LabelPiece {
    const char* name;
    int source_x, source_y, width, height;
    Rgb colour;
};
const LabelPiece LARGE_SCORE = {"large score", 0, 535, 102, 22, {200, 40, 40}};
const LabelPiece LARGE_TIME = {"large time", 0, 560, 102, 22, {40, 200, 40}};
const LabelPiece LARGE_PROGRESS = {"large progress", 215, 535, 70, 54, {40, 40, 200}};
const LabelPiece SMALL_SCORE = {"small score", 107, 535, 102, 17, {200, 200, 40}};
const LabelPiece SMALL_TIME = {"small time", 107, 560, 102, 17, {200, 40, 200}};
const LabelPiece SMALL_PROGRESS = {"small progress", 290, 535, 56, 18, {40, 200, 200}};
const LabelPiece* const LABEL_PIECES[] = {&LARGE_SCORE, &LARGE_TIME, &LARGE_PROGRESS, &SMALL_SCORE, &SMALL_TIME, &SMALL_PROGRESS};

struct DrawnLabel {
    int place;
    const LabelPiece* piece;
    int x, y;
};
// Where each place's labels must land on the 720 by 480 screen. Places 0 to 2 use the large pieces
// and places 3 and 4 the small ones, with the small progress label further right at x 645.
const DrawnLabel DRAWN_LABELS[] = {
    {0, &LARGE_SCORE, 414, 129}, {0, &LARGE_TIME, 414, 159}, {0, &LARGE_PROGRESS, 638, 128},
    {1, &LARGE_SCORE, 414, 214}, {1, &LARGE_TIME, 414, 244}, {1, &LARGE_PROGRESS, 638, 213},
    {2, &LARGE_SCORE, 414, 289}, {2, &LARGE_TIME, 414, 319}, {2, &LARGE_PROGRESS, 638, 288},
    {3, &SMALL_SCORE, 414, 366}, {3, &SMALL_TIME, 414, 386}, {3, &SMALL_PROGRESS, 645, 366},
    {4, &SMALL_SCORE, 414, 421}, {4, &SMALL_TIME, 414, 441}, {4, &SMALL_PROGRESS, 645, 421},
};

TEST(RankingScreenPicture, EachPlaceShowsItsOwnLabelsAtTheirPlaces)
{
    // The process id keeps test processes that run at the same time apart.
    const std::string folder = (fs::temp_directory_path() / ("orvalis-ranking-labels-" + std::to_string(getpid()))).string();
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Everything outside the six pieces stays black, as does the background, so only the pieces
    // carry the test colours.
    Image sheet(700, 600, Rgb{0, 0, 0}, 0);
    for (const LabelPiece* piece : LABEL_PIECES)
        sheet.fill_rect(piece->source_x, piece->source_y, piece->width, piece->height, piece->colour);
    ASSERT_TRUE(write_png(folder + "/sheet.png", sheet));
    ASSERT_TRUE(write_png(folder + "/background.png", Image(720, 480, Rgb{0, 0, 0})));
    const fs::path previous = fs::current_path();
    // The folder becomes the working directory so that load_image finds the files by the bare
    // names given below.
    ASSERT_EQ(chdir(folder.c_str()), 0);
    ASSERT_TRUE(start_headless_platform());
    const int32_t sheet_image = load_image(u"sheet.png", 0);
    const int32_t background = load_image(u"background.png", 0);
    const int32_t surface = make_offscreen_surface(720, 480, 0);
    ASSERT_GE(sheet_image, 0);
    ASSERT_GE(background, 0);
    ASSERT_GE(surface, 0);
    RankingTable table;
    set_default_ranking(table);

    // The steps run in this order so the shot shows exactly what render_ranking_screen drew: the
    // table is rendered into the surface, the surface is copied to the screen at the origin, the
    // frame is presented, and only then is the screenshot taken.
    clear_drawing_target();
    render_ranking_screen(table, background, sheet_image, surface);
    draw_image(0, 0, surface, 0);
    present_frame();
    const std::string path = folder + "/shot.png";
    ASSERT_EQ(replay_save_screenshot(path.c_str()), 0);
    const Screenshot shot = read_screenshot(path);
    // The platform is stopped and the working directory restored before the loaded check, so that
    // assertion's early return leaves neither behind.
    stop_platform();
    fs::current_path(previous);
    ASSERT_TRUE(shot.loaded());

    for (const DrawnLabel& label : DRAWN_LABELS) {
        const LabelPiece& piece = *label.piece;
        // Right and bottom are inclusive: the first large score label spans x 414 to 515 and y 129
        // to 150.
        const int right = label.x + piece.width - 1;
        const int bottom = label.y + piece.height - 1;
        // Its four corners, and most of it: the large progress text stands on its label.
        for (auto [x, y] : {std::pair{label.x, label.y}, {right, label.y}, {label.x, bottom}, {right, bottom}}) {
            EXPECT_TRUE(near(shot.at(x, y), piece.colour)) << "place " << label.place << ", " << piece.name << " at " << x << ", " << y;
        }
        // More than three quarters of the area must match. For a large score label that is over
        // 102 * 22 * 3 / 4 = 1683 pixels, which leaves room for the text drawn over it.
        EXPECT_GT(shot.count_near(label.x, label.y, piece.width, piece.height, piece.colour), piece.width * piece.height * 3 / 4)
            << "place " << label.place << ", " << piece.name;
    }
    // And no label's colour anywhere but where that label is drawn.
    for (const LabelPiece* piece : LABEL_PIECES) {
        int inside = 0;
        for (const DrawnLabel& label : DRAWN_LABELS) {
            // The rectangles drawn for one piece do not overlap each other, so their counts add up
            // without counting any pixel twice.
            if (label.piece == piece) inside += shot.count_near(label.x, label.y, piece->width, piece->height, piece->colour);
        }
        EXPECT_EQ(shot.count_near(0, 0, 720, 480, piece->colour), inside) << piece->name << " drawn elsewhere too";
    }
    // On failure the folder with its sheet and shot stays for inspection.
    if (!::testing::Test::HasFailure()) fs::remove_all(folder);
}

}  // namespace
