// The platform layer, run headless in replay mode on SDL's dummy drivers.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/platform_input_internal.h"
#include "platform/platform_internal.h"
#include "platform/platform_text_internal.h"
#include "platform/replay_hooks.h"
#include "support/child_process.h"

namespace {

namespace fs = std::filesystem;

// Channels are plain ints so blend arithmetic cannot overflow, and so pixel_after_present can
// return -1 in each channel when no screenshot could be read; that matches no real colour.
struct Rgb {
    int r, g, b;
};

// The script the fixture's input source plays: one frame's inputs by number.
struct Script {
    // -1 matches no frame, because replay frames count from 0
    // (PumpCountsFramesAndReportsScriptedClose reads frame 0 after the first pump). key_code
    // indexes input->keys and is pressed on key_frame only.
    int key_frame = -1;
    int key_code = 0;
    // Unlike the key, these bits are reported on every frame.
    int pad_bits = 0;
    // -1 means the script never asks to close.
    int close_frame = -1;
};

// The input source that replay_configure installs. The platform calls it with the frame number,
// the input to fill and the input_context pointer given in configure, which here is the fixture's
// script_.
void play_script(int frame, ReplayInput* input, void* context)
{
    // The context is &script_. The fixture keeps it alive until TearDown stops the platform, so
    // tests can edit script_ between pumps and the next frame sees the change.
    const Script& script = *static_cast<const Script*>(context);
    if (frame == script.key_frame) input->keys[script.key_code] = true;
    input->pad_bits = script.pad_bits;
    // Set on exactly one frame. In KeysAndPadAnswerFromTheFramesScript the key likewise reads 0
    // again on the frame after key_frame.
    input->close = frame == script.close_frame;
}

// Each test gets a fresh temporary working directory, so relative asset paths resolve to files the
// test itself writes. It also gets a replay-mode platform with seed 0, scripted input and no pad.
class Platform : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Kept so TearDown can leave the directory before deleting it.
        original_dir_ = fs::current_path();
        // The process id in the name keeps concurrently running test processes from sharing a
        // folder.
        dir_ = fs::temp_directory_path() / ("orvalis_platform_test_" + std::to_string(getpid()));
        // The two folders make_png and make_wav write into.
        fs::create_directories(dir_ / "Assets" / "Image");
        fs::create_directories(dir_ / "Assets" / "Voice");
        // Must come before start_platform, so that loads by relative path look under dir_.
        fs::current_path(dir_);
        // Replay settings are taken when the platform starts, so they are set before
        // start_platform.
        configure();
        ASSERT_EQ(start_platform(), 0);
    }

    // Order matters: the platform is stopped before its files are removed, and the working
    // directory is restored before dir_ is deleted.
    void TearDown() override
    {
        stop_platform();
        fs::current_path(original_dir_);
        fs::remove_all(dir_);
    }

    // The defaults, -1 and false, give a run that never closes by itself and reports no pad.
    void configure(int stop_after_frames = -1, bool pad_present = false)
    {
        ReplayConfig config{};
        // With seed 0 random_integer follows std::mt19937(0), which
        // RandomIntegerTakesHighBitsOfMt19937Output relies on.
        config.seed = 0;
        config.pad_present = pad_present;
        config.stop_after_frames = stop_after_frames;
        config.input_source = play_script;
        config.input_context = &script_;
        replay_configure(config);
    }

    // The stop frame and pad presence only take effect at start, so the platform is stopped,
    // reconfigured and started again. script_ and any loaded files stay as they are.
    void restart(int stop_after_frames, bool pad_present)
    {
        stop_platform();
        configure(stop_after_frames, pad_present);
        ASSERT_EQ(start_platform(), 0);
    }

    // The picture of the last present, as the replay tool would save it.
    std::vector<uint32_t> shot()
    {
        // Written inside dir_, so TearDown removes it.
        const std::string file = (dir_ / "shot.png").string();
        std::vector<uint32_t> pixels;
        // Every failure returns an empty vector. Callers that index into it directly rely on the
        // screenshot succeeding.
        if (replay_save_screenshot(file.c_str()) != 0) return pixels;
        SDL_Surface* loaded = IMG_Load(file.c_str());
        if (loaded == nullptr) return pixels;
        // Converting to ARGB8888 makes every uint32_t read as 0xAARRGGBB, whatever layout the PNG
        // loaded with. That is the form of constants such as 0xFF0A141E.
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(loaded);
        if (argb == nullptr) return pixels;
        // Recorded for pixel_after_present's indexing and the 720 x 480 asserts.
        width_ = argb->w;
        height_ = argb->h;
        for (int y = 0; y < argb->h; ++y) {
            // Rows are walked by pitch, which may exceed w * 4 bytes, and copied without their
            // padding.
            const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(argb->pixels) + y * argb->pitch);
            pixels.insert(pixels.end(), row, row + argb->w);
        }
        SDL_FreeSurface(argb);
        return pixels;
    }

    // Presents before reading, so each call shows whatever has been drawn so far. Calling it twice
    // presents twice.
    Rgb pixel_after_present(int x, int y)
    {
        present_frame();
        const std::vector<uint32_t> pixels = shot();
        // Any comparison against a real colour then fails instead of reading outside the vector.
        if (pixels.empty()) return Rgb{-1, -1, -1};
        // Row-major index, for example (10, 10) on a 720-wide shot gives 10 * 720 + 10 = 7210.
        const uint32_t p = pixels[static_cast<size_t>(y) * width_ + x];
        return Rgb{static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
    }

    // Lit pixels in the box x0 <= x < x1, y0 <= y < y1.
    static int lit_pixels(const std::vector<uint32_t>& pixels, int x0, int y0, int x1, int y1)
    {
        // The stride is fixed at 720, the screen width asserted in
        // ScreenshotIsTheLastPresentedPicture.
        int lit = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                // A pixel counts as lit when any of R, G or B is non-zero; alpha is masked off.
                if ((pixels[static_cast<size_t>(y) * 720 + x] & 0xFFFFFF) != 0) lit += 1;
            }
        }
        return lit;
    }

    // A PNG under the test's working directory: a 4 x 4 block of `colour`
    // whose right half has the alpha given.
    void make_png(const char* name, Rgb colour, int right_alpha)
    {
        // A 4 x 4 ARGB8888 surface, so each pixel can be written as one packed word.
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(surface, nullptr);
        for (int y = 0; y < 4; ++y) {
            uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch);
            for (int x = 0; x < 4; ++x) {
                // Columns 0 and 1 are opaque and columns 2 and 3 carry right_alpha. With
                // right_alpha 0, an image drawn at x 0 shows colour at x 0 to 1 and is clear at x
                // 2 to 3.
                const uint32_t alpha = x < 2 ? 255u : static_cast<uint32_t>(right_alpha);
                row[x] = (alpha << 24) | (static_cast<uint32_t>(colour.r) << 16) | (static_cast<uint32_t>(colour.g) << 8) |
                         static_cast<uint32_t>(colour.b);
            }
        }
        // Saved under Assets/Image, which load_image reaches from a path written with backslashes.
        ASSERT_EQ(IMG_SavePNG(surface, (dir_ / "Assets" / "Image" / name).c_str()), 0);
        SDL_FreeSurface(surface);
    }

    // One second of a quiet 16-bit mono tone at 22,050 Hz.
    void make_wav(const char* name)
    {
        // Writes a 44-byte canonical PCM WAV header followed by the samples.
        const uint32_t rate = 22050;
        const uint32_t samples = rate;
        // Two bytes per 16-bit mono sample: 22,050 * 2 = 44,100 bytes.
        const uint32_t data_bytes = samples * 2;
        std::FILE* file = std::fopen((dir_ / "Assets" / "Voice" / name).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        auto u32 = [file](uint32_t v) { std::fwrite(&v, 4, 1, file); };
        auto u16 = [file](uint16_t v) { std::fwrite(&v, 2, 1, file); };
        std::fwrite("RIFF", 1, 4, file);
        // The RIFF size counts everything after this field: "WAVE" and "fmt " (8), the fmt size
        // (4), the fmt body (16), "data" (4) and its size (4), which is 36, plus the samples.
        u32(36 + data_bytes);
        std::fwrite("WAVEfmt ", 1, 8, file);
        // The fmt chunk is 16 bytes: format 1 (PCM), then 1 channel.
        u32(16);
        u16(1);
        u16(1);
        u32(rate);
        // Byte rate is rate * 2 bytes per frame = 44,100. Then come block align 2 and 16 bits per
        // sample.
        u32(rate * 2);
        u16(2);
        u16(16);
        std::fwrite("data", 1, 4, file);
        u32(data_bytes);
        // A square wave that flips between +1000 and -1000 every 50 samples; the negative value is
        // stored as its 16-bit two's complement.
        for (uint32_t i = 0; i < samples; ++i) u16(static_cast<uint16_t>((i / 50) % 2 ? 1000 : -1000));
        std::fclose(file);
    }

    // Read through the context pointer on every pump, so edits made mid-test apply from the next
    // frame.
    Script script_;
    fs::path original_dir_;
    fs::path dir_;
    // Set by shot().
    int width_ = 0;
    int height_ = 0;
};

