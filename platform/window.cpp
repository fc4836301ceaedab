// Window, screen, start and stop, the message pump, presenting, the clock
// and the console overlay.
#include <SDL_image.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>

#include <chrono>

#include "platform/platform.h"
#include "platform/platform_internal.h"

namespace platform_internal {

WindowSettings& window_settings()
{
    static WindowSettings settings;
    return settings;
}

PlatformState& state()
{
    static PlatformState platform;
    return platform;
}

SDL_Texture* current_target_texture()
{
    PlatformState& p = state();
    if (p.target == SCREEN_TARGET) return p.screen;
    if (p.target >= 0 && p.target < static_cast<int>(p.images.size())) return p.images[p.target].texture;
    return p.screen;
}

void restore_render_target()
{
    SDL_SetRenderTarget(state().renderer, current_target_texture());
}

// Where the 720 x 480 picture lands in the window: the largest picture of
// its aspect that fits, centred, so that full screen on the desktop's own
// mode fills the display on its shorter side. Only a whole multiple is
// drawn nearest-pixel; any other size would show uneven pixels and is
// scaled smoothly.
SDL_Rect picture_destination(int output_width, int output_height, bool* whole_multiple)
{
    const int64_t w = window_settings().screen_width;
    const int64_t h = window_settings().screen_height;
    SDL_Rect dest{0, 0, output_width, output_height};
    if (output_width * h <= output_height * w) {
        dest.h = static_cast<int>(output_width * h / w);
    } else {
        dest.w = static_cast<int>(output_height * w / h);
    }
    dest.x = (output_width - dest.w) / 2;
    dest.y = (output_height - dest.h) / 2;
    *whole_multiple = dest.w % w == 0 && dest.h == dest.w / w * h;
    return dest;
}

namespace {

constexpr size_t CONSOLE_TEXT_LIMIT = 16384;

void load_window_icon()
{
    // The asset build supplies the icon in four sizes; one is enough for SDL.
    static const char* const ICON_FILES[] = {"Assets/Icon/64.png", "Assets/Icon/128.png", "Assets/Icon/32.png",
                                             "Assets/Icon/16.png"};
    for (const char* file : ICON_FILES) {
        SDL_Surface* icon = IMG_Load(file);
        if (icon == nullptr) continue;
        SDL_SetWindowIcon(state().window, icon);
        SDL_FreeSurface(icon);
        return;
    }
}

// X keeps two window names: _NET_WM_NAME, which SDL writes in UTF-8, and
// the older WM_NAME, which SDL writes in the encoding of the C library's
// locale: Latin-1 in the C locale that a program starts in, so window lists
// and tools that read WM_NAME show mojibake. Taking a UTF-8 locale would only
// give WM_NAME the type "UTF-8", which a reader in another locale (xdotool
// among them) cannot convert. Compound text is the type every X client
// reads, whatever its own locale.
void name_x11_window(SDL_Window* window, const std::string& title)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    char* text = const_cast<char*>(title.c_str());
    XTextProperty name{};
    if (Xutf8TextListToTextProperty(info.info.x11.display, &text, 1, XStdICCTextStyle, &name) != 0) return;
    XSetWMName(info.info.x11.display, info.info.x11.window, &name);
    XFree(name.value);
    XFlush(info.info.x11.display);
}

SDL_Renderer* make_renderer(SDL_Window* window)
{
    const bool software_only = replay().active || !window_settings().accelerated;
    if (!software_only) {
        SDL_Renderer* renderer = SDL_CreateRenderer(
            window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
        if (renderer != nullptr) return renderer;
    }
    return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
}

SDL_Texture* make_target_texture(int width, int height)
{
    SDL_Texture* texture = SDL_CreateTexture(state().renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                             width, height);
    if (texture == nullptr) return nullptr;
    SDL_SetRenderTarget(state().renderer, texture);
    SDL_SetRenderDrawColor(state().renderer, 0, 0, 0, 255);
    SDL_RenderClear(state().renderer);
    return texture;
}

void handle_window_event(const SDL_Event& event)
{
    PlatformState& p = state();
    if (event.type == SDL_QUIT) {
        p.closed = true;
        return;
    }
    if (event.type != SDL_WINDOWEVENT) {
        input_handle_event(event);
        return;
    }
    switch (event.window.event) {
    case SDL_WINDOWEVENT_CLOSE: p.closed = true; break;
    case SDL_WINDOWEVENT_FOCUS_LOST: p.focus_lost = true; break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: p.focus_lost = false; break;
    case SDL_WINDOWEVENT_MINIMIZED: p.minimised = true; break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED: p.minimised = false; break;
    default: break;
    }
}

}  // namespace

void present_screen()
{
    PlatformState& p = state();
    if (p.renderer == nullptr) return;
    SDL_Renderer* renderer = p.renderer;
    SDL_SetRenderTarget(renderer, p.presented);
    SDL_SetTextureBlendMode(p.screen, SDL_BLENDMODE_NONE);
    SDL_SetTextureAlphaMod(p.screen, 255);
    SDL_SetTextureColorMod(p.screen, 255, 255, 255);
    SDL_RenderCopy(renderer, p.screen, nullptr, nullptr);
    draw_console_overlay();

    SDL_SetRenderTarget(renderer, nullptr);
    int output_width = 0;
    int output_height = 0;
    SDL_GetRendererOutputSize(renderer, &output_width, &output_height);
    bool whole_multiple = true;
    const SDL_Rect dest = picture_destination(output_width, output_height, &whole_multiple);
    SDL_SetTextureScaleMode(p.presented, whole_multiple ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    SDL_SetTextureBlendMode(p.presented, SDL_BLENDMODE_NONE);
    // Only a picture smaller than the window leaves borders to blacken.
    if (dest.x > 0 || dest.y > 0 || dest.w < output_width || dest.h < output_height) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
    }
    SDL_RenderCopy(renderer, p.presented, nullptr, &dest);
    SDL_RenderPresent(renderer);
    restore_render_target();
}

}  // namespace platform_internal

