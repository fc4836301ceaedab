// Drawing of the play screen: backdrop, board, falling piece, HUD, labels
// and the word found. The demonstration and the menus reuse its parts.
#pragma once

#include "core/game_state.h"

// The font every text of the game is drawn in.
extern const char16_t GAME_FONT_FACE[];

void draw_play_screen(const GameState& state);
// Background opaque, the white veil at 192, the GameUI overlay; ends with blending off.
void draw_play_backdrop(int32_t background, int32_t game_ui);
void draw_board(const Board& board, int32_t sheet);
void draw_falling_piece(const PieceGrid& piece, int32_t sheet, const PiecePlacement& placement);
void draw_play_hud(int32_t sheet, PlayRecord record);
void draw_mode_label(int32_t sheet, int32_t mode);
void draw_sub_state_label(int32_t sheet, int32_t sub_state);
void draw_word_texts(const WordMatch& word);
int32_t count_decimal_digits(int32_t n);
