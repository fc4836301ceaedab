/*
 * Keeps the five-place ranking and its save file. Each entry becomes a 24-byte little-endian
 * record: three name slots of two 16-bit units each (the second unit always written 0), then
 * score, play time and progress as 32-bit values. Loading always starts from the defaults and lays
 * whatever the file holds over their encoding. Saving writes the whole encoding through a
 * temporary file and a rename. find_rank_position gives the place for a new score, and
 * insert_ranking_entry then pushes the lower entries down one place, dropping the last one.
 */
#include "shell/ranking.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

const char SAVE_FILE[] = "savedata";
const char SAVE_FILE_TEMPORARY[] = "savedata.tmp";

struct DefaultEntry {
    char16_t name[NAME_SLOTS];
    int32_t score;
    int32_t play_time;
    int32_t progress;
};

// Scores fall from top to bottom, which find_rank_position relies on. A play time of 3000 frames
// shows as 01:40.00.
const DefaultEntry DEFAULT_RANKING[RANKING_SIZE] = {
    {{u'あ', u'い', u'う'}, 5000, 3000, 300},
    {{u'え', u'お', u'か'}, 4000, 2500, 250},
    {{u'き', u'く', u'け'}, 3000, 2000, 200},
    {{u'こ', u'さ', u'し'}, 2000, 1500, 150},
    {{u'す', u'せ', u'そ'}, 1000, 1000, 100},
};

void put_u16(unsigned char* at, uint16_t value)
{
    // Low byte first: 0x1234 is stored as 34 12.
    at[0] = static_cast<unsigned char>(value & 0xFF);
    at[1] = static_cast<unsigned char>(value >> 8);
}

void put_i32(unsigned char* at, int32_t value)
{
    const uint32_t bits = static_cast<uint32_t>(value);
    // Two's complement, low byte first: 300 becomes 2C 01 00 00 and -1 becomes FF FF FF FF.
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>((bits >> (8 * i)) & 0xFF);
}

uint16_t get_u16(const unsigned char* at)
{
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

int32_t get_i32(const unsigned char* at)
{
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(at[i]) << (8 * i);
    // The cast back gives FF FF FF FF as -1, so negative values survive a save and load.
    return static_cast<int32_t>(bits);
}

// A slot is one symbol: copies take its first unit and terminate it.
void copy_entry(RankingEntry& to, const RankingEntry& from)
{
    for (int slot = 0; slot < NAME_SLOTS; ++slot) {
        to.name[slot][0] = from.name[slot][0];
        to.name[slot][1] = 0;
    }
    to.score = from.score;
    to.play_time = from.play_time;
    to.progress = from.progress;
}

// Writes the bytes beside the save file, flushes them to disk and renames
// them over it, so that a crash or a full disk leaves the old file or the
// new one, never a short one.
void write_save_file(const unsigned char bytes[RANKING_FILE_BYTES])
{
    // A save file that exists but may not be written stays as it is.
    if (access(SAVE_FILE, F_OK) == 0 && access(SAVE_FILE, W_OK) != 0) return;
    FILE* file = std::fopen(SAVE_FILE_TEMPORARY, "wb");
    if (file == nullptr) return;
    bool written = std::fwrite(bytes, RANKING_FILE_BYTES, 1, file) == 1;
    // Each call runs even after an earlier step failed, because the call sits left of the &&. The
    // file is therefore always closed, and written stays false once any step fails.
    written = std::fflush(file) == 0 && written;
    written = fsync(fileno(file)) == 0 && written;
    written = std::fclose(file) == 0 && written;
    // The rename is reached only after the bytes were flushed and synced. On any failure the
    // temporary is removed and the save file keeps what it had.
    if (!written || std::rename(SAVE_FILE_TEMPORARY, SAVE_FILE) != 0) {
        std::remove(SAVE_FILE_TEMPORARY);
    }
}

}  // namespace

