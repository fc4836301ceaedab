// The game as a player meets it: the binary started from its folder in a
// real X server (Xvfb), real key presses through the XTEST extension
// (xdotool), and screenshots of its window (ImageMagick's import). With the
// real assets each screen's pictures are looked for; without them the test
// checks what is drawn without images (texts and veils) and that nothing
// else is.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "support/child_process.h"
#include "support/picture.h"
#include "support/replay_run.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

const char WINDOW_TITLE[] = "おるばりす";

// The version text's band on the title.
constexpr PictureArea VERSION_BAND = {300, 450, 120, 20};
constexpr PictureArea ABOVE_VERSION_BAND = {0, 0, 720, 440};
constexpr int BOARD_X = 141, BOARD_Y = 36, CELL = 50;

void pause_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool have_tool(const char* name)
{
    int code = -1;
    run_and_capture({"sh", "-c", std::string("command -v ") + name}, &code);
    return code == 0;
}

bool real_assets_present()
{
    const fs::path images = fs::path(ORVALIS_GAME_DIR) / "Assets" / "Image";
    for (const char* name : {"Tesmoro.png", "Title.png", "Kiyomizu.png", "GameUIMap.png", "GameUI.png"}) {
        if (!fs::exists(images / name)) return false;
    }
    return true;
}

// One Xvfb for the test program. It chooses a free display number itself
// and writes it to the given descriptor, here its standard output, so that
// test programs started side by side never share a server.
class XServer {
public:
    bool start(const std::string& screen = "1024x768x24")
    {
        ChildOptions options;
        options.capture_stdout = true;
        options.stderr_path = "/dev/null";
        server_ = start_child({"Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"}, options);
        std::string number;
        if (!read_child_line(server_, number) || number.empty()) return false;
        display_ = ":" + number;
        for (int tries = 0; tries < 100; ++tries) {
            int code = -1;
            ChildOptions quiet;
            quiet.stderr_path = "/dev/null";
            run_and_capture({"xdpyinfo", "-display", display_}, &code, quiet);
            if (code == 0) return true;
            pause_ms(100);
        }
        return false;
    }
    void stop() { stop_child(server_); }
    const std::string& display() const { return display_; }

private:
    Child server_;
    std::string display_;
};

XServer x_server;

std::string x_output(const std::vector<std::string>& argv, int* code = nullptr, const XServer& server = x_server)
{
    ChildOptions options;
    options.env = {"DISPLAY=" + server.display()};
    options.stderr_path = "/dev/null";
    return run_and_capture(argv, code, options);
}

// A game the test started; ended with the test, however the test ends.
struct RunningGame {
    const XServer* server = &x_server;
    Child process;
    std::string window;
    std::string errors_path;
    RunningGame() = default;
    RunningGame(const RunningGame&) = delete;
    RunningGame& operator=(const RunningGame&) = delete;
    ~RunningGame() { kill_child(process); }
};