void expect_near(Rgb actual, Rgb expected, int tolerance, const char* what)
{
    // Each channel is checked on its own, so a failure names the channel and the label.
    EXPECT_NEAR(actual.r, expected.r, tolerance) << what;
    EXPECT_NEAR(actual.g, expected.g, tolerance) << what;
    EXPECT_NEAR(actual.b, expected.b, tolerance) << what;
}

// Alpha blending of `top` over `bottom` at opacity a / 255.
Rgb blended(Rgb top, Rgb bottom, int a)
{
    // The +127 rounds to nearest. For example, white over 40 at 192 gives (255 * 192 + 40 * 63 +
    // 127) / 255 = 51607 / 255 = 202.
    auto mix = [a](int t, int b) { return (t * a + b * (255 - a) + 127) / 255; };
    return Rgb{mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b)};
}

int colour_of(Rgb c)
{
    return pack_colour(c.r, c.g, c.b);
}

// Runs with no fixture, so pack_colour is called with the platform never started. The alpha byte
// is always 0xFF and red sits in bits 16 to 23.
TEST(PackColour, PacksOpaqueRgbBeforeAndWithoutStart)
{
    struct Case {
        int r, g, b;
        uint32_t packed;
    };
    const Case cases[] = {
        {0, 0, 0, 0xFF000000u},
        {255, 255, 255, 0xFFFFFFFFu},
        {0x12, 0x34, 0x56, 0xFF123456u},
        {255, 0, 0, 0xFFFF0000u},
        {0, 0, 255, 0xFF0000FFu},
    };
    for (const Case& c : cases) {
        // pack_colour returns int, and opaque colours are negative as int32, so both sides are
        // compared as uint32_t.
        EXPECT_EQ(static_cast<uint32_t>(pack_colour(c.r, c.g, c.b)), c.packed) << c.r << "," << c.g << "," << c.b;
    }
}

// Each listed code maps to one SDL scancode. Code 0, the unmapped 0xFF and the out-of-range -1 and
// 256 all give SDL_SCANCODE_UNKNOWN rather than an error.
TEST(KeyTable, MapsScanCodesByKeyPosition)
{
    struct Case {
        int code;
        SDL_Scancode scancode;
    };
    const Case cases[] = {
        {0x01, SDL_SCANCODE_ESCAPE}, {0x02, SDL_SCANCODE_1},      {0x0B, SDL_SCANCODE_0},
        {0x10, SDL_SCANCODE_Q},      {0x1C, SDL_SCANCODE_RETURN}, {0x2C, SDL_SCANCODE_Z},
        {0x2D, SDL_SCANCODE_X},      {0x2E, SDL_SCANCODE_C},      {0x39, SDL_SCANCODE_SPACE},
        {0x3B, SDL_SCANCODE_F1},     {0x58, SDL_SCANCODE_F12},    {0x47, SDL_SCANCODE_KP_7},
        {0x53, SDL_SCANCODE_KP_PERIOD}, {0x9C, SDL_SCANCODE_KP_ENTER}, {0xB5, SDL_SCANCODE_KP_DIVIDE},
        {0x9D, SDL_SCANCODE_RCTRL},  {0xB8, SDL_SCANCODE_RALT},   {0xC7, SDL_SCANCODE_HOME},
        {0xC8, SDL_SCANCODE_UP},     {0xCB, SDL_SCANCODE_LEFT},   {0xCD, SDL_SCANCODE_RIGHT},
        {0xD0, SDL_SCANCODE_DOWN},   {0xD1, SDL_SCANCODE_PAGEDOWN}, {0xD3, SDL_SCANCODE_DELETE},
        {0x00, SDL_SCANCODE_UNKNOWN}, {0xFF, SDL_SCANCODE_UNKNOWN}, {-1, SDL_SCANCODE_UNKNOWN},
        {256, SDL_SCANCODE_UNKNOWN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform_internal::scancode_for_key_code(c.code), c.scancode) << "code 0x" << std::hex << c.code;
    }
}