void set_default_ranking(RankingTable& table)
{
    for (int i = 0; i < RANKING_SIZE; ++i) {
        RankingEntry& entry = table.entries[i];
        for (int slot = 0; slot < NAME_SLOTS; ++slot) {
            entry.name[slot][0] = DEFAULT_RANKING[i].name[slot];
            entry.name[slot][1] = 0;
        }
        entry.score = DEFAULT_RANKING[i].score;
        entry.play_time = DEFAULT_RANKING[i].play_time;
        entry.progress = DEFAULT_RANKING[i].progress;
    }
}

void encode_ranking(const RankingTable& table, unsigned char bytes[RANKING_FILE_BYTES])
{
    for (int i = 0; i < RANKING_SIZE; ++i) {
        const RankingEntry& entry = table.entries[i];
        unsigned char* at = bytes + i * RANKING_ENTRY_BYTES;
        for (int slot = 0; slot < NAME_SLOTS; ++slot) {
            // Entry i starts at byte 24 * i. Its name slots sit at offsets 0, 4 and 8, the score
            // at 12, the play time at 16 and progress at 20, so entry 3's score sits at byte 84.
            put_u16(at + 4 * slot, entry.name[slot][0]);
            put_u16(at + 4 * slot + 2, 0);
        }
        put_i32(at + 12, entry.score);
        put_i32(at + 16, entry.play_time);
        put_i32(at + 20, entry.progress);
    }
}

void decode_ranking(const unsigned char bytes[RANKING_FILE_BYTES], RankingTable& table)
{
    for (int i = 0; i < RANKING_SIZE; ++i) {
        RankingEntry& entry = table.entries[i];
        const unsigned char* at = bytes + i * RANKING_ENTRY_BYTES;
        for (int slot = 0; slot < NAME_SLOTS; ++slot) {
            entry.name[slot][0] = static_cast<char16_t>(get_u16(at + 4 * slot));
            entry.name[slot][1] = 0;
        }
        entry.score = get_i32(at + 12);
        entry.play_time = get_i32(at + 16);
        entry.progress = get_i32(at + 20);
    }
}

void load_ranking(RankingTable& table)
{
    set_default_ranking(table);
    unsigned char bytes[RANKING_FILE_BYTES];
    encode_ranking(table, bytes);

    // A file that does not open, for any reason, is treated as absent, and the defaults are
    // written in its place.
    FILE* probe = std::fopen(SAVE_FILE, "r");
    if (probe == nullptr) {
        write_save_file(bytes);
        return;
    }
    std::fclose(probe);
    FILE* file = std::fopen(SAVE_FILE, "rb");
    // If the second open fails, the table keeps the defaults and nothing is written.
    if (file == nullptr) return;
    // Whatever the file holds replaces the leading bytes of the defaults.
    const size_t read = std::fread(bytes, 1, RANKING_FILE_BYTES, file);
    std::fclose(file);
    (void)read;
    // A 30-byte file replaces the first entry and entry 1's first slot plus the first unit of its
    // second slot, while the rest keeps the defaults. Bytes past 120 are never read.
    decode_ranking(bytes, table);
}

void save_ranking(const RankingTable& table)
{
    unsigned char bytes[RANKING_FILE_BYTES];
    encode_ranking(table, bytes);
    write_save_file(bytes);
}

int32_t find_rank_position(const RankingTable& table, int32_t score)
{
    for (int i = 0; i < RANKING_SIZE; ++i) {
        // Scans from the top, so a tie goes above the equal score. Against the defaults, 3000
        // enters at place 2 and 999 gives -1.
        if (table.entries[i].score <= score) return i;
    }
    return -1;
}

void insert_ranking_entry(RankingTable& table, const RankingEntry& entry, int32_t rank_position)
{
    if (rank_position < 0 || rank_position >= RANKING_SIZE) return;
    // Copies from the bottom upward so each entry moves before it is overwritten. For place 1 the
    // order is 3 to 4, 2 to 3, 1 to 2, and the old place 4 is lost. The -1 from find_rank_position
    // changes nothing.
    for (int i = RANKING_SIZE - 2; i >= rank_position; --i) copy_entry(table.entries[i + 1], table.entries[i]);
    copy_entry(table.entries[rank_position], entry);
}
