/*
 * Reads images through SDL_image into tightly packed RGBA bytes and measures them over a
 * rectangle. from_surface does the conversion for both the file and in-memory loaders, and
 * for_each_pixel clips the rectangle to the picture before the counting and averaging functions
 * visit it.
 */
#include "support/picture.h"

#include <algorithm>
#include <cstdlib>

#include <SDL_image.h>

namespace {

Picture from_surface(SDL_Surface* loaded)
{
    Picture picture;
    // Takes ownership of the loaded surface and frees it; a failed load or conversion gives a 0 by
    // 0 picture.
    if (loaded == nullptr) return picture;
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (converted == nullptr) return picture;
    picture.width = converted->w;
    picture.height = converted->h;
    for (int y = 0; y < converted->h; ++y) {
        const auto* line = static_cast<const unsigned char*>(converted->pixels) + y * converted->pitch;
        // Only 4 * width bytes of each row are copied, dropping pitch padding, so rgba holds
        // exactly width * height * 4 bytes.
        picture.rgba.insert(picture.rgba.end(), line, line + 4 * converted->w);
    }
    SDL_FreeSurface(converted);
    return picture;
}

template <typename Visit>
void for_each_pixel(const Picture& picture, const PictureArea& area, Visit visit)
{
    // An area partly outside is cut down, with a negative x or y starting at 0; one wholly outside
    // visits nothing.
    const int x_end = std::min(area.x + area.width, picture.width);
    const int y_end = std::min(area.y + area.height, picture.height);
    for (int y = std::max(area.y, 0); y < y_end; ++y) {
        for (int x = std::max(area.x, 0); x < x_end; ++x) visit(picture.at(x, y), x, y);
    }
}

}  // namespace

Picture load_picture(const std::string& path)
{
    return from_surface(IMG_Load(path.c_str()));
}

Picture read_picture(const std::string& path)
{
    return load_picture(path);
}

Picture picture_from_ppm(const std::string& bytes)
{
    if (bytes.empty()) return Picture{};
    return from_surface(IMG_Load_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1));
}

int count_lit_pixels(const Picture& picture, const PictureArea& area, int threshold)
{
    int lit = 0;
    for_each_pixel(picture, area, [&](const unsigned char* p, int, int) {
        if (std::max({p[0], p[1], p[2]}) > threshold) ++lit;
    });
    return lit;
}

int count_changed_pixels(const Picture& a, const Picture& b, const PictureArea& area, int threshold)
{
    // Pictures of different sizes count the whole unclipped area as changed: WHOLE_SCREEN gives
    // 720 * 480 = 345600.
    if (a.width != b.width || a.height != b.height) return area.width * area.height;
    int changed = 0;
    for_each_pixel(a, area, [&](const unsigned char* p, int x, int y) {
        const unsigned char* q = b.at(x, y);
        for (int c = 0; c < 3; ++c) {
            // Alpha is not compared, and the break counts a pixel once however many channels
            // differ.
            if (std::abs(p[c] - q[c]) > threshold) {
                ++changed;
                break;
            }
        }
    });
    return changed;
}

void mean_colour(const Picture& picture, const PictureArea& area, double mean[3])
{
    double sum[3] = {0, 0, 0};
    long count = 0;
    for_each_pixel(picture, area, [&](const unsigned char* p, int, int) {
        for (int c = 0; c < 3; ++c) sum[c] += p[c];
        ++count;
    });
    // An empty area gives 0 in each channel.
    for (int c = 0; c < 3; ++c) mean[c] = count > 0 ? sum[c] / static_cast<double>(count) : 0;
}
