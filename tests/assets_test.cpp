// The rendered game folder holds every picture and sound the game opens,
// each decodes, is large enough for the rectangles cut from it, and shows
// something in each of them; the music is long enough and loops without a
// gap; the clips are normalised without clipping.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

const std::string ASSETS = std::string(ORVALIS_GAME_DIR) + "/Assets/";

struct Rect {
    const char* what;
    int x, y, w, h;
};

// Everything cut from the play and menu sheet.
std::vector<Rect> game_sheet_rects() {
    std::vector<Rect> rects;
    for (int s = 0; s < 7; ++s) rects.push_back({"block tile", 50 * s, 0, 50, 50});
    rects.push_back({"board tile", 350, 0, 50, 50});
    for (int d = 0; d < 10; ++d) rects.push_back({"digit", 24 * d, 52, 25, 36});
    rects.push_back({"time separator", 240, 52, 16, 36});
    rects.push_back({"word-mode label", 0, 92, 100, 40});
    rects.push_back({"block-mode label", 0, 132, 100, 40});
    rects.push_back({"game-over label", 114, 92, 264, 40});
    rects.push_back({"READY label", 114, 135, 264, 40});
    rects.push_back({"GO label", 114, 179, 264, 40});
    rects.push_back({"difficulty heading", 0, 220, 226, 38});
    rects.push_back({"difficulty lower panel", 0, 258, 226, 22});
    for (int k = 0; k < 3; ++k) rects.push_back({"level tag", 0, 279 + 20 * k, 55, 18});
    rects.push_back({"difficulty bottom strip", 0, 340, 226, 12});
    for (int k = 0; k < 3; ++k) rects.push_back({"level button", 230, 219 + 40 * k, 164, 38});
    return rects;
}

// Everything cut from the prompt, ranking, name-entry and caption sheet.
std::vector<Rect> demo_sheet_rects() {
    std::vector<Rect> rects;
    rects.push_back({"prompt", 0, 0, 700, 50});
    for (int p = 0; p < 5; ++p) rects.push_back({"rank badge", 110 * p, 50, 110, 110});
    rects.push_back({"ranking heading", 0, 165, 400, 70});
    rects.push_back({"name-entry title", 0, 235, 400, 70});
    rects.push_back({"picker panel", 0, 306, 348, 180});
    rects.push_back({"help line", 0, 490, 700, 40});
    rects.push_back({"large score label", 0, 535, 102, 22});
    rects.push_back({"large time label", 0, 560, 102, 22});
    rects.push_back({"large progress label", 215, 535, 70, 54});
    rects.push_back({"small score label", 107, 535, 102, 17});
    rects.push_back({"small time label", 107, 560, 102, 17});
    rects.push_back({"small progress label", 290, 535, 56, 18});
    rects.push_back({"caption panel", 0, 595, 320, 190});
    for (int k = 0; k < 16; ++k) rects.push_back({"caption row", 339, 592 + 30 * k, 235, 28});
    return rects;
}

struct Picture {
    const char* path;
    int min_width, min_height;
    bool exact;
    bool needs_alpha;
};

const Picture PICTURES[] = {
    {"Image/GameUIMap.png", 400, 352, false, true},
    {"Image/DemoUIMap.png", 700, 1070, false, true},
    {"Image/GameUI.png", 720, 480, true, true},
    {"Image/Tesmoro.png", 720, 540, true, false},
    {"Image/Title.png", 720, 480, true, false},
    {"Image/Kiyomizu.png", 720, 480, true, false},
    {"Image/TokyoNight.png", 720, 480, true, false},
    {"Image/Background/0.png", 720, 480, true, false},
    {"Image/Background/1.png", 720, 480, true, false},
    {"Image/Background/2.png", 720, 480, true, false},
    {"Image/Background/3.png", 720, 480, true, false},
    {"Image/Background/4.png", 720, 480, true, false},
    {"Image/Background/5.png", 720, 480, true, false},
    {"Icon/16.png", 16, 16, true, true},
    {"Icon/32.png", 32, 32, true, true},
    {"Icon/64.png", 64, 64, true, true},
    {"Icon/128.png", 128, 128, true, true},
};

const char* const MUSIC[] = {"Music/2.mp3", "Music/20.mp3", "Music/21.mp3", "Music/40.mp3"};
const char* const CLIPS[] = {"Voice/2_0.wav",  "Voice/2_1.wav",  "Voice/20_0.wav", "Voice/20_1.wav",
                             "Voice/20_2.wav", "Voice/20_4.wav", "Voice/20_5.wav", "Voice/100_0.wav",
                             "Voice/100_1.wav", "Voice/100_2.wav"};

constexpr int OUT_RATE = 44100;
constexpr int OUT_CHANNELS = 2;

