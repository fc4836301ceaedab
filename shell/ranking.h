// The five-place ranking and its 120-byte save file "savedata" in the
// working directory: five entries of 24 bytes, little-endian, no header.
#pragma once

#include "core/game_state.h"

constexpr int RANKING_ENTRY_BYTES = 24;
constexpr int RANKING_FILE_BYTES = RANKING_SIZE * RANKING_ENTRY_BYTES;

void set_default_ranking(RankingTable& table);

// The file's bytes from the table, and the table from the file's bytes (a
// name slot takes only the first unit of its pair).
void encode_ranking(const RankingTable& table, unsigned char bytes[RANKING_FILE_BYTES]);
void decode_ranking(const unsigned char bytes[RANKING_FILE_BYTES], RankingTable& table);

// Defaults, then the file over them; writes the defaults when the file does
// not open. A short file replaces only the leading bytes of the defaults.
void load_ranking(RankingTable& table);
// Writes the whole table; a failure leaves the old file as it was.
void save_ranking(const RankingTable& table);

// The place 0..4 at which a score enters (above an equal score), or -1.
int32_t find_rank_position(const RankingTable& table, int32_t score);
// Moves the entries from rank_position down one place and puts the entry there.
void insert_ranking_entry(RankingTable& table, const RankingEntry& entry, int32_t rank_position);
