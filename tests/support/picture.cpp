#include "picture.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include <unistd.h>

#include "child_process.h"

namespace {

// A P6 header: "P6", width, height, maximum value, each after white space.
bool parse_ppm(const std::string& bytes, Picture& picture)
{
    size_t at = 0;
    auto next_number = [&](int& value) {
        while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\n' || bytes[at] == '\r' || bytes[at] == '\t')) ++at;
        if (at >= bytes.size() || bytes[at] < '0' || bytes[at] > '9') return false;
        value = 0;
        while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9') value = value * 10 + (bytes[at++] - '0');
        return true;
    };
    if (bytes.compare(0, 2, "P6") != 0) return false;
    at = 2;
    int max_value = 0;
    if (!next_number(picture.width) || !next_number(picture.height) || !next_number(max_value) || max_value != 255) {
        return false;
    }
    ++at;  // the one white-space byte before the pixels
    const size_t size = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 3;
    if (bytes.size() < at + size) return false;
    picture.rgb.assign(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + size));
    return true;
}

template <typename Visit>
void for_each_pixel(const Picture& picture, const PictureArea& area, Visit visit)
{
    const int x_end = std::min(area.x + area.width, picture.width);
    const int y_end = std::min(area.y + area.height, picture.height);
    for (int y = std::max(area.y, 0); y < y_end; ++y) {
        for (int x = std::max(area.x, 0); x < x_end; ++x) {
            visit(static_cast<size_t>(y * picture.width + x) * 3);
        }
    }
}

}  // namespace

const char* convert_command()
{
    return access("/usr/bin/convert", X_OK) == 0 ? "/usr/bin/convert" : "convert";
}

Picture read_picture(const std::string& path)
{
    int exit_code = -1;
    const std::string bytes = run_and_capture({convert_command(), path, "-depth", "8", "ppm:-"}, &exit_code);
    return exit_code == 0 ? picture_from_ppm(bytes) : Picture{};
}

Picture picture_from_ppm(const std::string& bytes)
{
    Picture picture;
    if (!parse_ppm(bytes, picture)) return Picture{};
    return picture;
}

int count_lit_pixels(const Picture& picture, const PictureArea& area, int threshold)
{
    int lit = 0;
    for_each_pixel(picture, area, [&](size_t at) {
        const int brightest = std::max({picture.rgb[at], picture.rgb[at + 1], picture.rgb[at + 2]});
        if (brightest > threshold) ++lit;
    });
    return lit;
}

int count_changed_pixels(const Picture& a, const Picture& b, const PictureArea& area, int threshold)
{
    if (a.width != b.width || a.height != b.height) return area.width * area.height;
    int changed = 0;
    for_each_pixel(a, area, [&](size_t at) {
        for (int c = 0; c < 3; ++c) {
            if (std::abs(a.rgb[at + c] - b.rgb[at + c]) > threshold) {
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
    for_each_pixel(picture, area, [&](size_t at) {
        for (int c = 0; c < 3; ++c) sum[c] += picture.rgb[at + c];
        ++count;
    });
    for (int c = 0; c < 3; ++c) mean[c] = count > 0 ? sum[c] / static_cast<double>(count) : 0;
}
