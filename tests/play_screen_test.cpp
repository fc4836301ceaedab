// The play screen drawn on the headless platform over fixture artwork whose
// every region is one flat colour, then read back pixel by pixel.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/text16.h"
#include "tests/play_fixture.h"
#include "shell/frame_loop.h"
#include "shell/palette.h"
#include "shell/play_screen.h"

namespace {

using namespace play_fixture;
namespace fs = std::filesystem;

struct Loaded {
    int32_t sheet = -1;
    int32_t overlay = -1;
    int32_t backgrounds[6] = {-1, -1, -1, -1, -1, -1};
};

class PlayScreen : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = (fs::temp_directory_path() / ("orvalis-play-screen-" + std::to_string(getpid()))).string();
        fs::remove_all(folder);
        fs::create_directories(folder);
        ASSERT_EQ(chdir(folder.c_str()), 0);
        ASSERT_TRUE(write_fixture_game(folder, false));
        ASSERT_TRUE(start_headless_platform());
        loaded.sheet = load_image(u"Assets\\Image\\GameUIMap.png", 0);
        loaded.overlay = load_image(u"Assets\\Image\\GameUI.png", 0);
        const char16_t* files[6] = {
            u"Assets\\Image\\Background\\0.png", u"Assets\\Image\\Background\\1.png",
            u"Assets\\Image\\Background\\2.png", u"Assets\\Image\\Background\\3.png",
            u"Assets\\Image\\Background\\4.png", u"Assets\\Image\\Background\\5.png",
        };
        for (int i = 0; i < 6; ++i) loaded.backgrounds[i] = load_image(files[i], 0);
    }
    static void TearDownTestSuite()
    {
        stop_platform();
        fs::remove_all(folder);
    }

    void SetUp() override
    {
        ASSERT_GE(loaded.sheet, 0);
        ASSERT_GE(loaded.overlay, 0);
        for (int32_t background : loaded.backgrounds) ASSERT_GE(background, 0);
    }

    // A play state over the fixture artwork: playing, empty board and piece.
    static GameState fixture_state()
    {
        GameState state;
        init_game_state(state);
        state.game_ui_map = loaded.sheet;
        state.game_ui = loaded.overlay;
        for (int i = 0; i < 6; ++i) state.play_backgrounds[i] = loaded.backgrounds[i];
        state.play = PlayRecord{PLAY_ACTIVE, 0, 0, 0, 0, MODE_WORD, MUSIC_NORMAL};
        return state;
    }

    template <typename Draw>
    static Screenshot shoot(Draw draw)
    {
        clear_drawing_target();
        draw();
        present_frame();
        const std::string path = folder + "/shot.png";
        if (replay_save_screenshot(path.c_str()) != 0) return Screenshot{};
        return read_screenshot(path);
    }

    static std::string folder;
    static Loaded loaded;
};

std::string PlayScreen::folder;
Loaded PlayScreen::loaded;

// The digit whose fixture colour stands at the middle of a glyph, '.' for
// black, ':' for the separator, '?' for anything else.
char glyph_at(const Screenshot& shot, int x, int y)
{
    const Rgb pixel = shot.at(x + 12, y + 18);
    if (near(pixel, Rgb{0, 0, 0})) return '.';
    if (near(pixel, SEPARATOR_COLOUR)) return ':';
    for (int digit = 0; digit < 10; ++digit) {
        if (near(pixel, digit_colour(digit))) return static_cast<char>('0' + digit);
    }
    return '?';
}

// Six places of a number row, the units place last at x 668.
std::string number_row(const Screenshot& shot, int y)
{
    std::string row;
    for (int x = 668 - 5 * 24; x <= 668; x += 24) row += glyph_at(shot, x, y);
    return row;
}

std::string time_row(const Screenshot& shot)
{
    std::string row;
    for (int x : {500, 524, 552, 572, 596, 624, 644, 668}) row += glyph_at(shot, x, 309);
    return row;
}

Rgb letter_colour(int index) { return {(palette.colours[index] >> 16) & 0xFF, (palette.colours[index] >> 8) & 0xFF, palette.colours[index] & 0xFF}; }

