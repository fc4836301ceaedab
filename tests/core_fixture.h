// Small fixtures for the puzzle core's tests: the platform in replay mode
// inside a scratch folder that holds the play sounds, and in-memory
// dictionaries whose lookups are recorded.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "platform/platform.h"
#include "platform/replay_hooks.h"

// Converts a zero-terminated UTF-16 string to UTF-8 by code point size: below 0x80 one byte, below
// 0x800 two, below 0x10000 three, else four. For example U+3042 becomes 0xE3 0x81 0x82. A lone
// surrogate is not joined and is written as its own three-byte value.
inline std::string to_utf8(const char16_t* text)
{
    std::string out;
    for (; *text != 0; ++text) {
        char32_t c = *text;
        if (c >= 0xD800 && c <= 0xDBFF && text[1] >= 0xDC00 && text[1] <= 0xDFFF) {
            // A high surrogate followed by a low one becomes one code point; for example 0xD83D,
            // 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Reading text[1] stays in
            // bounds because a terminator there fails the check.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[1] - 0xDC00);
            ++text;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// A valid 16-bit mono WAV of a few silent samples: enough for load_sound.
inline void write_silent_wav(const std::filesystem::path& path)
{
    // Parent folders are created first so the Assets/Voice path can be written into a fresh
    // scratch folder.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    const uint32_t rate = 22050;
    const uint32_t samples = 64;
    const uint32_t data_bytes = samples * 2;
    auto put32 = [&out](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&out](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size counts everything after this field: 4 bytes of WAVE, 24 of the fmt chunk and 8
    // of the data header make 36, plus 128 data bytes.
    put32(36 + data_bytes);
    out.write("WAVEfmt ", 8);
    // A 16-byte fmt chunk: PCM format 1, one channel, the rate, byte rate rate * 2, block align 2
    // and 16 bits per sample.
    put32(16);
    put16(1);
    put16(1);
    put32(rate);
    put32(rate * 2);
    put16(2);
    put16(16);
    out.write("data", 4);
    put32(data_bytes);
    // Zero samples are silence in 16-bit PCM.
    for (uint32_t i = 0; i < data_bytes; ++i) out.put(0);
}

// SetUp seeds the platform with this value and expected_draws replays it, so both must use the
// same constant.
constexpr uint32_t TEST_SEED = 20261215;

// The platform started in replay mode with a fixed seed, its working folder a
// scratch folder with the play sounds in place.
class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Kept so TearDown can return to it before deleting the scratch folder.
        previous_folder_ = std::filesystem::current_path();
        // The process id and test name give each test in each process its own folder.
        folder_ = std::filesystem::temp_directory_path() /
                  ("orvalis_core_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        // The sounds are written before the folder becomes the working folder, so the relative
        // paths tests pass to load_sound resolve into it.
        for (const char* name : {"20_0", "20_1", "20_2", "20_4", "20_5", "100_2"})
            write_silent_wav(folder_ / "Assets" / "Voice" / (std::string(name) + ".wav"));
        std::filesystem::current_path(folder_);
        ReplayConfig config{};
        config.seed = TEST_SEED;
        config.pad_present = false;
        config.stop_after_frames = -1;
        // The configuration is set before start_platform so the start uses the fixed seed.
        replay_configure(config);
        // started_ is set only after a successful start; on failure ASSERT returns from SetUp and
        // TearDown skips stop_platform.
        ASSERT_EQ(start_platform(), 0);
        started_ = true;
        pump_window_messages();
    }

    void TearDown() override
    {
        if (started_) stop_platform();
        std::filesystem::current_path(previous_folder_);
        std::filesystem::remove_all(folder_);
    }

    // The files of the sounds played since the last pump, in order.
    static std::vector<std::string> sounds_played()
    {
        const ReplaySound* sounds = nullptr;
        // replay_frame_sounds points sounds at its array and returns how many there are; each file
        // name is copied into a string.
        const int count = replay_frame_sounds(&sounds);
        std::vector<std::string> files;
        for (int i = 0; i < count; ++i) files.emplace_back(sounds[i].file);
        return files;
    }
    static void start_new_frame() { pump_window_messages(); }

    // The letters that the generator gives after a fresh start with TEST_SEED.
    static std::vector<int> expected_draws(int n, int count)
    {
        std::mt19937 generator(TEST_SEED);
        std::vector<int> values;
        for (int i = 0; i < count; ++i)
            values.push_back(static_cast<int>((static_cast<uint64_t>(generator()) * (n + 1)) >> 32));
        return values;
    }

private:
    std::filesystem::path previous_folder_;
    std::filesystem::path folder_;
    bool started_ = false;
};

using DictionaryRows = std::vector<std::pair<std::string, std::string>>;

// A dictionary in memory with the given (key, word) rows; records the reading
// of every lookup that runs on it.
struct FixtureDictionary {
    // Opened in the constructor and closed in the destructor; copying is deleted so the connection
    // is closed once.
    sqlite3* connection = nullptr;
    std::vector<std::string> lookups;

    explicit FixtureDictionary(const DictionaryRows& rows,
                               const char* schema = "CREATE TABLE list (key TEXT, word TEXT)")
    {
        sqlite3_open(":memory:", &connection);
        sqlite3_exec(connection, schema, nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(connection, "INSERT INTO list (key, word) VALUES (?, ?)", -1, &insert, nullptr);
        for (const auto& [key, word] : rows) {
            sqlite3_bind_text(insert, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, word.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        // Tracing is installed after the inserts, so only statements run later reach trace.
        sqlite3_trace_v2(connection, SQLITE_TRACE_STMT, &FixtureDictionary::trace, this);
    }
    ~FixtureDictionary() { sqlite3_close(connection); }
    FixtureDictionary(const FixtureDictionary&) = delete;
    FixtureDictionary& operator=(const FixtureDictionary&) = delete;

    // For each traced statement containing LIKE ', records the text from after that quote to the
    // next quote, so LIKE 'abc%' records abc%. A null SQL text counts as empty, and returning 0 is
    // what the trace callback requires.
    static int trace(unsigned, void* context, void* statement, void*)
    {
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
        const std::string text = sql != nullptr ? sql : "";
        const std::string marker = "LIKE '";
        const size_t at = text.find(marker);
        if (at != std::string::npos) {
            const size_t begin = at + marker.size();
            static_cast<FixtureDictionary*>(context)->lookups.push_back(
                text.substr(begin, text.find('\'', begin) - begin));
        }
        return 0;
    }
};