// Starts the game in its folder and waits for its window, found by its name
// as window lists and tools that read the older WM_NAME see it.
void start_game(RunningGame& game, const std::string& name, const std::string& folder = ORVALIS_GAME_DIR)
{
    game.errors_path = make_run_folder("e2e-" + name) + "/game-errors.txt";
    ChildOptions options;
    options.working_dir = folder;
    options.env = {"DISPLAY=" + game.server->display(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"};
    options.stderr_path = game.errors_path;
    game.process = start_child({std::string(ORVALIS_GAME_DIR) + "/orvalis"}, options);
    const auto started = Clock::now();
    while (seconds_since(started) < 30) {
        int code = -1;
        const std::string found =
            x_output({"xdotool", "search", "--onlyvisible", "--name", WINDOW_TITLE}, &code, *game.server);
        if (code == 0 && !found.empty()) {
            game.window = found.substr(0, found.find('\n'));
            x_output({"xdotool", "windowfocus", "--sync", game.window}, nullptr, *game.server);
            return;
        }
        ChildEnd end;
        if (wait_child_for(game.process, 0, end)) break;
        pause_ms(100);
    }
}

std::string window_title(const RunningGame& game)
{
    std::string title = x_output({"xdotool", "getwindowname", game.window});
    while (!title.empty() && title.back() == '\n') title.pop_back();
    return title;
}

Picture shot(const RunningGame& game)
{
    int code = -1;
    const std::string bytes = x_output({"import", "-display", x_server.display(), "-window", game.window, "-depth", "8", "ppm:-"}, &code);
    return code == 0 ? picture_from_ppm(bytes) : Picture{};
}

// A key held for about four frames: long enough that a frame samples it down,
// short enough to press only once.
void press(const std::string& key)
{
    x_output({"xdotool", "keydown", key});
    pause_ms(130);
    x_output({"xdotool", "keyup", key});
}

template <typename Test>
Picture wait_for(const RunningGame& game, double timeout_s, Test test)
{
    const auto started = Clock::now();
    while (seconds_since(started) < timeout_s) {
        Picture picture = shot(game);
        if (picture.width > 0 && test(picture)) return picture;
        pause_ms(60);
    }
    return Picture{};
}

struct AttractStart {
    Picture logo;            // the logo at its brightest, when it showed
    Picture title;
    int lit_before_title = 0;
};

// The logo screen (black, the prompt, the logo fading in and out) ends in a
// second of black before the title draws: the title is the first picture
// after a black one that follows the logo. Without images the logo screen
// stays black and the title is the first picture with anything on it.
AttractStart wait_for_title(const RunningGame& game)
{
    AttractStart attract;
    int brightest = 0;
    bool black_after_logo = false;
    const auto started = Clock::now();
    while (seconds_since(started) < 25) {
        Picture picture = shot(game);
        if (picture.width == 0) continue;
        const int lit = count_lit_pixels(picture, WHOLE_SCREEN);
        const bool logo_seen = brightest > 720 * 480 / 10;
        if (lit == 0) {
            if (logo_seen) black_after_logo = true;
        } else if (black_after_logo || (!logo_seen && count_lit_pixels(picture, VERSION_BAND) > 0 &&
                                        count_lit_pixels(picture, ABOVE_VERSION_BAND) == 0)) {
            attract.title = std::move(picture);
            return attract;
        } else {
            attract.lit_before_title = std::max(attract.lit_before_title, count_lit_pixels(picture, ABOVE_VERSION_BAND));
            if (lit > brightest) {
                brightest = lit;
                attract.logo = picture;
            }
        }
        pause_ms(40);
    }
    return attract;
}

void save(const Picture& picture, const std::string& path)
{
    std::string ppm = "P6\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n255\n";
    for (size_t i = 0; i < picture.rgba.size(); i += 4) ppm.append(reinterpret_cast<const char*>(&picture.rgba[i]), 3);
    write_file(path, ppm);
}

bool saturated(const Picture& picture, int x, int y)
{
    const unsigned char* p = picture.at(x, y);
    const int high = std::max({p[0], p[1], p[2]});
    const int low = std::min({p[0], p[1], p[2]});
    return high - low >= 90;
}

// The falling piece's letters (and tiles) are drawn in its shape's colour;
// the board's letters in grey and the veiled play field stay pale. A cell is
// the piece's when it holds many strongly coloured pixels that it did not
// hold before the piece came.
std::vector<std::pair<int, int>> piece_cells(const Picture& picture, const Picture& empty_board)
{
    std::vector<std::pair<int, int>> cells;
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 6; ++column) {
            int now = 0;
            int before = 0;
            for (int y = 4; y < CELL - 4; ++y) {
                for (int x = 4; x < CELL - 4; ++x) {
                    now += saturated(picture, BOARD_X + CELL * column + x, BOARD_Y + CELL * row + y);
                    before += saturated(empty_board, BOARD_X + CELL * column + x, BOARD_Y + CELL * row + y);
                }
            }
            if (now >= 40 && now > 4 * before + 20) cells.push_back({row, column});
        }
    }
    return cells;
}

