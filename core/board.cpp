#include "core/board.h"

#include "platform/platform.h"

const char16_t LETTER_TABLE[LETTER_COUNT][2] = {
    {u'あ', 0}, {u'い', 0}, {u'う', 0}, {u'え', 0}, {u'お', 0},
    {u'か', 0}, {u'き', 0}, {u'く', 0}, {u'け', 0}, {u'こ', 0},
    {u'さ', 0}, {u'し', 0}, {u'す', 0}, {u'せ', 0}, {u'そ', 0},
    {u'た', 0}, {u'ち', 0}, {u'つ', 0}, {u'て', 0}, {u'と', 0},
    {u'な', 0}, {u'に', 0}, {u'ぬ', 0}, {u'ね', 0}, {u'の', 0},
    {u'は', 0}, {u'ひ', 0}, {u'ふ', 0}, {u'へ', 0}, {u'ほ', 0},
    {u'ま', 0}, {u'み', 0}, {u'む', 0}, {u'め', 0}, {u'も', 0},
    {u'や', 0}, {u'ゆ', 0}, {u'よ', 0},
    {u'ら', 0}, {u'り', 0}, {u'る', 0}, {u'れ', 0}, {u'ろ', 0},
    {u'わ', 0}, {u'を', 0}, {u'ん', 0},
};

// Every shape lies in grid rows 1 and 2, so at the spawn placement (row -3)
// the whole piece hangs above the board.
const int SHAPE_BLOCKS[SHAPE_COUNT][4] = {
    {8, 9, 10, 11},  // line across row 2
    {5, 6, 9, 10},   // square
    {8, 9, 10, 5},   // three across, one above the middle
    {4, 8, 9, 10},   // three across, one above the left end
    {6, 8, 9, 10},   // three across, one above the right end
    {5, 6, 8, 9},    // S
    {4, 5, 9, 10},   // Z
};

void make_piece(int32_t shape, PieceGrid& piece)
{
    for (int32_t& cell : piece.cells) cell = EMPTY_CELL;
    if (shape < 0 || shape >= SHAPE_COUNT) return;
    // The draws go to the blocks in table order: a seeded run is repeatable.
    for (int element : SHAPE_BLOCKS[shape]) piece.cells[element] = random_integer(LETTER_COUNT - 1);
}

bool test_piece_collision(const PieceGrid& piece, const Board& board, const PiecePlacement& placement,
                          int32_t dx, int32_t dy)
{
    for (int r = 0; r < PIECE_SIZE; ++r) {
        for (int c = 0; c < PIECE_SIZE; ++c) {
            if (piece.cells[r * PIECE_SIZE + c] < 0) continue;
            const int32_t column = placement.column + dx + c;
            const int32_t row = placement.row + dy + r;
            if (column < 0 || column >= BOARD_COLUMNS) return true;
            if (row >= BOARD_ROWS) return true;
            if (row >= 0 && board.cells[row * BOARD_COLUMNS + column] >= 0) return true;
        }
    }
    return false;
}

// The turned grid is built whole in a scratch grid and tested at the same
// placement before it replaces the piece.
static bool keep_turn_if_free(PieceGrid& piece, const PieceGrid& turned, const Board& board,
                              const PiecePlacement& placement)
{
    if (test_piece_collision(turned, board, placement, 0, 0)) return false;
    piece = turned;
    return true;
}

bool rotate_piece_ccw(PieceGrid& piece, const Board& board, const PiecePlacement& placement)
{
    PieceGrid scratch;
    for (int r = 0; r < PIECE_SIZE; ++r)
        for (int c = 0; c < PIECE_SIZE; ++c)
            scratch.cells[r * PIECE_SIZE + c] = piece.cells[c * PIECE_SIZE + (3 - r)];
    return keep_turn_if_free(piece, scratch, board, placement);
}

bool rotate_piece_cw(PieceGrid& piece, const Board& board, const PiecePlacement& placement)
{
    PieceGrid scratch;
    for (int r = 0; r < PIECE_SIZE; ++r)
        for (int c = 0; c < PIECE_SIZE; ++c)
            scratch.cells[r * PIECE_SIZE + c] = piece.cells[(3 - c) * PIECE_SIZE + r];
    return keep_turn_if_free(piece, scratch, board, placement);
}

void lock_piece(PieceGrid& piece, Board& board, const PiecePlacement& placement, int32_t sound)
{
    int placed = 0;
    for (int r = 0; r < PIECE_SIZE; ++r) {
        for (int c = 0; c < PIECE_SIZE; ++c) {
            int32_t& cell = piece.cells[r * PIECE_SIZE + c];
            const int32_t row = placement.row + r;
            const int32_t column = placement.column + c;
            // Only empty cells take a block: a block over a letter (possible after
            // the untested first fall) or off the board is lost.
            if (cell >= 0 && column >= 0 && column < BOARD_COLUMNS && row >= 0 && row < BOARD_ROWS &&
                board.cells[row * BOARD_COLUMNS + column] == EMPTY_CELL) {
                board.cells[row * BOARD_COLUMNS + column] = cell;
                ++placed;
            }
            cell = EMPTY_CELL;
        }
    }
    if (placed > 0 && sound >= 0) play_sound(sound, 1, 1);
}