using namespace platform_internal;

int set_narrow_text_code_page(int)
{
    // Every text reaches the platform as UTF-16; narrow text would be UTF-8.
    return 0;
}

int set_full_screen_scaling_rule(int)
{
    // The only rule the game asks for (the largest picture of its aspect,
    // centred) is the one present_screen applies.
    return 0;
}

int select_graphics_back_end(int back_end)
{
    window_settings().accelerated = back_end != 0;
    return 0;
}

int set_window_icon(int resource_id)
{
    window_settings().want_icon = resource_id == 810;
    return 0;
}

int set_window_title(const char16_t* title)
{
    window_settings().title = utf16_to_utf8(title);
    return 0;
}

int set_window_client_size(int width, int height)
{
    if (width <= 0 || height <= 0) return -1;
    window_settings().client_width = width;
    window_settings().client_height = height;
    return 0;
}

int set_screen_mode(int width, int height, int, int)
{
    if (width <= 0 || height <= 0) return -1;
    window_settings().screen_width = width;
    window_settings().screen_height = height;
    return 0;
}

int set_window_mode(int windowed)
{
    window_settings().windowed = windowed != 0;
    return 0;
}

int start_platform()
{
    PlatformState& p = state();
    if (p.started) return 0;
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return -1;
    const WindowSettings& settings = window_settings();
    Uint32 flags = SDL_WINDOW_SHOWN;
    if (!settings.windowed && !replay().active) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    p.window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                settings.client_width, settings.client_height, flags);
    if (p.window == nullptr) {
        SDL_Quit();
        return -1;
    }
    p.renderer = make_renderer(p.window);
    if (p.renderer == nullptr) {
        SDL_DestroyWindow(p.window);
        p.window = nullptr;
        SDL_Quit();
        return -1;
    }
    IMG_Init(IMG_INIT_PNG);
    p.presented = make_target_texture(settings.screen_width, settings.screen_height);
    p.screen = make_target_texture(settings.screen_width, settings.screen_height);
    if (p.screen == nullptr || p.presented == nullptr) {
        if (p.screen != nullptr) SDL_DestroyTexture(p.screen);
        if (p.presented != nullptr) SDL_DestroyTexture(p.presented);
        p.screen = nullptr;
        p.presented = nullptr;
        SDL_DestroyRenderer(p.renderer);
        SDL_DestroyWindow(p.window);
        p.renderer = nullptr;
        p.window = nullptr;
        IMG_Quit();
        SDL_Quit();
        return -1;
    }
    // After the renderer: an accelerated one may have made the window anew.
    name_x11_window(p.window, settings.title);
    if (settings.want_icon) load_window_icon();
    p.target = SCREEN_TARGET;
    restore_render_target();
    p.closed = false;
    p.focus_lost = false;
    p.minimised = false;
    p.blend_mode = 0;
    p.blend_opacity = 255;
    p.console_text.clear();
    p.started = true;

    ReplayState& r = replay();
    if (r.active) {
        r.frame = -1;
        r.virtual_ms = 0;
        p.random.seed(r.config.seed);
    } else {
        p.random.seed(static_cast<uint32_t>(read_millisecond_clock(0)));
    }
    sound_start();
    // As early as it can (it needs the sound device): the rest of the start
    // and the game's own set-up then run while the first pictures decode.
    preload_start();
    text_start();
    input_start();
    return 0;
}

