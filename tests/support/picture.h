// Screenshots and asset pictures read back as RGBA bytes.
#pragma once

#include <string>
#include <vector>

// A screenshot or an asset picture as RGBA bytes; empty when it cannot be read.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;

    const unsigned char* at(int x, int y) const { return rgba.data() + 4 * (y * width + x); }
};

Picture load_picture(const std::string& path);