TEST(KeyTable, NoCodeOrKeyAppearsTwice)
{
    // Sized 256 to match the 1 to 255 range asserted below.
    bool code_seen[256] = {};
    std::vector<bool> scancode_seen(SDL_NUM_SCANCODES, false);
    for (int i = 0; i < platform_internal::KEY_MAPPING_COUNT; ++i) {
        const platform_internal::KeyMapping& m = platform_internal::KEY_MAPPINGS[i];
        // These are ASSERTs, so an out-of-range code stops the test before it indexes code_seen.
        ASSERT_GE(m.key_code, 1);
        ASSERT_LE(m.key_code, 255);
        EXPECT_FALSE(code_seen[m.key_code]) << "code 0x" << std::hex << m.key_code;
        EXPECT_FALSE(scancode_seen[m.scancode]) << "scancode " << m.scancode;
        code_seen[m.key_code] = true;
        scancode_seen[m.scancode] = true;
    }
}

// Full screen keeps the desktop's mode; the picture fills the display on its
// shorter side. Only an exact whole multiple is drawn nearest-pixel.
TEST(FullScreenPicture, LargestPictureOfItsAspectCentredSmoothUnlessAWholeMultiple)
{
    // The picture is scaled to fill the limiting side. For 1024 x 768, width limits: 480 * 1024 /
    // 720 = 682.67, floored to 682, centred at y (768 - 682) / 2 = 43. For 1920 x 1080, height
    // limits: 720 * 1080 / 480 = 1620, so x = 150. For 1440 x 1000, 2x fits, so 1440 x 960 at y 20
    // is whole.
    struct Case {
        int width, height;
        SDL_Rect dest;
        bool whole;
    };
    const Case cases[] = {
        {720, 480, {0, 0, 720, 480}, true},
        {1024, 768, {0, 43, 1024, 682}, false},
        {1280, 800, {40, 0, 1200, 800}, false},
        {1366, 768, {107, 0, 1152, 768}, false},
        {1440, 960, {0, 0, 1440, 960}, true},
        {1920, 1080, {150, 0, 1620, 1080}, false},
        {2560, 1440, {200, 0, 2160, 1440}, true},
        {3840, 2160, {300, 0, 3240, 2160}, false},
        {640, 480, {0, 27, 640, 426}, false},
        {1440, 1000, {0, 20, 1440, 960}, true},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected answer, so the check only passes if
        // picture_destination writes the flag.
        bool whole = !c.whole;
        const SDL_Rect dest = platform_internal::picture_destination(c.width, c.height, &whole);
        EXPECT_EQ(dest.x, c.dest.x) << c.width << "x" << c.height;
        EXPECT_EQ(dest.y, c.dest.y) << c.width << "x" << c.height;
        EXPECT_EQ(dest.w, c.dest.w) << c.width << "x" << c.height;
        EXPECT_EQ(dest.h, c.dest.h) << c.width << "x" << c.height;
        EXPECT_EQ(whole, c.whole) << c.width << "x" << c.height;
    }
}

// A virtual controller stands in for a real one.
TEST(PadReading, DirectionsFromDpadOrStickBeyondDeadZoneAndThreeButtons)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0);
    // A virtual controller with every standard axis and button, so any of them can be set by the
    // cases.
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0);
    SDL_GameController* controller = SDL_GameControllerOpen(index);
    ASSERT_NE(controller, nullptr);
    SDL_Joystick* joystick = SDL_GameControllerGetJoystick(controller);

    struct Case {
        const char* what;
        int x, y;
        int button;  // -1 for none
        int bits;
    };
    // Bits 0 to 3 are down, left, right and up, and bits 4 to 6 are A, B and X. 7000 stays inside
    // the dead zone and 20000 lies beyond it, so the threshold falls between them.
    const Case cases[] = {
        {"at rest", 0, 0, -1, 0},
        {"stick inside the dead zone", 7000, -7000, -1, 0},
        {"stick down", 0, 20000, -1, 1 << 0},
        {"stick left", -20000, 0, -1, 1 << 1},
        {"stick right", 20000, 0, -1, 1 << 2},
        {"stick up", 0, -20000, -1, 1 << 3},
        {"stick up-left", -20000, -20000, -1, (1 << 1) | (1 << 3)},
        {"d-pad down", 0, 0, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1 << 0},
        {"d-pad left", 0, 0, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1 << 1},
        {"d-pad right", 0, 0, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1 << 2},
        {"d-pad up", 0, 0, SDL_CONTROLLER_BUTTON_DPAD_UP, 1 << 3},
        {"button A", 0, 0, SDL_CONTROLLER_BUTTON_A, 1 << 4},
        {"button B", 0, 0, SDL_CONTROLLER_BUTTON_B, 1 << 5},
        {"button X", 0, 0, SDL_CONTROLLER_BUTTON_X, 1 << 6},
        {"button Y is not read", 0, 0, SDL_CONTROLLER_BUTTON_Y, 0},
    };
    for (const Case& c : cases) {
        SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(c.x));
        SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, static_cast<Sint16>(c.y));
        // Every button is written on each case, which releases the previous case's button.
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) SDL_JoystickSetVirtualButton(joystick, b, b == c.button);
        // Latches the virtual values into controller state before pad_bits_from_controller reads
        // them.
        SDL_GameControllerUpdate();
        EXPECT_EQ(platform_internal::pad_bits_from_controller(controller), c.bits) << c.what;
    }
    SDL_GameControllerClose(controller);
    SDL_JoystickDetachVirtual(index);
    SDL_Quit();
}

