// Sounds: decoded ahead (preload.cpp) or at load, each with mixer channels
// (voices) of its own.
#include <SDL_mixer.h>
#include <mpg123.h>

#include <cstring>

#include "platform/platform.h"
#include "platform/platform_internal.h"

namespace platform_internal {

namespace {

struct SoundEntry {
    Mix_Chunk* chunk = nullptr;
    std::string path;      // UTF-8, as the game wrote it (for the replay trace)
    int first_channel = 0;
    int voices = 0;
    int next_voice = 0;
};

struct SoundState {
    bool open = false;
    std::vector<SoundEntry> sounds;
    std::unordered_map<std::string, int> by_path;
    int channels = 0;
};

SoundState& sound()
{
    static SoundState sound_state;
    return sound_state;
}

struct DeviceFormat {
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
};

// SDL_mixer's own test for an MP3: an ID3 tag, or an MPEG-1 layer III frame.
bool looks_like_mp3(const std::string& file)
{
    unsigned char head[3] = {};
    if (read_file_head(file, head, sizeof head) < sizeof head) return false;
    return std::memcmp(head, "ID3", 3) == 0 || (head[0] == 0xFF && (head[1] & 0xFE) == 0xFA);
}

// The whole file as 16-bit samples, when that is what the device plays at
// the file's own rate and channels: the mixer's conversion into any other
// format cannot be done here sample for sample as it does it, so such a
// device is left to the mixer. Null on any trouble.
Uint8* decode_mp3_samples(const std::string& file, const DeviceFormat& device, size_t* length)
{
    int error = MPG123_OK;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (handle == nullptr) return nullptr;
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    bool ok = mpg123_open(handle, file.c_str()) == MPG123_OK &&
              mpg123_getformat(handle, &rate, &channels, &encoding) == MPG123_OK;
    ok = ok && rate == device.frequency && channels == device.channels && device.format == AUDIO_S16SYS;
    ok = ok && mpg123_format_none(handle) == MPG123_OK &&
         mpg123_format(handle, rate, channels, MPG123_ENC_SIGNED_16) == MPG123_OK;
    constexpr size_t FIRST_CAPACITY = 1 << 20;
    constexpr size_t LEAST_ROOM = 1 << 16;
    Uint8* samples = nullptr;
    size_t capacity = 0;
    *length = 0;
    while (ok) {
        if (capacity - *length < LEAST_ROOM) {
            capacity = capacity == 0 ? FIRST_CAPACITY : capacity * 2;
            Uint8* grown = static_cast<Uint8*>(SDL_realloc(samples, capacity));
            if (grown == nullptr) {
                ok = false;
                break;
            }
            samples = grown;
        }
        size_t got = 0;
        const int result = mpg123_read(handle, samples + *length, capacity - *length, &got);
        *length += got;
        if (result == MPG123_DONE) break;
        if (result == MPG123_NEW_FORMAT) {
            // Told once as the decoding begins; a stream that changes its
            // format later is left to the mixer.
            long now_rate = 0;
            int now_channels = 0;
            ok = mpg123_getformat(handle, &now_rate, &now_channels, &encoding) == MPG123_OK && now_rate == rate &&
                 now_channels == channels && encoding == MPG123_ENC_SIGNED_16;
            continue;
        }
        ok = result == MPG123_OK;
    }
    mpg123_close(handle);
    mpg123_delete(handle);
    if (!ok || *length == 0) {
        SDL_free(samples);
        return nullptr;
    }
    // Kept as long as the game runs: give back what the growth left over.
    Uint8* fitted = static_cast<Uint8*>(SDL_realloc(samples, *length));
    return fitted != nullptr ? fitted : samples;
}

// Mix_LoadWAV decodes an MP3 with the mixer's device lock held, some 45 ms
// for one of the game's tunes: the mixer's own thread and every mixer call
// of the drawing thread waited meanwhile, and no two tunes could be decoded
// at once. The same decoder called here gives the very same samples without
// the lock.
Mix_Chunk* decode_mp3(const std::string& file)
{
    // Fixed while the device is open: the mixer only reads it back here.
    DeviceFormat device;
    if (Mix_QuerySpec(&device.frequency, &device.format, &device.channels) == 0) return nullptr;
    size_t length = 0;
    Uint8* samples = decode_mp3_samples(file, device, &length);
    if (samples == nullptr) return nullptr;
    const size_t frame_bytes = static_cast<size_t>(2 * device.channels);
    length -= length % frame_bytes;
    Mix_Chunk* chunk = length > 0 && length <= SDL_MAX_UINT32
                           ? static_cast<Mix_Chunk*>(SDL_malloc(sizeof(Mix_Chunk)))
                           : nullptr;
    if (chunk == nullptr) {
        SDL_free(samples);
        return nullptr;
    }
    // Owned as the mixer's own chunks are: Mix_FreeChunk frees both.
    chunk->allocated = 1;
    chunk->abuf = samples;
    chunk->alen = static_cast<Uint32>(length);
    chunk->volume = MIX_MAX_VOLUME;
    return chunk;
}

const SoundEntry* find_sound(int handle)
{
    const SoundState& s = sound();
    if (!s.open || handle < 0 || handle >= static_cast<int>(s.sounds.size())) return nullptr;
    return &s.sounds[handle];
}

void record(ReplaySound* list, int* count, const std::string& path, int type)
{
    if (*count >= REPLAY_MAX_FRAME_SOUNDS) return;
    ReplaySound& entry = list[*count];
    std::strncpy(entry.file, path.c_str(), REPLAY_PATH_UNITS - 1);
    entry.file[REPLAY_PATH_UNITS - 1] = '\0';
    entry.type = type;
    *count += 1;
}

}  // namespace

void sound_start()
{
    SoundState& s = sound();
    s = SoundState{};
    // No sound device is no failure: the game then plays silently.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    Mix_AllocateChannels(0);
    s.open = true;
}

bool sound_is_open()
{
    return sound().open;
}

Mix_Chunk* decode_sound(const std::string& file)
{
    // Anything the decoder here does not take is the mixer's, as it always was.
    Mix_Chunk* chunk = looks_like_mp3(file) ? decode_mp3(file) : nullptr;
    return chunk != nullptr ? chunk : Mix_LoadWAV(file.c_str());
}

void sound_stop()
{
    SoundState& s = sound();
    if (s.open) {
        Mix_HaltChannel(-1);
        for (SoundEntry& entry : s.sounds) Mix_FreeChunk(entry.chunk);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    s = SoundState{};
}

}  // namespace platform_internal

using namespace platform_internal;

int load_sound(const char16_t* path, int voices, int)
{
    SoundState& s = sound();
    if (!s.open || path == nullptr) return -1;
    const std::string written = utf16_to_utf8(path);
    // Every screen loads its sounds again on entry. One chunk per path keeps
    // memory flat from game to game, and a sound still playing from an
    // earlier load is never cut off by the new one.
    const auto cached = s.by_path.find(written);
    if (cached != s.by_path.end()) return cached->second;
    Mix_Chunk* chunk = take_sound(game_path(path));
    if (chunk == nullptr) return -1;
    SoundEntry entry;
    entry.chunk = chunk;
    entry.path = written;
    entry.voices = voices < 1 ? 1 : voices;
    entry.first_channel = s.channels;
    s.channels += entry.voices;
    Mix_AllocateChannels(s.channels);
    s.sounds.push_back(entry);
    const int handle = static_cast<int>(s.sounds.size()) - 1;
    s.by_path.emplace(written, handle);
    return handle;
}

int play_sound(int handle, int type, int)
{
    if (find_sound(handle) == nullptr) return -1;
    SoundEntry& entry = sound().sounds[handle];
    const int channel = entry.first_channel + entry.next_voice;
    entry.next_voice = (entry.next_voice + 1) % entry.voices;
    // Playing on a channel replaces what it played: the voice starts over.
    const int loops = type == 3 ? -1 : 0;
    Mix_PlayChannel(channel, entry.chunk, loops);
    if (replay().active) record(replay().sounds, &replay().sound_count, entry.path, type);
    return 0;
}

int stop_sound(int handle)
{
    const SoundEntry* entry = find_sound(handle);
    if (entry == nullptr) return -1;
    for (int v = 0; v < entry->voices; ++v) Mix_HaltChannel(entry->first_channel + v);
    if (replay().active) record(replay().stops, &replay().stop_count, entry->path, 0);
    return 0;
}
