// Keyboard by DirectInput scan code and the first game pad.
#include <algorithm>

#include "platform/platform.h"
#include "platform/platform_input_internal.h"
#include "platform/platform_internal.h"

namespace platform_internal {

// DirectInput scan codes name keys by their place on the keyboard, as SDL
// scancodes do; this is the one table between the two.
const KeyMapping KEY_MAPPINGS[] = {
    {0x01, SDL_SCANCODE_ESCAPE},
    {0x02, SDL_SCANCODE_1},
    {0x03, SDL_SCANCODE_2},
    {0x04, SDL_SCANCODE_3},
    {0x05, SDL_SCANCODE_4},
    {0x06, SDL_SCANCODE_5},
    {0x07, SDL_SCANCODE_6},
    {0x08, SDL_SCANCODE_7},
    {0x09, SDL_SCANCODE_8},
    {0x0A, SDL_SCANCODE_9},
    {0x0B, SDL_SCANCODE_0},
    {0x0C, SDL_SCANCODE_MINUS},
    {0x0D, SDL_SCANCODE_EQUALS},
    {0x0E, SDL_SCANCODE_BACKSPACE},
    {0x0F, SDL_SCANCODE_TAB},
    {0x10, SDL_SCANCODE_Q},
    {0x11, SDL_SCANCODE_W},
    {0x12, SDL_SCANCODE_E},
    {0x13, SDL_SCANCODE_R},
    {0x14, SDL_SCANCODE_T},
    {0x15, SDL_SCANCODE_Y},
    {0x16, SDL_SCANCODE_U},
    {0x17, SDL_SCANCODE_I},
    {0x18, SDL_SCANCODE_O},
    {0x19, SDL_SCANCODE_P},
    {0x1A, SDL_SCANCODE_LEFTBRACKET},
    {0x1B, SDL_SCANCODE_RIGHTBRACKET},
    {0x1C, SDL_SCANCODE_RETURN},
    {0x1D, SDL_SCANCODE_LCTRL},
    {0x1E, SDL_SCANCODE_A},
    {0x1F, SDL_SCANCODE_S},
    {0x20, SDL_SCANCODE_D},
    {0x21, SDL_SCANCODE_F},
    {0x22, SDL_SCANCODE_G},
    {0x23, SDL_SCANCODE_H},
    {0x24, SDL_SCANCODE_J},
    {0x25, SDL_SCANCODE_K},
    {0x26, SDL_SCANCODE_L},
    {0x27, SDL_SCANCODE_SEMICOLON},
    {0x28, SDL_SCANCODE_APOSTROPHE},
    {0x29, SDL_SCANCODE_GRAVE},
    {0x2A, SDL_SCANCODE_LSHIFT},
    {0x2B, SDL_SCANCODE_BACKSLASH},
    {0x2C, SDL_SCANCODE_Z},
    {0x2D, SDL_SCANCODE_X},
    {0x2E, SDL_SCANCODE_C},
    {0x2F, SDL_SCANCODE_V},
    {0x30, SDL_SCANCODE_B},
    {0x31, SDL_SCANCODE_N},
    {0x32, SDL_SCANCODE_M},
    {0x33, SDL_SCANCODE_COMMA},
    {0x34, SDL_SCANCODE_PERIOD},
    {0x35, SDL_SCANCODE_SLASH},
    {0x36, SDL_SCANCODE_RSHIFT},
    {0x37, SDL_SCANCODE_KP_MULTIPLY},
    {0x38, SDL_SCANCODE_LALT},
    {0x39, SDL_SCANCODE_SPACE},
    {0x3A, SDL_SCANCODE_CAPSLOCK},
    {0x3B, SDL_SCANCODE_F1},
    {0x3C, SDL_SCANCODE_F2},
    {0x3D, SDL_SCANCODE_F3},
    {0x3E, SDL_SCANCODE_F4},
    {0x3F, SDL_SCANCODE_F5},
    {0x40, SDL_SCANCODE_F6},
    {0x41, SDL_SCANCODE_F7},
    {0x42, SDL_SCANCODE_F8},
    {0x43, SDL_SCANCODE_F9},
    {0x44, SDL_SCANCODE_F10},
    {0x45, SDL_SCANCODE_NUMLOCKCLEAR},
    {0x46, SDL_SCANCODE_SCROLLLOCK},
    {0x47, SDL_SCANCODE_KP_7},
    {0x48, SDL_SCANCODE_KP_8},
    {0x49, SDL_SCANCODE_KP_9},
    {0x4A, SDL_SCANCODE_KP_MINUS},
    {0x4B, SDL_SCANCODE_KP_4},
    {0x4C, SDL_SCANCODE_KP_5},
    {0x4D, SDL_SCANCODE_KP_6},
    {0x4E, SDL_SCANCODE_KP_PLUS},
    {0x4F, SDL_SCANCODE_KP_1},
    {0x50, SDL_SCANCODE_KP_2},
    {0x51, SDL_SCANCODE_KP_3},
    {0x52, SDL_SCANCODE_KP_0},
    {0x53, SDL_SCANCODE_KP_PERIOD},
    {0x56, SDL_SCANCODE_NONUSBACKSLASH},
    {0x57, SDL_SCANCODE_F11},
    {0x58, SDL_SCANCODE_F12},
    {0x70, SDL_SCANCODE_INTERNATIONAL2},  // kana
    {0x73, SDL_SCANCODE_INTERNATIONAL1},  // ro
    {0x79, SDL_SCANCODE_INTERNATIONAL4},  // convert
    {0x7B, SDL_SCANCODE_INTERNATIONAL5},  // no convert
    {0x7D, SDL_SCANCODE_INTERNATIONAL3},  // yen
    {0x9C, SDL_SCANCODE_KP_ENTER},
    {0x9D, SDL_SCANCODE_RCTRL},
    {0xB5, SDL_SCANCODE_KP_DIVIDE},
    {0xB7, SDL_SCANCODE_PRINTSCREEN},
    {0xB8, SDL_SCANCODE_RALT},
    {0xC5, SDL_SCANCODE_PAUSE},
    {0xC7, SDL_SCANCODE_HOME},
    {0xC8, SDL_SCANCODE_UP},
    {0xC9, SDL_SCANCODE_PAGEUP},
    {0xCB, SDL_SCANCODE_LEFT},
    {0xCD, SDL_SCANCODE_RIGHT},
    {0xCF, SDL_SCANCODE_END},
    {0xD0, SDL_SCANCODE_DOWN},
    {0xD1, SDL_SCANCODE_PAGEDOWN},
    {0xD2, SDL_SCANCODE_INSERT},
    {0xD3, SDL_SCANCODE_DELETE},
    {0xDB, SDL_SCANCODE_LGUI},
    {0xDC, SDL_SCANCODE_RGUI},
    {0xDD, SDL_SCANCODE_APPLICATION},
};
// Exported with the table through platform_input_internal.h, so its users can walk KEY_MAPPINGS
// without knowing its length.
const int KEY_MAPPING_COUNT = static_cast<int>(sizeof(KEY_MAPPINGS) / sizeof(KEY_MAPPINGS[0]));

// Builds a 256-entry reverse lookup from KEY_MAPPINGS on the first call and answers by index
// afterwards. Codes the table omits, such as 0x54, stay SDL_SCANCODE_UNKNOWN. Every key_code in
// the table is below 256, so the build stays in bounds.
SDL_Scancode scancode_for_key_code(int code)
{
    static SDL_Scancode by_code[256];
    static bool built = false;
    if (!built) {
        for (SDL_Scancode& scancode : by_code) scancode = SDL_SCANCODE_UNKNOWN;
        // Unknown is filled first so that each mapping overwrites it; if a code appeared twice,
        // the later entry would win.
        for (const KeyMapping& mapping : KEY_MAPPINGS) by_code[mapping.key_code] = mapping.scancode;
        built = true;
    }
    // Checked after the build: a negative or wider code would index past by_code.
    if (code < 0 || code > 255) return SDL_SCANCODE_UNKNOWN;
    return by_code[code];
}

namespace {

// Combines four flags into pad_state's low bits. Opposite directions are not exclusive: down and
// up together give 1 | 8 = 9.
int direction_bits(bool down, bool left, bool right, bool up)
{
    return (down ? PAD_BIT_DOWN : 0) | (left ? PAD_BIT_LEFT : 0) | (right ? PAD_BIT_RIGHT : 0) | (up ? PAD_BIT_UP : 0);
}

// A positive y counts as down. A deflection must exceed PAD_DEAD_ZONE strictly: x = 8000 gives no
// direction, while x = 8001 gives right (value 4).
int stick_bits(int x, int y)
{
    return direction_bits(y > PAD_DEAD_ZONE, x < -PAD_DEAD_ZONE, x > PAD_DEAD_ZONE, y < -PAD_DEAD_ZONE);
}

}  // namespace

// Stick and d-pad bits are ORed, so the stick held left with d-pad right pressed reports 2 | 4 =
// 6. Only A, B and X are read, as buttons 1 to 3.
int pad_bits_from_controller(SDL_GameController* controller)
{
    if (controller == nullptr) return 0;
    auto button = [controller](SDL_GameControllerButton b) {
        return SDL_GameControllerGetButton(controller, b) != 0;
    };
    int bits = stick_bits(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX),
                          SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY));
    bits |= direction_bits(button(SDL_CONTROLLER_BUTTON_DPAD_DOWN), button(SDL_CONTROLLER_BUTTON_DPAD_LEFT),
                           button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT), button(SDL_CONTROLLER_BUTTON_DPAD_UP));
    if (button(SDL_CONTROLLER_BUTTON_A)) bits |= PAD_BIT_BUTTON_1;
    if (button(SDL_CONTROLLER_BUTTON_B)) bits |= PAD_BIT_BUTTON_2;
    if (button(SDL_CONTROLLER_BUTTON_X)) bits |= PAD_BIT_BUTTON_3;
    return bits;
}