double mean_column(const std::vector<std::pair<int, int>>& cells)
{
    double sum = 0;
    for (const auto& cell : cells) sum += cell.second;
    return cells.empty() ? -1 : sum / static_cast<double>(cells.size());
}

class EndToEnd : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        for (const char* tool : {"Xvfb", "xdotool", "import", "xdpyinfo"}) {
            if (!have_tool(tool)) {
                missing_tool_ = tool;
                return;
            }
        }
        started_ = x_server.start();
    }
    static void TearDownTestSuite() { x_server.stop(); }

    void SetUp() override
    {
#if defined(__SANITIZE_ADDRESS__)
        // The player's build is the Release one; under the sanitizers the X
        // and D-Bus client libraries' own leaks and start-up end the game
        // before its window shows. The sanitizer build is soaked headless.
        GTEST_SKIP() << "the end-to-end test plays the Release build";
#endif
        if (!missing_tool_.empty()) GTEST_SKIP() << missing_tool_ << " is not installed (scripts/deps --test)";
        ASSERT_TRUE(started_) << "no X server could be started";
        ASSERT_TRUE(fs::exists(std::string(ORVALIS_GAME_DIR) + "/orvalis"));
    }

    static inline std::string missing_tool_;
    static inline bool started_ = false;
};

TEST_F(EndToEnd, APlayerSeesLogoTitleAndMenuAndMovesAPieceLeftAndRight)
{
    const bool assets = real_assets_present();
    const std::string shots = make_run_folder("e2e-shots");
    RunningGame game;
    start_game(game, "play");
    ASSERT_FALSE(game.window.empty()) << "no window\n" << read_file(game.errors_path);
    EXPECT_EQ(window_title(game), WINDOW_TITLE);

    // The logo, then the title after the black second between them.
    AttractStart attract = wait_for_title(game);
    ASSERT_GT(attract.title.width, 0) << "the title never showed";
    const Picture& title = attract.title;
    if (attract.logo.width > 0) save(attract.logo, shots + "/logo.ppm");
    save(title, shots + "/title.ppm");
    EXPECT_GT(count_lit_pixels(title, VERSION_BAND), 0) << "the version text";
    if (assets) {
        EXPECT_GT(attract.logo.width, 0) << "the logo never showed";
        EXPECT_GT(count_lit_pixels(title, ABOVE_VERSION_BAND), 720 * 440 / 4) << "the title picture";
        EXPECT_GT(count_changed_pixels(title, attract.logo, WHOLE_SCREEN), 720 * 480 / 5) << "title and logo differ";
    } else {
        EXPECT_EQ(attract.lit_before_title, 0) << "without images the logo screen stays black";
        EXPECT_EQ(count_lit_pixels(title, ABOVE_VERSION_BAND), 0) << "without images only the version text shows";
    }

    // Space: the difficulty menu, which veils its background twice.
    press("space");
    const Picture menu = wait_for(game, 5, [&](const Picture& p) {
        return count_changed_pixels(p, title, WHOLE_SCREEN) > 720 * 480 / 5;
    });
    ASSERT_GT(menu.width, 0) << "Space on the title did not open the difficulty menu";
    save(menu, shots + "/menu.ppm");
    EXPECT_GT(count_lit_pixels(menu, WHOLE_SCREEN), 720 * 480 / 2);
    if (!assets) {
        double mean[3];
        mean_colour(menu, WHOLE_SCREEN, mean);
        for (double channel : mean) EXPECT_NEAR(channel, 96, 16) << "white at 192, then black at 128, over black";
    }

    // Space again: a game at the first level. READY and GO show the board
    // empty; then the first piece falls into view.
    press("space");
    const Picture empty_board = wait_for(game, 5, [&](const Picture& p) {
        return count_changed_pixels(p, menu, WHOLE_SCREEN) > 720 * 480 / 5;
    });
    ASSERT_GT(empty_board.width, 0) << "Space on the menu did not start a game";
    save(empty_board, shots + "/ready.ppm");
    EXPECT_GT(count_lit_pixels(empty_board, WHOLE_SCREEN), 720 * 480 / 2) << "the play screen's white veil";

    const Picture before = wait_for(game, 20, [&](const Picture& p) { return piece_cells(p, empty_board).size() == 4; });
    ASSERT_GT(before.width, 0) << "no piece of four blocks came into view";
    save(before, shots + "/piece.ppm");
    const double start_column = mean_column(piece_cells(before, empty_board));

    press("Right");
    pause_ms(250);
    const Picture right = shot(game);
    save(right, shots + "/right.ppm");
    press("Left");
    pause_ms(250);
    const Picture left = shot(game);
    save(left, shots + "/left.ppm");
    ASSERT_EQ(piece_cells(right, empty_board).size(), 4u);
    ASSERT_EQ(piece_cells(left, empty_board).size(), 4u);
    EXPECT_DOUBLE_EQ(mean_column(piece_cells(right, empty_board)), start_column + 1) << "Right moves one column";
    EXPECT_DOUBLE_EQ(mean_column(piece_cells(left, empty_board)), start_column) << "Left moves it back";

    // Escape does nothing in play; the system's termination request closes
    // the game as its close box would.
    press("Escape");
    pause_ms(300);
    ChildEnd end;
    EXPECT_FALSE(wait_child_for(game.process, 0, end)) << "Escape in play must not end the program";
    kill(game.process.pid, SIGTERM);
    if (!wait_child_for(game.process, 10000, end)) {
        kill_child(game.process);
        FAIL() << "the game did not end on SIGTERM";
    }
    EXPECT_TRUE(end.exited && end.exit_code == 0) << read_file(game.errors_path);
    std::printf("screenshots in %s\n", shots.c_str());
}

