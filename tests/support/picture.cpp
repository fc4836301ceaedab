#include "support/picture.h"

#include <SDL_image.h>

Picture load_picture(const std::string& path)
{
    Picture picture;
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (loaded == nullptr) return picture;
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (converted == nullptr) return picture;
    picture.width = converted->w;
    picture.height = converted->h;
    for (int y = 0; y < converted->h; ++y) {
        const auto* line = static_cast<const unsigned char*>(converted->pixels) + y * converted->pitch;
        picture.rgba.insert(picture.rgba.end(), line, line + 4 * converted->w);
    }
    SDL_FreeSurface(converted);
    return picture;
}