// A picture as 32-bit RGBA, so pixels read the same whatever the PNG held.
struct Pixels {
    SDL_Surface* surface = nullptr;
    bool had_alpha = false;
    ~Pixels() { SDL_FreeSurface(surface); }
    Uint8 alpha(int x, int y) const { return channel(x, y, 3); }
    Uint8 channel(int x, int y, int c) const {
        const Uint8* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
        return row[4 * x + c];
    }
};

bool load_pixels(const std::string& path, Pixels& out) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) return false;
    out.had_alpha = SDL_ISPIXELFORMAT_ALPHA(loaded->format->format) || loaded->format->Amask != 0;
    out.surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);  // bytes R, G, B, A
    SDL_FreeSurface(loaded);
    return out.surface != nullptr;
}

int visible_pixels(const Pixels& pixels, const Rect& r) {
    int count = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x)
            if (pixels.alpha(x, y) > 0) ++count;
    return count;
}

class AssetsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
        ASSERT_NE(IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG, 0) << IMG_GetError();
        ASSERT_NE(Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3, 0) << Mix_GetError();
        ASSERT_EQ(Mix_OpenAudio(OUT_RATE, AUDIO_S16SYS, OUT_CHANNELS, 1024), 0) << Mix_GetError();
    }
    static void TearDownTestSuite() {
        Mix_CloseAudio();
        Mix_Quit();
        IMG_Quit();
        SDL_Quit();
    }
};

TEST_F(AssetsTest, EveryPictureDecodesAtItsSize) {
    for (const Picture& picture : PICTURES) {
        SCOPED_TRACE(picture.path);
        Pixels pixels;
        ASSERT_TRUE(load_pixels(ASSETS + picture.path, pixels)) << IMG_GetError();
        if (picture.exact) {
            EXPECT_EQ(pixels.surface->w, picture.min_width);
            EXPECT_EQ(pixels.surface->h, picture.min_height);
        } else {
            EXPECT_GE(pixels.surface->w, picture.min_width);
            EXPECT_GE(pixels.surface->h, picture.min_height);
        }
        if (picture.needs_alpha) {
            EXPECT_TRUE(pixels.had_alpha) << "no alpha channel";
        }
    }
}

// A rectangle the game draws from that shows nothing is a piece missing
// from the sheet (or a sheet drawn at the wrong place).
// Calls check for every rectangle the game draws from the two sheets.
template <typename Check>
void for_each_sheet_rect(Check check) {
    struct Sheet {
        const char* path;
        std::vector<Rect> rects;
    };
    const Sheet sheets[] = {{"Image/GameUIMap.png", game_sheet_rects()},
                            {"Image/DemoUIMap.png", demo_sheet_rects()}};
    for (const Sheet& sheet : sheets) {
        Pixels pixels;
        ASSERT_TRUE(load_pixels(ASSETS + sheet.path, pixels)) << sheet.path;
        for (const Rect& r : sheet.rects) {
            SCOPED_TRACE(std::string(sheet.path) + ": " + r.what + " at " + std::to_string(r.x) + ", " +
                         std::to_string(r.y));
            check(pixels, r);
        }
    }
}

TEST_F(AssetsTest, EverySheetRectangleShowsSomething) {
    for_each_sheet_rect([](const Pixels& pixels, const Rect& r) {
        ASSERT_LE(r.x + r.w, pixels.surface->w);
        ASSERT_LE(r.y + r.h, pixels.surface->h);
        // At least a tenth of the rectangle: enough to be a picture, not a stray edge.
        EXPECT_GE(visible_pixels(pixels, r), r.w * r.h / 10);
    });
}

// Pieces sit close together on the sheets (the digits even share a column):
// a piece whose ink reaches the edge of its rectangle is cut off on screen
// or carries a sliver of its neighbour.
TEST_F(AssetsTest, EverySheetPieceStaysInsideItsRectangle) {
    for_each_sheet_rect([](const Pixels& pixels, const Rect& r) {
        int on_edge = 0;
        for (int x = r.x; x < r.x + r.w; ++x)
            on_edge += (pixels.alpha(x, r.y) > 0) + (pixels.alpha(x, r.y + r.h - 1) > 0);
        for (int y = r.y + 1; y < r.y + r.h - 1; ++y)
            on_edge += (pixels.alpha(r.x, y) > 0) + (pixels.alpha(r.x + r.w - 1, y) > 0);
        EXPECT_EQ(on_edge, 0) << "pixels on the rectangle's edge";
    });
}

