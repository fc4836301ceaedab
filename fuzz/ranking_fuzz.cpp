// libFuzzer target: any bytes as the save file "savedata". load_ranking must
// read them without a fault (the bytes present over the defaults, nothing
// rewritten), the ranking screen must format every entry's score, time and
// progress as the table holds them, and a save must write 120 bytes that
// read back as the same table.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/recording_platform.h"
#include "shell/ranking.h"
#include "shell/ranking_screen.h"

namespace {

char own_folder[64];

void remove_own_folder()
{
    std::remove("savedata");
    std::remove("savedata.tmp");
    if (chdir("/") == 0) rmdir(own_folder);
}

// A folder of its own for the file, on tmpfs where there is one: the save
// syncs the file to disk.
void enter_own_folder()
{
    if (own_folder[0] != 0) return;
    std::strcpy(own_folder, access("/dev/shm", W_OK) == 0 ? "/dev/shm/orvalis-fuzz-XXXXXX" : "/tmp/orvalis-fuzz-XXXXXX");
    if (mkdtemp(own_folder) == nullptr || chdir(own_folder) != 0) std::abort();
    std::atexit(remove_own_folder);
}

void write_save_file(const uint8_t* data, size_t size)
{
    FILE* file = std::fopen("savedata", "wb");
    if (file == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, size, 1, file) != 1) std::abort();
    std::fclose(file);
}

std::string read_save_file()
{
    std::string bytes;
    FILE* file = std::fopen("savedata", "rb");
    if (file == nullptr) return bytes;
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, got);
    std::fclose(file);
    return bytes;
}

bool same_entry(const RankingEntry& a, const RankingEntry& b)
{
    for (int slot = 0; slot < NAME_SLOTS; ++slot) {
        if (a.name[slot][0] != b.name[slot][0] || a.name[slot][1] != 0 || b.name[slot][1] != 0) return false;
    }
    return a.score == b.score && a.play_time == b.play_time && a.progress == b.progress;
}

std::string formatted(const char* format, int a, int b = 0, int c = 0)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, a, b, c);
    return buffer;
}

void check(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "ranking fuzz: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    enter_own_folder();
    write_save_file(data, size);

    // What the table must hold: the file's leading bytes over the defaults.
    RankingTable expected;
    set_default_ranking(expected);
    unsigned char bytes[RANKING_FILE_BYTES];
    encode_ranking(expected, bytes);
    std::memcpy(bytes, data, std::min<size_t>(size, RANKING_FILE_BYTES));
    decode_ranking(bytes, expected);

    RankingTable table;
    load_ranking(table);
    for (int i = 0; i < RANKING_SIZE; ++i) check(same_entry(table.entries[i], expected.entries[i]), "loaded entry");
    check(read_save_file() == std::string(reinterpret_cast<const char*>(data), size), "start-up rewrote a readable file");

    // The ranking screen's texts: each entry's score, time and progress as
    // the table holds them, and one text per non-empty name slot.
    take_recorded_texts();
    render_ranking_screen(table, -1, -1, 0);
    std::vector<std::string> numbers;
    size_t name_texts = 0;
    for (const RecordedText& text : take_recorded_texts()) {
        if (text.formatted) {
            numbers.push_back(text.utf8);
        } else {
            ++name_texts;
        }
    }
    std::vector<std::string> wanted;
    size_t wanted_names = 0;
    for (const RankingEntry& entry : table.entries) {
        const PlayTimeParts time = split_play_time(entry.play_time);
        check(time.seconds > -60 && time.seconds < 60, "seconds out of range");
        check(time.hundredths > -90 && time.hundredths < 90 && time.hundredths % 3 == 0, "hundredths out of range");
        check(static_cast<int64_t>(time.minutes) * 1800 + (time.seconds * 30) + time.hundredths / 3 == entry.play_time,
              "time parts do not add up to the frames");
        wanted.push_back(formatted("%d", entry.score));
        wanted.push_back(formatted("%02d:%02d.%02d", time.minutes, time.seconds, time.hundredths));
        wanted.push_back(formatted("%03d", entry.progress));
        for (const auto& slot : entry.name) wanted_names += slot[0] != 0 ? 1 : 0;
    }
    std::sort(numbers.begin(), numbers.end());
    std::sort(wanted.begin(), wanted.end());
    check(numbers == wanted, "the screen's numbers differ from the table's");
    check(name_texts == wanted_names, "one text per name slot");

    // A save writes the whole table; reading it back gives the same table.
    const int32_t score = static_cast<int32_t>(size > 0 ? data[size - 1] * 40 : 0);
    const int32_t position = find_rank_position(table, score);
    check(position >= -1 && position < RANKING_SIZE, "rank position");
    if (position >= 0) {
        RankingEntry entry{};
        entry.name[0][0] = u'あ';
        entry.score = score;
        insert_ranking_entry(table, entry, position);
        check(same_entry(table.entries[position], entry), "inserted entry");
    }
    save_ranking(table);
    check(read_save_file().size() == static_cast<size_t>(RANKING_FILE_BYTES), "save is not 120 bytes");
    RankingTable again;
    load_ranking(again);
    for (int i = 0; i < RANKING_SIZE; ++i) check(same_entry(again.entries[i], table.entries[i]), "save round trip");
    return 0;
}
