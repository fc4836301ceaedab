#include <gtest/gtest.h>

#include "shell/frame_loop.h"

namespace {

constexpr int32_t CLOCK_MASK = 0x7FFFFFFF;
constexpr int32_t CLOCK_LAST = CLOCK_MASK;  // the reading just before the count starts again at 0

int32_t clock_plus(int32_t reading, int32_t ms)
{
    return static_cast<int32_t>((static_cast<uint32_t>(reading) + static_cast<uint32_t>(ms)) & CLOCK_MASK);
}

struct Block {
    std::vector<int32_t> ends;   // the clock after each frame
    std::vector<int32_t> waits;  // what each frame slept for
};

// Runs one block of 30 frames against a clock that the test moves. work[k]
// is the time frame k + 1 takes itself.
Block run_block(int32_t start, const std::vector<int32_t>& work)
{
    Block block;
    int32_t now = start;
    const int32_t base = start;
    for (int32_t index = 1; index <= 30; ++index) {
        now = clock_plus(now, work[index - 1]);
        const int32_t wait = pacing_wait(index, base, now);
        block.waits.push_back(wait > 0 ? wait : 0);
        if (wait > 0) now = clock_plus(now, wait);
        block.ends.push_back(now);
    }
    return block;
}

}  // namespace

TEST(FramePacing, FramesOfABlockEndAt33_66_100AndTheBlockTakesOneSecond)
{
    const std::vector<int32_t> ends = run_block(5000, std::vector<int32_t>(30, 1)).ends;
    const int32_t expected[] = {33, 66, 100, 133, 166, 200};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(ends[k] - 5000, expected[k]) << "frame " << k + 1;
    EXPECT_EQ(ends[27] - 5000, 933);
    EXPECT_EQ(ends[29] - 5000, 1000);
}

// The clock counts from the system's start in 31 bits, so a player's run
// meets the wrap after 24.8 days of uptime: a block that straddles it, at any
// frame, keeps every frame's end and never sleeps longer than a frame.
TEST(FramePacing, BlocksAcrossTheClocksWrapArePacedLikeAnyOther)
{
    const int32_t starts[] = {CLOCK_LAST,       CLOCK_LAST - 1,   CLOCK_LAST - 32,  CLOCK_LAST - 33,
                              CLOCK_LAST - 40,  CLOCK_LAST - 500, CLOCK_LAST - 998, CLOCK_LAST - 999,
                              CLOCK_LAST - 1000, 0};
    for (const int32_t start : starts) {
        const Block block = run_block(start, std::vector<int32_t>(30, 1));
        for (int k = 0; k < 30; ++k) {
            const int32_t elapsed = clock_plus(block.ends[k], -start);
            EXPECT_EQ(elapsed, (k + 1) * 1000 / 30) << "block from " << start << ", frame " << k + 1;
            EXPECT_LE(block.waits[k], 34) << "block from " << start << ", frame " << k + 1;
        }
    }

    struct Reading {
        int32_t index, base, now, wait;
    };
    const Reading readings[] = {
        {1, CLOCK_LAST, 0, 32},            // 1 ms has passed, not -2^31 + 1
        {1, CLOCK_LAST - 40, 5, 33 - 46},  // late: no sleep
        {30, CLOCK_LAST - 999, 0, 0},      // the block's second is just over
        {30, CLOCK_LAST - 499, 0, 500},
        {2, CLOCK_LAST, CLOCK_LAST, 66},   // at the base itself
    };
    for (const Reading& r : readings) {
        EXPECT_EQ(pacing_wait(r.index, r.base, r.now), r.wait) << "frame " << r.index << " of a block from " << r.base
                                                              << ", clock " << r.now;
    }
}

TEST(FramePacing, AThreeSecondFrameAtPosition10LetsTheRestOfTheBlockRunWithoutSleeping)
{
    std::vector<int32_t> work(30, 1);
    work[9] = 3000;
    const std::vector<int32_t> ends = run_block(0, work).ends;
    for (int k = 10; k < 30; ++k) {
        EXPECT_EQ(ends[k], ends[k - 1] + 1) << "frame " << k + 1 << " must not sleep";
    }
    // The next block takes a fresh reading and is paced normally again.
    const std::vector<int32_t> next = run_block(ends[29], std::vector<int32_t>(30, 1)).ends;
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