// A pad without a mapping is read through SDL's joystick interface.
TEST(PadReading, UnmappedJoystickFromItsFirstHatElseItsFirstTwoAxesAndButtons0To2)
{
    using namespace platform_internal;
    ASSERT_EQ(SDL_Init(SDL_INIT_JOYSTICK), 0);
    // Both devices have 2 axes and 4 buttons; only the first has a hat.
    const int hat_index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 4, 1);
    const int stick_index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 4, 0);
    ASSERT_GE(hat_index, 0);
    ASSERT_GE(stick_index, 0);
    ASSERT_FALSE(SDL_IsGameController(hat_index)) << "the test wants a device without a mapping";
    SDL_Joystick* with_hat = SDL_JoystickOpen(hat_index);
    SDL_Joystick* stick_only = SDL_JoystickOpen(stick_index);
    ASSERT_NE(with_hat, nullptr);
    ASSERT_NE(stick_only, nullptr);

    struct Case {
        const char* what;
        bool has_hat;
        Uint8 hat;
        int x, y;
        int button;  // -1 for none
        int bits;
    };
    // When a hat exists its axes are ignored even at full deflection. Without a hat, axes 0 and 1
    // give directions with the same dead zone as the stick.
    const Case cases[] = {
        {"hat: at rest", true, SDL_HAT_CENTERED, 0, 0, -1, 0},
        {"hat: down", true, SDL_HAT_DOWN, 0, 0, -1, PAD_BIT_DOWN},
        {"hat: left", true, SDL_HAT_LEFT, 0, 0, -1, PAD_BIT_LEFT},
        {"hat: right", true, SDL_HAT_RIGHT, 0, 0, -1, PAD_BIT_RIGHT},
        {"hat: up", true, SDL_HAT_UP, 0, 0, -1, PAD_BIT_UP},
        {"hat: left-up", true, SDL_HAT_LEFTUP, 0, 0, -1, PAD_BIT_LEFT | PAD_BIT_UP},
        {"hat: its axes are not directions", true, SDL_HAT_CENTERED, 20000, -32768, -1, 0},
        {"hat: button 0", true, SDL_HAT_CENTERED, 0, 0, 0, PAD_BIT_BUTTON_1},
        {"hat: button 1", true, SDL_HAT_CENTERED, 0, 0, 1, PAD_BIT_BUTTON_2},
        {"hat: button 2", true, SDL_HAT_CENTERED, 0, 0, 2, PAD_BIT_BUTTON_3},
        {"hat: button 3 is not read", true, SDL_HAT_CENTERED, 0, 0, 3, 0},
        {"axes: at rest", false, 0, 0, 0, -1, 0},
        {"axes: inside the dead zone", false, 0, 7000, -7000, -1, 0},
        {"axes: down", false, 0, 0, 20000, -1, PAD_BIT_DOWN},
        {"axes: left", false, 0, -20000, 0, -1, PAD_BIT_LEFT},
        {"axes: right", false, 0, 20000, 0, -1, PAD_BIT_RIGHT},
        {"axes: up", false, 0, 0, -32768, -1, PAD_BIT_UP},
        {"axes: right and button 2", false, 0, 32767, 0, 2, PAD_BIT_RIGHT | PAD_BIT_BUTTON_3},
    };
    for (const Case& c : cases) {
        SDL_Joystick* joystick = c.has_hat ? with_hat : stick_only;
        if (c.has_hat) SDL_JoystickSetVirtualHat(joystick, 0, c.hat);
        SDL_JoystickSetVirtualAxis(joystick, 0, static_cast<Sint16>(c.x));
        SDL_JoystickSetVirtualAxis(joystick, 1, static_cast<Sint16>(c.y));
        // Four buttons are driven so the cases can show that button 3 is not read.
        for (int b = 0; b < 4; ++b) SDL_JoystickSetVirtualButton(joystick, b, b == c.button);
        SDL_JoystickUpdate();
        EXPECT_EQ(pad_bits_from_joystick(joystick), c.bits) << c.what;
    }
    SDL_JoystickClose(with_hat);
    SDL_JoystickClose(stick_only);
    SDL_Quit();
}

// The real platform counts every device SDL finds and reads the first pad,
// mapped or not, through pad_state.
TEST(RealPad, CountsEveryDeviceAndReadsAMappedOrAnUnmappedPad)
{
    using namespace platform_internal;
    // Leaves replay mode so start_platform uses SDL's real devices. The dummy drivers need no
    // display or sound card.
    leave_replay_mode();
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    struct Case {
        const char* what;
        std::vector<SDL_JoystickType> devices;
        int read;  // the device pad_state reads, -1 for none
    };
    const Case cases[] = {
        {"no pad", {}, -1},
        {"a mapped pad", {SDL_JOYSTICK_TYPE_GAMECONTROLLER}, 0},
        {"an unmapped pad", {SDL_JOYSTICK_TYPE_UNKNOWN}, 0},
        {"a mapped pad listed after an unmapped device", {SDL_JOYSTICK_TYPE_UNKNOWN, SDL_JOYSTICK_TYPE_GAMECONTROLLER}, 1},
    };
    for (const Case& c : cases) {
        // SDL drops pad presses while no window has the keyboard focus, and
        // the dummy driver's window never gets it. (Its hints end with each
        // stop of the platform.)
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        ASSERT_EQ(SDL_Init(SDL_INIT_JOYSTICK), 0) << c.what;
        // Devices are attached before start_platform so that pad_count sees them.
        for (SDL_JoystickType type : c.devices) ASSERT_GE(SDL_JoystickAttachVirtual(type, 2, 4, 0), 0) << c.what;
        ASSERT_EQ(start_platform(), 0) << c.what;
        EXPECT_EQ(pad_count(), static_cast<int>(c.devices.size())) << c.what;
        // Stick right, the first and the third button down on every device;
        // the second button only on those that must not be read.
        std::vector<SDL_Joystick*> opened;
        for (int i = 0; i < static_cast<int>(c.devices.size()); ++i) {
            SDL_Joystick* joystick = SDL_JoystickOpen(i);
            ASSERT_NE(joystick, nullptr) << c.what;
            SDL_JoystickSetVirtualAxis(joystick, 0, 20000);
            SDL_JoystickSetVirtualButton(joystick, 0, 1);
            // Button 1 is held only on devices that must not be read. If pad_state read the wrong
            // device, PAD_BIT_BUTTON_2 would appear and the expected value would not match.
            SDL_JoystickSetVirtualButton(joystick, 1, i != c.read);
            SDL_JoystickSetVirtualButton(joystick, 2, 1);
            opened.push_back(joystick);
        }
        // The pump processes the joystick events that carry the virtual state.
        EXPECT_EQ(pump_window_messages(), 0) << c.what;
        // Axis 0 at 20000 reads as right, and buttons 0 and 2 read as BUTTON_1 and BUTTON_3. With
        // no device the result is 0.
        EXPECT_EQ(pad_state(1), c.read < 0 ? 0 : PAD_BIT_RIGHT | PAD_BIT_BUTTON_1 | PAD_BIT_BUTTON_3) << c.what;
        for (SDL_Joystick* joystick : opened) SDL_JoystickClose(joystick);
        stop_platform();
    }
}