TEST_F(EndToEnd, EscapeOnTheTitleEndsTheProgramWithExitCode0)
{
    RunningGame game;
    start_game(game, "escape");
    ASSERT_FALSE(game.window.empty()) << read_file(game.errors_path);
    const AttractStart attract = wait_for_title(game);
    ASSERT_GT(attract.title.width, 0) << "the title never showed";
    press("Escape");
    ChildEnd end;
    if (!wait_child_for(game.process, 10000, end)) {
        kill_child(game.process);
        FAIL() << "Escape on the title did not end the program";
    }
    EXPECT_TRUE(end.exited) << "signal " << end.signal << "\n" << read_file(game.errors_path);
    EXPECT_EQ(end.exit_code, 0) << read_file(game.errors_path);
    const std::string errors = read_file(game.errors_path);
    EXPECT_EQ(errors.find("AddressSanitizer"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("runtime error"), std::string::npos) << errors;
}

// The bounding box of the lit pixels of a screenshot.
struct LitBox {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // right and bottom inclusive
    bool empty() const { return right < 0; }
};

void add_lit_pixels(const Picture& picture, LitBox& box)
{
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const unsigned char* p = picture.at(x, y);
            if (std::max({p[0], p[1], p[2]}) <= 16) continue;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x);
            box.bottom = std::max(box.bottom, y);
        }
    }
}

