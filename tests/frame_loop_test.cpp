#include <gtest/gtest.h>

#include "shell/frame_loop.h"

namespace {

// Runs one block of 30 frames against a clock that the test moves; returns
// the clock after each frame. work[k] is the time frame k + 1 takes itself.
std::vector<int32_t> run_block(int32_t start, const std::vector<int32_t>& work)
{
    std::vector<int32_t> ends;
    int32_t now = start;
    const int32_t base = start;
    for (int32_t index = 1; index <= 30; ++index) {
        now = static_cast<int32_t>((static_cast<uint32_t>(now) + work[index - 1]) & 0x7FFFFFFF);
        const int32_t wait = pacing_wait(index, base, now);
        if (wait > 0) now = static_cast<int32_t>((static_cast<uint32_t>(now) + wait) & 0x7FFFFFFF);
        ends.push_back(now);
    }
    return ends;
}

}  // namespace

TEST(FramePacing, FramesOfABlockEndAt33_66_100AndTheBlockTakesOneSecond)
{
    const std::vector<int32_t> ends = run_block(5000, std::vector<int32_t>(30, 1));
    const int32_t expected[] = {33, 66, 100, 133, 166, 200};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(ends[k] - 5000, expected[k]) << "frame " << k + 1;
    EXPECT_EQ(ends[27] - 5000, 933);
    EXPECT_EQ(ends[29] - 5000, 1000);
}

TEST(FramePacing, AClockThatWrapsAt2To31IsPacedLikeAnyOther)
{
    const int32_t start = 0x7FFFFFFF - 40;
    const std::vector<int32_t> ends = run_block(start, std::vector<int32_t>(30, 1));
    EXPECT_EQ(ends[29], 1000 - 41) << "the block still lasts one second across the wrap";
    EXPECT_EQ(pacing_wait(1, start, 5), 33 - 46) << "elapsed is taken modulo 2^31";
}

TEST(FramePacing, AThreeSecondFrameAtPosition10LetsTheRestOfTheBlockRunWithoutSleeping)
{
    std::vector<int32_t> work(30, 1);
    work[9] = 3000;
    const std::vector<int32_t> ends = run_block(0, work);
    for (int k = 10; k < 30; ++k) {
        EXPECT_EQ(ends[k], ends[k - 1] + 1) << "frame " << k + 1 << " must not sleep";
    }
    // The next block takes a fresh reading and is paced normally again.
    const std::vector<int32_t> next = run_block(ends[29], std::vector<int32_t>(30, 1));
    EXPECT_EQ(next[0] - ends[29], 33);
}

TEST(SceneChange, SetsTheSceneAndMinusTen)
{
    GameState state;
    init_game_state(state);
    EXPECT_EQ(state.scene, SCENE_LOGO);
    EXPECT_EQ(state.scene_frame, -10);
    EXPECT_TRUE(state.run_flag);
    EXPECT_EQ(state.displayed_word.start, -1);
    EXPECT_EQ(state.board.cells[47], EMPTY_CELL);
    EXPECT_EQ(state.music, -1);
    change_scene(state, SCENE_DIFFICULTY);
    EXPECT_EQ(state.scene, SCENE_DIFFICULTY);
    EXPECT_EQ(state.scene_frame, -10);
}
