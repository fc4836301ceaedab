/*
 * Draws the play screen from the game state, back to front. The backdrop comes first, picked by
 * progress in bands of 50. Next come the locked cells as grey tiles, the falling piece in its
 * shape's tile and colour, and the HUD digits. Last comes either the word found or the label of
 * the current sub-state. Every sprite is cut from one sheet at fixed pixel positions. Each part
 * sets the text font it needs before drawing, so the parts can be called alone by other screens.
 */
#include "shell/play_screen.h"

#include "core/board.h"
#include "platform/platform.h"
#include "shell/palette.h"

extern const char16_t GAME_FONT_FACE[] = u"ＭＳ ゴシック";

namespace {

constexpr int SCREEN_WIDTH = 720;
constexpr int SCREEN_HEIGHT = 480;

constexpr int BOARD_X = 141;
constexpr int BOARD_Y = 36;
constexpr int CELL_SIZE = 50;
constexpr int LETTER_INSET = 8;

constexpr int FONT_STYLE = 34;  // anti-aliased, 8 x 8 supersampling, no edge
constexpr int LETTER_FONT_SIZE = 30;
constexpr int WRITTEN_FORM_FONT_SIZE = 34;
constexpr int READING_FONT_SIZE = 18;

constexpr int VEIL_OPACITY = 192;

// A rectangle of the GameUIMap sheet.
struct SheetRegion {
    int x;
    int y;
    int width;
    int height;
};

// Tiles sit side by side on the sheet's top row, 50 pixels each: tile t starts at x = 50 * t, and
// tile 7 starts at 350.
constexpr int TILE_SOURCE_Y = 0;
constexpr int LOCKED_TILE = 7;

// Digits are 25 pixels wide but stand 24 apart in the sheet and on screen.
constexpr int DIGIT_PITCH = 24;
constexpr int DIGIT_SOURCE_Y = 52;
constexpr int DIGIT_WIDTH = 25;
constexpr int DIGIT_HEIGHT = 36;
constexpr SheetRegion TIME_SEPARATOR = {240, 52, 16, 36};

constexpr SheetRegion WORD_MODE_LABEL = {0, 92, 100, 40};
constexpr SheetRegion BLOCK_MODE_LABEL = {0, 132, 100, 40};
constexpr int MODE_LABEL_X = 16;
constexpr int MODE_LABEL_Y = 60;

constexpr SheetRegion GAME_OVER_LABEL = {114, 92, 264, 40};
constexpr SheetRegion READY_LABEL = {114, 135, 264, 40};
constexpr SheetRegion GO_LABEL = {114, 179, 264, 40};
// Centred over the board.
constexpr int SUB_STATE_LABEL_X = 158;
constexpr int SUB_STATE_LABEL_Y = 215;

constexpr int HUD_UNITS_X = 668;
constexpr int SCORE_Y = 79;
constexpr int PROGRESS_Y = 194;
constexpr int TIME_Y = 309;

// Left edges of the eight glyphs of mm:ss.hh.
constexpr int TIME_MINUTES_X[2] = {500, 524};
constexpr int TIME_SEPARATOR_X[2] = {552, 624};
constexpr int TIME_SECONDS_X[2] = {572, 596};
constexpr int TIME_HUNDREDTHS_X[2] = {644, 668};

constexpr int32_t FRAMES_PER_SECOND = 30;
constexpr int32_t FRAMES_PER_MINUTE = 1800;
// Two minute digits only: longer games stay at the last time they can show,
// rather than taking a glyph from beyond the ten digits of the sheet.
constexpr int32_t LONGEST_SHOWN_PLAY_TIME = 100 * FRAMES_PER_MINUTE - 1;  // 99:59.87

constexpr int WRITTEN_FORM_X = 530;
constexpr int WRITTEN_FORM_Y = 388;
constexpr int READING_X = 532;
constexpr int READING_Y = 421;

// The background by progress: one image for each band of 50.
constexpr int32_t BACKGROUND_BAND = 50;

void draw_region(int x, int y, SheetRegion region, int32_t sheet)
{
    draw_image_region(x, y, region.x, region.y, region.width, region.height, sheet, 1, 0, 0);
}

void draw_digit(int x, int y, int digit, int32_t sheet)
{
    // Digit d starts at x = 24 * d on the sheet row at 52, so 7 starts at 168.
    draw_region(x, y, SheetRegion{DIGIT_PITCH * digit, DIGIT_SOURCE_Y, DIGIT_WIDTH, DIGIT_HEIGHT}, sheet);
}

void set_game_font(int size)
{
    // Face, size and style are all set each time, because the parts change the font between one
    // text and the next.
    set_text_font_face(GAME_FONT_FACE, -1);
    set_text_font_size(size);
    set_text_font_style(FONT_STYLE);
}

// A tile with its letter, for a cell of the board's grid.
void draw_block(int column, int row, int32_t letter, int tile, int32_t sheet, int32_t colour)
{
    // Cell (column 2, row 3) lands at x = 141 + 100 = 241 and y = 36 + 150 = 186.
    const int x = BOARD_X + CELL_SIZE * column;
    const int y = BOARD_Y + CELL_SIZE * row;
    draw_region(x, y, SheetRegion{CELL_SIZE * tile, TILE_SOURCE_Y, CELL_SIZE, CELL_SIZE}, sheet);
    // A letter number past the table gives the tile with no letter on it.
    if (letter < LETTER_COUNT) draw_text(x + LETTER_INSET, y + LETTER_INSET, LETTER_TABLE[letter], colour, 0);
}

// Right-aligned on the units digit, no leading zeros.
void draw_hud_number(int32_t value, int y, int32_t sheet)
{
    // Zero and any negative value show a single 0. For 0 the digit count is 0, so the loop below
    // would draw nothing.
    if (value <= 0) {
        draw_digit(HUD_UNITS_X, y, 0, sheet);
        return;
    }
    const int32_t digits = count_decimal_digits(value);
    // Peels off the units digit first and steps left: 305 draws 5 at 668, 0 at 644 and 3 at 620.
    for (int32_t i = 0; i < digits; ++i) {
        draw_digit(HUD_UNITS_X - DIGIT_PITCH * i, y, value % 10, sheet);
        value /= 10;
    }
}

void draw_two_digits(const int x[2], int32_t value, int32_t sheet)
{
    draw_digit(x[0], TIME_Y, value / 10, sheet);
    draw_digit(x[1], TIME_Y, value % 10, sheet);
}

void draw_play_time(int32_t frames, int32_t sheet)
{
    if (frames > LONGEST_SHOWN_PLAY_TIME) frames = LONGEST_SHOWN_PLAY_TIME;
    const int32_t minutes = frames / FRAMES_PER_MINUTE;
    const int32_t seconds = (frames / FRAMES_PER_SECOND) % 60;
    // A frame is a thirtieth of a second and counts as 3 hundredths. For example, 3725 frames
    // gives 2 minutes, (124 % 60) = 4 seconds and 3 * 5 = 15 hundredths, read as 02:04.15.
    const int32_t hundredths = 3 * (frames % FRAMES_PER_SECOND);
    draw_two_digits(TIME_MINUTES_X, minutes, sheet);
    draw_region(TIME_SEPARATOR_X[0], TIME_Y, TIME_SEPARATOR, sheet);
    draw_two_digits(TIME_SECONDS_X, seconds, sheet);
    draw_region(TIME_SEPARATOR_X[1], TIME_Y, TIME_SEPARATOR, sheet);
    draw_two_digits(TIME_HUNDREDTHS_X, hundredths, sheet);
}

int32_t background_for_progress(int32_t progress)
{
    // Progress 120 takes image 2. Negative progress takes image 0, because -50 would otherwise
    // divide to -1. Progress from 50 * (PLAY_BACKGROUND_COUNT - 1) upward keeps the last image.
    int32_t band = progress / BACKGROUND_BAND;
    if (progress < 0) band = 0;
    if (band > PLAY_BACKGROUND_COUNT - 1) band = PLAY_BACKGROUND_COUNT - 1;
    return band;
}

}  // namespace

