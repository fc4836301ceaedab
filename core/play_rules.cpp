#include "core/play_rules.h"

#include "core/board.h"
#include "core/word_search.h"
#include "platform/platform.h"

// Every sound here is played once, from its start.
static void play_effect(int32_t sound) { play_sound(sound, 1, 1); }

enum PlayInput { INPUT_LEFT, INPUT_RIGHT, INPUT_DOWN, INPUT_CCW, INPUT_CW, INPUT_MODE, PLAY_INPUT_COUNT };

struct InputBinding {
    int key;
    int pad;
};

// The key and the pad input of each play input, in the order they are applied.
static const InputBinding INPUT_BINDINGS[PLAY_INPUT_COUNT] = {
    {KEY_LEFT, PAD_LEFT},  {KEY_RIGHT, PAD_RIGHT},   {KEY_DOWN, PAD_DOWN},
    {KEY_Z, PAD_BUTTON_1}, {KEY_X, PAD_BUTTON_2},    {KEY_C, PAD_BUTTON_3},
};

static bool input_pressed(const HoldCounters& hold, PlayInput input)
{
    return key_pressed(hold, INPUT_BINDINGS[input].key) || pad_pressed(hold, INPUT_BINDINGS[input].pad);
}

static void reset_search_cursor(GameState& state) { state.search_cursor = SearchCursor{3, 0}; }

static bool piece_blocked(const GameState& state, int32_t dx, int32_t dy)
{
    return test_piece_collision(state.piece, state.board, state.placement, dx, dy);
}

static void try_side_move(GameState& state, int32_t dx)
{
    if (piece_blocked(state, dx, 0)) return;
    state.placement.column += dx;
    reset_search_cursor(state);
    play_effect(state.move_sound);
}

void apply_play_input(GameState& state)
{
    // Each input sees the piece where the inputs before it left it, so left
    // and right in one frame bring a free piece back where it was.
    if (input_pressed(state.hold, INPUT_LEFT)) try_side_move(state, -1);
    if (input_pressed(state.hold, INPUT_RIGHT)) try_side_move(state, +1);
    if (input_pressed(state.hold, INPUT_DOWN) && state.placement.state == PIECE_FALLING &&
        !piece_blocked(state, 0, +1)) {
        state.placement.row += 1;
        reset_search_cursor(state);
        play_effect(state.drop_sound);
        state.play.score += state.difficulty + 1;
    }
    if (input_pressed(state.hold, INPUT_CCW) && rotate_piece_ccw(state.piece, state.board, state.placement))
        play_effect(state.rotate_sound);
    if (input_pressed(state.hold, INPUT_CW) && rotate_piece_cw(state.piece, state.board, state.placement))
        play_effect(state.rotate_sound);
    if (input_pressed(state.hold, INPUT_MODE)) {
        play_effect(state.rotate_sound);
        state.play.mode = state.play.mode + 1 >= 2 ? MODE_WORD : state.play.mode + 1;
    }
}

static bool row_full(const Board& board, int row)
{
    for (int column = 0; column < BOARD_COLUMNS; ++column)
        if (board.cells[row * BOARD_COLUMNS + column] < 0) return false;
    return true;
}

void clear_full_rows(GameState& state)
{
    Board& board = state.board;
    for (;;) {
        int full = -1;
        for (int row = 0; row < BOARD_ROWS && full < 0; ++row)
            if (row_full(board, row)) full = row;
        if (full < 0) return;
        for (int row = full; row >= 1; --row)
            for (int column = 0; column < BOARD_COLUMNS; ++column)
                board.cells[row * BOARD_COLUMNS + column] = board.cells[(row - 1) * BOARD_COLUMNS + column];
        for (int column = 0; column < BOARD_COLUMNS; ++column) board.cells[column] = EMPTY_CELL;
        play_effect(state.erase_sound);
        // The chain counts on from the last piece's words; the spawn resets it.
        state.play.chain += 1;
        state.play.score += ROW_SCORE * state.play.chain;
        state.play.progress += state.play.chain;
    }
}

