// Pictures that tests look at: screenshots of the replay tool and of the
// game's window, read into plain RGB through ImageMagick.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // row by row from the top, three bytes a pixel
};

// Any image file ImageMagick reads; an empty picture when it cannot.
Picture read_picture(const std::string& path);
// A binary PPM (P6, 8 bits), as ImageMagick's import writes it to "ppm:-".
Picture picture_from_ppm(const std::string& bytes);
// ImageMagick's own convert: the one in PATH may be a wrapper.
const char* convert_command();

struct PictureArea {
    int x, y, width, height;
};
constexpr PictureArea WHOLE_SCREEN = {0, 0, 720, 480};

// Pixels in the area whose brightest channel is above `threshold`.
int count_lit_pixels(const Picture& picture, const PictureArea& area, int threshold = 16);
// Pixels in the area that differ between the two pictures by more than
// `threshold` in any channel.
int count_changed_pixels(const Picture& a, const Picture& b, const PictureArea& area, int threshold = 24);
// The mean of each channel over the area.
void mean_colour(const Picture& picture, const PictureArea& area, double mean[3]);
