// State and helpers shared by the files of platform/. Nothing outside
// platform/ includes this header but the platform's own tests.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/platform.h"
#include "platform/replay_hooks.h"
#include "platform/text_encoding.h"

struct Mix_Chunk;

namespace platform_internal {

constexpr int SCREEN_WIDTH = 720;
constexpr int SCREEN_HEIGHT = 480;

// An image or an off-screen surface; both share one handle space so that
// a surface can be drawn like an image.
struct ImageEntry {
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    bool is_surface = false;  // surfaces have no alpha channel of their own
    SDL_Surface* pixels = nullptr;  // a loaded picture until its first draw makes the texture
};

// The settings made before start.
struct WindowSettings {
    std::string title = "orvalis";
    int client_width = SCREEN_WIDTH;
    int client_height = SCREEN_HEIGHT;
    int screen_width = SCREEN_WIDTH;
    int screen_height = SCREEN_HEIGHT;
    bool windowed = true;
    bool accelerated = true;
    bool want_icon = false;
};

struct ReplayState {
    bool active = false;
    ReplayConfig config{};
    int frame = -1;
    uint64_t virtual_ms = 0;
    ReplayInput input{};
    ReplaySound sounds[REPLAY_MAX_FRAME_SOUNDS]{};
    int sound_count = 0;
    ReplaySound stops[REPLAY_MAX_FRAME_SOUNDS]{};
    int stop_count = 0;
    uint64_t pump_counter = 0;      // performance counter at this frame's pump
    bool work_measured = false;
    int64_t work_us = 0;
};

struct PlatformState {
    bool started = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* screen = nullptr;     // the 720 x 480 screen the game draws on
    SDL_Texture* presented = nullptr;  // the screen plus the console, as last shown
    int target = SCREEN_TARGET;        // SCREEN_TARGET or an image handle
    bool closed = false;
    bool focus_lost = false;
    bool minimised = false;
    int blend_mode = 0;
    int blend_opacity = 255;
    std::vector<ImageEntry> images;
    std::unordered_map<std::string, int> image_paths;
    std::string console_text;  // UTF-8
    std::mt19937 random{};
};

// Back to the real clock, drivers and input (the tests of the real mode).
void leave_replay_mode();

WindowSettings& window_settings();
PlatformState& state();
ReplayState& replay();

// At most max_bytes of the text, cut before a whole character.
std::string utf8_prefix(const std::string& text, size_t max_bytes);
// A game path (UTF-16, backslashes) as a file name for this system.
std::string game_path(const char16_t* path);

// The renderer's current target as the game selected it.
SDL_Texture* current_target_texture();
void restore_render_target();
// Alpha modulation the blend setting asks for (255 under opaque drawing).
Uint8 blend_alpha();

// Where the screen's picture lands in a window (or display) of this size:
// the largest size of the same aspect, centred. whole_multiple tells whether
// that size is a whole multiple of the screen.
SDL_Rect picture_destination(int output_width, int output_height, bool* whole_multiple);

// Copies the screen and the console into `presented` and shows it.
void present_screen();

// Text internals used by the console overlay and by start / stop.
void text_start();
void text_stop();
void draw_console_overlay();

void sound_start();
void sound_stop();
bool sound_is_open();
// A WAV or MP3 file decoded into the device's format; null when it cannot be.
// Safe on any thread while the device is open.
Mix_Chunk* decode_sound(const std::string& file);

void input_start();
void input_stop();
void input_handle_event(const SDL_Event& event);

void images_stop();

// The game's pictures and sounds decoded ahead on worker threads (preload.cpp).
// Start after the sound device is opened; stop before it is closed.
void preload_start();
void preload_stop();
// Reads the first bytes of a file, as many as it has up to size; the count read.
size_t read_file_head(const std::string& file, unsigned char* head, size_t size);
// The decoded file, ready or waited for; decoded now when it was not on the
// workers' list. Null when it cannot be loaded. The caller owns the result.
SDL_Surface* take_image(const std::string& file);
Mix_Chunk* take_sound(const std::string& file);
// Returns once the workers have nothing left to decode (tests and benchmarks).
void preload_wait_idle();

}  // namespace platform_internal
