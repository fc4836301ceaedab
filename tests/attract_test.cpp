#include <gtest/gtest.h>

#include <string>

#include "scene_trace.h"

namespace {

using Runs = std::vector<std::pair<int, int>>;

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
    for (const auto& c : left) {
        EXPECT_EQ(run.frames[c.frame]["scene"], c.scene) << "frame " << c.frame;
        EXPECT_EQ(run.frames[c.frame]["scene_frame"], c.scene_frame) << "frame " << c.frame;
    }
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
    const ReplayResult run = run_replay(dir, {"--frames", "130"}, "0 1 SPACE ESCAPE\n");
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    ASSERT_EQ(run.frames.size(), 130u);
    const Runs expected = {{SCENE_LOGO, 121}, {SCENE_TITLE, 9}};
    EXPECT_EQ(scene_runs(run.frames), expected);
    for (const nlohmann::json& frame : run.frames) EXPECT_TRUE(frame["run_flag"].get<bool>());
}

TEST(AttractCycle, TheTitleTakesAConfirmationWhileItIsStillBlack)
{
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
    for (const auto& c : cases) {
        const std::string dir = run_folder_with_assets("menu");
        const ReplayResult run = run_replay(dir, {"--frames", "45"}, std::string("10 10 SPACE\n") + c.script);
        ASSERT_EQ(run.exit_code, 0) << run.errors;
        ASSERT_EQ(run.frames.size(), 45u) << c.name;
        EXPECT_EQ(run.frames[44]["scene"], SCENE_DIFFICULTY) << c.name;
        EXPECT_EQ(run.frames[44]["difficulty"], c.level) << c.name;
        EXPECT_TRUE(run.frames[44]["run_flag"].get<bool>()) << c.name;
        EXPECT_EQ(times_played(run.frames[c.last_frame], MOVE_SOUND, 1), c.move_sounds) << c.name;
    }
}

TEST(DifficultyMenu, SpaceStopsTheMusicAndStartsTheSetUpAtTheChosenLevel)
{
    const std::string dir = run_folder_with_assets("menu-choose");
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
    const ReplayResult run =
        run_replay(dir, {"--frames", "14", "--pad"}, "10 10 PAD_BUTTON_1\n11 11 SPACE DOWN\n");
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    const nlohmann::json& entry = run.frames[11];
    EXPECT_EQ(entry["scene"], SCENE_PLAY_SETUP);
    EXPECT_EQ(entry["difficulty"], 1);
    EXPECT_EQ(times_played(entry, MENU_MUSIC, 3), 1);
    EXPECT_TRUE(was_stopped(entry, MENU_MUSIC));
}
