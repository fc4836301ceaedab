/*
 * Runs the replay tool as a child process through run_replay. It checks the exit code, the
 * per-frame JSON trace, the files the tool leaves and its error text. The cases are a plain run in
 * an empty folder, two identical runs, the close box, rejected scripts and arguments, and a
 * requested screenshot.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "shell/ranking.h"
#include "support/replay_run.h"

namespace {

std::string default_ranking_bytes()
{
    RankingTable table;
    set_default_ranking(table);
    unsigned char bytes[RANKING_FILE_BYTES];
    encode_ranking(table, bytes);
    return std::string(reinterpret_cast<char*>(bytes), RANKING_FILE_BYTES);
}

// The trace without the one field that measures real time.
std::vector<nlohmann::json> without_timing(std::vector<nlohmann::json> frames)
{
    // The us field measures real time, so it differs between runs that are otherwise identical.
    for (nlohmann::json& frame : frames) frame.erase("us");
    return frames;
}

}  // namespace

TEST(ReplayTool, RunsTheGivenFramesInAnEmptyFolderAndWritesTheDefaultRanking)
{
    const std::string dir = make_run_folder("empty-folder");
    const ReplayResult run = run_replay(dir, {"--frames", "130"});
    EXPECT_EQ(run.exit_code, 0) << run.errors;
    ASSERT_EQ(run.frames.size(), 130u);
    for (size_t i = 0; i < run.frames.size(); ++i) EXPECT_EQ(run.frames[i]["frame"], i);
    // pacing_index counts 1 to 30 and starts over: frame 29 shows 30 and frame 30 shows 1 again.
    EXPECT_EQ(run.frames[0]["pacing_index"], 1);
    EXPECT_EQ(run.frames[29]["pacing_index"], 30);
    EXPECT_EQ(run.frames[30]["pacing_index"], 1);
    EXPECT_EQ(read_file(dir + "/savedata"), default_ranking_bytes());
    EXPECT_TRUE(std::filesystem::exists(dir + "/Orvalis.db")) << "the open creates a missing dictionary";
}

TEST(ReplayTool, TheSameArgumentsWriteTheSameTrace)
{
    const std::string first = make_run_folder("same-1");
    const std::string second = make_run_folder("same-2");
    link_game_files(first, true, true);
    link_game_files(second, true, true);
    // Each script line names a first frame, a last frame and an input held over that span.
    const std::string script = "100 101 SPACE\n140 141 SPACE\n200 230 LEFT\n240 250 Z\n";
    const ReplayResult a = run_replay(first, {"--frames", "400", "--seed", "7"}, script);
    const ReplayResult b = run_replay(second, {"--frames", "400", "--seed", "7"}, script);
    ASSERT_EQ(a.exit_code, 0) << a.errors;
    ASSERT_EQ(a.frames.size(), 400u);
    EXPECT_EQ(without_timing(a.frames), without_timing(b.frames));
}

TEST(ReplayTool, TheCloseBoxEndsTheLoopAtThatFramesPump)
{
    const std::string dir = make_run_folder("close");
    // Comment lines and blank lines are accepted. The close on frame 5 ends the loop before that
    // frame is traced, which leaves frames 0 to 4.
    const ReplayResult run = run_replay(dir, {}, "# the close box on frame 5\n\n5 5 CLOSE\n");
    EXPECT_EQ(run.exit_code, 0) << run.errors;
    EXPECT_EQ(run.frames.size(), 5u);
}

// A bad script line is reported with its line number: an unknown input, a missing frame, or a last
// frame before the first. A bad option gets the usage text. Either way the tool exits with 2
// before any frame runs, so neither a trace nor savedata exists.
TEST(ReplayTool, BadScriptsAndArgumentsRunNothing)
{
    const struct {
        const char* script;
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {"0 5 SPACE\n3 4 JUMP\n", {}, "line 2"},
        {"0 SPACE\n", {}, "line 1"},
        {"9 3 SPACE\n", {}, "line 1"},
        {"", {"--frames"}, "usage"},
        {"", {"--frames", "ten"}, "usage"},
        {"", {"--shot", "12"}, "usage"},
        {"", {"--colour"}, "usage"},
    };
    for (const auto& c : cases) {
        const std::string dir = make_run_folder("bad");
        const ReplayResult run = run_replay(dir, c.args, c.script);
        EXPECT_EQ(run.exit_code, 2) << c.script;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        EXPECT_TRUE(run.frames.empty());
        EXPECT_FALSE(std::filesystem::exists(dir + "/savedata")) << "nothing ran";
    }
}

TEST(ReplayTool, WritesTheScreenshotOfARequestedFrame)
{
    const std::string dir = make_run_folder("shot");
    // --shot takes frame=path; a value without the equals sign is one of the usage errors above.
    const ReplayResult run = run_replay(dir, {"--frames", "3", "--shot", "1=" + dir + "/one.png"});
    EXPECT_EQ(run.exit_code, 0) << run.errors;
    const std::string png = read_file(dir + "/one.png");
    ASSERT_GT(png.size(), 8u);
    // A PNG file starts with one byte followed by the letters PNG.
    EXPECT_EQ(png.substr(1, 3), "PNG");
}
