#include "core/word_search.h"

#include "core/board.h"
#include "core/dictionary.h"
#include "core/text16.h"

void clear_word_match(WordMatch& match)
{
    match.length = 0;
    match.key_reading[0] = 0;
    match.display_reading[0] = 0;
    match.written_form[0] = 0;
    match.flag = false;
    match.start = -1;
    match.end = -1;
}

static int board_index(int row, int column) { return row * BOARD_COLUMNS + column; }

// The letters from `first` to `last` along a row (step 1) or a column (step
// 6) of the merged view.
static void read_reading(const Board& merged, int first, int last, int step, char16_t* reading)
{
    reading[0] = 0;
    for (int index = first; index <= last; index += step)
        text16_append(reading, READING_UNITS, LETTER_TABLE[merged.cells[index]]);
}

// Tries every start from the run's first cell up to the pivot and, for each,
// the longest end first: the first reading that the dictionary knows wins.
// `cell_of(position)` maps a position along the line to a merged-view index.
template <typename CellOf>
static void search_line(const Board& merged, sqlite3* connection, int low, int pivot, int high,
                        CellOf cell_of, int step, WordMatch& candidate)
{
    if (high - low < 1) return;  // the pivot's letter stands alone: no lookup
    for (int start = low; start <= pivot; ++start) {
        for (int end = high; end >= start + 1; --end) {
            char16_t reading[READING_UNITS];
            read_reading(merged, cell_of(start), cell_of(end), step, reading);
            const WrittenForm found = lookup_written_form(connection, reading);
            if (found.text[0] == 0) continue;
            candidate.length = end - start + 1;
            text16_copy(candidate.key_reading, READING_UNITS, reading);
            text16_copy(candidate.display_reading, READING_UNITS, reading);
            text16_copy(candidate.written_form, WRITTEN_FORM_UNITS, found.text);
            candidate.start = start;
            candidate.end = end;
            return;
        }
    }
}

// Empties the board cell if it holds a letter, else the piece cell there.
static void erase_cell(PieceGrid& piece, Board& board, const PiecePlacement& placement, int row, int column)
{
    int32_t& board_cell = board.cells[board_index(row, column)];
    if (board_cell >= 0) {
        board_cell = EMPTY_CELL;
        return;
    }
    const int piece_row = row - placement.row;
    const int piece_column = column - placement.column;
    if (piece_row < 0 || piece_row >= PIECE_SIZE || piece_column < 0 || piece_column >= PIECE_SIZE) return;
    int32_t& piece_cell = piece.cells[piece_row * PIECE_SIZE + piece_column];
    if (piece_cell >= 0) piece_cell = EMPTY_CELL;
}

WordMatch find_and_erase_word(PieceGrid& piece, Board& board, const PiecePlacement& placement,
                              sqlite3* connection, int32_t pivot_column, int32_t pivot_row)
{
    WordMatch result;
    WordMatch row_candidate;
    WordMatch column_candidate;
    clear_word_match(result);
    clear_word_match(row_candidate);
    clear_word_match(column_candidate);

    // The merged view: the board with the piece's blocks written into its
    // empty cells. Blocks above the top row are dropped from the piece for
    // good, found word or not.
    Board merged = board;
    for (int j = 0; j < PIECE_SIZE; ++j) {
        for (int i = 0; i < PIECE_SIZE; ++i) {
            int32_t& cell = piece.cells[j * PIECE_SIZE + i];
            const int r = placement.row + j;
            const int c = placement.column + i;
            if (r < 0) {
                cell = EMPTY_CELL;
                continue;
            }
            if (c >= 0 && c < BOARD_COLUMNS && r < BOARD_ROWS && merged.cells[board_index(r, c)] < 0 &&
                cell >= 0)
                merged.cells[board_index(r, c)] = cell;
        }
    }

    if (pivot_column < 0 || pivot_column >= PIECE_SIZE || pivot_row < 0 || pivot_row >= PIECE_SIZE)
        return result;
    const int C = placement.column + pivot_column;
    const int R = placement.row + pivot_row;
    // A pivot that is no longer a block (dropped above the top row) or that
    // stands off the board is not searched.
    const bool pivot_searchable = piece.cells[pivot_row * PIECE_SIZE + pivot_column] >= 0 && C >= 0 &&
                                  C < BOARD_COLUMNS && R >= 0 && R < BOARD_ROWS;
    if (!pivot_searchable) return result;

    // Row: the pivot in column 5 gets no row search; a row word through
    // column 5 is found from a block further left.
    if (C <= BOARD_COLUMNS - 2) {
        int left = C;
        while (left >= 1 && merged.cells[board_index(R, left - 1)] >= 0) --left;
        int right = C;
        while (right <= BOARD_COLUMNS - 2 && merged.cells[board_index(R, right + 1)] >= 0) ++right;
        search_line(merged, connection, left, C, right, [R](int column) { return board_index(R, column); }, 1,
                    row_candidate);
    }

    // Column, whether or not the row found a word; likewise none from row 7.
    if (R <= BOARD_ROWS - 2) {
        int top = R;
        while (top >= 1 && merged.cells[board_index(top - 1, C)] >= 0) --top;
        int bottom = R;
        while (bottom <= BOARD_ROWS - 2 && merged.cells[board_index(bottom + 1, C)] >= 0) ++bottom;
        search_line(merged, connection, top, R, bottom, [C](int row) { return board_index(row, C); },
                    BOARD_COLUMNS, column_candidate);
    }

    // Words of equal length go to the row.
    const bool column_chosen = column_candidate.length > row_candidate.length;
    const WordMatch& chosen = column_chosen ? column_candidate : row_candidate;
    if (chosen.length == 0) return result;

    for (int position = chosen.start; position <= chosen.end; ++position) {
        if (column_chosen)
            erase_cell(piece, board, placement, position, C);
        else
            erase_cell(piece, board, placement, R, position);
    }

    result.length = chosen.length;
    text16_copy(result.key_reading, READING_UNITS, chosen.key_reading);
    text16_copy(result.display_reading, READING_UNITS, chosen.display_reading);
    text16_copy(result.written_form, WRITTEN_FORM_UNITS, chosen.written_form);
    return result;
}