// Checks that random_integer(n) returns (output * (n + 1)) >> 32, a value in 0..n. For example,
// 2357136044 * 46 >> 32 = 25 and 2546248239 * 7 >> 32 = 4.
TEST_F(Platform, RandomIntegerTakesHighBitsOfMt19937Output)
{
    // seed 0: outputs 2357136044, 2546248239, 3071714933, ...
    std::mt19937 reference(0);
    EXPECT_EQ(random_integer(45), 25);
    EXPECT_EQ(random_integer(6), 4);
    // Skips the two outputs the platform has already used above, so reference and platform draw in
    // step.
    reference.discard(2);
    for (int i = 0; i < 1000; ++i) {
        const int n = i % 2 == 0 ? 45 : 6;
        const int expected = static_cast<int>((static_cast<uint64_t>(reference()) * static_cast<uint64_t>(n + 1)) >> 32);
        ASSERT_EQ(random_integer(n), expected) << "draw " << i;
    }
}

// In replay mode the millisecond clock only advances by the Sleep calls (33 + 1 = 34). SDL_Delay
// passes real time without moving it.
TEST_F(Platform, VirtualClockMovesOnlyBySleep)
{
    EXPECT_EQ(read_millisecond_clock(0), 0);
    Sleep(33);
    Sleep(1);
    EXPECT_EQ(read_millisecond_clock(0), 34);
    SDL_Delay(20);
    EXPECT_EQ(read_millisecond_clock(0), 34);
}

TEST_F(Platform, PumpCountsFramesAndReportsScriptedClose)
{
    // Frames count from 0, so close is reported by the third pump and the first two return 0.
    script_.close_frame = 2;
    EXPECT_EQ(pump_window_messages(), 0);
    EXPECT_EQ(replay_current_frame(), 0);
    EXPECT_EQ(pump_window_messages(), 0);
    EXPECT_EQ(replay_current_frame(), 1);
    EXPECT_NE(pump_window_messages(), 0);
    EXPECT_EQ(replay_current_frame(), 2);
}

TEST_F(Platform, PumpReportsCloseAtStopFrame)
{
    // With stop_after_frames 3, frames 0 to 2 pump normally and the fourth pump reports close.
    restart(3, false);
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(pump_window_messages(), 0) << frame;
    EXPECT_NE(pump_window_messages(), 0);
}

TEST_F(Platform, KeysAndPadAnswerFromTheFramesScript)
{
    // Code 0x2C is Z in the key table. Bits 0x15 are bits 0, 2 and 4, which the PadReading layout
    // calls down, right and button 1.
    script_.key_frame = 1;
    script_.key_code = 0x2C;
    script_.pad_bits = 0x15;
    // Before the restart no pad is configured, so the pad bits in the script are not reported.
    EXPECT_EQ(pad_count(), 0);
    EXPECT_EQ(pad_state(1), 0) << "no pad configured";
    restart(-1, true);
    EXPECT_EQ(pad_count(), 1);
    pump_window_messages();
    // Frame 0 does not press the key; frame 1 does; frame 2 releases it again.
    EXPECT_EQ(key_state(0x2C), 0);
    pump_window_messages();
    EXPECT_EQ(key_state(0x2C), 1);
    EXPECT_EQ(key_state(0x2D), 0);
    EXPECT_EQ(pad_state(1), 0x15);
    pump_window_messages();
    EXPECT_EQ(key_state(0x2C), 0);
    // Codes outside the table's range read as not pressed.
    EXPECT_EQ(key_state(-1), 0);
    EXPECT_EQ(key_state(256), 0);
}

TEST_F(Platform, ScreenshotIsTheLastPresentedPicture)
{
    // 10, 20, 30 packs to 0xFF0A141E, the value checked at the first and last pixels below.
    draw_rectangle(0, 0, 720, 480, pack_colour(10, 20, 30), 1);
    present_frame();
    clear_drawing_target();  // the next frame's clear is not shown until it is presented
    const std::vector<uint32_t> pixels = shot();
    ASSERT_EQ(width_, 720);
    ASSERT_EQ(height_, 480);
    EXPECT_EQ(pixels[0], 0xFF0A141Eu);
    EXPECT_EQ(pixels[479 * 720 + 719], 0xFF0A141Eu);
}