int pad_bits_from_joystick(SDL_Joystick* joystick)
{
    if (joystick == nullptr) return 0;
    int bits = 0;
    // A device with a hat has its directions there; its axes may be anything
    // (a second stick, triggers, a throttle that rests at one end).
    if (SDL_JoystickNumHats(joystick) > 0) {
        const Uint8 hat = SDL_JoystickGetHat(joystick, 0);
        // Each hat flag becomes a bool, so a diagonal such as SDL_HAT_RIGHTDOWN sets both right
        // and down.
        bits = direction_bits(hat & SDL_HAT_DOWN, hat & SDL_HAT_LEFT, hat & SDL_HAT_RIGHT, hat & SDL_HAT_UP);
    } else if (SDL_JoystickNumAxes(joystick) >= 2) {
        // Without a hat, axes 0 and 1 are read as x and y. A device with fewer than two axes
        // reports no direction.
        bits = stick_bits(SDL_JoystickGetAxis(joystick, 0), SDL_JoystickGetAxis(joystick, 1));
    }
    const int buttons = SDL_JoystickNumButtons(joystick);
    const int button_bits[] = {PAD_BIT_BUTTON_1, PAD_BIT_BUTTON_2, PAD_BIT_BUTTON_3};
    // Only buttons 0 to 2 are read, and no more than the device has, so a one-button device sets
    // at most bit 4.
    for (int b = 0; b < 3 && b < buttons; ++b) {
        if (SDL_JoystickGetButton(joystick, b) != 0) bits |= button_bits[b];
    }
    return bits;
}

