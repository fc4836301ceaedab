// The three-symbol name entry after a game whose score enters the ranking.
#pragma once

#include "core/game_state.h"

constexpr int NAME_ALPHABET_SIZE = 49;

// The 46 letters in letter-index order, then "！", "？" and the ideographic
// space (a blank that is chosen and stored like any other symbol). Each is
// one UTF-16 unit and its zero, the form of a name slot.
extern const char16_t NAME_ALPHABET[NAME_ALPHABET_SIZE][2];

// Held Left or Right steps on the first frame and again on every frame from
// this count of the hold counter on.
constexpr int32_t NAME_REPEAT_FROM = 12;

// Draws one frame of the entry screen and returns the entry with slot
// letter_position (when it is 0..2) set to the symbol under the cursor.
RankingEntry draw_name_entry_screen(int32_t background, int32_t sheet, RankingEntry entry, int32_t letter_position,
                                    int32_t symbol_index, int32_t rank_position);