void spawn_piece(GameState& state)
{
    // Columns 0 and 5 of row 0 are not where a piece appears: a block there
    // never ends the game.
    bool spawn_free = true;
    for (int column = 1; column <= 4; ++column)
        if (state.board.cells[column] != EMPTY_CELL) spawn_free = false;
    if (!spawn_free) {
        play_effect(state.announce_voice);
        state.play.sub_state = PLAY_GAME_OVER;
        state.scene_frame = 0;
        return;
    }
    state.placement.column = SPAWN_COLUMN;
    state.play.chain = 0;
    state.placement.row = SPAWN_ROW;
    // The shape is drawn before the letters.
    state.placement.shape = random_integer(SHAPE_COUNT - 1);
    state.placement.state = PIECE_FALLING;
    make_piece(state.placement.shape, state.piece);
    state.play.progress += 1;
    reset_search_cursor(state);
    clear_word_match(state.displayed_word);
}

void search_landed_piece(GameState& state)
{
    // The walk runs to its end in this frame: it stops at the first word, or
    // passes row 0 and locks the piece, leaving the cursor at (-1, 4).
    SearchCursor& cursor = state.search_cursor;
    while (cursor.row >= 0) {
        while (cursor.column < PIECE_SIZE) {
            const int row = cursor.row;
            const int column = cursor.column;
            ++cursor.column;
            // Earlier calls of this walk may have dropped or erased this block.
            if (row >= PIECE_SIZE || column < 0 || state.piece.cells[row * PIECE_SIZE + column] < 0) continue;
            state.displayed_word = find_and_erase_word(state.piece, state.board, state.placement,
                                                       state.dictionary_connection, column, row);
            if (state.displayed_word.length > 0) {
                play_effect(state.erase_sound);
                state.play.chain += 1;
                state.play.score += WORD_SCORE * state.play.chain;
                state.play.progress += state.play.chain;
                state.placement.state = PIECE_FALLING;  // what is left falls on
                reset_search_cursor(state);
                return;
            }
        }
        --cursor.row;
        if (cursor.row >= 0) cursor.column = 0;
    }
    lock_piece(state.piece, state.board, state.placement, state.lock_sound);
    state.play.progress += 1;
    state.placement.state = PIECE_NONE;
}

void landing_step(GameState& state)
{
    switch (state.placement.state) {
    case PIECE_NONE:
        if (state.play.mode == MODE_BLOCK) clear_full_rows(state);
        spawn_piece(state);
        break;
    case PIECE_LANDED:
        // A piece that a move in this frame has brought over a gap is left to
        // check_landed_piece; the mode is not asked, so a piece that landed in
        // word mode is searched even after a switch to block mode.
        if (piece_blocked(state, 0, +1)) search_landed_piece(state);
        break;
    default:
        break;
    }
}

void check_emptied_piece(GameState& state)
{
    for (int32_t cell : state.piece.cells)
        if (cell >= 0) return;
    lock_piece(state.piece, state.board, state.placement, -1);
    state.placement.state = PIECE_NONE;
}

void check_landed_piece(GameState& state)
{
    if (state.placement.state == PIECE_LANDED && !piece_blocked(state, 0, +1))
        state.placement.state = PIECE_FALLING;
}

int32_t gravity_interval(int32_t progress) { return (300 - progress) / 10 + 1; }

void apply_gravity(GameState& state)
{
    state.gravity_counter += 1;
    // Computed afresh every frame: a rise of progress earlier in this frame
    // takes effect at once.
    if (state.gravity_counter < gravity_interval(state.play.progress)) return;
    PiecePlacement& placement = state.placement;
    if (placement.state == PIECE_FALLING) {
        // While the piece hangs wholly above the board its first step is not
        // tested.
        if (placement.row <= SPAWN_ROW || !piece_blocked(state, 0, +1)) {
            placement.row += 1;
            state.fall_frames = 0;
        } else if (state.play.mode == MODE_WORD) {
            placement.state = PIECE_LANDED;
        } else {
            lock_piece(state.piece, state.board, placement, state.lock_sound);
            placement.state = PIECE_NONE;
        }
    }
    state.gravity_counter = 0;
}

void apply_play_rules(GameState& state)
{
    if (state.play.sub_state == PLAY_ACTIVE) apply_play_input(state);
    // The count runs in every sub-state, so the first landing step of a game
    // falls on the first frame of play.
    state.fall_frames += 1;
    if (state.fall_frames > LANDING_STEP_FRAMES) {
        if (state.play.sub_state == PLAY_ACTIVE) landing_step(state);
        state.fall_frames = 0;
    }
    check_emptied_piece(state);
    check_landed_piece(state);
    apply_gravity(state);
}
