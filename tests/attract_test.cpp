/*
 * Runs the game through run_replay in a folder prepared per test and checks the attract cycle, the
 * ways to leave it, the difficulty menu and what the logo, title, ranking and menu screens draw.
 * Each replay takes a key script and returns one JSON record per frame, holding fields such as
 * scene, scene_frame, difficulty, run_flag, sounds and stopped, plus any screenshots asked for
 * with --shot. Timings rest on the cycle constants: the logo from frame 0, then the title,
 * demonstration and ranking from CYCLE_TITLE_FIRST, CYCLE_DEMO_FIRST and CYCLE_RANKING_FIRST, with
 * CYCLE_LENGTH closing the cycle.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include "scene_trace.h"

namespace {

using Runs = std::vector<std::pair<int, int>>;

// Script line holding Space for the one frame given: space_on(50) yields "50 50 SPACE\n". The two
// numbers are the first and last frame of the hold, as "13 40 DOWN" below holds Down across 28
// frames.
std::string space_on(int frame)
{
    return std::to_string(frame) + " " + std::to_string(frame) + " SPACE\n";
}

}  // namespace

TEST(AttractCycle, WithoutInputRunsLogoTitleDemoRankingAndTheLogoAgainIn1475Frames)
{
    const std::string dir = run_folder_with_assets("cycle");
    const ReplayResult run = run_replay(dir, {"--frames", std::to_string(CYCLE_LENGTH + 10)});
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    ASSERT_EQ(run.frames.size(), static_cast<size_t>(CYCLE_LENGTH + 10));
    // Logo frames 0 to 120, title 121 to 362, demonstration 363 to 1293, ranking 1294 to 1474,
    // then 10 frames of the logo again; the four full runs add up to 1475.
    const Runs expected = {{SCENE_LOGO, 121}, {SCENE_TITLE, 242}, {SCENE_DEMO, 931}, {SCENE_RANKING, 181}, {SCENE_LOGO, 10}};
    EXPECT_EQ(scene_runs(run.frames), expected);

    // The logo keeps the 1 its entry set; every other screen starts from 0
    // and each new scene's first frame sees -9.
    const struct {
        int frame;
        int scene;
        int scene_frame;
    } left[] = {
        {0, SCENE_LOGO, 1},    {1, SCENE_LOGO, 2},     {120, SCENE_TITLE, -9},  {121, SCENE_TITLE, 1},
        {362, SCENE_DEMO, -9}, {363, SCENE_DEMO, 1},   {1293, SCENE_RANKING, -9}, {1294, SCENE_RANKING, 1},
        {1474, SCENE_LOGO, -9}, {1475, SCENE_LOGO, 1},
    };
    // A record's scene is the one at the frame's end, so a switching frame already shows the next
    // scene: frame 120 is the logo's last frame but reads SCENE_TITLE with -9.
    for (const auto& c : left) {
        EXPECT_EQ(run.frames[c.frame]["scene"], c.scene) << "frame " << c.frame;
        EXPECT_EQ(run.frames[c.frame]["scene_frame"], c.scene_frame) << "frame " << c.frame;
    }
    // Without input no attract frame clears the run flag or plays a sound.
    for (const nlohmann::json& frame : run.frames) {
        ASSERT_TRUE(frame["run_flag"].get<bool>());
        ASSERT_TRUE(frame["sounds"].empty()) << "frame " << frame["frame"] << " played a sound";
    }
}

TEST(AttractCycle, AConfirmationOnTheLastFrameOfEachScreenLeadsToTheDifficultyMenu)
{
    const struct {
        const char* screen;
        int frame;
    } cases[] = {
        {"logo", CYCLE_TITLE_FIRST - 1},
        {"title", CYCLE_DEMO_FIRST - 1},
        {"demonstration", CYCLE_RANKING_FIRST - 1},
        {"ranking", CYCLE_LENGTH - 1},
    };
    // Each case runs c.frame + 3 frames so that the frame after the confirmation, where the menu
    // music starts, is recorded.
    for (const auto& c : cases) {
        const std::string dir = run_folder_with_assets(std::string("last-") + c.screen);
        const ReplayResult run = run_replay(dir, {"--frames", std::to_string(c.frame + 3)}, space_on(c.frame));
        ASSERT_EQ(run.exit_code, 0) << run.errors;
        const nlohmann::json& last = run.frames[c.frame];
        EXPECT_EQ(last["scene"], SCENE_DIFFICULTY) << c.screen;
        EXPECT_EQ(last["scene_frame"], -9) << c.screen;
        EXPECT_EQ(times_played(last, CONFIRM_SOUND, 1), 1) << c.screen;
        EXPECT_TRUE(last["stopped"].empty()) << c.screen << ": a confirmation stops no music";
        EXPECT_EQ(times_played(run.frames[c.frame + 1], MENU_MUSIC, 3), 1) << c.screen;
    }
}

TEST(AttractCycle, TheLogosEntryFrameReadsNoInputAndAHoldDoesNotPressAgain)
{
    const std::string dir = run_folder_with_assets("logo-entry");
    // Space and Escape are held on frames 0 and 1: frame 0 is the logo's entry and ignores them,
    // and on frame 1 they are a hold, not a new press, so the whole 121-frame logo and 9 title
    // frames run and the program keeps going.
    const ReplayResult run = run_replay(dir, {"--frames", "130"}, "0 1 SPACE ESCAPE\n");
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    ASSERT_EQ(run.frames.size(), 130u);
    const Runs expected = {{SCENE_LOGO, 121}, {SCENE_TITLE, 9}};
    EXPECT_EQ(scene_runs(run.frames), expected);
    for (const nlohmann::json& frame : run.frames) EXPECT_TRUE(frame["run_flag"].get<bool>());
}

TEST(AttractCycle, TheTitleTakesAConfirmationWhileItIsStillBlack)
{
    // Both the title's first frame and the frame 20 after it, while the screen is still black,
    // must accept the confirmation.
    for (int frame : {CYCLE_TITLE_FIRST, CYCLE_TITLE_FIRST + 20}) {
        const std::string dir = run_folder_with_assets("title-black");
        const ReplayResult run = run_replay(dir, {"--frames", std::to_string(frame + 1)}, space_on(frame));
        ASSERT_EQ(run.exit_code, 0) << run.errors;
        EXPECT_EQ(run.frames[frame]["scene"], SCENE_DIFFICULTY) << "frame " << frame;
    }
}

TEST(AttractCycle, APadButtonConfirmsLikeSpace)
{
    const std::string dir = run_folder_with_assets("pad-confirm");
    // --pad makes the replay offer a pad, so PAD_BUTTON_1 can stand for the confirmation.
    const ReplayResult run = run_replay(dir, {"--frames", "60", "--pad"}, "50 50 PAD_BUTTON_1\n");
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    EXPECT_EQ(run.frames[50]["scene"], SCENE_DIFFICULTY);
    EXPECT_EQ(times_played(run.frames[50], CONFIRM_SOUND, 1), 1);
}

TEST(AttractExit, SpaceAndEscapeInOneFrameConfirmAndEndTheProgramAtTheNextFrame)
{
    const std::string dir = run_folder_with_assets("space-escape");
    const ReplayResult run = run_replay(dir, {"--frames", "100"}, "50 50 SPACE ESCAPE\n");
    EXPECT_EQ(run.exit_code, 0) << run.errors;
    // Frame 50 both confirms and clears the run flag; only 51 records come back because frame 51
    // ends at its run-flag check.
    ASSERT_EQ(run.frames.size(), 51u) << "frame 51 stops at its check of the run flag";
    EXPECT_EQ(run.frames[50]["scene"], SCENE_DIFFICULTY);
    EXPECT_FALSE(run.frames[50]["run_flag"].get<bool>());
    EXPECT_EQ(times_played(run.frames[50], CONFIRM_SOUND, 1), 1);
}

TEST(AttractExit, EscapeEndsTheProgramFromEachAttractScreen)
{
    const struct {
        int scene;
        int frame;
    } cases[] = {
        {SCENE_LOGO, 10},
        {SCENE_TITLE, CYCLE_TITLE_FIRST + 100},
        {SCENE_DEMO, CYCLE_DEMO_FIRST + 400},
        {SCENE_RANKING, CYCLE_RANKING_FIRST + 100},
    };
    for (const auto& c : cases) {
        const std::string dir = make_run_folder("escape");
        const std::string script = std::to_string(c.frame) + " " + std::to_string(c.frame) + " ESCAPE\n";
        const ReplayResult run = run_replay(dir, {"--frames", std::to_string(c.frame + 50)}, script);
        EXPECT_EQ(run.exit_code, 0) << run.errors;
        // The frame in which Escape is pressed is still recorded, so exactly c.frame + 1 records
        // come back, the last with the run flag cleared.
        ASSERT_EQ(run.frames.size(), static_cast<size_t>(c.frame + 1)) << "scene " << c.scene;
        EXPECT_EQ(run.frames[c.frame]["scene"], c.scene);
        EXPECT_FALSE(run.frames[c.frame]["run_flag"].get<bool>());
    }
}

TEST(AttractExit, TheCloseBoxEndsTheProgramFromAnyScene)
{
    const struct {
        const char* script;
        int close_frame;
    } cases[] = {
        {"60 60 CLOSE\n", 60},
        {"10 10 SPACE\n30 30 CLOSE\n", 30},
        {"400 400 CLOSE\n", 400},
    };
    for (const auto& c : cases) {
        const std::string dir = make_run_folder("close");
        const ReplayResult run = run_replay(dir, {"--frames", "1000"}, c.script);
        EXPECT_EQ(run.exit_code, 0) << run.errors;
        // Unlike Escape, the frame in which the close box is hit leaves no record: closing at
        // frame 60 yields 60 records. Frame 60 lies in the logo, 30 in the difficulty menu entered
        // at 11, and 400 in the demonstration.
        EXPECT_EQ(run.frames.size(), static_cast<size_t>(c.close_frame)) << c.script;
    }
}

// Space on frame 10 of the logo: the menu's entry runs in frame 11.
TEST(DifficultyMenu, UpAndDownStepOnceEachAgainstTheLevelTheStepBeforeLeft)
{
    const struct {
        const char* name;
        const char* script;
        int last_frame;   // of the script
        int level;
        int move_sounds;  // in the last frame
    } cases[] = {
        {"up and down at 0", "15 15 UP DOWN\n", 15, 1, 1},
        {"up and down at 1", "13 13 DOWN\n15 15 UP DOWN\n", 15, 1, 2},
        {"up and down at 2", "13 13 DOWN\n15 15 DOWN\n17 17 UP DOWN\n", 17, 2, 2},
        {"up at 0", "15 15 UP\n", 15, 0, 0},
        {"down at 2", "13 13 DOWN\n15 15 DOWN\n17 17 DOWN\n", 17, 2, 0},
        {"up from 2", "13 13 DOWN\n15 15 DOWN\n17 17 UP\n", 17, 1, 1},
        {"a held down moves once", "13 40 DOWN\n", 40, 1, 0},
        {"escape does nothing", "13 13 DOWN\n15 15 ESCAPE\n", 15, 1, 0},
    };
    // Presses sit two frames apart and each one counts. With Up and Down in the same frame Up is
    // taken first: from level 1, Up steps to 0 and Down back to 1, giving two move sounds; from 0,
    // Up cannot move, so only Down sounds and the level ends at 1.
    for (const auto& c : cases) {
        const std::string dir = run_folder_with_assets("menu");
        const ReplayResult run = run_replay(dir, {"--frames", "45"}, std::string("10 10 SPACE\n") + c.script);
        ASSERT_EQ(run.exit_code, 0) << run.errors;
        ASSERT_EQ(run.frames.size(), 45u) << c.name;
        EXPECT_EQ(run.frames[44]["scene"], SCENE_DIFFICULTY) << c.name;
        EXPECT_EQ(run.frames[44]["difficulty"], c.level) << c.name;
        EXPECT_TRUE(run.frames[44]["run_flag"].get<bool>()) << c.name;
        // The level is read at frame 44 because every script ends by frame 40; move sounds are
        // counted only in the script's own last frame.
        EXPECT_EQ(times_played(run.frames[c.last_frame], MOVE_SOUND, 1), c.move_sounds) << c.name;
    }
}

TEST(DifficultyMenu, SpaceStopsTheMusicAndStartsTheSetUpAtTheChosenLevel)
{
    const std::string dir = run_folder_with_assets("menu-choose");
    // Down at 13 sets level 1 before Space at 20 chooses it.
    const ReplayResult run = run_replay(dir, {"--frames", "30"}, "10 10 SPACE\n13 13 DOWN\n20 20 SPACE\n");
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    EXPECT_EQ(times_played(run.frames[11], MENU_MUSIC, 3), 1) << "the music starts in the entry frame";
    const nlohmann::json& chosen = run.frames[20];
    EXPECT_EQ(chosen["scene"], SCENE_PLAY_SETUP);
    EXPECT_EQ(chosen["scene_frame"], 1) << "the set-up is entered with 0, not -10";
    EXPECT_EQ(chosen["difficulty"], 1);
    EXPECT_TRUE(was_stopped(chosen, MENU_MUSIC));
    EXPECT_EQ(times_played(chosen, CONFIRM_SOUND, 1), 1);
}

TEST(DifficultyMenu, AChoiceInTheEntryFrameStartsAndStopsTheMusicThere)
{
    const std::string dir = run_folder_with_assets("menu-entry-choice");
    // Frame 11 is the menu's entry frame; with Space and Down held there, Down is applied before
    // the choice, so the game starts at level 1 and the menu music starts and stops within that
    // one frame.
    const ReplayResult run =
        run_replay(dir, {"--frames", "14", "--pad"}, "10 10 PAD_BUTTON_1\n11 11 SPACE DOWN\n");
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    const nlohmann::json& entry = run.frames[11];
    EXPECT_EQ(entry["scene"], SCENE_PLAY_SETUP);
    EXPECT_EQ(entry["difficulty"], 1);
    EXPECT_EQ(times_played(entry, MENU_MUSIC, 3), 1);
    EXPECT_TRUE(was_stopped(entry, MENU_MUSIC));
}

namespace {

// Mean of red, green and blue over the rows [top, bottom) of the picture.
double mean_brightness(const Picture& picture, int top, int bottom)
{
    // Averages each channel separately, so an all-black band gives 0 and an all-white one 255; it
    // needs bottom > top.
    double sum = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const unsigned char* p = picture.at(x, y);
            sum += p[0] + p[1] + p[2];
        }
    }
    return sum / (3.0 * picture.width * (bottom - top));
}

// The box of pixels that are not black: {left, top, right, bottom}, or all -1.
std::vector<int> lit_box(const Picture& picture)
{
    // Right and bottom are exclusive: a single lit pixel at (5, 7) gives {5, 7, 6, 8}. Rows are
    // scanned top to bottom, so the top is the first lit row and the bottom follows the last; any
    // non-zero channel counts as lit.
    std::vector<int> box = {-1, -1, -1, -1};
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const unsigned char* p = picture.at(x, y);
            if (p[0] + p[1] + p[2] == 0) continue;
            if (box[0] < 0 || x < box[0]) box[0] = x;
            if (box[1] < 0) box[1] = y;
            box[2] = std::max(box[2], x + 1);
            box[3] = y + 1;
        }
    }
    return box;
}

}  // namespace

// The logo's frame f is its t = f: the entry frame counts as frame 0.
TEST(LogoScreen, ShowsThePromptAloneThenFadesTheLogoInAndOut)
{
    const std::string dir = run_folder_with_assets("logo-pictures");
    // 15 is the last blank frame, 16 the prompt's first, 30 the fade's start at opacity 0, 37 and
    // 44 on the fade-in, 60 at full opacity, 110 and 119 on the fade-out and 120 blank again.
    const int frames[] = {15, 16, 30, 37, 44, 60, 110, 119, 120};
    std::vector<std::string> args = {"--frames", "122"};
    for (int frame : frames) {
        args.push_back("--shot");
        args.push_back(std::to_string(frame) + "=" + dir + "/" + std::to_string(frame) + ".png");
    }
    const ReplayResult run = run_replay(dir, args);
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    std::map<int, Picture> shot;
    for (int frame : frames) {
        shot[frame] = load_picture(dir + "/" + std::to_string(frame) + ".png");
        ASSERT_EQ(shot[frame].width, 720) << "frame " << frame;
    }

    EXPECT_EQ(lit_box(shot[15]), (std::vector<int>{-1, -1, -1, -1})) << "t 15: nothing";
    const std::vector<int> prompt = lit_box(shot[16]);
    EXPECT_GE(prompt[0], 10);
    EXPECT_GE(prompt[1], 290);
    EXPECT_LE(prompt[2], 710);
    EXPECT_LE(prompt[3], 340) << "t 16: the prompt alone, inside its rectangle";
    EXPECT_EQ(lit_box(shot[120]), (std::vector<int>{-1, -1, -1, -1})) << "t 120: nothing";

    // Above the prompt the logo shows at opacity 17 (t - 30) and 17 (120 - t).
    const double full = mean_brightness(shot[60], 0, 280);
    ASSERT_GT(full, 5.0) << "the logo image is drawn";
    const struct {
        int t;
        double opacity;
    } fades[] = {{30, 0}, {37, 119}, {44, 238}, {110, 170}, {119, 17}};
    // Over black, brightness scales with opacity, so the band's mean divided by the full-logo mean
    // at t 60 should match opacity / 255: t 37 gives 17 × 7 = 119, a ratio of about 0.47, within
    // 0.03.
    for (const auto& fade : fades) {
        EXPECT_NEAR(mean_brightness(shot[fade.t], 0, 280) / full, fade.opacity / 255, 0.03) << "t " << fade.t;
    }
}

TEST(TitleScreen, CentresTheVersionTextAtTheFoot)
{
    const std::string dir = run_folder_with_assets("title-picture");
    // Sixty frames into the title the screen is compared with Title.png, which is copied into the
    // run folder.
    const int frame = CYCLE_TITLE_FIRST + 60;
    const ReplayResult run =
        run_replay(dir, {"--frames", std::to_string(frame + 1), "--shot", std::to_string(frame) + "=" + dir + "/title.png"});
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    const Picture shot = load_picture(dir + "/title.png");
    const Picture title = load_picture(dir + "/Assets/Image/Title.png");
    ASSERT_EQ(shot.width, 720);
    ASSERT_EQ(title.width, 720);

    // Where the screen differs from the title image below y 440, the text is.
    int left = -1, right = -1, top = -1;
    for (int y = 440; y < 480; ++y) {
        for (int x = 0; x < 720; ++x) {
            const unsigned char* a = shot.at(x, y);
            const unsigned char* b = title.at(x, y);
            // Summed channel differences under 30 count as the image itself, leaving only the
            // text; the middle of its span must lie within 3 pixels of 360, the centre of the
            // 720-wide screen.
            if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) < 30) continue;
            if (left < 0 || x < left) left = x;
            right = std::max(right, x + 1);
            if (top < 0) top = y;
        }
    }
    ASSERT_GE(left, 0) << "no version text";
    EXPECT_GE(top, 450);
    EXPECT_NEAR((left + right) / 2.0, 360.0, 3.0) << "from " << left << " to " << right;
}

// After a game `music` holds the play music: the attract ranking stops it
// when its time runs out, but not when it is left by a confirmation.
TEST(AttractRanking, StopsTheMusicWhenItsTimeRunsOutButNotOnAConfirmation)
{
    const std::string first_dir = run_folder_with_assets("ranking-music");
    // This run starts with a game and must reach the attract ranking within 3500 frames; the loop
    // finds the first frame run in the ranking scene.
    const ReplayResult first = run_replay(first_dir, {"--start-play", "0", "--frames", "3500"});
    ASSERT_EQ(first.exit_code, 0) << first.errors;
    int ranking_first = -1;
    for (size_t frame = 1; frame < first.frames.size(); ++frame) {
        if (scene_in_frame(first.frames, frame) == SCENE_RANKING) {
            ranking_first = static_cast<int>(frame);
            break;
        }
    }
    ASSERT_GT(ranking_first, 0) << "the game and an attract cycle after it fit in 3500 frames";
    // The ranking runs 181 frames, so ranking_first + 180 is its last frame, where its time runs
    // out and the logo follows.
    const int last = ranking_first + 180;
    EXPECT_EQ(first.frames[last]["scene"], SCENE_LOGO);
    EXPECT_TRUE(was_stopped(first.frames[last], "Assets\\Music\\20.mp3"));

    const std::string second_dir = run_folder_with_assets("ranking-music-confirm");
    // The second run repeats the same frames but confirms on that last frame, so the ranking is
    // left for the menu and nothing is stopped.
    const ReplayResult second = run_replay(second_dir, {"--start-play", "0", "--frames", std::to_string(last + 1)},
                                           space_on(last));
    ASSERT_EQ(second.exit_code, 0) << second.errors;
    EXPECT_EQ(second.frames[last]["scene"], SCENE_DIFFICULTY);
    EXPECT_TRUE(second.frames[last]["stopped"].empty());
}

// The prompt blinks across the third place's row: the name, labels and
// numbers under it must stay readable. A solid band there leaves about half
// of that text standing; only the prompt's own letters may cover any.
TEST(AttractRanking, TheThirdPlaceReadsThroughThePrompt)
{
    const int prompt_on = CYCLE_RANKING_FIRST + 20;   // 20 mod 30 is above 15
    const int prompt_off = CYCLE_RANKING_FIRST + 36;  // 6
    const std::string dir = run_folder_with_assets("ranking-prompt");
    const ReplayResult run = run_replay(dir, {"--frames", std::to_string(prompt_off + 1), "--shot",
                                              std::to_string(prompt_on) + "=" + dir + "/on.png", "--shot",
                                              std::to_string(prompt_off) + "=" + dir + "/off.png"});
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    const Picture on = load_picture(dir + "/on.png");
    const Picture off = load_picture(dir + "/off.png");
    ASSERT_EQ(on.width, 720);
    ASSERT_EQ(off.width, 720);

    // The table's near-white text inside the prompt's rectangle, and how much
    // of it keeps at least half its brightness while the prompt is up.
    int text = 0;
    int kept = 0;
    // Near-white pixels, every channel at least 200, found in the prompt-off shot inside the
    // prompt's rectangle (x 10 to 710, y 290 to 340) are taken as the table's text; one is kept if
    // its summed brightness with the prompt up is at least half its summed brightness without it.
    for (int y = 290; y < 340; ++y) {
        for (int x = 10; x < 710; ++x) {
            const unsigned char* under = off.at(x, y);
            if (under[0] < 200 || under[1] < 200 || under[2] < 200) continue;
            ++text;
            const unsigned char* shown = on.at(x, y);
            if (2 * (shown[0] + shown[1] + shown[2]) >= under[0] + under[1] + under[2]) ++kept;
        }
    }
    ASSERT_GT(text, 1000) << "the third place's row lies under the prompt";
    EXPECT_GE(static_cast<double>(kept) / text, 0.9) << kept << " of " << text << " text pixels";
}

TEST(DifficultyMenu, DrawsTheChosenButtonOpaqueAndItsTagInThePanel)
{
    const std::string dir = run_folder_with_assets("menu-pictures");
    const ReplayResult run = run_replay(
        dir, {"--frames", "30", "--shot", "15=" + dir + "/level0.png", "--shot", "25=" + dir + "/level2.png"},
        "10 10 SPACE\n20 20 DOWN\n22 22 DOWN\n");
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    const Picture sheet = load_picture(dir + "/Assets/Image/GameUIMap.png");
    ASSERT_FALSE(sheet.rgba.empty());
    for (int level : {0, 2}) {
        const Picture shot = load_picture(dir + "/level" + std::to_string(level) + ".png");
        ASSERT_EQ(shot.width, 720);
        // Each check compares a GameUIMap rectangle with the screen spot it is drawn at: the
        // heading at 177, 90, the strip at 177, 375 and the level's tag at 232, 351, taken from
        // sheet row 279 + 20 × level.
        EXPECT_GT(region_shown(shot, 177, 90, sheet, 0, 220, 226, 38), 0.99) << "heading";
        EXPECT_GT(region_shown(shot, 177, 375, sheet, 0, 340, 226, 12), 0.99) << "bottom strip";
        EXPECT_GT(region_shown(shot, 232, 351, sheet, 0, 279 + 20 * level, 55, 18), 0.99) << "tag of level " << level;
        for (int button = 0; button < 3; ++button) {
            // Button k is drawn at 208, 150 + 60k from sheet 230, 219 + 40k; the chosen button
            // must match the sheet almost wholly, and each other button must match under half,
            // because it is drawn dimmed.
            const double shown = region_shown(shot, 208, 150 + 60 * button, sheet, 230, 219 + 40 * button, 164, 38);
            if (button == level) {
                EXPECT_GT(shown, 0.99) << "level " << level << ": its own button opaque";
            } else {
                EXPECT_LT(shown, 0.5) << "level " << level << ": button " << button << " dimmed";
            }
        }
    }
}