// The board square of a cell: its tile shows at the corner, clear of the letter.
Rgb cell_corner(const Screenshot& shot, int column, int row) { return shot.at(141 + 50 * column + 2, 36 + 50 * row + 2); }
// Pixels of the letter's colour in the 30 x 30 box the letter is drawn in.
int letter_pixels(const Screenshot& shot, int column, int row, Rgb colour)
{
    return shot.count_near(149 + 50 * column, 44 + 50 * row, 34, 34, colour, 4);
}

TEST(CountDecimalDigits, CountsTheDigitsOfAPositiveNumber)
{
    const int32_t cases[][2] = {{0, 0}, {1, 1}, {9, 1}, {10, 2}, {99, 2}, {3000, 4}, {2147483647, 10}};
    for (const auto& c : cases) EXPECT_EQ(count_decimal_digits(c[0]), c[1]) << c[0];
}

TEST_F(PlayScreen, HudShowsNumbersRightAlignedAndTimeAsMinutesSecondsHundredths)
{
    struct Case {
        int32_t score;
        int32_t progress;
        int32_t play_time;
        const char* score_row;
        const char* progress_row;
        const char* time;
    };
    const Case cases[] = {
        {0, 0, 0, ".....0", ".....0", "00:00:00"},
        {7, 49, 29, ".....7", "....49", "00:00:87"},
        {10, 50, 30, "....10", "....50", "00:01:00"},
        {3000, 100, 1799, "..3000", "...100", "00:59:87"},
        {123456, 250, 1800, "123456", "...250", "01:00:00"},
        {-5, -1, 100 * 1800 - 1, ".....0", ".....0", "99:59:87"},
        // Past 99 minutes the clock stays at the last time it can show.
        {6000, 200, 100 * 1800, "..6000", "...200", "99:59:87"},
        {1, 1, 2147483647, ".....1", ".....1", "99:59:87"},
    };
    for (const Case& c : cases) {
        const PlayRecord record{PLAY_ACTIVE, c.score, c.progress, c.play_time, 0, MODE_WORD, MUSIC_NORMAL};
        const Screenshot shot = shoot([&] { draw_play_hud(loaded.sheet, record); });
        ASSERT_TRUE(shot.loaded());
        EXPECT_EQ(number_row(shot, 79), c.score_row) << "score " << c.score;
        EXPECT_EQ(number_row(shot, 194), c.progress_row) << "progress " << c.progress;
        EXPECT_EQ(time_row(shot), c.time) << "play time " << c.play_time;
    }
}

TEST_F(PlayScreen, ModeLabelByMode)
{
    struct Case {
        int32_t mode;
        Rgb colour;
    };
    const Case cases[] = {{MODE_WORD, WORD_LABEL_COLOUR}, {MODE_BLOCK, BLOCK_LABEL_COLOUR}, {2, Rgb{0, 0, 0}}};
    for (const Case& c : cases) {
        const Screenshot shot = shoot([&] { draw_mode_label(loaded.sheet, c.mode); });
        ASSERT_TRUE(shot.loaded());
        EXPECT_TRUE(near(shot.at(16, 60), c.colour)) << "mode " << c.mode;
        EXPECT_TRUE(near(shot.at(115, 99), c.colour)) << "mode " << c.mode;
    }
}

TEST_F(PlayScreen, BackgroundByProgressUnderTheVeilAndTheOverlayOverIt)
{
    const int32_t cases[][2] = {{0, 0}, {49, 0}, {50, 1}, {149, 2}, {150, 3}, {249, 4}, {250, 5}, {100000, 5}};
    for (const auto& c : cases) {
        GameState state = fixture_state();
        state.play.progress = c[0];
        const Screenshot shot = shoot([&] { draw_play_screen(state); });
        ASSERT_TRUE(shot.loaded());
        EXPECT_TRUE(near(shot.at(5, 300), veiled(background_colour(c[1])))) << "progress " << c[0];
        // The overlay is drawn after the veil, at full strength.
        EXPECT_TRUE(near(shot.at(50, 460), OVERLAY_MARK_COLOUR, 1)) << "progress " << c[0];
    }
}