// The letters stand at +8, +8 in size 30 on their tile: the tile's ground
// there must set the letter's colour off (WCAG contrast 3:1 for large text).
double luminance(double r, double g, double b) {
    auto lin = [](double c) {
        c /= 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

TEST_F(AssetsTest, TileGroundSetsOffItsLetterColour) {
    // Letter colours of shapes 0..6, then the grey of locked cells on the board tile.
    const int letter[8][3] = {{3, 169, 244}, {255, 235, 59}, {156, 39, 176}, {63, 81, 181},
                              {255, 152, 0}, {76, 175, 80},  {244, 67, 54},  {97, 97, 97}};
    Pixels pixels;
    ASSERT_TRUE(load_pixels(ASSETS + "Image/GameUIMap.png", pixels));
    for (int tile = 0; tile < 8; ++tile) {
        SCOPED_TRACE("tile " + std::to_string(tile));
        double sum[3] = {0, 0, 0};
        int n = 0;
        for (int y = 10; y < 36; ++y)
            for (int x = 50 * tile + 10; x < 50 * tile + 36; ++x) {
                ASSERT_EQ(pixels.alpha(x, y), 255) << "the ground behind the letter is see-through";
                for (int c = 0; c < 3; ++c) sum[c] += pixels.channel(x, y, c);
                ++n;
            }
        const double ground = luminance(sum[0] / n, sum[1] / n, sum[2] / n);
        const double ink = luminance(letter[tile][0], letter[tile][1], letter[tile][2]);
        const double ratio = (std::max(ground, ink) + 0.05) / (std::min(ground, ink) + 0.05);
        EXPECT_GE(ratio, 3.0);
    }
}

// Samples of a decoded sound, interleaved in the mixer's format.
struct Samples {
    const Sint16* data;
    size_t count;
    size_t frames() const { return count / OUT_CHANNELS; }
};

Samples samples_of(const Mix_Chunk* chunk) {
    return {reinterpret_cast<const Sint16*>(chunk->abuf), chunk->alen / sizeof(Sint16)};
}

double rms(const Samples& s, size_t first_frame, size_t frames) {
    double sum = 0;
    for (size_t i = first_frame * OUT_CHANNELS; i < (first_frame + frames) * OUT_CHANNELS; ++i)
        sum += double(s.data[i]) * s.data[i];
    return std::sqrt(sum / double(frames * OUT_CHANNELS)) / 32768.0;
}

TEST_F(AssetsTest, MusicLastsHalfAMinuteAndRunsIntoItsStart) {
    for (const char* path : MUSIC) {
        SCOPED_TRACE(path);
        Mix_Chunk* chunk = Mix_LoadWAV((ASSETS + path).c_str());
        ASSERT_NE(chunk, nullptr) << Mix_GetError();
        const Samples s = samples_of(chunk);
        EXPECT_GE(s.frames(), size_t(30 * OUT_RATE));
        // A gap at the seam would show as silence at either end of the loop.
        const size_t edge = OUT_RATE / 20;
        EXPECT_GT(rms(s, 0, edge), 0.002) << "silent start";
        EXPECT_GT(rms(s, s.frames() - edge, edge), 0.002) << "silent end";
        // A click is a jump from the last sample to the first. Each sample
        // is foretold from the two before it; at the seam the first sample
        // must be foretold from the last two about as well as the wave is
        // on either side of it.
        const size_t frames = s.frames();
        for (int c = 0; c < OUT_CHANNELS; ++c) {
            auto at = [&](size_t frame) { return int(s.data[(frame % frames) * OUT_CHANNELS + c]); };
            auto miss = [&](size_t frame) {  // frame >= 2, taken round the loop
                return std::abs(at(frame) - (2 * at(frame - 1) - at(frame - 2)));
            };
            int local = 0;
            for (size_t f = 1; f <= 64; ++f) local = std::max({local, miss(frames + f), miss(frames - f)});
            EXPECT_LE(miss(frames), local + 16) << "channel " << c << ": a jump at the seam";
        }
        Mix_FreeChunk(chunk);
    }
}

TEST_F(AssetsTest, ClipsAreShortNormalisedAndUnclipped) {
    for (const char* path : CLIPS) {
        SCOPED_TRACE(path);
        Mix_Chunk* chunk = Mix_LoadWAV((ASSETS + path).c_str());
        ASSERT_NE(chunk, nullptr) << Mix_GetError();
        const Samples s = samples_of(chunk);
        int peak = 0;
        size_t at_full_scale = 0;
        for (size_t i = 0; i < s.count; ++i) {
            const int a = std::abs(int(s.data[i]));
            peak = std::max(peak, a);
            if (a >= 32767) ++at_full_scale;
        }
        EXPECT_GT(s.frames(), 0u);
        EXPECT_LE(s.frames(), size_t(3 * OUT_RATE)) << "longer than a cue should be";
        EXPECT_EQ(at_full_scale, 0u) << "clipped";
        EXPECT_GE(peak, 32768 / 2) << "quieter than -6 dBFS: not normalised";
        Mix_FreeChunk(chunk);
    }
}

}  // namespace