// Rectangles are given as x1, y1, x2, y2 with x2 and y2 excluded. set_blend_mode(1, a) blends at a
// / 255 and set_blend_mode(0, 0) draws opaque.
TEST_F(Platform, RectangleCoversHalfOpenRangeAndBlendsByOpacity)
{
    const Rgb base{40, 80, 120};
    const Rgb white{255, 255, 255};
    set_blend_mode(0, 0);
    draw_rectangle(0, 0, 720, 480, colour_of(base), 1);
    set_blend_mode(1, 192);
    draw_rectangle(100, 100, 200, 150, colour_of(white), 1);
    set_blend_mode(1, 999);  // clamped to 255: opaque
    draw_rectangle(300, 100, 310, 110, pack_colour(0, 255, 0), 1);
    set_blend_mode(0, 0);
    present_frame();
    const std::vector<uint32_t> pixels = shot();
    auto at = [&pixels](int x, int y) {
        const uint32_t p = pixels[static_cast<size_t>(y) * 720 + x];
        return Rgb{static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
    };
    // A tolerance of 2 leaves room for rounding that differs from blended's.
    expect_near(at(100, 100), blended(white, base, 192), 2, "veil's first pixel");
    expect_near(at(199, 149), blended(white, base, 192), 2, "veil's last pixel");
    expect_near(at(200, 149), base, 0, "x2 is outside");
    expect_near(at(199, 150), base, 0, "y2 is outside");
    expect_near(at(99, 100), base, 0, "left of x1");
    expect_near(at(305, 105), Rgb{0, 255, 0}, 0, "opacity clamps to 255");
}

TEST_F(Platform, OffscreenSurfaceBlendsLikeTheScreenAndDrawsBack)
{
    const Rgb base{40, 80, 120};
    // A handle of 0 or more; select_drawing_target then sends drawing there instead of to the
    // screen.
    const int surface = make_offscreen_surface(720, 480, 0);
    ASSERT_GE(surface, 0);
    ASSERT_EQ(select_drawing_target(surface), 0);
    set_blend_mode(0, 0);
    draw_rectangle(0, 0, 720, 480, colour_of(base), 1);
    set_blend_mode(1, 192);
    draw_rectangle(0, 0, 50, 50, pack_colour(255, 255, 255), 1);
    set_blend_mode(0, 0);
    ASSERT_EQ(select_drawing_target(SCREEN_TARGET), 0);
    // The screen is cleared first, so the pixels checked below come from the drawn surface.
    clear_drawing_target();
    draw_image(0, 0, surface, 1);
    expect_near(pixel_after_present(10, 10), blended(Rgb{255, 255, 255}, base, 192), 2, "veil on the surface");
    // The second pixel_after_present presents again; the surface is still drawn and its base
    // colour shows outside the veil.
    expect_near(pixel_after_present(60, 60), base, 0, "surface background");
}

// Moving from the screen to a surface presents the screen once. Moving from a surface to the
// screen, or from the screen to the screen, presents nothing, so the later blue fill is not shown.
TEST_F(Platform, SwitchingAwayFromScreenPresentsItOnceAndBackPresentsNothing)
{
    const int surface = make_offscreen_surface(720, 480, 0);
    draw_rectangle(0, 0, 720, 480, pack_colour(200, 0, 0), 1);
    select_drawing_target(surface);
    draw_rectangle(0, 0, 720, 480, pack_colour(0, 200, 0), 1);
    select_drawing_target(SCREEN_TARGET);
    draw_rectangle(0, 0, 720, 480, pack_colour(0, 0, 200), 1);
    std::vector<uint32_t> pixels = shot();
    // Pixel 1000 is x 280 in row 1, inside the full-screen fill; 0xFFC80000 is opaque red 200.
    EXPECT_EQ(pixels[1000], 0xFFC80000u) << "the screen as it was when the target moved away";
    select_drawing_target(SCREEN_TARGET);  // screen to screen: no present either
    pixels = shot();
    EXPECT_EQ(pixels[1000], 0xFFC80000u);
    // A handle that was never made returns -1. Drawing then still lands on the screen.
    EXPECT_EQ(select_drawing_target(12345), -1);
    draw_rectangle(0, 0, 10, 10, pack_colour(0, 0, 200), 1);
    expect_near(pixel_after_present(5, 5), Rgb{0, 0, 200}, 0, "an unknown target leaves the screen selected");
}

TEST_F(Platform, LoadImageMapsBackslashesCachesByPathAndFailsWithMinusOne)
{
    make_png("dot.png", Rgb{250, 10, 10}, 255);
    // A missing file gives -1.
    EXPECT_EQ(load_image(u"Assets\\Image\\missing.png", 0), -1);
    const int image = load_image(u"Assets\\Image\\dot.png", 0);
    ASSERT_GE(image, 0);
    // A second load of the same path returns the cached handle instead of a new one.
    EXPECT_EQ(load_image(u"Assets\\Image\\dot.png", 0), image) << "the same path gives the same handle";
    draw_image(10, 10, image, 1);
    expect_near(pixel_after_present(13, 13), Rgb{250, 10, 10}, 0, "image drawn 1:1 at its position");
    // The 4 x 4 image at (10, 10) covers x 10 to 13, so (14, 14) shows the cleared black screen.
    expect_near(pixel_after_present(14, 14), Rgb{0, 0, 0}, 0, "nothing beyond its size");
}

TEST_F(Platform, ImageTransparencyAndOpacity)
{
    const Rgb base{0, 0, 200};
    const Rgb red{250, 0, 0};
    make_png("half.png", red, 0);  // right half fully transparent
    const int image = load_image(u"Assets\\Image\\half.png", 0);
    ASSERT_GE(image, 0);
    draw_rectangle(0, 0, 720, 480, colour_of(base), 1);
    draw_image(0, 0, image, 1);
    // The last argument 0 draws the transparent columns in their colour, as the check at x 13
    // shows.
    draw_image(10, 0, image, 0);
    set_blend_mode(1, 128);
    draw_image(20, 0, image, 1);
    set_blend_mode(0, 0);
    present_frame();
    const std::vector<uint32_t> pixels = shot();
    auto at = [&pixels](int x, int y) {
        const uint32_t p = pixels[static_cast<size_t>(y) * 720 + x];
        return Rgb{static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
    };
    expect_near(at(0, 0), red, 0, "transparent 1: opaque part");
    expect_near(at(3, 0), base, 0, "transparent 1: clear part shows what lies below");
    expect_near(at(13, 0), red, 0, "transparent 0: the clear part is drawn too");
    // The copy at x 20 is drawn at opacity 128: x 20 is an opaque column and x 23 a clear one.
    expect_near(at(20, 0), blended(red, base, 128), 2, "opacity 128 over the opaque part");
    expect_near(at(23, 0), base, 0, "opacity 128 over the clear part");
}

TEST_F(Platform, ImageRegionDrawsItsRectangleOnlyAndIgnoresEmptyOrInvalid)
{
    make_png("dot.png", Rgb{0, 250, 0}, 255);
    const int image = load_image(u"Assets\\Image\\dot.png", 0);
    ASSERT_GE(image, 0);
    // Source 1, 1, size 2 x 2 lights 4 pixels at (100, 100) to (101, 101).
    draw_image_region(100, 100, 1, 1, 2, 2, image, 1, 0, 0);
    // Zero width, negative height and an invalid handle, in these three calls, each draw nothing.
    draw_image_region(200, 100, 0, 0, 0, 4, image, 1, 0, 0);
    draw_image_region(300, 100, 0, 0, 4, -1, image, 1, 0, 0);
    draw_image_region(400, 100, 0, 0, 4, 4, -1, 1, 0, 0);
    // A rectangle that reaches past the image draws the part that exists at 1:1.
    draw_image_region(500, 100, 2, 2, 10, 10, image, 1, 0, 0);
    present_frame();
    const std::vector<uint32_t> pixels = shot();
    EXPECT_EQ(lit_pixels(pixels, 0, 0, 720, 480), 4 + 4);
    EXPECT_EQ(lit_pixels(pixels, 100, 100, 102, 102), 4);
    EXPECT_EQ(lit_pixels(pixels, 500, 100, 502, 102), 4);
}

TEST_F(Platform, TextDrawsWithinItsMeasuredWidthAndEmptyTextDrawsNothing)
{
    set_text_font_face(u"ＭＳ ゴシック", -1);
    set_text_font_size(30);
    set_text_font_style(34);
    // Length -1 measures the whole string; 1 measures only its first unit.
    const int short_width = measure_text_width(u"あ", -1, 0);
    const int long_width = measure_text_width(u"あいう", -1, 0);
    EXPECT_GT(short_width, 0);
    EXPECT_GT(long_width, short_width);
    EXPECT_EQ(measure_text_width(u"あいう", 1, 0), short_width) << "a length measures that many units";
    set_text_font_size(18);
    EXPECT_LT(measure_text_width(u"あいう", -1, 0), long_width) << "a smaller size measures narrower";
    set_text_font_size(30);

    // Empty text must leave the whole screen unlit.
    draw_text(100, 100, u"", pack_colour(255, 255, 255), 0);
    present_frame();
    EXPECT_EQ(lit_pixels(shot(), 0, 0, 720, 480), 0);

    draw_text(100, 100, u"あいう", pack_colour(255, 255, 255), 0);
    present_frame();
    const std::vector<uint32_t> pixels = shot();
    EXPECT_GT(lit_pixels(pixels, 100, 100, 100 + long_width, 140), 100);
    // Every lit pixel falls inside the measured width and the 40 rows from y 100, so nothing is
    // drawn past the measured width.
    EXPECT_EQ(lit_pixels(pixels, 0, 0, 720, 480), lit_pixels(pixels, 100, 100, 100 + long_width, 140))
        << "nothing outside the text's cell row";
}

TEST_F(Platform, TextTakesTheColourAndTheEdgeColour)
{
    set_text_font_size(30);
    draw_text(0, 0, u"■", pack_colour(0, 0, 255), 0);
    // Drawn at (100, 100) with a red edge. The scan reads it from (99, 99) so the edge just
    // outside the glyph is inside the 60 x 60 window.
    draw_text(100, 100, u"■", pack_colour(0, 0, 255), pack_colour(255, 0, 0));
    present_frame();
    const std::vector<uint32_t> pixels = shot();
    bool blue = false;
    bool other = false;
    bool red_edge = false;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 60; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * 720 + x] & 0xFFFFFF;
            if (p == 0x0000FF) blue = true;
            // Any red or green in the first glyph's window counts as a colour other than the one
            // given.
            if ((p & 0xFFFF00) != 0) other = true;
            const uint32_t e = pixels[static_cast<size_t>(y + 99) * 720 + x + 99] & 0xFFFFFF;
            if (((e >> 16) & 0xFF) > 128) red_edge = true;
        }
    }
    EXPECT_TRUE(blue);
    EXPECT_FALSE(other) << "only the colour's own channel is lit";
    EXPECT_TRUE(red_edge);
}

