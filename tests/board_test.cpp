/*
 * Checks the board core through its free functions: the letter table, collision of a 4x4 piece
 * grid against the board, turns both ways, locking a piece into the board and making a new piece.
 * Helpers build boards and grids with every cell EMPTY_CELL, plus a four-letter line in grid row
 * 2; grid cells are indexed row * 4 + column and board cells row * BOARD_COLUMNS + column. A
 * placement's column and row shift grid cell (r, c) to board cell (row + r, column + c), so
 * negative board rows lie above the board. The lock and make tests use PlatformTest, pumping a
 * frame before each lock so only that lock's sounds are read back, and drawing letters from a
 * freshly seeded generator.
 */
#include <gtest/gtest.h>

#include "core/board.h"
#include "core_fixture.h"

namespace {

Board empty_board()
{
    Board board;
    for (int32_t& cell : board.cells) cell = EMPTY_CELL;
    return board;
}

PieceGrid empty_grid()
{
    PieceGrid grid;
    for (int32_t& cell : grid.cells) cell = EMPTY_CELL;
    return grid;
}

// Shape 0 with letters 0, 1, 2, 3 left to right in grid row 2.
PieceGrid line_grid()
{
    PieceGrid grid = empty_grid();
    // Elements 8 to 11 are grid row 2, columns 0 to 3, and each holds its column index as its
    // letter, so after a turn the place of letter 0 shows which way the line reads.
    for (int i = 0; i < 4; ++i) grid.cells[8 + i] = i;
    return grid;
}

// Copies the grid's PIECE_CELLS values into a vector so EXPECT_EQ can compare and print whole
// grids.
std::vector<int32_t> cells(const PieceGrid& grid) { return std::vector<int32_t>(grid.cells, grid.cells + PIECE_CELLS); }

// Every placement built here is in state PIECE_FALLING with its third field 0; only column and row
// vary between tests.
PiecePlacement at(int32_t column, int32_t row) { return PiecePlacement{column, row, 0, PIECE_FALLING}; }

void set_cell(Board& board, int row, int column, int32_t value) { board.cells[row * BOARD_COLUMNS + column] = value; }
int32_t cell(const Board& board, int row, int column) { return board.cells[row * BOARD_COLUMNS + column]; }

TEST(LetterTable, HoldsTheFortySixLettersInOrderEachTerminated)
{
    EXPECT_EQ(LETTER_TABLE[0][0], u'あ');
    EXPECT_EQ(LETTER_TABLE[15][0], u'た');
    EXPECT_EQ(LETTER_TABLE[37][0], u'よ');
    EXPECT_EQ(LETTER_TABLE[43][0], u'わ');
    EXPECT_EQ(LETTER_TABLE[44][0], u'を');
    EXPECT_EQ(LETTER_TABLE[45][0], u'ん');
    // Each entry holds one letter followed by a zero, so every entry is a terminated one-letter
    // string.
    for (const auto& entry : LETTER_TABLE) EXPECT_EQ(entry[1], 0);
}

TEST(Collision, RowAboveTheTopIsFreeAndEdgesAndFloorBlock)
{
    Board full_top = empty_board();
    // Board row 0 is full, so any block moved into it collides, while blocks in negative rows
    // never do.
    for (int c = 0; c < BOARD_COLUMNS; ++c) set_cell(full_top, 0, c, 7);
    const PieceGrid line = line_grid();  // grid row 2: at row -3 it stands in board row -1
    struct Case {
        const char* name;
        int32_t column, row, dx, dy;
        bool blocked;
    };
    // Each case gives the placement and the step (dx, dy) tested; for example column 2 moved +1
    // puts the line in columns 3 to 6, one past the right edge, and row -10 keeps every block
    // above the board whatever the board holds.
    const Case cases[] = {
        {"row -1 at columns 0-3", 0, -3, 0, 0, false},
        {"row -1 at columns 2-5", 2, -3, 0, 0, false},
        {"moved past column 0", 0, -3, -1, 0, true},
        {"moved past column 5", 2, -3, +1, 0, true},
        {"moved down onto the full row 0", 1, -3, 0, +1, true},
        {"deep above the board, any content", 1, -10, 0, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(test_piece_collision(line, full_top, at(c.column, c.row), c.dx, c.dy), c.blocked) << c.name;

    const Board board = empty_board();
    // Row 5 plus grid row 2 puts the line in board row 7, the bottom row; one more step down
    // leaves the board.
    EXPECT_FALSE(test_piece_collision(line, board, at(1, 5), 0, 0)) << "resting on the bottom row";
    EXPECT_TRUE(test_piece_collision(line, board, at(1, 5), 0, +1)) << "below the bottom row";
    Board stack = empty_board();
    // At row 2 the line is in board row 4, and grid column 3 at placement column 1 is board column
    // 4, so one step down lands on this cell.
    set_cell(stack, 5, 4, 0);
    EXPECT_TRUE(test_piece_collision(line, stack, at(1, 2), 0, +1)) << "resting on an occupied cell";
}

TEST(Collision, GridWithoutBlocksNeverCollidesAndAlwaysTurns)
{
    Board full = empty_board();
    for (int32_t& c : full.cells) c = 3;
    PieceGrid grid = empty_grid();
    // With no block there is nothing to test, so even a placement far off the board is free, both
    // turns succeed, and an empty grid stays empty.
    EXPECT_FALSE(test_piece_collision(grid, full, at(-7, 20), 0, 0));
    EXPECT_TRUE(rotate_piece_ccw(grid, full, at(4, 6)));
    EXPECT_TRUE(rotate_piece_cw(grid, full, at(4, 6)));
    for (int32_t c : grid.cells) EXPECT_EQ(c, EMPTY_CELL);
}

// The line at its spawn placement, turned either way, stands upright in
// board rows -3 to 0; only its block in row 0 can refuse the turn.
TEST(Rotation, SpawnLineTurnsIntoColumnThreeOrTwo)
{
    struct Case {
        const char* name;
        bool clockwise;
        int expected_column;      // board column of the upright line
        int first_letter_row;     // board row that holds letter 0
    };
    const Case cases[] = {
        {"counter-clockwise", false, 3, 0},  // left-to-right letters now read bottom to top
        {"clockwise", true, 2, -3},          // and top to bottom
    };
    for (const Case& c : cases) {
        // Column 1, row -3 puts grid row 2 in board row -1, just above the board.
        const PiecePlacement spawn = at(1, -3);
        PieceGrid grid = line_grid();
        Board board = empty_board();
        ASSERT_TRUE(c.clockwise ? rotate_piece_cw(grid, board, spawn) : rotate_piece_ccw(grid, board, spawn))
            << c.name;
        for (int r = 0; r < 4; ++r) {
            for (int col = 0; col < 4; ++col) {
                // Only the line's column may hold blocks: board column 3 is grid column 2 and
                // board column 2 is grid column 1.
                const bool in_line = spawn.column + col == c.expected_column;
                EXPECT_EQ(grid.cells[r * 4 + col] >= 0, in_line) << c.name << " grid " << r << "," << col;
            }
        }
        const int grid_column = c.expected_column - spawn.column;
        // Letter 0's grid row is its board row minus spawn.row: counter-clockwise 0 - (-3) gives
        // grid row 3, clockwise -3 - (-3) gives grid row 0.
        EXPECT_EQ(grid.cells[(c.first_letter_row - spawn.row) * 4 + grid_column], 0) << c.name;

        PieceGrid refused = line_grid();
        // Filling the one cell of the upright line that lies on the board makes the same turn
        // collide.
        set_cell(board, 0, c.expected_column, 9);
        EXPECT_FALSE(c.clockwise ? rotate_piece_cw(refused, board, spawn) : rotate_piece_ccw(refused, board, spawn))
            << c.name << " with row 0 occupied";
        // A refused turn leaves the grid exactly as it was.
        EXPECT_EQ(cells(refused), cells(line_grid())) << c.name;
    }
}

TEST(Rotation, TurnsGiveTheGridBackAndMoveTheSquaresLetters)
{
    const Board board = empty_board();
    const PiecePlacement free_place = at(1, 2);
    PieceGrid grid = empty_grid();
    // Elements 4, 8, 9 and 10 are cells (1,0), (2,0), (2,1) and (2,2); each holds its own index,
    // so any moved letter shows in the comparison.
    for (int element : {4, 8, 9, 10}) grid.cells[element] = element;  // shape 3, letters by element
    const std::vector<int32_t> original = cells(grid);

    // A free placement on an empty board means no turn is refused; four turns one way, or one each
    // way, must restore the grid with its letters.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(rotate_piece_ccw(grid, board, free_place));
    EXPECT_EQ(cells(grid), original) << "four counter-clockwise turns";
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(rotate_piece_cw(grid, board, free_place));
    EXPECT_EQ(cells(grid), original) << "four clockwise turns";
    ASSERT_TRUE(rotate_piece_ccw(grid, board, free_place));
    ASSERT_TRUE(rotate_piece_cw(grid, board, free_place));
    EXPECT_EQ(cells(grid), original) << "one turn each way";

    PieceGrid square = empty_grid();
    square.cells[5] = 10;   // (1,1)
    square.cells[6] = 11;   // (1,2)
    square.cells[9] = 12;   // (2,1)
    square.cells[10] = 13;  // (2,2)
    // One counter-clockwise turn of a 2x2 square in the grid's centre keeps the same four cells
    // filled but moves each letter one corner round.
    ASSERT_TRUE(rotate_piece_ccw(square, board, free_place));
    EXPECT_EQ(square.cells[9], 10) << "(1,1) to (2,1)";
    EXPECT_EQ(square.cells[10], 12) << "(2,1) to (2,2)";
    EXPECT_EQ(square.cells[6], 13) << "(2,2) to (1,2)";
    EXPECT_EQ(square.cells[5], 11) << "(1,2) to (1,1)";
}

TEST(Rotation, TurnPastAnEdgeIsRefusedAndNeverShifted)
{
    const Board board = empty_board();
    PieceGrid upright = line_grid();
    ASSERT_TRUE(rotate_piece_ccw(upright, board, at(0, 2)));  // now in grid column 2
    // Kept to prove the refused turns below leave the grid unchanged.
    const std::vector<int32_t> before = cells(upright);
    // In board column 5 (placement column 3) the line would lie across columns 3 to 6.
    PiecePlacement right_edge = at(3, 2);
    // A turn that would cross an edge fails instead of shifting the placement sideways.
    EXPECT_FALSE(rotate_piece_cw(upright, board, right_edge));
    EXPECT_FALSE(rotate_piece_ccw(upright, board, right_edge));
    // In board column 0 (placement column -2) it would lie across -2 to 1.
    PiecePlacement left_edge = at(-2, 2);
    EXPECT_FALSE(rotate_piece_ccw(upright, board, left_edge));
    EXPECT_EQ(cells(upright), before);
    EXPECT_EQ(right_edge.column, 3);
    EXPECT_EQ(left_edge.column, -2);
}

class LockAndMake : public PlatformTest {};

TEST_F(LockAndMake, LockPlacesBlocksOnTheBoardDropsTheRestAndPlaysOnlyWhenItPlaced)
{
    // The file was written into the scratch folder by PlatformTest::SetUp; a negative handle means
    // it failed to load.
    const int lock_sound = load_sound(u"Assets\\Voice\\20_5.wav", 3, -1);
    ASSERT_GE(lock_sound, 0);

    // Square at row -2: grid rows 1 and 2 stand in board rows -1 and 0.
    Board board = empty_board();
    set_cell(board, 0, 3, 40);  // an occupied cell keeps its letter
    PieceGrid square = empty_grid();
    square.cells[5] = 1;
    square.cells[6] = 2;
    square.cells[9] = 3;
    square.cells[10] = 4;
    // Pumping a frame first empties the frame's sound list, so sounds_played shows only this
    // lock's sounds.
    start_new_frame();
    lock_piece(square, board, at(1, -2), lock_sound);
    // Grid cell (2,1) holding 3 lands at board (0,2); grid row 1 falls in board row -1, off the
    // board, and is dropped.
    EXPECT_EQ(cell(board, 0, 2), 3);
    EXPECT_EQ(cell(board, 0, 3), 40) << "block over a letter is dropped";
    EXPECT_EQ(sounds_played(), std::vector<std::string>{"Assets\\Voice\\20_5.wav"});
    // Locking clears the piece grid whether or not its blocks were placed.
    for (int32_t c : square.cells) EXPECT_EQ(c, EMPTY_CELL);

    Board untouched = empty_board();
    PieceGrid above = line_grid();
    start_new_frame();
    // At row -3 every block of the line is in board row -1, so nothing is placed and no sound
    // plays.
    lock_piece(above, untouched, at(1, -3), lock_sound);
    EXPECT_TRUE(sounds_played().empty()) << "nothing placed, nothing played";
    for (int32_t c : above.cells) EXPECT_EQ(c, EMPTY_CELL);
    for (int32_t c : untouched.cells) EXPECT_EQ(c, EMPTY_CELL);

    PieceGrid silent = line_grid();
    start_new_frame();
    // With sound -1 the blocks are still placed but nothing plays: letters 0 and 3 land at board
    // columns 1 and 4 of the bottom row.
    lock_piece(silent, untouched, at(1, 5), -1);
    EXPECT_EQ(cell(untouched, 7, 1), 0);
    EXPECT_EQ(cell(untouched, 7, 4), 3);
    EXPECT_TRUE(sounds_played().empty());
}

TEST_F(LockAndMake, MakePieceDrawsFourLettersInTableOrderAndNothingForABadShape)
{
    PieceGrid grid = line_grid();
    // Shapes 7 and -1 are out of range: the grid is cleared and, as the draws below show, no
    // random value is consumed.
    make_piece(7, grid);
    for (int32_t c : grid.cells) EXPECT_EQ(c, EMPTY_CELL);
    grid = line_grid();
    make_piece(-1, grid);
    for (int32_t c : grid.cells) EXPECT_EQ(c, EMPTY_CELL);

    // Neither bad shape drew a value: shape 4 gets the generator's first four.
    make_piece(4, grid);
    // Replays the generator from TEST_SEED, giving four values in 0 to 45, one per entry of the
    // table.
    const std::vector<int> draws = expected_draws(45, 4);
    // Shape 4's blocks are elements 6, 8, 9 and 10, filled in rising element order with successive
    // draws.
    EXPECT_EQ(grid.cells[6], draws[0]);
    EXPECT_EQ(grid.cells[8], draws[1]);
    EXPECT_EQ(grid.cells[9], draws[2]);
    EXPECT_EQ(grid.cells[10], draws[3]);
    int blocks = 0;
    // Exactly four non-negative cells means no other cell received a letter.
    for (int32_t c : grid.cells) blocks += c >= 0;
    EXPECT_EQ(blocks, 4);
}

}  // namespace
