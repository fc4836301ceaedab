/*
 * Tests find_and_erase_word on hand-built positions. Each test fills a Play with board and piece
 * letters, calls the search with a FixtureDictionary, then checks the returned WordMatch, the
 * readings looked up in order, and which cells were emptied. Piece grid cell (r, c) lands on board
 * cell (placement.row + r, placement.column + c), so grid(2, 1) under column 1, row 5 is board (7,
 * 2). The last two call arguments name the pivot's grid column and row. An empty dictionary makes
 * the search try every reading, which shows its order; a small dictionary shows which match wins.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/board.h"
#include "core/word_search.h"
#include "core_fixture.h"

namespace {

// Finds the character by the first unit of each LETTER_TABLE row; an unknown character fails the
// test but returns EMPTY_CELL so the test can go on.
int32_t letter(char16_t c)
{
    for (int i = 0; i < LETTER_COUNT; ++i)
        if (LETTER_TABLE[i][0] == c) return i;
    ADD_FAILURE() << "not a game letter";
    return EMPTY_CELL;
}

// Both grids start cleared to EMPTY_CELL, so only the letters a test writes form runs; tests
// change only the placement's column and row.
struct Play {
    Board board;
    PieceGrid piece;
    PiecePlacement placement{0, 0, 0, PIECE_LANDED};
    Play()
    {
        for (int32_t& c : board.cells) c = EMPTY_CELL;
        for (int32_t& c : piece.cells) c = EMPTY_CELL;
    }
    // Writes letters rightward from (row, column). A '・' leaves its cell empty, which splits the
    // run or keeps the pivot's place free, as in あい・えお. Nothing checks bounds, so the letters must
    // fit in the row.
    void board_row(int row, int column, const char16_t* letters)
    {
        for (int i = 0; letters[i] != 0; ++i)
            if (letters[i] != u'・') board.cells[row * BOARD_COLUMNS + column + i] = letter(letters[i]);
    }
    void board_column(int row, int column, const char16_t* letters)
    {
        for (int i = 0; letters[i] != 0; ++i)
            if (letters[i] != u'・') board.cells[(row + i) * BOARD_COLUMNS + column] = letter(letters[i]);
    }
    int32_t at(int row, int column) const { return board.cells[row * BOARD_COLUMNS + column]; }
    int32_t& grid(int row, int column) { return piece.cells[row * PIECE_SIZE + column]; }
};

// Keeps the given order, so expected readings can be compared directly with the UTF-8 lookups the
// fixture records.
std::vector<std::string> utf8_all(std::initializer_list<const char16_t*> texts)
{
    std::vector<std::string> out;
    for (const char16_t* t : texts) out.push_back(to_utf8(t));
    return out;
}

// The leftmost start first and, for each, the longest end first.
TEST(WordSearch, TriesTheRunsReadingsInOrderOfStartThenLongestEnd)
{
    // For the run あいうえお with the pivot う at index 2, starts 0, 1 and 2 are tried in turn, each
    // from the run's end down to two letters. That gives four, three and two readings; no start
    // past the pivot and no one-letter reading appears.
    const std::vector<std::string> order =
        utf8_all({u"あいうえお", u"あいうえ", u"あいう", u"あい", u"いうえお", u"いうえ", u"いう", u"うえお", u"うえ"});

    Play row;  // run across row 7, pivot (a piece block) third
    row.board_row(7, 0, u"あい・えお");
    row.placement.column = 1;
    row.placement.row = 5;
    row.grid(2, 1) = letter(u'う');
    FixtureDictionary none({});
    WordMatch found = find_and_erase_word(row.piece, row.board, row.placement, none.connection, 1, 2);
    EXPECT_EQ(found.length, 0);
    EXPECT_EQ(none.lookups, order) << "row run; row 7 has no column search";

    Play column;  // the same run down column 0, rows 3 to 7, pivot at row 5
    column.board_column(3, 0, u"あい・えお");
    column.placement.column = 0;
    // Grid (2, 0) lands on board (5, 0); column 1 of row 5 is empty, so there is no row run to
    // search.
    column.placement.row = 3;
    column.grid(2, 0) = letter(u'う');
    FixtureDictionary none2({});
    found = find_and_erase_word(column.piece, column.board, column.placement, none2.connection, 0, 2);
    EXPECT_EQ(found.length, 0);
    EXPECT_EQ(none2.lookups, order) << "column run; the pivot stands alone in its row";
}

TEST(WordSearch, LooksUpNothingForALonelyPivotOrOneInTheLastColumnAndRow)
{
    struct Case {
        const char* name;
        int pivot_row, pivot_column;  // board position of the one-block piece
        std::vector<std::pair<int, int>> neighbours;
        size_t lookups;
    };
    // Column pivot_column - 1 and row pivot_row - 2 put grid(2, 1) on the pivot. In the first case
    // both neighbours are two cells away. The others expect no row search in column 5 and no
    // column search in row 7, which leaves one two-letter run and one lookup.
    const Case cases[] = {
        {"alone in row and column", 4, 2, {{2, 2}, {4, 0}}, 0},
        {"row 7, column 5: neither search", 7, 5, {{7, 4}, {6, 5}}, 0},
        {"column 5: no row search", 6, 5, {{6, 4}, {7, 5}}, 1},
        {"row 7: no column search", 7, 3, {{6, 3}, {7, 4}}, 1},
    };
    for (const Case& c : cases) {
        Play play;
        for (auto [r, col] : c.neighbours) play.board.cells[r * BOARD_COLUMNS + col] = letter(u'か');
        play.placement.column = c.pivot_column - 1;
        play.placement.row = c.pivot_row - 2;
        play.grid(2, 1) = letter(u'あ');
        FixtureDictionary none({});
        find_and_erase_word(play.piece, play.board, play.placement, none.connection, 1, 2);
        EXPECT_EQ(none.lookups.size(), c.lookups) << c.name;
    }
}

TEST(WordSearch, RowWinsATieAndALongerColumnWinsAndOnlyTheChosenWordIsErased)
{
    // Both two-letter words and the three-letter さかい are known, so the returned word shows the
    // rule: on equal length the row wins, and a longer column beats the row.
    FixtureDictionary words({{"あい", "愛"}, {"かい", "貝"}, {"さかい", "境"}});

    Play tie;  // row あい and column かい through the pivot い at (6, 2)
    tie.board_row(6, 1, u"あ");
    tie.board_column(5, 2, u"か");
    tie.placement.column = 1;
    tie.placement.row = 4;
    tie.grid(2, 1) = letter(u'い');
    WordMatch found = find_and_erase_word(tie.piece, tie.board, tie.placement, words.connection, 1, 2);
    EXPECT_EQ(found.length, 2);
    EXPECT_EQ(to_utf8(found.written_form), "愛");
    EXPECT_EQ(tie.at(6, 1), EMPTY_CELL);
    EXPECT_EQ(tie.grid(2, 1), EMPTY_CELL);
    EXPECT_EQ(tie.at(5, 2), letter(u'か')) << "the column's letters stay";

    Play longer = Play();  // the column さかい is one letter longer
    longer.board_row(6, 1, u"あ");
    longer.board_column(4, 2, u"さか");
    longer.placement = tie.placement;
    longer.grid(2, 1) = letter(u'い');
    found = find_and_erase_word(longer.piece, longer.board, longer.placement, words.connection, 1, 2);
    EXPECT_EQ(found.length, 3);
    EXPECT_EQ(to_utf8(found.key_reading), "さかい");
    EXPECT_EQ(to_utf8(found.display_reading), "さかい");
    EXPECT_EQ(to_utf8(found.written_form), "境");
    EXPECT_FALSE(found.flag);
    EXPECT_EQ(found.start, -1);
    EXPECT_EQ(found.end, -1);
    EXPECT_EQ(longer.at(4, 2), EMPTY_CELL);
    EXPECT_EQ(longer.at(5, 2), EMPTY_CELL);
    EXPECT_EQ(longer.grid(2, 1), EMPTY_CELL);
    EXPECT_EQ(longer.at(6, 1), letter(u'あ')) << "the row's letter stays";
}

TEST(WordSearch, FindsAWordOfBoardLettersLeftOfThePivotAndErasesAcrossBoardAndPiece)
{
    // three knows only いかき, so in across every longer reading from あ or い is looked up and missed
    // first.
    FixtureDictionary words(DictionaryRows{{"あい", "藍"}});
    FixtureDictionary three(DictionaryRows{{"いかき", "x"}});

    Play board_only;  // あい lies wholly on the board, left of the pivot う
    // Start 0 tries あいう, then あい, which matches, so the search stops after two lookups; the pivot
    // is not part of the word and stays.
    board_only.board_row(7, 0, u"あい");
    board_only.placement.column = 1;
    board_only.placement.row = 5;
    board_only.grid(2, 1) = letter(u'う');
    WordMatch found = find_and_erase_word(board_only.piece, board_only.board, board_only.placement,
                                          words.connection, 1, 2);
    EXPECT_EQ(to_utf8(found.key_reading), "あい");
    EXPECT_EQ(words.lookups, utf8_all({u"あいう", u"あい"}));
    EXPECT_EQ(board_only.at(7, 0), EMPTY_CELL);
    EXPECT_EQ(board_only.at(7, 1), EMPTY_CELL);
    EXPECT_EQ(board_only.grid(2, 1), letter(u'う')) << "the pivot was not part of the word";

    Play across;  // い on the board, かき from the piece's line: いかき
    across.board_row(7, 0, u"あい");
    // Grid row 2 covers board (7, 2) to (7, 5), so the run is あいかきくけ with the pivot か at index 2.
    // いかき, from start 1, is the first known reading, and its piece letters are erased in the piece
    // grid, not on the board.
    across.placement.column = 2;
    across.placement.row = 5;
    const char16_t* line = u"かきくけ";
    for (int i = 0; i < 4; ++i) across.grid(2, i) = letter(line[i]);
    found = find_and_erase_word(across.piece, across.board, across.placement, three.connection, 0, 2);
    EXPECT_EQ(to_utf8(found.key_reading), "いかき");
    EXPECT_EQ(across.at(7, 0), letter(u'あ'));
    EXPECT_EQ(across.at(7, 1), EMPTY_CELL);
    EXPECT_EQ(across.grid(2, 0), EMPTY_CELL);
    EXPECT_EQ(across.grid(2, 1), EMPTY_CELL);
    EXPECT_EQ(across.grid(2, 2), letter(u'く'));
    EXPECT_EQ(across.grid(2, 3), letter(u'け'));
}

TEST(WordSearch, DropsBlocksAboveTheTopRowAtTheFirstSearchWordOrNot)
{
    FixtureDictionary none({});
    Play play;  // square at row -2: its upper blocks in board row -1
    play.placement.column = 1;
    play.placement.row = -2;
    play.grid(1, 1) = letter(u'あ');
    play.grid(1, 2) = letter(u'い');
    play.grid(2, 1) = letter(u'う');
    play.grid(2, 2) = letter(u'え');

    // The pivot at grid (1, 1) sits in board row -1: nothing is looked up, both upper blocks leave
    // the piece, and the board stays empty.
    WordMatch found = find_and_erase_word(play.piece, play.board, play.placement, none.connection, 1, 1);
    EXPECT_EQ(found.length, 0);
    EXPECT_TRUE(none.lookups.empty()) << "a pivot above the board is not searched";
    EXPECT_EQ(play.grid(1, 1), EMPTY_CELL);
    EXPECT_EQ(play.grid(1, 2), EMPTY_CELL);
    EXPECT_EQ(play.grid(2, 1), letter(u'う'));
    EXPECT_EQ(play.grid(2, 2), letter(u'え'));
    for (int32_t c : play.board.cells) EXPECT_EQ(c, EMPTY_CELL);

    // Now the pivot is grid (2, 1) at board (0, 2); its row run is う then え, and the removed upper
    // blocks add nothing above it.
    found = find_and_erase_word(play.piece, play.board, play.placement, none.connection, 1, 2);
    EXPECT_EQ(found.length, 0);
    EXPECT_EQ(none.lookups, utf8_all({u"うえ"})) << "row 0 is searched, without the dropped blocks";
    EXPECT_EQ(to_utf8(found.written_form), "");
}

// Runs stop at the board's edge, not one short of it: a word that ends in
// the last column or the bottom row is found from a piece block before it.
TEST(WordSearch, ARunThroughThePivotReachesTheLastColumnAndTheBottomRow)
{
    struct Case {
        const char* name;
        bool row_word;
        int pivot_row, pivot_column;  // board position of the piece's か
        int board_row, board_column;  // where なり begins on the board
    };
    // Row case: か at (7, 3), なり at (7, 4) and (7, 5). Column case: か at (5, 3), なり at (6, 3) and
    // (7, 3). Either way, the word's last letter is on the board's edge.
    const Case cases[] = {
        {"row: か in column 3, なり in columns 4 and 5", true, 7, 3, 7, 4},
        {"column: か in row 5, なり in rows 6 and 7", false, 5, 3, 6, 3},
    };
    for (const Case& c : cases) {
        FixtureDictionary words(DictionaryRows{{"かなり", "可成"}});
        Play play;
        if (c.row_word)
            play.board_row(c.board_row, c.board_column, u"なり");
        else
            play.board_column(c.board_row, c.board_column, u"なり");
        play.placement.column = c.pivot_column - 1;
        play.placement.row = c.pivot_row - 2;
        play.grid(2, 1) = letter(u'か');
        const WordMatch found = find_and_erase_word(play.piece, play.board, play.placement, words.connection, 1, 2);
        EXPECT_EQ(to_utf8(found.key_reading), "かなり") << c.name;
        EXPECT_EQ(to_utf8(found.written_form), "可成") << c.name;
        EXPECT_EQ(found.length, 3) << c.name;
        EXPECT_EQ(play.grid(2, 1), EMPTY_CELL) << c.name;
        for (int32_t cell : play.board.cells) EXPECT_EQ(cell, EMPTY_CELL) << c.name;
    }
}

}  // namespace