TEST_F(PlayScreen, SubStateLabelsHideTheWordWhichShowsOnlyWhilePlaying)
{
    const Rgb text = {245, 245, 245};
    struct Case {
        int32_t sub_state;
        bool with_word;
        Rgb label;
        bool word_shown;
    };
    const Rgb veiled_background = veiled(background_colour(0));
    const Case cases[] = {
        {PLAY_READY, true, READY_LABEL_COLOUR, false},
        {PLAY_GO, true, GO_LABEL_COLOUR, false},
        {PLAY_GAME_OVER, true, GAME_OVER_LABEL_COLOUR, false},
        {PLAY_ACTIVE, true, veiled_background, true},
        {PLAY_ACTIVE, false, veiled_background, false},
    };
    for (const Case& c : cases) {
        GameState state = fixture_state();
        state.play.sub_state = c.sub_state;
        if (c.with_word) {
            state.displayed_word.length = 2;
            text16_copy(state.displayed_word.written_form, WRITTEN_FORM_UNITS, u"言葉");
            text16_copy(state.displayed_word.display_reading, READING_UNITS, u"ことば");
            text16_copy(state.displayed_word.key_reading, READING_UNITS, u"ことば");
        }
        const Screenshot shot = shoot([&] { draw_play_screen(state); });
        ASSERT_TRUE(shot.loaded());
        EXPECT_TRUE(near(shot.at(158 + 132, 215 + 20), c.label)) << "sub-state " << c.sub_state;
        const int written = shot.count_near(530, 388, 190, 34, text, 4);
        const int reading = shot.count_near(532, 421, 188, 20, text, 4);
        EXPECT_EQ(written > 10, c.word_shown) << "sub-state " << c.sub_state << ": " << written;
        EXPECT_EQ(reading > 5, c.word_shown) << "sub-state " << c.sub_state << ": " << reading;
    }
}

TEST_F(PlayScreen, FallingPieceShowsOnlyItsBlocksOnTheBoardInItsShapesTile)
{
    // Blocks in grid rows 1 and 2, as a piece stands when it spawns.
    PieceGrid piece;
    for (int32_t& cell : piece.cells) cell = EMPTY_CELL;
    piece.cells[1 * 4 + 1] = 0;
    piece.cells[2 * 4 + 1] = 1;
    piece.cells[2 * 4 + 2] = 2;
    struct Case {
        int32_t row;
        bool row_0_shown;
        bool row_1_shown;
    };
    const Case cases[] = {{-3, false, false}, {-2, true, false}, {-1, true, true}};
    for (const Case& c : cases) {
        const PiecePlacement placement{1, c.row, 4, PIECE_FALLING};
        const Screenshot shot = shoot([&] { draw_falling_piece(piece, loaded.sheet, placement); });
        ASSERT_TRUE(shot.loaded());
        const Rgb blank = {0, 0, 0};
        // Grid column 1 and 2 stand in board columns 2 and 3.
        EXPECT_TRUE(near(cell_corner(shot, 2, 0), c.row_0_shown ? tile_colour(4) : blank)) << "row " << c.row;
        EXPECT_TRUE(near(cell_corner(shot, 3, 0), c.row == -2 ? tile_colour(4) : blank)) << "row " << c.row;
        EXPECT_TRUE(near(cell_corner(shot, 2, 1), c.row_1_shown ? tile_colour(4) : blank)) << "row " << c.row;
        EXPECT_TRUE(near(cell_corner(shot, 3, 1), c.row == -1 ? tile_colour(4) : blank)) << "row " << c.row;
    }
}

TEST_F(PlayScreen, PieceLettersTakeTheShapesColourAndBoardLettersGrey)
{
    for (int shape = 0; shape < SHAPE_COUNT; ++shape) {
        PieceGrid piece;
        for (int32_t& cell : piece.cells) cell = EMPTY_CELL;
        piece.cells[0] = 0;  // あ
        const PiecePlacement placement{2, 3, shape, PIECE_FALLING};
        const Screenshot shot = shoot([&] { draw_falling_piece(piece, loaded.sheet, placement); });
        ASSERT_TRUE(shot.loaded());
        EXPECT_TRUE(near(cell_corner(shot, 2, 3), tile_colour(shape))) << "shape " << shape;
        EXPECT_GT(letter_pixels(shot, 2, 3, letter_colour(shape)), 10) << "shape " << shape;
    }
}

