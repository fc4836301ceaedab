// The board and the falling piece: the letter table, the seven shapes and the
// five operations that make, test, turn and lock a piece. They keep no state
// of their own; the caller owns board, grid and placement.
#pragma once

#include "core/game_state.h"

// One letter and a zero unit per entry, so an entry is both a text to draw
// and a piece of a reading to append.
extern const char16_t LETTER_TABLE[LETTER_COUNT][2];

// The grid elements of each shape's four blocks, in the order make_piece
// draws their letters.
extern const int SHAPE_BLOCKS[SHAPE_COUNT][4];

// Empties the grid and, for a shape 0 to 6, gives each block a random letter;
// any other shape leaves it empty and draws nothing.
void make_piece(int32_t shape, PieceGrid& piece);

// True when a block of the piece, moved by dx columns and dy rows, would stand
// outside the six columns, below the bottom row or on an occupied cell.
// Cells above the top row are always free.
bool test_piece_collision(const PieceGrid& piece, const Board& board, const PiecePlacement& placement,
                          int32_t dx, int32_t dy);

// A quarter turn about the grid's centre, kept only when the turned piece is
// free where it stands; a refused turn changes nothing and never shifts it.
bool rotate_piece_ccw(PieceGrid& piece, const Board& board, const PiecePlacement& placement);
bool rotate_piece_cw(PieceGrid& piece, const Board& board, const PiecePlacement& placement);

// Copies the blocks into empty board cells, drops the rest and empties the
// grid; plays `sound` (when 0 or more) once if any block was placed.
void lock_piece(PieceGrid& piece, Board& board, const PiecePlacement& placement, int32_t sound);
