// Images, off-screen surfaces, colours, blending, rectangles and image drawing.
#include <SDL_image.h>

#include <algorithm>

#include "platform/platform.h"
#include "platform/platform_internal.h"

namespace platform_internal {

Uint8 blend_alpha()
{
    const PlatformState& p = state();
    return p.blend_mode == 1 ? static_cast<Uint8>(p.blend_opacity) : 255;
}

void images_stop()
{
    PlatformState& p = state();
    for (ImageEntry& image : p.images) {
        if (image.texture != nullptr) SDL_DestroyTexture(image.texture);
        if (image.pixels != nullptr) SDL_FreeSurface(image.pixels);
    }
    p.images.clear();
    p.image_paths.clear();
}

namespace {

const ImageEntry* find_image(int handle)
{
    PlatformState& p = state();
    if (p.renderer == nullptr || handle < 0 || handle >= static_cast<int>(p.images.size())) return nullptr;
    ImageEntry& image = p.images[handle];
    // Making a texture costs milliseconds (fresh memory for its pixels), and a
    // screen's entry loads several that it draws later or never (the play
    // backgrounds of later stages): each is made in the frame that first
    // draws it.
    if (image.pixels != nullptr) {
        image.texture = SDL_CreateTextureFromSurface(p.renderer, image.pixels);
        SDL_FreeSurface(image.pixels);
        image.pixels = nullptr;
    }
    return image.texture != nullptr ? &image : nullptr;
}

// transparent 1 honours the image's alpha; 0 draws it opaque. A surface has
// no alpha channel, so it is always drawn as opaque. Under alpha blending the
// opacity applies either way.
void apply_image_blend(const ImageEntry& image, int transparent)
{
    const bool honour_alpha = transparent != 0 && !image.is_surface;
    const bool blending = state().blend_mode == 1;
    SDL_SetTextureBlendMode(image.texture, honour_alpha || blending ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    SDL_SetTextureAlphaMod(image.texture, blend_alpha());
    SDL_SetTextureColorMod(image.texture, 255, 255, 255);
}

}  // namespace

}  // namespace platform_internal

using namespace platform_internal;

int load_image(const char16_t* path, int)
{
    PlatformState& p = state();
    if (p.renderer == nullptr || path == nullptr) return -1;
    const std::string file = game_path(path);
    // Images never change on disk while the game runs, and every screen
    // loads its images again on entry: one texture per path keeps memory flat.
    const auto cached = p.image_paths.find(file);
    if (cached != p.image_paths.end()) return cached->second;
    SDL_Surface* surface = take_image(file);
    if (surface == nullptr) return -1;
    p.images.push_back(ImageEntry{nullptr, surface->w, surface->h, false, surface});
    const int handle = static_cast<int>(p.images.size()) - 1;
    p.image_paths.emplace(file, handle);
    return handle;
}

int make_offscreen_surface(int width, int height, int)
{
    PlatformState& p = state();
    if (p.renderer == nullptr || width <= 0 || height <= 0) return -1;
    SDL_Texture* texture =
        SDL_CreateTexture(p.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
    if (texture == nullptr) return -1;
    SDL_SetRenderTarget(p.renderer, texture);
    SDL_SetRenderDrawColor(p.renderer, 0, 0, 0, 255);
    SDL_RenderClear(p.renderer);
    restore_render_target();
    p.images.push_back(ImageEntry{texture, width, height, true});
    return static_cast<int>(p.images.size()) - 1;
}

int pack_colour(int red, int green, int blue)
{
    const uint32_t packed = 0xFF000000u | (static_cast<uint32_t>(red & 0xFF) << 16) |
                            (static_cast<uint32_t>(green & 0xFF) << 8) | static_cast<uint32_t>(blue & 0xFF);
    return static_cast<int>(packed);
}

int set_blend_mode(int mode, int opacity)
{
    PlatformState& p = state();
    p.blend_mode = mode == 0 ? 0 : 1;
    p.blend_opacity = std::clamp(opacity, 0, 255);
    return 0;
}

int draw_rectangle(int x1, int y1, int x2, int y2, int colour, int fill)
{
    PlatformState& p = state();
    if (p.renderer == nullptr) return -1;
    if (x2 <= x1 || y2 <= y1) return 0;
    const uint32_t c = static_cast<uint32_t>(colour);
    SDL_SetRenderDrawBlendMode(p.renderer, p.blend_mode == 1 ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(p.renderer, (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, blend_alpha());
    const SDL_Rect rect{x1, y1, x2 - x1, y2 - y1};
    const int result = fill != 0 ? SDL_RenderFillRect(p.renderer, &rect) : SDL_RenderDrawRect(p.renderer, &rect);
    return result == 0 ? 0 : -1;
}

int draw_image(int x, int y, int image, int transparent)
{
    const ImageEntry* entry = find_image(image);
    if (entry == nullptr) return -1;
    // Drawing a surface onto itself would read what it writes.
    if (image == state().target) return -1;
    apply_image_blend(*entry, transparent);
    const SDL_Rect dest{x, y, entry->width, entry->height};
    return SDL_RenderCopy(state().renderer, entry->texture, nullptr, &dest) == 0 ? 0 : -1;
}

int draw_image_region(int x, int y, int source_x, int source_y, int width, int height, int image, int transparent,
                      int mirror_x, int mirror_y)
{
    const ImageEntry* entry = find_image(image);
    if (entry == nullptr || width <= 0 || height <= 0) return -1;
    if (image == state().target) return -1;
    // SDL would stretch a source rectangle that reaches past the image onto
    // the whole destination; cut both to the part that exists instead.
    const int left = std::max(source_x, 0);
    const int top = std::max(source_y, 0);
    const int right = std::min(source_x + width, entry->width);
    const int bottom = std::min(source_y + height, entry->height);
    if (right <= left || bottom <= top) return 0;
    const SDL_Rect source{left, top, right - left, bottom - top};
    const int dest_x = mirror_x != 0 ? x + (source_x + width - right) : x + (left - source_x);
    const int dest_y = mirror_y != 0 ? y + (source_y + height - bottom) : y + (top - source_y);
    const SDL_Rect dest{dest_x, dest_y, source.w, source.h};
    apply_image_blend(*entry, transparent);
    int flip = SDL_FLIP_NONE;
    if (mirror_x != 0) flip |= SDL_FLIP_HORIZONTAL;
    if (mirror_y != 0) flip |= SDL_FLIP_VERTICAL;
    return SDL_RenderCopyEx(state().renderer, entry->texture, &source, &dest, 0.0, nullptr,
                            static_cast<SDL_RendererFlip>(flip)) == 0
               ? 0
               : -1;
}
