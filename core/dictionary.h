// The dictionary lookup: the written form that the dictionary holds for a
// reading, or an empty text. The only code that reads the dictionary.
#pragma once

#include "core/game_state.h"

struct WrittenForm {
    char16_t text[WRITTEN_FORM_UNITS];  // at most 255 units and the terminator
};

// `reading` holds only LETTER_TABLE letters, so it needs no escaping and the
// LIKE matches exactly the rows whose key equals it. Failures append
// "SQLITE_PREPARE_ERROR" or "SQLITE_DONE_ERROR" to the console overlay and
// look to the caller like no word.
WrittenForm lookup_written_form(sqlite3* connection, const char16_t* reading);
