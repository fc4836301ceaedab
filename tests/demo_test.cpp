/*
 * Checks the attract-mode demonstration by running the replay tool for one whole cycle and reading
 * its per-frame JSON trace. The suite fixture runs that cycle once and shares the result with
 * every test through a static member. SetUp then stops any test whose run failed or gave the wrong
 * number of frames. Expected board and piece contents are written as rows of letters and turned
 * into cell indices by cells_from_rows, so they compare directly with the trace's integer arrays.
 * Two further tests start their own runs: one with an Escape key script, and one that saves
 * screenshots and compares them against the UI sprite sheets.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene_trace.h"

namespace {

// Board rows and piece rows as text, one letter or "・" per cell.
const char16_t LETTERS[] = u"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん";

// Flattens the rows in row-major order into letter indices. A symbol not in LETTERS, such as the
// empty mark, stays EMPTY_CELL. For example, u"し・" gives {11, EMPTY_CELL}, because し is the
// twelfth letter of LETTERS.
std::vector<int> cells_from_rows(const std::vector<std::u16string>& rows)
{
    std::vector<int> cells;
    for (const std::u16string& row : rows) {
        // Each char16_t is one cell, so every symbol in LETTERS must be a single UTF-16 unit.
        for (char16_t symbol : row) {
            int index = EMPTY_CELL;
            for (int letter = 0; letter < LETTER_COUNT; ++letter) {
                if (LETTERS[letter] == symbol) index = letter;
            }
            cells.push_back(index);
        }
    }
    return cells;
}

const std::u16string EMPTY_BOARD_ROW = u"・・・・・・";
const std::u16string EMPTY_PIECE_ROW = u"・・・・";
const std::vector<std::u16string> EMPTY_PIECE(PIECE_SIZE, EMPTY_PIECE_ROW);

// Puts BOARD_ROWS minus bottom.size() empty rows above the given rows, so the result always has
// BOARD_ROWS rows. With one bottom row, BOARD_ROWS - 1 empty rows come first. bottom must not hold
// more than BOARD_ROWS rows, or the size_t subtraction wraps.
std::vector<std::u16string> board_with_bottom(const std::vector<std::u16string>& bottom)
{
    std::vector<std::u16string> rows(BOARD_ROWS - bottom.size(), EMPTY_BOARD_ROW);
    rows.insert(rows.end(), bottom.begin(), bottom.end());
    return rows;
}

class Demonstration : public testing::Test {
protected:
    // One attract cycle up to the ranking, without input.
    static void SetUpTestSuite()
    {
        const std::string dir = make_run_folder("demo");
        // Asking for CYCLE_RANKING_FIRST + 2 frames makes the trace reach one frame past the first
        // ranking frame, so the tests can see the hand-over to the ranking.
        cycle = run_replay(dir, {"--frames", std::to_string(CYCLE_RANKING_FIRST + 2)});
    }

    void SetUp() override
    {
        // These checks sit here so each test stops before it indexes cycle.frames of a failed or
        // short run.
        ASSERT_EQ(cycle.exit_code, 0) << cycle.errors;
        ASSERT_EQ(cycle.frames.size(), static_cast<size_t>(CYCLE_RANKING_FIRST + 2));
    }

    // The state that demonstration frame n left.
    static const nlohmann::json& after(int n) { return cycle.frames[CYCLE_DEMO_FIRST + n]; }

    // static inline keeps one run result for the whole suite instead of one per test.
    static inline ReplayResult cycle;
};

}  // namespace

TEST_F(Demonstration, BoardAndPieceFollowTheScript)
{
    // Each case is the expected state after demo frame n: the board and piece as letter rows, the
    // piece's column, row and shape, and the word's reading and written form, which are empty when
    // no word is shown.
    const struct {
        int n;
        std::vector<std::u16string> board;
        std::vector<std::u16string> piece;
        int column, row, shape;
        const char* reading;
        const char* written;
    } cases[] = {
        {0, board_with_bottom({}), EMPTY_PIECE, 0, 0, 0, "", ""},
        {180, board_with_bottom({u"し・か・り・"}), {u"・・か・", u"・・た・", u"・・か・", u"・・な・"}, 1, 4, 0, "", ""},
        // "かなり" across the bottom row: the row's letters and the piece's な go.
        {210, board_with_bottom({u"し・・・・・"}), {u"・・か・", u"・・た・", u"・・か・", EMPTY_PIECE_ROW}, 1, 4, 0,
         "かなり", "かなり"},
        // Two columns left, "しか".
        {360, board_with_bottom({}), {u"・・か・", u"・・た・", EMPTY_PIECE_ROW, EMPTY_PIECE_ROW}, -1, 5, 0, "しか",
         "志賀"},
        // "かた" down the column empties the piece.
        {450, board_with_bottom({}), EMPTY_PIECE, -1, 6, 0, "かた", "方"},
        {509, board_with_bottom({}), EMPTY_PIECE, -1, 6, 0, "かた", "方"},
        // Block mode: the full row goes under the falling piece.
        {630, board_with_bottom({}), {u"・・か・", u"・・た・", u"・・か・", EMPTY_PIECE_ROW}, 1, 4, 0, "", ""},
        {690, board_with_bottom({u"・・・か・・", u"・・・た・・", u"・・・か・・"}), EMPTY_PIECE, 1, 5, 0, "", ""},
        {720, board_with_bottom({u"・・く・・・", u"・・な・・・", u"・・つ・・・", u"・・か・・・", u"・・け・・・", u"・・あ・・・"}),
         {EMPTY_PIECE_ROW, u"・しか・", u"・なに・", EMPTY_PIECE_ROW}, 1, -2, 1, "", ""},
        {780, {u"・・しか・・", u"・・なに・・", u"・・く・・・", u"・・な・・・", u"・・つ・・・", u"・・か・・・", u"・・け・・・", u"・・あ・・・"},
         EMPTY_PIECE, 1, -1, 1, "", ""},
        {930, {u"・・しか・・", u"・・なに・・", u"・・く・・・", u"・・な・・・", u"・・つ・・・", u"・・か・・・", u"・・け・・・", u"・・あ・・・"},
         EMPTY_PIECE, 1, -1, 1, "", ""},
    };
    for (const auto& c : cases) {
        const nlohmann::json& frame = after(c.n);
        EXPECT_EQ(frame["board"].get<std::vector<int>>(), cells_from_rows(c.board)) << "frame " << c.n;
        EXPECT_EQ(frame["piece"].get<std::vector<int>>(), cells_from_rows(c.piece)) << "frame " << c.n;
        EXPECT_EQ(frame["column"], c.column) << "frame " << c.n;
        EXPECT_EQ(frame["row"], c.row) << "frame " << c.n;
        EXPECT_EQ(frame["shape"], c.shape) << "frame " << c.n;
        EXPECT_EQ(frame["word"]["display_reading"], c.reading) << "frame " << c.n;
        EXPECT_EQ(frame["word"]["written_form"], c.written) << "frame " << c.n;
    }
}

TEST_F(Demonstration, ChangesOnlyOnItsScriptedFramesAndPlaysNoSound)
{
    // Between events the state stays as the last event left it.
    for (int n = 1; n <= 930; ++n) {
        // Events fall on multiples of 30 from 90 to 780. So frame 181 must equal frame 180, while
        // 180 itself is skipped. Frames 1 to 89 and 781 to 930 must all repeat their previous
        // frame.
        const bool scripted = n % 30 == 0 && n >= 90 && n <= 780;
        if (scripted) continue;
        EXPECT_EQ(after(n)["board"], after(n - 1)["board"]) << "frame " << n;
        EXPECT_EQ(after(n)["piece"], after(n - 1)["piece"]) << "frame " << n;
        EXPECT_EQ(after(n)["column"], after(n - 1)["column"]) << "frame " << n;
        EXPECT_EQ(after(n)["row"], after(n - 1)["row"]) << "frame " << n;
    }
    // The sound check covers every frame, scripted ones included, and stops at the first frame
    // that has a sound.
    for (int n = 0; n <= 930; ++n) ASSERT_TRUE(after(n)["sounds"].empty()) << "frame " << n << ", the locks included";
}

TEST_F(Demonstration, RunsFrames0To930AndLeavesForTheRanking)
{
    // The first demonstration frame already shows scene_frame 1.
    EXPECT_EQ(after(0)["scene_frame"], 1);
    EXPECT_EQ(after(929)["scene"], SCENE_DEMO);
    EXPECT_EQ(after(930)["scene"], SCENE_RANKING);
    EXPECT_EQ(after(930)["scene_frame"], -9);
}

TEST(DemonstrationExit, EscapeOnItsLastFrameStillLeavesForTheRanking)
{
    // last is the frame just before the ranking would begin.
    const int last = CYCLE_RANKING_FIRST - 1;
    const std::string dir = make_run_folder("demo-escape");
    // The script presses ESCAPE from frame last through frame last, in "first last KEY" form.
    const std::string script = std::to_string(last) + " " + std::to_string(last) + " ESCAPE\n";
    const ReplayResult run = run_replay(dir, {"--frames", std::to_string(last + 5)}, script);
    EXPECT_EQ(run.exit_code, 0) << run.errors;
    // The run asked for last + 5 frames but must end after frame last. The escape stops the run on
    // that frame, which is why run_flag reads false there.
    ASSERT_EQ(run.frames.size(), static_cast<size_t>(last + 1));
    EXPECT_EQ(run.frames[last]["scene"], SCENE_RANKING);
    EXPECT_FALSE(run.frames[last]["run_flag"].get<bool>());
}

TEST(DemonstrationPictures, CaptionRowsLabelsAndPromptFollowTheFrame)
{
    // The shots sit on both sides of each boundary, such as 89/90, 269/270 and 809/810, so a
    // change one frame early or late fails.
    const int shots[] = {0, 20, 89, 90, 269, 270, 420, 509, 510, 719, 720, 809, 810, 930};
    const std::string dir = run_folder_with_assets("demo-pictures");
    std::vector<std::string> args = {"--frames", std::to_string(CYCLE_RANKING_FIRST)};
    for (int n : shots) {
        args.push_back("--shot");
        // Each --shot takes "trace frame=path": the frame is offset by CYCLE_DEMO_FIRST, and the
        // file is named by the demo frame n.
        args.push_back(std::to_string(CYCLE_DEMO_FIRST + n) + "=" + dir + "/" + std::to_string(n) + ".png");
    }
    const ReplayResult run = run_replay(dir, args);
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    const Picture demo_sheet = load_picture(dir + "/Assets/Image/DemoUIMap.png");
    const Picture game_sheet = load_picture(dir + "/Assets/Image/GameUIMap.png");
    ASSERT_FALSE(demo_sheet.rgba.empty());
    ASSERT_FALSE(game_sheet.rgba.empty());

    // Source y of the caption rows at destination y 150, 189 and 228; 0 for none.
    const struct {
        int n;
        int captions[3];
        bool block_mode;
        bool game_over;
        // For example, 269 mod 30 is 29, so the prompt shows; 270 mod 30 is 0, so it does not.
        bool prompt;  // n mod 30 above 15
    } cases[] = {
        {0, {0, 592, 0}, false, false, false},        {20, {0, 592, 0}, false, false, true},
        {89, {0, 592, 0}, false, false, true},       {90, {622, 652, 682}, false, false, false},
        {269, {622, 652, 682}, false, false, true},  {270, {892, 922, 952}, false, false, false},
        {420, {982, 1012, 1042}, false, false, false}, {509, {982, 1012, 1042}, false, false, true},
        {510, {712, 742, 772}, true, false, false},   {719, {712, 742, 772}, true, false, true},
        {720, {802, 832, 862}, true, false, false},   {809, {802, 832, 862}, true, false, true},
        {810, {802, 832, 862}, true, true, false},    {930, {802, 832, 862}, true, true, false},
    };
    const int caption_y[3] = {150, 189, 228};
    for (const auto& c : cases) {
        const Picture shot = load_picture(dir + "/" + std::to_string(c.n) + ".png");
        ASSERT_EQ(shot.width, 720) << "frame " << c.n;
        for (int row = 0; row < 3; ++row) {
            if (c.captions[row] == 0) continue;
            // Each caption row must match the 235×28 region of the demo sheet at x 339 and the
            // row's source y.
            EXPECT_GT(region_shown(shot, 448, caption_y[row], demo_sheet, 339, c.captions[row], 235, 28), 0.99)
                << "frame " << c.n << ", caption row at y " << caption_y[row];
        }
        // The mode label's source y moves from 92 to 132 once block mode starts at frame 510.
        const int label_y = c.block_mode ? 132 : 92;
        EXPECT_GT(region_shown(shot, 16, 60, game_sheet, 0, label_y, 100, 40), 0.99) << "frame " << c.n << ", mode label";
        // The game-over label must show exactly on the game-over frames and be absent on all the
        // others.
        EXPECT_EQ(region_shown(shot, 158, 215, game_sheet, 114, 92, 264, 40) > 0.99, c.game_over)
            << "frame " << c.n << ", game-over label";
        EXPECT_EQ(region_shown(shot, 10, 290, demo_sheet, 0, 0, 700, 50) > 0.99, c.prompt) << "frame " << c.n << ", prompt";
    }
}
