// The key table and the pad reading, open to the platform's own tests.
#pragma once

#include <SDL.h>

namespace platform_internal {

struct KeyMapping {
    int key_code;  // DirectInput scan code
    SDL_Scancode scancode;
};

extern const KeyMapping KEY_MAPPINGS[];
extern const int KEY_MAPPING_COUNT;

// A stick deflection within this much of the centre counts as no direction.
constexpr int PAD_DEAD_ZONE = 8000;

// The bits of pad_state's word.
constexpr int PAD_BIT_DOWN = 1 << 0;
constexpr int PAD_BIT_LEFT = 1 << 1;
constexpr int PAD_BIT_RIGHT = 1 << 2;
constexpr int PAD_BIT_UP = 1 << 3;
constexpr int PAD_BIT_BUTTON_1 = 1 << 4;
constexpr int PAD_BIT_BUTTON_2 = 1 << 5;
constexpr int PAD_BIT_BUTTON_3 = 1 << 6;

// SDL_SCANCODE_UNKNOWN for a code with no key.
SDL_Scancode scancode_for_key_code(int code);
// The bit word of pad_state for an open controller: stick or d-pad, and
// buttons A, B, X.
int pad_bits_from_controller(SDL_GameController* controller);
// The same for a joystick without a mapping: its first hat, or else its
// first two axes, and its buttons 0, 1, 2.
int pad_bits_from_joystick(SDL_Joystick* joystick);

}  // namespace platform_internal
