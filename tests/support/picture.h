// Pictures that tests look at: screenshots of the replay tool and of the
// game's window, and the asset sheets, read as RGBA bytes through SDL_image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;  // row by row from the top, four bytes a pixel

    const unsigned char* at(int x, int y) const { return rgba.data() + 4 * (y * width + x); }
};

// Any image file SDL_image reads (PNG, PPM); an empty picture when it cannot.
Picture load_picture(const std::string& path);
Picture read_picture(const std::string& path);
// Image bytes held in memory, such as a PPM that a window grabber wrote.
Picture picture_from_ppm(const std::string& bytes);

struct PictureArea {
    int x, y, width, height;
};
constexpr PictureArea WHOLE_SCREEN = {0, 0, 720, 480};

// Pixels in the area whose brightest channel is above `threshold`.
int count_lit_pixels(const Picture& picture, const PictureArea& area, int threshold = 16);
// Pixels in the area that differ between the two pictures by more than
// `threshold` in any channel.
int count_changed_pixels(const Picture& a, const Picture& b, const PictureArea& area, int threshold = 24);
// The mean of each colour channel over the area.
void mean_colour(const Picture& picture, const PictureArea& area, double mean[3]);
