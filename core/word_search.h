// The word search through one block of a landed piece: the row and the
// column through it, read from the board with the piece's blocks filled in,
// give at most one word, which is erased from board and piece.
#pragma once

#include "core/game_state.h"

// Length 0, every text empty, flag false, start and end -1.
void clear_word_match(WordMatch& match);

// `pivot_column` and `pivot_row` name a piece cell (0 to 3 each) that holds a
// letter. Blocks of the piece above the top row are dropped at every call,
// whatever is found. Returns the longer of the row's and the column's first
// word (the row's on a tie), with start and end -1, or an empty match.
WordMatch find_and_erase_word(PieceGrid& piece, Board& board, const PiecePlacement& placement,
                              sqlite3* connection, int32_t pivot_column, int32_t pivot_row);