TEST_F(PlayScreen, EveryLetterOnTheBoardIsALockedTileWithAGreyLetter)
{
    Board board;
    for (int i = 0; i < BOARD_CELLS; ++i) board.cells[i] = i < LETTER_COUNT ? i : EMPTY_CELL;
    const Screenshot shot = shoot([&] { draw_board(board, loaded.sheet); });
    ASSERT_TRUE(shot.loaded());
    for (int i = 0; i < BOARD_CELLS; ++i) {
        const int column = i % BOARD_COLUMNS;
        const int row = i / BOARD_COLUMNS;
        if (board.cells[i] >= 0) {
            EXPECT_TRUE(near(cell_corner(shot, column, row), tile_colour(7))) << "cell " << i;
            EXPECT_GT(letter_pixels(shot, column, row, letter_colour(7)), 5) << "cell " << i;
        } else {
            EXPECT_TRUE(near(cell_corner(shot, column, row), Rgb{0, 0, 0})) << "cell " << i;
            EXPECT_EQ(shot.count_near(141 + 50 * column, 36 + 50 * row, 50, 50, Rgb{0, 0, 0}, 0), 2500) << "cell " << i;
        }
    }
}

// What one screen row of the HUD shows from x 400 on, a character a pixel:
// the digit whose fixture colour is there, ':' the separator, '.' black.
std::string hud_pixel_row(const Screenshot& shot, int y)
{
    std::string row;
    for (int x = 400; x < 720; ++x) {
        const Rgb pixel = shot.at(x, y);
        char glyph = near(pixel, Rgb{0, 0, 0}) ? '.' : near(pixel, SEPARATOR_COLOUR) ? ':' : '?';
        for (int digit = 0; digit < 10; ++digit) {
            if (near(pixel, digit_colour(digit))) glyph = static_cast<char>('0' + digit);
        }
        row += glyph;
    }
    return row;
}

// The same row painted by hand: each glyph copied at its x from its sheet
// region (a digit 25 pixels wide from 24 d, the separator 16 from 240), a
// later glyph over an earlier one. In the fixture sheet the 25th column of
// a digit's region is the next region's first.
struct Glyph {
    int x;
    char glyph;
};
char fixture_sheet_glyph(int source_x) { return source_x < 240 ? static_cast<char>('0' + source_x / 24) : ':'; }
std::string painted_row(const std::vector<Glyph>& glyphs)
{
    std::string row(320, '.');
    for (const Glyph& g : glyphs) {
        const bool separator = g.glyph == ':';
        const int source_x = separator ? 240 : 24 * (g.glyph - '0');
        for (int k = 0; k < (separator ? 16 : 25); ++k) row[g.x + k - 400] = fixture_sheet_glyph(source_x + k);
    }
    return row;
}

// Every glyph at its exact place, 24 pixels apart; the digits are a pixel
// wider than that, so each overlaps its neighbour by one column.
TEST_F(PlayScreen, HudGlyphsStandAtTheirExactPixels)
{
    const int32_t score = 9876543;
    const int32_t progress = 120;
    const int32_t play_time = 12 * 1800 + 34 * 30 + 19;  // 12:34.57
    const PlayRecord record{PLAY_ACTIVE, score, progress, play_time, 0, MODE_WORD, MUSIC_NORMAL};
    const Screenshot shot = shoot([&] { draw_play_hud(loaded.sheet, record); });
    ASSERT_TRUE(shot.loaded());

    // Units first, each further digit 24 pixels to the left of the last.
    auto number = [](int32_t value) {
        std::vector<Glyph> glyphs;
        for (int i = 0; value > 0; ++i, value /= 10) glyphs.push_back({668 - 24 * i, static_cast<char>('0' + value % 10)});
        return glyphs;
    };
    const std::vector<Glyph> time = {{500, '1'}, {524, '2'}, {552, ':'}, {572, '3'},
                                     {596, '4'}, {624, ':'}, {644, '5'}, {668, '7'}};
    const struct {
        const char* name;
        int y;
        std::vector<Glyph> glyphs;
    } rows[] = {{"score", 79, number(score)}, {"progress", 194, number(progress)}, {"play time", 309, time}};
    for (const auto& r : rows) {
        const std::string expected = painted_row(r.glyphs);
        for (int dy : {0, 18, 35}) EXPECT_EQ(hud_pixel_row(shot, r.y + dy), expected) << r.name << ", y " << r.y + dy;
        // 36 rows high: nothing just above or below.
        for (int dy : {-1, 36}) EXPECT_EQ(hud_pixel_row(shot, r.y + dy), std::string(320, '.')) << r.name << ", y " << r.y + dy;
    }
}

}  // namespace
