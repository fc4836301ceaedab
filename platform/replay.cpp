// The headless replay mode: dummy drivers, a virtual clock, scripted input,
// and what the replay tool reads back per frame.
#include <SDL_image.h>

#include "platform/platform.h"
#include "platform/platform_internal.h"
#include "platform/replay_hooks.h"

namespace platform_internal {

// One state for the whole process, made on first call; leave_replay_mode resets it to its
// defaults, and replay_configure does the same before turning replay on.
ReplayState& replay()
{
    static ReplayState replay_state;
    return replay_state;
}

void leave_replay_mode()
{
    replay() = ReplayState{};
}

}  // namespace platform_internal

using namespace platform_internal;

void replay_configure(const ReplayConfig& config)
{
    ReplayState& r = replay();
    // Counts and frame numbers left by an earlier replay start again from their defaults.
    r = ReplayState{};
    r.active = true;
    r.config = config;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
}

int replay_current_frame()
{
    return replay().frame;
}

int replay_frame_sounds(const ReplaySound** sounds)
{
    // The pointer may be null when only the count is wanted; otherwise it is pointed at the list,
    // which holds that many entries.
    if (sounds != nullptr) *sounds = replay().sounds;
    return replay().sound_count;
}

int replay_frame_stops(const ReplaySound** stopped)
{
    if (stopped != nullptr) *stopped = replay().stops;
    return replay().stop_count;
}

const char* replay_console_text()
{
    return state().console_text.c_str();
}

int64_t replay_frame_work_us()
{
    return replay().work_us;
}

int replay_save_screenshot(const char* path)
{
    PlatformState& p = state();
    // Any of these missing, or a failed surface, read or save, gives -1.
    if (p.renderer == nullptr || p.presented == nullptr || path == nullptr) return -1;
    const int width = window_settings().screen_width;
    const int height = window_settings().screen_height;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr) return -1;
    // The last presented picture is held in the presented texture, so it is made the target to
    // read from; restore_render_target runs right after the read, whether or not the read
    // succeeded.
    SDL_SetRenderTarget(p.renderer, p.presented);
    const int read = SDL_RenderReadPixels(p.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, surface->pixels, surface->pitch);
    restore_render_target();
    int result = -1;
    if (read == 0) {
        // The screen's alpha carries no meaning (opaque copies leave an
        // image's own alpha in it); the picture as shown is opaque.
        for (int y = 0; y < height; ++y) {
            Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
            // In ARGB8888 the top byte of each 32-bit pixel is alpha, so this makes every pixel
            // fully opaque.
            for (int x = 0; x < width; ++x) row[x] |= 0xFF000000u;
        }
        result = IMG_SavePNG(surface, path) == 0 ? 0 : -1;
    }
    // Freed on every path after the surface is made, whether or not the save succeeded.
    SDL_FreeSurface(surface);
    return result;
}