void draw_play_screen(const GameState& state)
{
    // The order is the stacking: the piece covers the board, and the word or label comes last, on
    // top of everything.
    draw_play_backdrop(state.play_backgrounds[background_for_progress(state.play.progress)], state.game_ui);
    draw_board(state.board, state.game_ui_map);
    draw_falling_piece(state.piece, state.game_ui_map, state.placement);
    draw_play_hud(state.game_ui_map, state.play);
    // The labels hide the word: it shows only while playing.
    if (state.play.sub_state == PLAY_ACTIVE) {
        draw_word_texts(state.displayed_word);
    } else {
        draw_sub_state_label(state.game_ui_map, state.play.sub_state);
    }
}

void draw_play_backdrop(int32_t background, int32_t game_ui)
{
    set_blend_mode(0, 0);
    draw_image(0, 0, background, 0);
    // The background shows through at 63/255 of its strength.
    set_blend_mode(1, VEIL_OPACITY);
    draw_rectangle(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, pack_colour(255, 255, 255), 1);
    // Blending goes off again before the overlay, so the overlay and every later draw are not
    // veiled.
    set_blend_mode(0, 0);
    draw_image(0, 0, game_ui, 1);
}

void draw_board(const Board& board, int32_t sheet)
{
    // Set once for the whole grid, since draw_block draws its letter in whatever font is current.
    set_game_font(LETTER_FONT_SIZE);
    for (int row = 0; row < BOARD_ROWS; ++row) {
        for (int column = 0; column < BOARD_COLUMNS; ++column) {
            // Cells are row-major and negative means empty. Every locked cell takes tile 7 and the
            // grey, whatever letter it holds.
            const int32_t cell = board.cells[row * BOARD_COLUMNS + column];
            if (cell >= 0) draw_block(column, row, cell, LOCKED_TILE, sheet, palette.colours[LOCKED_TILE]);
        }
    }
}

