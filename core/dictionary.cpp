#include "core/dictionary.h"

#include <sqlite3.h>

#include "core/text16.h"
#include "platform/platform.h"

constexpr int QUERY_UNITS = 256;

WrittenForm lookup_written_form(sqlite3* connection, const char16_t* reading)
{
    WrittenForm result;
    result.text[0] = 0;

    char16_t query[QUERY_UNITS];
    query[0] = 0;
    text16_append(query, QUERY_UNITS, u"SELECT word FROM list WHERE key LIKE '");
    text16_append(query, QUERY_UNITS, reading);
    text16_append(query, QUERY_UNITS, u"' LIMIT 1;");

    sqlite3_stmt* statement = nullptr;
    // A connection that never opened is reported as a failed preparation:
    // SQLite is not asked to prepare on a null handle.
    const int prepared = connection != nullptr
                             ? sqlite3_prepare16(connection, query, -1, &statement, nullptr)
                             : SQLITE_MISUSE;
    if (prepared != SQLITE_OK) {
        show_console_text(u"SQLITE_PREPARE_ERROR");
    } else {
        int step = sqlite3_step(statement);
        while (step == SQLITE_ROW) {
            // The text lives only until the next step: copy it at once. A NULL
            // word reads as no word.
            const void* word = sqlite3_column_text16(statement, 0);
            text16_copy(result.text, WRITTEN_FORM_UNITS,
                        word != nullptr ? static_cast<const char16_t*>(word) : u"");
            step = sqlite3_step(statement);
        }
        if (step != SQLITE_DONE) show_console_text(u"SQLITE_DONE_ERROR");
    }
    // Once in every case; SQLite takes a null statement as a no-op.
    sqlite3_finalize(statement);
    return result;
}
