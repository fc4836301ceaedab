// A small stand-in for the game's artwork, so that the play screen's pixels
// can be checked without depending on the real pictures: every sheet region
// the play screen draws is one flat colour, each background is one flat
// colour, the sounds are a few silent samples and the dictionary knows every
// two-letter reading. Also reads a screenshot back as RGB pixels.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "core/board.h"
#include "platform/platform.h"
#include "platform/replay_hooks.h"

namespace play_fixture {

struct Rgb {
    int red;
    int green;
    int blue;
};

// --- Colours of the fixture sheet; far from every letter colour.
inline Rgb tile_colour(int tile) { return {0, 0, 40 + 20 * tile}; }  // tiles 0..7
inline Rgb digit_colour(int digit) { return {200, 10 + 20 * digit, 0}; }
constexpr Rgb SEPARATOR_COLOUR = {200, 0, 200};
constexpr Rgb WORD_LABEL_COLOUR = {10, 200, 10};
constexpr Rgb BLOCK_LABEL_COLOUR = {10, 200, 110};
constexpr Rgb GAME_OVER_LABEL_COLOUR = {120, 0, 0};
constexpr Rgb READY_LABEL_COLOUR = {120, 60, 0};
constexpr Rgb GO_LABEL_COLOUR = {120, 120, 0};
// Backgrounds by index; the veil lifts them all towards white, so they stay
// far apart before it.
inline Rgb background_colour(int index) { return {index * 50, 0, 250 - index * 50}; }
// The only opaque part of the fixture GameUI overlay.
constexpr Rgb OVERLAY_MARK_COLOUR = {10, 20, 30};
constexpr int OVERLAY_MARK_X1 = 0, OVERLAY_MARK_Y1 = 440, OVERLAY_MARK_X2 = 100, OVERLAY_MARK_Y2 = 480;

constexpr int SHEET_WIDTH = 400;
constexpr int SHEET_HEIGHT = 220;

// The screen colour of a background seen through the white veil at 192.
inline Rgb veiled(Rgb colour)
{
    auto lift = [](int c) { return (c * (255 - 192) + 255 * 192) / 255; };
    return {lift(colour.red), lift(colour.green), lift(colour.blue)};
}

inline bool near(Rgb a, Rgb b, int tolerance = 3)
{
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance;
}

// --- A PNG writer with stored (uncompressed) deflate blocks: small enough
// to keep here, and it needs no library.
struct Image {
    int width;
    int height;
    std::vector<uint8_t> rgba;

    Image(int w, int h, Rgb fill, int alpha = 255) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4)
    {
        fill_rect(0, 0, w, h, fill, alpha);
    }
    void fill_rect(int x, int y, int w, int h, Rgb colour, int alpha = 255)
    {
        for (int row = y; row < y + h && row < height; ++row) {
            for (int column = x; column < x + w && column < width; ++column) {
                uint8_t* p = &rgba[(static_cast<size_t>(row) * width + column) * 4];
                p[0] = static_cast<uint8_t>(colour.red);
                p[1] = static_cast<uint8_t>(colour.green);
                p[2] = static_cast<uint8_t>(colour.blue);
                p[3] = static_cast<uint8_t>(alpha);
            }
        }
    }
};

inline uint32_t png_crc(const uint8_t* data, size_t length, uint32_t crc = 0xFFFFFFFFu)
{
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}

inline void put_be32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

inline void put_chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    put_be32(out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put_be32(out, png_crc(body.data(), body.size()) ^ 0xFFFFFFFFu);
}