void draw_falling_piece(const PieceGrid& piece, int32_t sheet, const PiecePlacement& placement)
{
    set_game_font(LETTER_FONT_SIZE);
    // The tile and colour follow the shape, never the letters or the turn.
    const int32_t shape = placement.shape;
    // An unknown shape draws nothing, which also keeps the tile index and palette.colours within
    // 0..SHAPE_COUNT-1.
    if (shape < 0 || shape >= SHAPE_COUNT) return;
    for (int r = 0; r < PIECE_SIZE; ++r) {
        // Blocks still above the board are not shown.
        if (placement.row + r < 0) continue;
        for (int k = 0; k < PIECE_SIZE; ++k) {
            const int32_t cell = piece.cells[r * PIECE_SIZE + k];
            // Piece cell (r, k) lands on board cell (column + k, row + r). With the piece at row
            // -1, its row 0 is skipped and its row 1 is drawn in board row 0.
            if (cell >= 0) draw_block(placement.column + k, placement.row + r, cell, shape, sheet, palette.colours[shape]);
        }
    }
}

void draw_play_hud(int32_t sheet, PlayRecord record)
{
    // Score and progress end on the same units column, at different heights.
    draw_hud_number(record.score, SCORE_Y, sheet);
    draw_hud_number(record.progress, PROGRESS_Y, sheet);
    draw_play_time(record.play_time, sheet);
    draw_mode_label(sheet, record.mode);
}

void draw_mode_label(int32_t sheet, int32_t mode)
{
    // A mode that is neither word nor block draws no label.
    if (mode == MODE_WORD) draw_region(MODE_LABEL_X, MODE_LABEL_Y, WORD_MODE_LABEL, sheet);
    if (mode == MODE_BLOCK) draw_region(MODE_LABEL_X, MODE_LABEL_Y, BLOCK_MODE_LABEL, sheet);
}

void draw_sub_state_label(int32_t sheet, int32_t sub_state)
{
    struct LabelEntry {
        int32_t sub_state;
        SheetRegion region;
    };
    // A sub-state missing from this table draws nothing, PLAY_ACTIVE among them.
    static constexpr LabelEntry LABELS[] = {
        {PLAY_READY, READY_LABEL},
        {PLAY_GO, GO_LABEL},
        {PLAY_GAME_OVER, GAME_OVER_LABEL},
    };
    for (const LabelEntry& label : LABELS) {
        if (label.sub_state == sub_state) draw_region(SUB_STATE_LABEL_X, SUB_STATE_LABEL_Y, label.region, sheet);
    }
}

void draw_word_texts(const WordMatch& word)
{
    // A fixed near-white that is not taken from the palette. The written form is drawn at size 34
    // above the reading at size 18.
    const int32_t text_colour = pack_colour(245, 245, 245);
    set_game_font(WRITTEN_FORM_FONT_SIZE);
    draw_text(WRITTEN_FORM_X, WRITTEN_FORM_Y, word.written_form, text_colour, 0);
    set_game_font(READING_FONT_SIZE);
    draw_text(READING_X, READING_Y, word.display_reading, text_colour, 0);
}

int32_t count_decimal_digits(int32_t n)
{
    int32_t count = 0;
    // Truncating division stops at 0: 305 gives 3 and 0 gives 0. -42 gives 2, as -42 becomes -4
    // and then 0.
    while (n != 0) {
        n /= 10;
        ++count;
    }
    return count;
}