int stop_platform()
{
    PlatformState& p = state();
    if (!p.started) return 0;
    preload_stop();
    input_stop();
    sound_stop();
    text_stop();
    images_stop();
    SDL_DestroyTexture(p.screen);
    SDL_DestroyTexture(p.presented);
    SDL_DestroyRenderer(p.renderer);
    SDL_DestroyWindow(p.window);
    IMG_Quit();
    SDL_Quit();
    p.screen = nullptr;
    p.presented = nullptr;
    p.renderer = nullptr;
    p.window = nullptr;
    p.target = SCREEN_TARGET;
    p.started = false;
    return 0;
}

int pump_window_messages()
{
    PlatformState& p = state();
    ReplayState& r = replay();
    if (r.active) {
        r.frame += 1;
        r.sound_count = 0;
        r.stop_count = 0;
        r.work_measured = false;
        r.work_us = 0;
        r.pump_counter = SDL_GetPerformanceCounter();
        r.input = ReplayInput{};
        if (r.config.input_source != nullptr) r.config.input_source(r.frame, &r.input, r.config.input_context);
        if (p.started) {
            SDL_Event event;
            while (SDL_PollEvent(&event)) {
            }
        }
        const bool stop = r.config.stop_after_frames >= 0 && r.frame >= r.config.stop_after_frames;
        if (r.input.close || stop) p.closed = true;
        return p.closed ? 1 : 0;
    }
    if (!p.started) return 1;
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle_window_event(event);
    // In the background the whole game stands still until it is shown again.
    while ((p.focus_lost || p.minimised) && !p.closed) {
        if (SDL_WaitEvent(&event) == 0) break;
        handle_window_event(event);
    }
    return p.closed ? 1 : 0;
}

int clear_drawing_target()
{
    PlatformState& p = state();
    if (p.renderer == nullptr) return -1;
    SDL_SetRenderDrawColor(p.renderer, 0, 0, 0, 255);
    return SDL_RenderClear(p.renderer) == 0 ? 0 : -1;
}

int present_frame()
{
    PlatformState& p = state();
    if (p.renderer == nullptr) return -1;
    present_screen();
    ReplayState& r = replay();
    if (r.active && !r.work_measured) {
        const uint64_t elapsed = SDL_GetPerformanceCounter() - r.pump_counter;
        r.work_us = static_cast<int64_t>(elapsed * 1000000 / SDL_GetPerformanceFrequency());
        r.work_measured = true;
    }
    return 0;
}

int read_millisecond_clock(int)
{
    if (replay().active) return static_cast<int>(replay().virtual_ms & 0x7FFFFFFF);
    // Counted from the system's start, not SDL's: the random seed taken at
    // start-up is this reading, and SDL's own count is only the few tens of
    // milliseconds that start-up took, much the same at every launch.
    const auto since_boot = std::chrono::steady_clock::now().time_since_epoch();
    const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_boot).count();
    return static_cast<int>(static_cast<uint64_t>(ms) & 0x7FFFFFFF);
}

void Sleep(int milliseconds)
{
    if (milliseconds <= 0) return;
    if (replay().active) {
        replay().virtual_ms += static_cast<uint64_t>(milliseconds);
        return;
    }
    SDL_Delay(static_cast<Uint32>(milliseconds));
}

int show_console_text(const char16_t* text)
{
    // Taken as it stands: the game passes fixed texts, and a '%' in one must
    // not read arguments that are not there. A message repeated on every
    // dictionary lookup must not grow the overlay without end: past the
    // limit (far more than the screen shows) further text is dropped.
    std::string& console = state().console_text;
    if (console.size() >= CONSOLE_TEXT_LIMIT) return 0;
    console += utf16_to_utf8(text);
    console = utf8_prefix(console, CONSOLE_TEXT_LIMIT);
    return 0;
}

int select_drawing_target(int target)
{
    PlatformState& p = state();
    if (p.renderer == nullptr) return -1;
    if (target != SCREEN_TARGET) {
        if (target < 0 || target >= static_cast<int>(p.images.size()) || !p.images[target].is_surface) return -1;
    }
    if (p.target == SCREEN_TARGET && target != SCREEN_TARGET) present_screen();
    p.target = target;
    restore_render_target();
    return 0;
}
