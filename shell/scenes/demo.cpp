#include "shell/scenes/demo.h"

#include "core/board.h"
#include "core/text16.h"
#include "core/word_search.h"
#include "platform/platform.h"
#include "shell/frame_loop.h"
#include "shell/play_screen.h"
#include "shell/scenes/attract.h"
#include "shell/scenes/scenes.h"

namespace {

// Letter indices of the letters the script writes.
constexpr int8_t A = 0, I = 1, KA = 5, KU = 7, KE = 8, SHI = 11, TA = 15, TSU = 17, NA = 20, NI = 21, RI = 39;
constexpr int8_t EMPTY = -1;

// One step of the script. A frame's steps stand together, in the order they
// apply: board cells, piece cells, placement, lock, displayed word.
enum DemoOperation : int8_t {
    SET_BOARD_CELL,  // a = row, b = column, c = letter index or EMPTY
    SET_PIECE_CELL,  // a = grid row, b = grid column, c = letter index or EMPTY
    PLACE_PIECE,     // a = column, b = row, c = shape; falling
    MOVE_PIECE,      // a = column step, b = row step; no collision test
    LOCK_PIECE,      // lock_piece without a sound
    SHOW_WORD,       // the reading and written form beside the board
    CLEAR_WORD,
};

struct DemoStep {
    int16_t frame;
    DemoOperation operation;
    int8_t a, b, c;
    const char16_t* display_reading;
    const char16_t* written_form;
};

const DemoStep DEMO_SCRIPT[] = {
    // Word mode: an upright line of four falls into the gap of the bottom row
    // and "かなり" is erased across it.
    {90, SET_BOARD_CELL, 7, 0, SHI, nullptr, nullptr},
    {90, SET_BOARD_CELL, 7, 2, KA, nullptr, nullptr},
    {90, SET_BOARD_CELL, 7, 4, RI, nullptr, nullptr},
    {90, SET_PIECE_CELL, 0, 2, KA, nullptr, nullptr},
    {90, SET_PIECE_CELL, 1, 2, TA, nullptr, nullptr},
    {90, SET_PIECE_CELL, 2, 2, KA, nullptr, nullptr},
    {90, SET_PIECE_CELL, 3, 2, NA, nullptr, nullptr},
    {90, PLACE_PIECE, 1, 1, 0, nullptr, nullptr},
    {120, MOVE_PIECE, 0, 1, 0, nullptr, nullptr},
    {150, MOVE_PIECE, 0, 1, 0, nullptr, nullptr},
    {180, MOVE_PIECE, 0, 1, 0, nullptr, nullptr},
    {210, SET_BOARD_CELL, 7, 2, EMPTY, nullptr, nullptr},
    {210, SET_BOARD_CELL, 7, 4, EMPTY, nullptr, nullptr},
    {210, SET_PIECE_CELL, 3, 2, EMPTY, nullptr, nullptr},
    {210, SHOW_WORD, 0, 0, 0, u"かなり", u"かなり"},
    // The rest falls a row and moves two columns left: "しか".
    {270, MOVE_PIECE, 0, 1, 0, nullptr, nullptr},
    {270, CLEAR_WORD, 0, 0, 0, nullptr, nullptr},
    {300, MOVE_PIECE, -1, 0, 0, nullptr, nullptr},
    {330, MOVE_PIECE, -1, 0, 0, nullptr, nullptr},
    {360, SET_BOARD_CELL, 7, 0, EMPTY, nullptr, nullptr},
    {360, SET_PIECE_CELL, 2, 2, EMPTY, nullptr, nullptr},
    {360, SHOW_WORD, 0, 0, 0, u"しか", u"志賀"},
    // The last two letters land and read "かた" down the column.
    {420, MOVE_PIECE, 0, 1, 0, nullptr, nullptr},
    {420, CLEAR_WORD, 0, 0, 0, nullptr, nullptr},
    {450, SET_PIECE_CELL, 0, 2, EMPTY, nullptr, nullptr},
    {450, SET_PIECE_CELL, 1, 2, EMPTY, nullptr, nullptr},
    {450, SHOW_WORD, 0, 0, 0, u"かた", u"方"},
    // Block mode: the same line fills a row, which is cleared under it (its
    // bottom block with it), and the rest falls on and locks.
    {510, SET_BOARD_CELL, 7, 0, SHI, nullptr, nullptr},
    {510, SET_BOARD_CELL, 7, 1, SHI, nullptr, nullptr},
    {510, SET_BOARD_CELL, 7, 2, KA, nullptr, nullptr},
    {510, SET_BOARD_CELL, 7, 4, RI, nullptr, nullptr},
    {510, SET_BOARD_CELL, 7, 5, I, nullptr, nullptr},
    {510, SET_PIECE_CELL, 0, 2, KA, nullptr, nullptr},
    {510, SET_PIECE_CELL, 1, 2, TA, nullptr, nullptr},
    {510, SET_PIECE_CELL, 2, 2, KA, nullptr, nullptr},
    {510, SET_PIECE_CELL, 3, 2, NA, nullptr, nullptr},
    {510, PLACE_PIECE, 1, 1, 0, nullptr, nullptr},
    {510, CLEAR_WORD, 0, 0, 0, nullptr, nullptr},
    {540, MOVE_PIECE, 0, 1, 0, nullptr, nullptr},
    {570, MOVE_PIECE, 0, 1, 0, nullptr, nullptr},
    {600, MOVE_PIECE, 0, 1, 0, nullptr, nullptr},
    {630, SET_BOARD_CELL, 7, 0, EMPTY, nullptr, nullptr},
    {630, SET_BOARD_CELL, 7, 1, EMPTY, nullptr, nullptr},
    {630, SET_BOARD_CELL, 7, 2, EMPTY, nullptr, nullptr},
    {630, SET_BOARD_CELL, 7, 4, EMPTY, nullptr, nullptr},
    {630, SET_BOARD_CELL, 7, 5, EMPTY, nullptr, nullptr},
    {630, SET_PIECE_CELL, 3, 2, EMPTY, nullptr, nullptr},
    {660, MOVE_PIECE, 0, 1, 0, nullptr, nullptr},
    {690, LOCK_PIECE, 0, 0, 0, nullptr, nullptr},
    // The end of a game: the board is rewritten into a stack in column 2 and
    // a square, hanging above the board, falls onto it and locks in the top row.
    {720, SET_BOARD_CELL, 5, 3, EMPTY, nullptr, nullptr},
    {720, SET_BOARD_CELL, 6, 3, EMPTY, nullptr, nullptr},
    {720, SET_BOARD_CELL, 7, 3, EMPTY, nullptr, nullptr},
    {720, SET_BOARD_CELL, 2, 2, KU, nullptr, nullptr},
    {720, SET_BOARD_CELL, 3, 2, NA, nullptr, nullptr},
    {720, SET_BOARD_CELL, 4, 2, TSU, nullptr, nullptr},
    {720, SET_BOARD_CELL, 5, 2, KA, nullptr, nullptr},
    {720, SET_BOARD_CELL, 6, 2, KE, nullptr, nullptr},
    {720, SET_BOARD_CELL, 7, 2, A, nullptr, nullptr},
    {720, SET_PIECE_CELL, 1, 1, SHI, nullptr, nullptr},
    {720, SET_PIECE_CELL, 1, 2, KA, nullptr, nullptr},
    {720, SET_PIECE_CELL, 2, 1, NA, nullptr, nullptr},
    {720, SET_PIECE_CELL, 2, 2, NI, nullptr, nullptr},
    {720, PLACE_PIECE, 1, -2, 1, nullptr, nullptr},
    {750, MOVE_PIECE, 0, 1, 0, nullptr, nullptr},
    {780, LOCK_PIECE, 0, 0, 0, nullptr, nullptr},
};

constexpr int32_t BLOCK_MODE_FROM = 510;
constexpr int32_t GAME_OVER_FROM = 810;

struct CaptionRow {
    int16_t y, source_y;
};

// The caption rows beside the board, by frame range, top row first.
struct CaptionSet {
    int16_t first_frame, last_frame;
    int8_t row_count;
    CaptionRow rows[3];
};

const CaptionSet CAPTIONS[] = {
    {0, 89, 1, {{189, 592}}},
    {90, 269, 3, {{150, 622}, {189, 652}, {228, 682}}},
    {270, 419, 3, {{150, 892}, {189, 922}, {228, 952}}},
    {420, 509, 3, {{150, 982}, {189, 1012}, {228, 1042}}},
    {510, 719, 3, {{150, 712}, {189, 742}, {228, 772}}},
    {720, 930, 3, {{150, 802}, {189, 832}, {228, 862}}},
};

void enter_demo(GameState& state)
{
    state.play_backgrounds[0] = load_image(u"Assets\\Image\\Background\\0.png", 0);
    state.game_ui = load_image(u"Assets\\Image\\GameUI.png", 0);
    for (int32_t& cell : state.board.cells) cell = EMPTY_CELL;
    for (int32_t& cell : state.piece.cells) cell = EMPTY_CELL;
    state.placement = PiecePlacement{0, 0, 0, PIECE_NONE};
    clear_word_match(state.displayed_word);
    state.scene_frame = 0;
}

void draw_demo_frame(const GameState& state, int32_t n)
{
    draw_play_backdrop(state.play_backgrounds[0], state.game_ui);
    draw_board(state.board, state.game_ui_map);
    draw_falling_piece(state.piece, state.game_ui_map, state.placement);

    draw_image_region(391, 114, 0, 595, 320, 190, state.demo_ui_map, 1, 0, 0);
    // The labels follow the frame number; the play record is not touched.
    draw_mode_label(state.game_ui_map, n < BLOCK_MODE_FROM ? MODE_WORD : MODE_BLOCK);
    if (n >= GAME_OVER_FROM) draw_sub_state_label(state.game_ui_map, PLAY_GAME_OVER);

    for (const CaptionSet& captions : CAPTIONS) {
        if (n < captions.first_frame || n > captions.last_frame) continue;
        for (int i = 0; i < captions.row_count; ++i) {
            draw_image_region(448, captions.rows[i].y, 339, captions.rows[i].source_y, 235, 28, state.demo_ui_map, 1,
                              0, 0);
        }
    }

    // Unlike play, the word texts show in every frame; empty ones draw nothing.
    draw_word_texts(state.displayed_word);
    draw_blinking_prompt(state, n);
}

}  // namespace