// Full screen on a 1366 x 768 display under a window manager (openbox): the
// window covers the display in the desktop's own mode, and the picture is
// the largest of its aspect that fits, 1152 x 768 from x = 107, with black
// beside it.
TEST_F(EndToEnd, FullScreenUnderAWindowManagerFillsTheDisplaysHeightCentred)
{
    if (!have_tool("openbox")) GTEST_SKIP() << "openbox is not installed (scripts/deps --test)";
    XServer wide;
    ASSERT_TRUE(wide.start("1366x768x24")) << "no 1366 x 768 X server could be started";
    struct Cleanup {
        XServer& server;
        Child manager;
        ~Cleanup()
        {
            stop_child(manager);
            server.stop();
        }
    } cleanup{wide, {}};
    ChildOptions manager_options;
    manager_options.env = {"DISPLAY=" + wide.display()};
    manager_options.stderr_path = "/dev/null";
    cleanup.manager = start_child({"openbox"}, manager_options);
    bool managed = false;
    for (int tries = 0; tries < 100 && !managed; ++tries) {
        int code = -1;
        managed = x_output({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, &code, wide).find("window id") !=
                  std::string::npos;
        if (!managed) pause_ms(100);
    }
    ASSERT_TRUE(managed) << "openbox did not start";

    // The game's own folder, with the marker file beside the game's files.
    const std::string folder = make_run_folder("e2e-fullscreen-folder");
    fs::create_directory_symlink(fs::path(ORVALIS_GAME_DIR) / "Assets", fs::path(folder) / "Assets");
    if (fs::exists(fs::path(ORVALIS_GAME_DIR) / "Orvalis.db")) {
        fs::copy_file(fs::path(ORVALIS_GAME_DIR) / "Orvalis.db", fs::path(folder) / "Orvalis.db");
    }
    write_file(folder + "/fullscreen", "");

    RunningGame game;
    game.server = &wide;
    start_game(game, "fullscreen", folder);
    ASSERT_FALSE(game.window.empty()) << "no window\n" << read_file(game.errors_path);
    // Until the window manager has made the window cover the display, X's
    // patterned root shows beside it.
    bool covers = false;
    for (int tries = 0; tries < 100 && !covers; ++tries) {
        covers = x_output({"xdotool", "getwindowgeometry", game.window}, nullptr, wide).find("Geometry: 1366x768") !=
                 std::string::npos;
        if (!covers) pause_ms(100);
    }
    ASSERT_TRUE(covers) << "the window does not cover the display";
    pause_ms(500);

    constexpr int PICTURE_LEFT = 107, PICTURE_RIGHT = 107 + 1152 - 1;
    const bool assets = real_assets_present();
    LitBox box;
    Picture last;
    const auto started = Clock::now();
    while (seconds_since(started) < 30) {
        int code = -1;
        const std::string bytes =
            x_output({"import", "-display", wide.display(), "-window", "root", "-depth", "8", "ppm:-"}, &code, wide);
        if (code != 0) continue;
        Picture picture = picture_from_ppm(bytes);
        ASSERT_EQ(picture.width, 1366);
        ASSERT_EQ(picture.height, 768);
        add_lit_pixels(picture, box);
        last = std::move(picture);
        // The title's or the demonstration's picture reaches every edge.
        if (!box.empty() && box.left <= PICTURE_LEFT && box.right >= PICTURE_RIGHT && box.top == 0 && box.bottom == 767) {
            break;
        }
        pause_ms(200);
    }
    if (last.width > 0) save(last, make_run_folder("e2e-shots") + "/fullscreen-1366x768.ppm");
    ASSERT_FALSE(box.empty()) << "nothing was ever drawn";
    EXPECT_GE(box.left, PICTURE_LEFT) << "the borders beside the picture stay black";
    EXPECT_LE(box.right, PICTURE_RIGHT) << "the borders beside the picture stay black";
    if (assets) {
        EXPECT_EQ(box.left, PICTURE_LEFT) << "the picture is 1152 wide, centred";
        EXPECT_EQ(box.right, PICTURE_RIGHT) << "the picture is 1152 wide, centred";
        EXPECT_EQ(box.top, 0) << "the picture fills the display's height";
        EXPECT_EQ(box.bottom, 767) << "the picture fills the display's height";
    }
}

}  // namespace
