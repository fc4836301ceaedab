// Reading scenes and sounds out of a replay trace. Each trace line is the
// state a frame left; the scene that ran in frame f is the one frame f - 1
// left (the logo for frame 0).
#pragma once

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <SDL_image.h>
#include <nlohmann/json.hpp>

#include "core/game_state.h"
#include "support/replay_run.h"

// First frames of the attract cycle without input.
constexpr int CYCLE_TITLE_FIRST = 121;
constexpr int CYCLE_DEMO_FIRST = 363;
constexpr int CYCLE_RANKING_FIRST = 1294;
constexpr int CYCLE_LENGTH = 1475;

const char CONFIRM_SOUND[] = "Assets\\Voice\\2_1.wav";
const char MOVE_SOUND[] = "Assets\\Voice\\2_0.wav";
const char MENU_MUSIC[] = "Assets\\Music\\2.mp3";
const char NAME_ENTRY_MUSIC[] = "Assets\\Music\\40.mp3";

inline int scene_in_frame(const std::vector<nlohmann::json>& frames, size_t frame)
{
    return frame == 0 ? SCENE_LOGO : frames[frame - 1]["scene"].get<int>();
}

// (scene, frames) for each stretch of frames that one scene ran.
inline std::vector<std::pair<int, int>> scene_runs(const std::vector<nlohmann::json>& frames)
{
    std::vector<std::pair<int, int>> runs;
    for (size_t frame = 0; frame < frames.size(); ++frame) {
        const int scene = scene_in_frame(frames, frame);
        if (runs.empty() || runs.back().first != scene) runs.push_back({scene, 0});
        runs.back().second += 1;
    }
    return runs;
}

// How often the frame started the sound (with that play type, or any when 0).
inline int times_played(const nlohmann::json& frame, const std::string& file, int type = 0)
{
    int count = 0;
    for (const nlohmann::json& sound : frame["sounds"]) {
        if (sound["file"] == file && (type == 0 || sound["type"] == type)) ++count;
    }
    return count;
}

inline bool was_stopped(const nlohmann::json& frame, const std::string& file)
{
    for (const nlohmann::json& stopped : frame["stopped"]) {
        if (stopped == file) return true;
    }
    return false;
}

// A screenshot or an asset picture as RGBA bytes; empty when it cannot be read.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;

    const unsigned char* at(int x, int y) const { return rgba.data() + 4 * (y * width + x); }
};

inline Picture load_picture(const std::string& path)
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

// Of the opaque pixels of a w x h sheet region at (sx, sy), the share that
// the screen shows unchanged at (x, y): 1 where the region is drawn there.
inline double region_shown(const Picture& screen, int x, int y, const Picture& sheet, int sx, int sy, int w, int h)
{
    int opaque = 0;
    int same = 0;
    for (int row = 0; row < h; ++row) {
        for (int column = 0; column < w; ++column) {
            const unsigned char* source = sheet.at(sx + column, sy + row);
            if (source[3] != 255) continue;
            ++opaque;
            const unsigned char* shown = screen.at(x + column, y + row);
            int difference = 0;
            for (int channel = 0; channel < 3; ++channel) difference += std::abs(shown[channel] - source[channel]);
            if (difference <= 6) ++same;
        }
    }
    return opaque == 0 ? 0.0 : static_cast<double>(same) / opaque;
}

// A run folder with the game's assets, so that sounds load and play.
inline std::string run_folder_with_assets(const std::string& name)
{
    const std::string dir = make_run_folder(name);
    link_game_files(dir, true, false);
    return dir;
}