void apply_demo_event(GameState& state, int32_t n)
{
    for (const DemoStep& step : DEMO_SCRIPT) {
        if (step.frame != n) continue;
        switch (step.operation) {
        case SET_BOARD_CELL:
            state.board.cells[step.a * BOARD_COLUMNS + step.b] = step.c;
            break;
        case SET_PIECE_CELL:
            state.piece.cells[step.a * PIECE_SIZE + step.b] = step.c;
            break;
        case PLACE_PIECE:
            state.placement = PiecePlacement{step.a, step.b, step.c, PIECE_FALLING};
            break;
        case MOVE_PIECE:
            state.placement.column += step.a;
            state.placement.row += step.b;
            break;
        case LOCK_PIECE:
            lock_piece(state.piece, state.board, state.placement, -1);
            break;
        case SHOW_WORD:
            text16_copy(state.displayed_word.display_reading, READING_UNITS, step.display_reading);
            text16_copy(state.displayed_word.written_form, WRITTEN_FORM_UNITS, step.written_form);
            break;
        case CLEAR_WORD:
            state.displayed_word.display_reading[0] = 0;
            state.displayed_word.written_form[0] = 0;
            break;
        }
    }
}

void run_demo_script(GameState& state)
{
    int32_t n = 0;
    if (state.scene_frame < 0) {
        // Each entry starts the script again on an empty board, whatever an
        // earlier run or game left; frame 0 carries no event.
        enter_demo(state);
    } else {
        n = state.scene_frame;
        apply_demo_event(state, n);
    }
    draw_demo_frame(state, n);
    handle_attract_input(state);
    if (n >= DEMO_LAST_FRAME && state.scene == SCENE_DEMO) change_scene(state, SCENE_RANKING);
}