TEST_F(Platform, FormattedTextMatchesTheSameLiteral)
{
    set_text_font_size(30);
    // Printf-style formats with zero padding: 1, 2, 87 must render exactly like "01:02.87", and 7
    // like "007", down to each pixel.
    draw_formatted_text(10, 10, pack_colour(255, 255, 255), u"%02d:%02d.%02d", 1, 2, 87);
    draw_formatted_text(10, 100, pack_colour(255, 255, 255), u"%03d", 7);
    present_frame();
    const std::vector<uint32_t> formatted = shot();
    // Cleared so the second shot holds only the literal text.
    clear_drawing_target();
    draw_text(10, 10, u"01:02.87", pack_colour(255, 255, 255), 0);
    draw_text(10, 100, u"007", pack_colour(255, 255, 255), 0);
    present_frame();
    const std::vector<uint32_t> literal = shot();
    EXPECT_GT(lit_pixels(literal, 0, 0, 720, 480), 0);
    EXPECT_EQ(formatted, literal);
}

TEST_F(Platform, RedrawingTheSameTextAcrossSizeChangesRendersItOnce)
{
    set_text_font_face(u"ＭＳ ゴシック", -1);
    const platform_internal::TextCacheCounters before = platform_internal::text_cache_counters();
    for (int frame = 0; frame < 10; ++frame) {
        set_text_font_size(30);
        draw_text(0, 0, u"あ", pack_colour(255, 255, 255), 0);
        set_text_font_size(34);
        draw_text(0, 40, u"あ", pack_colour(200, 0, 0), 0);
        set_text_font_size(18);
        draw_text(0, 80, u"あいうえお", pack_colour(255, 255, 255), 0);
    }
    const platform_internal::TextCacheCounters after = platform_internal::text_cache_counters();
    // Ten frames of three draws make 30 draws. Only the first frame's three (size, text) pairs
    // render; the other 27 are cache hits, though the size changes between draws.
    EXPECT_EQ(after.renders - before.renders, 3u);
    EXPECT_EQ(after.hits - before.hits, 27u);
}

TEST_F(Platform, ConsoleTextIsAppendedAndShownOverThePicture)
{
    show_console_text(u"SQLITE_OPEN_ERROR");
    show_console_text(u"100%");
    // Texts are joined with no separator.
    EXPECT_STREQ(replay_console_text(), "SQLITE_OPEN_ERROR100%");
    present_frame();
    // The overlay shows on top of the picture, starting in the top 30 rows.
    EXPECT_GT(lit_pixels(shot(), 0, 0, 720, 30), 0);
}

TEST_F(Platform, ConsoleRepeatedOnEveryLookupStaysBounded)
{
    // 20,000 repeats of 17 characters, 340,000 in all, stay capped between 4,000 and 16,384
    // characters.
    for (int i = 0; i < 20000; ++i) show_console_text(u"SQLITE_DONE_ERROR");
    const std::string console = replay_console_text();
    EXPECT_GT(console.size(), 4000u);
    EXPECT_LE(console.size(), 16384u);
    // rfind at position 0 checks that the kept text still starts with the message.
    EXPECT_EQ(console.rfind("SQLITE_DONE_ERROR", 0), 0u);
    EXPECT_EQ(present_frame(), 0);
    // Even at its cap the overlay reaches the bottom rows, and present still returns 0.
    EXPECT_GT(lit_pixels(shot(), 0, 400, 720, 480), 0) << "the overlay fills the screen downwards";
}

