// Headless replay: what the replay tool and the tests set and read in the
// platform layer so that the real game runs frame by frame without a window,
// a sound device or a real clock. The game itself never includes this.
#pragma once

#include <cstdint>

constexpr int REPLAY_MAX_FRAME_SOUNDS = 64;
constexpr int REPLAY_PATH_UNITS = 128;

struct ReplaySound {
    char file[REPLAY_PATH_UNITS];  // the path as the game gave it, UTF-8
    int type;
};

// Inputs held down on one frame, as the replay tool supplies them.
struct ReplayInput {
    bool keys[256];     // by DirectInput scan code
    int pad_bits;       // bit word as pad_state returns it
    bool close;         // the window's close box: the pump reports the close
};

// Supplies the inputs of frame `frame` (0 = the first frame of the loop).
using ReplayInputSource = void (*)(int frame, ReplayInput* input, void* context);

struct ReplayConfig {
    uint32_t seed;               // std::mt19937(seed) instead of the clock seed
    bool pad_present;            // pad_count() answers 1
    int stop_after_frames;       // the pump of this frame reports a close; <0: never
    ReplayInputSource input_source;
    void* input_context;
};

// Puts the platform into replay mode: SDL's dummy video and audio drivers, a
// virtual clock that starts at 0 and moves only by Sleep, scripted input.
// Call before start_platform.
void replay_configure(const ReplayConfig& config);

// The number of the current frame: 0 during the first pump, counted by pumps.
int replay_current_frame();

// What play_sound started and stop_sound stopped since this frame's pump.
int replay_frame_sounds(const ReplaySound** sounds);
int replay_frame_stops(const ReplaySound** stopped);

// The console overlay text so far, UTF-8.
const char* replay_console_text();

// Microseconds of real time from this frame's pump to the end of its first
// present, without the sleep.
int64_t replay_frame_work_us();

// Writes the picture of the last present_frame as a 720 x 480 PNG.
// Returns 0 on success.
int replay_save_screenshot(const char* path);
