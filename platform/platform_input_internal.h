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

// SDL_SCANCODE_UNKNOWN for a code with no key.
SDL_Scancode scancode_for_key_code(int code);
// The bit word of pad_state for an open controller.
int pad_bits_from_controller(SDL_GameController* controller);

}  // namespace platform_internal