namespace {

// The pad that is read: a controller that SDL has a mapping for, else a
// plain joystick.
struct PadState {
    // Whether SDL_InitSubSystem succeeded, so input_stop quits the subsystem only then.
    bool subsystem = false;
    SDL_GameController* controller = nullptr;
    SDL_Joystick* joystick = nullptr;
    // Every device seen at input_start, mapped or not; pad_count reports it.
    int count = 0;
};

// One function-local static, shared by input_start, input_stop and the readers below.
PadState& pad()
{
    static PadState pad_state;
    return pad_state;
}

}  // namespace

void input_start()
{
    PadState& p = pad();
    // Reset first, so a replay or a failed init leaves null handles and a count of 0.
    p = PadState{};
    if (replay().active) return;  // the script plays the pad
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return;
    p.subsystem = true;
    // Pads are counted once; one connected later is never read. Every
    // device counts, mapped or not. The first mapped one is read, else the
    // first device: a stray device that SDL lists first must not hide a pad.
    p.count = std::max(SDL_NumJoysticks(), 0);
    // The loop ends at the first controller that opens; if opening a mapped device fails, the next
    // mapped one is tried.
    for (int i = 0; i < p.count && p.controller == nullptr; ++i) {
        if (SDL_IsGameController(i)) p.controller = SDL_GameControllerOpen(i);
    }
    // The fallback opens device 0 as a plain joystick, whatever kind of device it is.
    if (p.controller == nullptr && p.count > 0) p.joystick = SDL_JoystickOpen(0);
}

void input_stop()
{
    PadState& p = pad();
    if (p.controller != nullptr) SDL_GameControllerClose(p.controller);
    if (p.joystick != nullptr) SDL_JoystickClose(p.joystick);
    if (p.subsystem) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    // Cleared so that later reads see null handles and report 0.
    p = PadState{};
}

void input_handle_event(const SDL_Event&)
{
    // Keys and the pad are read as states; their events need no handling.
}

}  // namespace platform_internal

using namespace platform_internal;

// Replay input takes precedence over the keyboard, and before start the real keyboard is never
// read. The scancode must also lie below the length SDL reports for its state array.
int key_state(int code)
{
    if (code < 0 || code > 255) return 0;
    if (replay().active) return replay().input.keys[code] ? 1 : 0;
    if (!state().started) return 0;
    const SDL_Scancode scancode = scancode_for_key_code(code);
    if (scancode == SDL_SCANCODE_UNKNOWN) return 0;
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    return scancode < count && keys[scancode] != 0 ? 1 : 0;
}

int pad_state(int pad_number)
{
    // Only pad 1 exists; any other number gives 0.
    if (pad_number != 1) return 0;
    // Under replay the scripted bits count only when the replay's config says a pad is present.
    if (replay().active) return replay().config.pad_present ? replay().input.pad_bits : 0;
    // An open controller is preferred. Otherwise the joystick is read, and a null joystick gives
    // 0.
    if (pad().controller != nullptr) return pad_bits_from_controller(pad().controller);
    return pad_bits_from_joystick(pad().joystick);
}

int pad_count()
{
    // Consistent with pad_state: 1 under replay with a pad present, else the number counted at
    // input_start.
    if (replay().active) return replay().config.pad_present ? 1 : 0;
    return pad().count;
}