TEST_F(Platform, SoundsCacheByPathPlayOnTheirOwnVoicesAndAreTraced)
{
    make_wav("beep.wav");
    EXPECT_EQ(load_sound(u"Assets\\Voice\\missing.wav", 3, -1), -1);
    const int beep = load_sound(u"Assets\\Voice\\beep.wav", 3, -1);
    ASSERT_GE(beep, 0);
    // Loading the same path again returns the cached handle.
    EXPECT_EQ(load_sound(u"Assets\\Voice\\beep.wav", 3, -1), beep);

    // Starts a frame, so the plays below are traced in that frame's list.
    pump_window_messages();
    for (int i = 0; i < 4; ++i) play_sound(beep, 1, 1);
    // With 3 plays at most at once, the fourth play takes the first voice again instead of adding
    // a voice.
    EXPECT_EQ(Mix_Playing(-1), 3) << "a fourth play takes the first voice again";
    play_sound(-1, 1, 1);
    play_sound(beep + 100, 3, 1);
    stop_sound(-1);
    const ReplaySound* sounds = nullptr;
    // The count is 4, the four plays of beep, so the plays with handles -1 and beep + 100 add
    // nothing to the list.
    ASSERT_EQ(replay_frame_sounds(&sounds), 4);
    EXPECT_STREQ(sounds[0].file, "Assets\\Voice\\beep.wav");
    EXPECT_EQ(sounds[0].type, 1);

    pump_window_messages();
    // Each pump starts an empty list for the new frame.
    EXPECT_EQ(replay_frame_sounds(&sounds), 0) << "the pump starts a new frame's list";
    play_sound(beep, 3, 1);
    // The stop silences the sound, and it is traced as a stop with the sound's file.
    stop_sound(beep);
    EXPECT_EQ(Mix_Playing(-1), 0);
    ASSERT_EQ(replay_frame_sounds(&sounds), 1);
    EXPECT_EQ(sounds[0].type, 3);
    const ReplaySound* stops = nullptr;
    ASSERT_EQ(replay_frame_stops(&stops), 1);
    EXPECT_STREQ(stops[0].file, "Assets\\Voice\\beep.wav");
}

TEST_F(Platform, LoadingAnotherSoundLeavesOnePlayingAlone)
{
    make_wav("a.wav");
    make_wav("b.wav");
    const int a = load_sound(u"Assets\\Voice\\a.wav", 3, -1);
    play_sound(a, 3, 1);
    const int b = load_sound(u"Assets\\Voice\\b.wav", 3, -1);
    ASSERT_GE(b, 0);
    EXPECT_NE(a, b);
    // Reloading a is a cache hit; a keeps playing alone and is not started again.
    load_sound(u"Assets\\Voice\\a.wav", 3, -1);
    EXPECT_EQ(Mix_Playing(-1), 1);
}

TEST_F(Platform, FrameWorkTimeRunsFromPumpToFirstPresent)
{
    pump_window_messages();
    // Zero until the first present of this frame.
    EXPECT_EQ(replay_frame_work_us(), 0);
    SDL_Delay(5);
    present_frame();
    const int64_t first = replay_frame_work_us();
    // At least 5,000 microseconds after the 5 ms SDL_Delay, so this time is real time and not the
    // replay's virtual clock.
    EXPECT_GE(first, 5000);
    SDL_Delay(5);
    present_frame();
    // Only the first present after a pump is timed.
    EXPECT_EQ(replay_frame_work_us(), first) << "a later present of the same frame does not count";
}

// The real (not replayed) pump on SDL's dummy video driver.
class RealPump : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The real event loop with dummy drivers. The timer subsystem is started for SDL_AddTimer
        // in the tests.
        platform_internal::leave_replay_mode();
        SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(start_platform(), 0);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER), 0);
    }

    void TearDown() override { stop_platform(); }

    static void push_window_event(Uint8 what)
    {
        // Only the type and the window event id are set; the pump reads nothing more from the
        // event.
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = what;
        SDL_PushEvent(&event);
    }

    static Uint32 push_later(Uint32, void* what)
    {
        // The event id travels through the timer's void* as an intptr_t.
        push_window_event(static_cast<Uint8>(reinterpret_cast<intptr_t>(what)));
        // Returning 0 means the timer fires once only.
        return 0;
    }
};

TEST_F(RealPump, WaitsWhileInactiveUntilActiveAgain)
{
    struct Case {
        const char* what;
        Uint8 away;
        Uint8 back;
    };
    const Case cases[] = {
        {"focus lost, then gained", SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED},
        {"minimised, then restored", SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pump_window_messages(), 0) << c.what;
        push_window_event(c.away);
        // The back event arrives 60 ms later from the timer. The check allows 50 ms for timer
        // slack.
        SDL_AddTimer(60, push_later, reinterpret_cast<void*>(static_cast<intptr_t>(c.back)));
        const Uint64 start = SDL_GetTicks64();
        // Blocks while the window is inactive and returns 0 once it is active again.
        EXPECT_EQ(pump_window_messages(), 0) << c.what;
        EXPECT_GE(SDL_GetTicks64() - start, 50u) << c.what << ": the pump returned while inactive";
    }
}

TEST_F(RealPump, CloseEndsTheWaitAndIsReportedFromThenOn)
{
    push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // A quit pushed while the window is inactive ends the wait and is reported. It is still
    // reported on the next pump.
    EXPECT_NE(pump_window_messages(), 0);
    EXPECT_NE(pump_window_messages(), 0);
}

TEST_F(RealPump, ClockCountsFromTheSystemsStartIn31Bits)
{
    auto system_ms = [] {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
        // Masked to 31 bits like read_millisecond_clock, so the differences below are taken modulo
        // 2^31 and hold across wraparound.
        return static_cast<int>(ms & 0x7FFFFFFF);
    };
    const int system_before = system_ms();
    const int before = read_millisecond_clock(0);
    const int system_after = system_ms();
    EXPECT_GE(before, 0);
    EXPECT_GE((before - system_before) & 0x7FFFFFFF, 0);
    // The clock reading must fall between the two system readings taken around it.
    EXPECT_LE((before - system_before) & 0x7FFFFFFF, (system_after - system_before) & 0x7FFFFFFF)
        << "not the time since SDL started, which is the same few milliseconds at every launch";
    Sleep(20);
    // A real Sleep of 20 ms moves the clock by at least 20.
    EXPECT_GE((read_millisecond_clock(0) - before) & 0x7FFFFFFF, 20);
}

// The seed is the clock reading at start: twenty launches of the real
// platform, one after another, deal twenty different first games.
TEST(RealStart, EveryLaunchDealsAnotherGame)
{
    std::set<std::string> games;
    for (int launch = 0; launch < 20; ++launch) {
        ChildOptions options;
        options.env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
        options.stderr_path = "/dev/null";
        int code = -1;
        // Runs the separate program at ORVALIS_FIRST_DRAWS_PATH and takes its output, the first
        // draws it dealt.
        const std::string draws = run_and_capture({ORVALIS_FIRST_DRAWS_PATH}, &code, options);
        ASSERT_EQ(code, 0) << "launch " << launch;
        ASSERT_FALSE(draws.empty()) << "launch " << launch;
        std::printf("launch %2d: %s", launch, draws.c_str());
        games.insert(draws);
    }
    // Twenty distinct outputs mean no two launches dealt the same first draws.
    EXPECT_EQ(games.size(), 20u);
}

}  // namespace