inline bool write_png(const std::string& path, const Image& image)
{
    std::vector<uint8_t> raw;
    for (int row = 0; row < image.height; ++row) {
        raw.push_back(0);  // no filter
        const uint8_t* line = &image.rgba[static_cast<size_t>(row) * image.width * 4];
        raw.insert(raw.end(), line, line + image.width * 4);
    }
    std::vector<uint8_t> zlib = {0x78, 0x01};
    for (size_t at = 0; at < raw.size() || at == 0;) {
        const size_t block = std::min<size_t>(65535, raw.size() - at);
        const bool last = at + block == raw.size();
        zlib.push_back(last ? 1 : 0);
        zlib.push_back(static_cast<uint8_t>(block & 0xFF));
        zlib.push_back(static_cast<uint8_t>(block >> 8));
        zlib.push_back(static_cast<uint8_t>(~block & 0xFF));
        zlib.push_back(static_cast<uint8_t>((~block >> 8) & 0xFF));
        zlib.insert(zlib.end(), raw.begin() + at, raw.begin() + at + block);
        at += block;
        if (last) break;
    }
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    put_be32(zlib, (b << 16) | a);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    put_be32(header, static_cast<uint32_t>(image.width));
    put_be32(header, static_cast<uint32_t>(image.height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
    put_chunk(png, "IHDR", header);
    put_chunk(png, "IDAT", zlib);
    put_chunk(png, "IEND", {});
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(file);
}

// A tenth of a second of silence, 16-bit mono PCM.
inline bool write_wav(const std::string& path)
{
    const uint32_t samples = 2205;
    std::vector<uint8_t> wav;
    auto put_le = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) wav.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    auto put_text = [&](const char* text) { wav.insert(wav.end(), text, text + 4); };
    put_text("RIFF");
    put_le(36 + samples * 2, 4);
    put_text("WAVE");
    put_text("fmt ");
    put_le(16, 4);
    put_le(1, 2);          // PCM
    put_le(1, 2);          // mono
    put_le(22050, 4);      // rate
    put_le(22050 * 2, 4);  // bytes per second
    put_le(2, 2);          // block align
    put_le(16, 2);         // bits
    put_text("data");
    put_le(samples * 2, 4);
    wav.resize(wav.size() + samples * 2, 0);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
    return static_cast<bool>(file);
}

// The play sheet with each region the play screen draws in its own colour.
inline Image make_sheet()
{
    Image sheet(SHEET_WIDTH, SHEET_HEIGHT, Rgb{0, 0, 0}, 0);
    for (int tile = 0; tile < 8; ++tile) sheet.fill_rect(50 * tile, 0, 50, 50, tile_colour(tile));
    for (int digit = 0; digit < 10; ++digit) sheet.fill_rect(24 * digit, 52, 25, 36, digit_colour(digit));
    sheet.fill_rect(240, 52, 16, 36, SEPARATOR_COLOUR);
    sheet.fill_rect(0, 92, 100, 40, WORD_LABEL_COLOUR);
    sheet.fill_rect(0, 132, 100, 40, BLOCK_LABEL_COLOUR);
    sheet.fill_rect(114, 92, 264, 40, GAME_OVER_LABEL_COLOUR);
    sheet.fill_rect(114, 135, 264, 40, READY_LABEL_COLOUR);
    sheet.fill_rect(114, 179, 264, 40, GO_LABEL_COLOUR);
    return sheet;
}

inline Image make_overlay()
{
    Image overlay(720, 480, Rgb{255, 255, 255}, 0);
    overlay.fill_rect(OVERLAY_MARK_X1, OVERLAY_MARK_Y1, OVERLAY_MARK_X2 - OVERLAY_MARK_X1,
                      OVERLAY_MARK_Y2 - OVERLAY_MARK_Y1, OVERLAY_MARK_COLOUR);
    return overlay;
}

// The written form every fixture word has.
inline const char16_t* fixture_written_form() { return u"語"; }

// With `every_pair`, every reading of two letters is a word, so the first
// landing finds one; without, the table is there but knows no word.
inline bool write_dictionary(const std::string& path, bool every_pair)
{
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return false;
    bool ok = sqlite3_exec(db, "CREATE TABLE list (key TEXT COLLATE NOCASE, word TEXT); BEGIN;", nullptr, nullptr,
                           nullptr) == SQLITE_OK;
    sqlite3_stmt* insert = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO list VALUES (?, ?)", -1, &insert, nullptr) == SQLITE_OK;
    for (int first = 0; ok && every_pair && first < LETTER_COUNT; ++first) {
        for (int second = 0; ok && second < LETTER_COUNT; ++second) {
            const char16_t key[3] = {LETTER_TABLE[first][0], LETTER_TABLE[second][0], 0};
            sqlite3_bind_text16(insert, 1, key, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text16(insert, 2, fixture_written_form(), -1, SQLITE_TRANSIENT);
            ok = sqlite3_step(insert) == SQLITE_DONE;
            sqlite3_reset(insert);
        }
    }
    sqlite3_finalize(insert);
    ok = ok && sqlite3_exec(db, "COMMIT; CREATE INDEX list_key ON list (key);", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The whole Assets folder the play set-up loads, and the dictionary, in dir.
inline bool write_fixture_game(const std::string& dir, bool every_pair_a_word)
{
    namespace fs = std::filesystem;
    const fs::path root(dir);
    fs::create_directories(root / "Assets" / "Image" / "Background");
    fs::create_directories(root / "Assets" / "Music");
    fs::create_directories(root / "Assets" / "Voice");
    bool ok = write_png((root / "Assets" / "Image" / "GameUIMap.png").string(), make_sheet());
    ok = ok && write_png((root / "Assets" / "Image" / "GameUI.png").string(), make_overlay());
    for (int i = 0; ok && i < 6; ++i) {
        ok = write_png((root / "Assets" / "Image" / "Background" / (std::to_string(i) + ".png")).string(),
                       Image(720, 480, background_colour(i)));
    }
    // The loader goes by the content, so a WAV stands in for the music too.
    for (const char* music : {"20.mp3", "21.mp3"}) ok = ok && write_wav((root / "Assets" / "Music" / music).string());
    for (const char* voice : {"20_0.wav", "20_1.wav", "20_2.wav", "20_4.wav", "20_5.wav", "100_0.wav", "100_1.wav",
                              "100_2.wav"}) {
        ok = ok && write_wav((root / "Assets" / "Voice" / voice).string());
    }
    ok = ok && write_dictionary((root / "Orvalis.db").string(), every_pair_a_word);
    return ok;
}

// --- The platform as the replay tool runs it: dummy drivers, virtual
// clock, no input. For tests and benchmarks that draw in their own process.
inline void no_input(int, ReplayInput* input, void*) { *input = ReplayInput{}; }

inline bool start_headless_platform()
{
    ReplayConfig config{};
    config.seed = 1;
    config.pad_present = false;
    config.stop_after_frames = -1;
    config.input_source = no_input;
    config.input_context = nullptr;
    replay_configure(config);
    set_window_client_size(720, 480);
    set_screen_mode(720, 480, 32, 60);
    set_window_mode(1);
    return start_platform() == 0;
}

// --- Screenshots read back through ImageMagick, which the asset build
// installs anyway.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    bool loaded() const { return !rgb.empty(); }
    Rgb at(int x, int y) const
    {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
    // Pixels of the rectangle within `tolerance` of the colour.
    int count_near(int x, int y, int w, int h, Rgb colour, int tolerance = 3) const
    {
        int count = 0;
        for (int row = y; row < y + h; ++row) {
            for (int column = x; column < x + w; ++column) count += near(at(column, row), colour, tolerance) ? 1 : 0;
        }
        return count;
    }
};

inline Screenshot read_screenshot(const std::string& path)
{
    Screenshot shot;
    const std::string command = "convert '" + path + "' -depth 8 rgb:- 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return shot;
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
    pclose(pipe);
    if (bytes.size() != 720u * 480u * 3u) return shot;
    shot.width = 720;
    shot.height = 480;
    shot.rgb = std::move(bytes);
    return shot;
}

}  // namespace play_fixture
