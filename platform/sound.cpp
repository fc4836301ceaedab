// Sounds: decoded ahead (preload.cpp) or at load, each with mixer channels
// (voices) of its own.
#include <SDL_mixer.h>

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
