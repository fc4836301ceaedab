// Pictures and sounds decoded ahead on the platform's worker thread: loads
// hand out the same handles and results as loads that decode on the spot.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/platform_internal.h"
#include "platform/replay_hooks.h"
#include "support/replay_run.h"

namespace {

namespace fs = std::filesystem;

constexpr int VOICES = 3;

void no_input(int, ReplayInput* input, void*)
{
    *input = ReplayInput{};
}

class Preload : public ::testing::Test {
protected:
    void SetUp() override
    {
        original_dir_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("orvalis_preload_test_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        for (const char* folder : {"Image", "Voice", "Music"}) fs::create_directories(dir_ / "Assets" / folder);
        fs::current_path(dir_);
        // Solid pictures of their own colours, sounds of their own lengths,
        // and one damaged file of each kind; big enough that the worker is
        // still busy when the first loads come.
        make_picture("Image/red.png", 0xFFFF0000u, 720, 480);
        make_picture("Image/green.png", 0xFF00FF00u, 720, 480);
        make_picture("Image/blue.png", 0xFF0000FFu, 720, 480);
        // A picture that is not a PNG is decoded alone, even under a PNG's name.
        make_picture("Image/bitmap.png", 0xFFFFFF00u, 720, 480, false);
        make_picture("Image/plain.bmp", 0xFF00FFFFu, 64, 64, false);
        write("Image/broken.png", "\x89PNG\r\n\x1a\n not a picture");
        make_wav("Voice/short.wav", 2205);
        make_wav("Voice/long.wav", 22050);
        make_wav("Music/longest.wav", 88200);
        write("Voice/broken.wav", "RIFF\x10\0\0\0WAVEjunk");
        write("Image/notes.txt", "not an asset");
    }

    void TearDown() override
    {
        stop_platform();
        fs::current_path(original_dir_);
        fs::remove_all(dir_);
    }

    void start(bool sound_device = true)
    {
        replay_configure(ReplayConfig{0, false, -1, no_input, nullptr});
        if (!sound_device) SDL_setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
        ASSERT_EQ(start_platform(), 0);
    }

    // A solid picture, saved as a PNG or else as a BMP.
    void make_picture(const char* name, uint32_t argb, int width, int height, bool png = true)
    {
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(surface, nullptr);
        SDL_FillRect(surface, nullptr, argb);
        const std::string file = (dir_ / "Assets" / name).string();
        ASSERT_EQ(png ? IMG_SavePNG(surface, file.c_str()) : SDL_SaveBMP(surface, file.c_str()), 0);
        SDL_FreeSurface(surface);
    }

    void make_wav(const char* name, uint32_t samples)
    {
        std::string bytes = "RIFF";
        auto u32 = [&bytes](uint32_t v) { bytes.append(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&bytes](uint16_t v) { bytes.append(reinterpret_cast<const char*>(&v), 2); };
        u32(36 + samples * 2);
        bytes += "WAVEfmt ";
        u32(16);
        u16(1);
        u16(1);
        u32(22050);
        u32(22050 * 2);
        u16(2);
        u16(16);
        bytes += "data";
        u32(samples * 2);
        for (uint32_t i = 0; i < samples; ++i) u16(static_cast<uint16_t>((i % 50) * 600));
        write(name, bytes);
    }

    void write(const char* name, const std::string& bytes)
    {
        std::FILE* file = std::fopen((dir_ / "Assets" / name).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }

    // The colour that an image handle draws, read back from the screen.
    static uint32_t drawn_colour(int image)
    {
        clear_drawing_target();
        draw_image(0, 0, image, 0);
        present_frame();
        SDL_Renderer* renderer = platform_internal::state().renderer;
        SDL_SetRenderTarget(renderer, platform_internal::state().presented);
        uint32_t pixel = 0;
        const SDL_Rect one{5, 5, 1, 1};
        SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
        platform_internal::restore_render_target();
        return pixel | 0xFF000000u;
    }

    // Bytes of sound that a handle plays (each sound has VOICES channels of
    // its own, given in load order).
    static uint32_t played_length(int sound)
    {
        play_sound(sound, 1, 1);
        const Mix_Chunk* chunk = Mix_GetChunk(sound * VOICES);
        const uint32_t length = chunk != nullptr ? chunk->alen : 0;
        stop_sound(sound);
        return length;
    }

    fs::path original_dir_;
    fs::path dir_;
};

TEST_F(Preload, HandlesFollowTheOrderOfTheLoadsAndEachHoldsItsOwnFile)
{
    start();
    // Against the worker's order (by name), and before it can have finished.
    const int blue = load_image(u"Assets\\Image\\blue.png", 0);
    const int red = load_image(u"Assets\\Image\\red.png", 0);
    const int green = load_image(u"Assets\\Image\\green.png", 0);
    EXPECT_EQ(blue, 0);
    EXPECT_EQ(red, 1);
    EXPECT_EQ(green, 2);
    EXPECT_EQ(load_image(u"Assets\\Image\\red.png", 0), red) << "a second load of a file gives its handle again";
    const int bitmap = load_image(u"Assets\\Image\\bitmap.png", 0);
    const int plain = load_image(u"Assets\\Image\\plain.bmp", 0);
    EXPECT_EQ(bitmap, 3);
    EXPECT_EQ(plain, 4);
    EXPECT_EQ(drawn_colour(blue), 0xFF0000FFu);
    EXPECT_EQ(drawn_colour(red), 0xFFFF0000u);
    EXPECT_EQ(drawn_colour(green), 0xFF00FF00u);
    EXPECT_EQ(drawn_colour(bitmap), 0xFFFFFF00u);
    EXPECT_EQ(drawn_colour(plain), 0xFF00FFFFu);

    const int longest = load_sound(u"Assets\\Music\\longest.wav", VOICES, -1);
    const int shortest = load_sound(u"Assets\\Voice\\short.wav", VOICES, -1);
    const int middle = load_sound(u"Assets\\Voice\\long.wav", VOICES, -1);
    EXPECT_EQ(longest, 0);
    EXPECT_EQ(shortest, 1);
    EXPECT_EQ(middle, 2);
    EXPECT_EQ(load_sound(u"Assets\\Voice\\short.wav", VOICES, -1), shortest);
    pump_window_messages();
    EXPECT_LT(played_length(shortest), played_length(middle));
    EXPECT_LT(played_length(middle), played_length(longest));
}

TEST_F(Preload, MissingDamagedAndLateFilesLoadAsTheyDidWhileTheWorkerRunsAndAfter)
{
    for (const bool worker_done : {false, true}) {
        SCOPED_TRACE(worker_done ? "after the worker is done" : "while the worker runs");
        start();
        if (worker_done) platform_internal::preload_wait_idle();
        make_picture("Image/late.png", 0xFF808080u, 8, 8);
        struct Case {
            const char16_t* path;
            bool image;
            bool loads;
        };
        const Case cases[] = {
            {u"Assets\\Image\\broken.png", true, false},  {u"Assets\\Image\\missing.png", true, false},
            {u"Assets\\Voice\\broken.wav", false, false}, {u"Assets\\Voice\\missing.wav", false, false},
            {u"Assets\\Image\\notes.txt", true, false},   {u"Assets\\Image\\late.png", true, true},
            {u"Assets\\Image\\red.png", false, false},    {u"Assets\\Voice\\short.wav", true, false},
            {u"Assets\\Image\\red.png", true, true},
        };
        for (const Case& c : cases) {
            // Twice: a failed load is tried again, as every load always was.
            for (int attempt = 0; attempt < 2; ++attempt) {
                const int handle = c.image ? load_image(c.path, 0) : load_sound(c.path, VOICES, -1);
                EXPECT_EQ(handle >= 0, c.loads) << static_cast<int>(&c - cases) << " attempt " << attempt;
            }
        }
        stop_platform();
        fs::remove(dir_ / "Assets" / "Image" / "late.png");
    }
}

TEST_F(Preload, WithoutASoundDeviceSoundsAreNeverLoadedAndPicturesStillAre)
{
    start(false);
    EXPECT_EQ(load_sound(u"Assets\\Voice\\short.wav", VOICES, -1), -1);
    const int red = load_image(u"Assets\\Image\\red.png", 0);
    ASSERT_GE(red, 0);
    EXPECT_EQ(drawn_colour(red), 0xFFFF0000u);
    platform_internal::preload_wait_idle();
}

TEST_F(Preload, StartsAndStopsAgainWithWorkStillQueued)
{
    // Stops at once, part way and after everything was taken: each start
    // hands out fresh handles from 0, decoded from the files as they are now.
    for (int run = 0; run < 6; ++run) {
        SCOPED_TRACE(run);
        start();
        if (run % 3 == 1) {
            EXPECT_EQ(load_image(u"Assets\\Image\\green.png", 0), 0);
            EXPECT_EQ(load_sound(u"Assets\\Voice\\long.wav", VOICES, -1), 0);
        }
        if (run % 3 == 2) {
            EXPECT_EQ(drawn_colour(load_image(u"Assets\\Image\\blue.png", 0)), 0xFF0000FFu);
            EXPECT_EQ(drawn_colour(load_image(u"Assets\\Image\\red.png", 0)), 0xFFFF0000u);
            EXPECT_EQ(drawn_colour(load_image(u"Assets\\Image\\green.png", 0)), 0xFF00FF00u);
            for (const char16_t* sound :
                 {u"Assets\\Voice\\short.wav", u"Assets\\Voice\\long.wav", u"Assets\\Music\\longest.wav"}) {
                EXPECT_GE(load_sound(sound, VOICES, -1), 0);
            }
        }
        stop_platform();
    }
}

// The platform decodes MP3s itself, off the mixer's lock: every file must
// give what the mixer's own loader gives, for any format the device plays.
TEST(SoundDecode, GivesWhatTheMixersLoaderGivesForEveryFileAndDeviceFormat)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0);
    Mix_Init(MIX_INIT_MP3);
    const fs::path dir = make_run_folder("decode");
    const std::string tune = (fs::path(ORVALIS_GAME_DIR) / "Assets" / "Music" / "2.mp3").string();
    const std::string voice = (fs::path(ORVALIS_GAME_DIR) / "Assets" / "Voice" / "2_0.wav").string();
    auto make = [&dir](const char* name, const std::string& bytes) {
        write_file((dir / name).string(), bytes);
        return (dir / name).string();
    };
    const std::string tune_bytes = read_file(tune);
    // Its zero bytes are part of it: a C string would stop at the first.
    static const char TAG_ONLY[] = "ID3\x04\0\0\0\0\0\x10 and nothing after the tag";
    const std::string files[] = {
        tune,
        make("cut.mp3", tune_bytes.substr(0, tune_bytes.size() / 3)),
        make("tag_only.mp3", std::string(TAG_ONLY, sizeof TAG_ONLY - 1)),
        make("sync_only.mp3", std::string("\xFF\xFB\x90\x00", 4) + std::string(3000, '\x55')),
        make("wave.mp3", read_file(voice)),
        make("empty.mp3", ""),
        (dir / "missing.mp3").string(),
        voice,
    };
    struct Device {
        int frequency;
        Uint16 format;
        int channels;
    };
    const Device devices[] = {{44100, AUDIO_S16SYS, 2}, {48000, AUDIO_S16SYS, 2}, {22050, AUDIO_F32SYS, 1}};
    for (const Device& device : devices) {
        SCOPED_TRACE(device.frequency);
        ASSERT_EQ(Mix_OpenAudioDevice(device.frequency, device.format, device.channels, 1024, nullptr, 0), 0);
        for (const std::string& file : files) {
            SCOPED_TRACE(file);
            Mix_Chunk* ours = platform_internal::decode_sound(file);
            Mix_Chunk* mixers = Mix_LoadWAV(file.c_str());
            ASSERT_EQ(ours != nullptr, mixers != nullptr);
            if (ours == nullptr) continue;
            EXPECT_EQ(ours->alen, mixers->alen);
            EXPECT_EQ(ours->volume, mixers->volume);
            EXPECT_TRUE(ours->alen == mixers->alen && std::memcmp(ours->abuf, mixers->abuf, ours->alen) == 0);
            Mix_FreeChunk(ours);
            Mix_FreeChunk(mixers);
        }
        Mix_CloseAudio();
    }
    fs::remove_all(dir);
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// While the mixer's thread holds the device (here: a post-mix hook that
// will not return), a tune still decodes: the decoding never needs it, so
// sounds that play and mixer calls of the drawing thread never wait for one.
TEST(SoundDecode, ATuneDecodesWhileTheMixerHoldsItsDevice)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0);
    Mix_Init(MIX_INIT_MP3);
    ASSERT_EQ(Mix_OpenAudioDevice(44100, AUDIO_S16SYS, 2, 1024, nullptr, 0), 0);
    struct Hold {
        std::mutex mutex;
        std::condition_variable changed;
        bool holding = false;
        bool released = false;
    } hold;
    Mix_SetPostMix(
        [](void* context, Uint8*, int) {
            Hold& h = *static_cast<Hold*>(context);
            std::unique_lock<std::mutex> lock(h.mutex);
            h.holding = true;
            h.changed.notify_all();
            h.changed.wait(lock, [&h] { return h.released; });
        },
        &hold);
    {
        std::unique_lock<std::mutex> lock(hold.mutex);
        ASSERT_TRUE(hold.changed.wait_for(lock, std::chrono::seconds(30), [&hold] { return hold.holding; }));
    }
    const std::string tune = (fs::path(ORVALIS_GAME_DIR) / "Assets" / "Music" / "2.mp3").string();
    std::future<Mix_Chunk*> decoded = std::async(std::launch::async, [&tune] {
        return platform_internal::decode_sound(tune);
    });
    // Generous: the decoding takes a few tens of milliseconds. Past this it
    // waits for the device, and would wait for ever.
    const bool done = decoded.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    {
        std::lock_guard<std::mutex> lock(hold.mutex);
        hold.released = true;
    }
    hold.changed.notify_all();
    EXPECT_TRUE(done) << "the decoding waited for the mixer's device";
    Mix_Chunk* chunk = decoded.get();
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk->alen, 44100u * 4u * 32u);
    Mix_SetPostMix(nullptr, nullptr);
    Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace
