/*
 * Unit tests for the play rules: each test builds a GameState by hand, advances it frame by frame
 * with chosen keys held, and checks placement, board, score, progress and the sounds each frame
 * played. A fixture dictionary is swapped in per test, so whether a landing finds a word depends
 * only on the rows given. Counts such as 31 frames per step follow from the gravity and landing
 * intervals that the first tests pin down.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/play_rules.h"
#include "core/word_search.h"
#include "core_fixture.h"

namespace {

// Paths in the form sounds_played reports them; frame() results are compared against these
// strings.
const std::string MOVE = "Assets\\Voice\\20_0.wav";
const std::string ERASE = "Assets\\Voice\\20_1.wav";
const std::string ROTATE = "Assets\\Voice\\20_2.wav";
const std::string DROP = "Assets\\Voice\\20_4.wav";
const std::string LOCK = "Assets\\Voice\\20_5.wav";
const std::string GAME_OVER_VOICE = "Assets\\Voice\\100_2.wav";

// Finds the letter index by the first code unit of each LETTER_TABLE entry; an unknown character
// fails the test but returns EMPTY_CELL so the test can keep going.
int32_t letter(char16_t c)
{
    for (int i = 0; i < LETTER_COUNT; ++i)
        if (LETTER_TABLE[i][0] == c) return i;
    ADD_FAILURE() << "not a game letter";
    return EMPTY_CELL;
}

// A GameState in play, driven one frame at a time with the keys held down
// in that frame; the hold counters count as the shell's do.
class Rules : public PlatformTest {
protected:
    // Starts every test from an empty board, no piece, active play in word mode and an empty
    // dictionary, so no landing finds a word unless a test supplies one.
    void SetUp() override
    {
        PlatformTest::SetUp();
        state_ = std::make_unique<GameState>();
        GameState& s = *state_;
        for (int32_t& c : s.board.cells) c = EMPTY_CELL;
        for (int32_t& c : s.piece.cells) c = EMPTY_CELL;
        s.placement = PiecePlacement{0, 0, 0, PIECE_NONE};
        s.play = PlayRecord{PLAY_ACTIVE, 0, 0, 0, 0, MODE_WORD, MUSIC_NORMAL};
        s.search_cursor = SearchCursor{3, 0};
        clear_word_match(s.displayed_word);
        s.move_sound = load_sound(u"Assets\\Voice\\20_0.wav", 3, -1);
        s.erase_sound = load_sound(u"Assets\\Voice\\20_1.wav", 3, -1);
        s.rotate_sound = load_sound(u"Assets\\Voice\\20_2.wav", 3, -1);
        s.drop_sound = load_sound(u"Assets\\Voice\\20_4.wav", 3, -1);
        s.lock_sound = load_sound(u"Assets\\Voice\\20_5.wav", 3, -1);
        s.announce_voice = load_sound(u"Assets\\Voice\\100_2.wav", 3, -1);
        // Only the announce voice is asserted, since the game-over test expects it to play.
        ASSERT_GE(s.announce_voice, 0);
        use_dictionary({});
    }

    // Replaces the fixture dictionary and hands its connection to the state; dictionary_ must stay
    // alive as long as the state uses that connection.
    void use_dictionary(const DictionaryRows& rows)
    {
        dictionary_ = std::make_unique<FixtureDictionary>(rows);
        state_->dictionary_connection = dictionary_->connection;
    }

    GameState& s() { return *state_; }

    // One frame of play; returns the sounds it played.
    std::vector<std::string> frame(std::initializer_list<int> keys_down = {})
    {
        // Keys in the set count up from their previous value and all others drop to 0, so a key's
        // first frame has counter 1 and holding it for five frames gives 1 to 5, the way the tests
        // tell a press from a hold.
        const std::set<int> down(keys_down);
        for (int code = 0; code < KEY_CODE_COUNT; ++code)
            s().hold.key_counters[code] = down.count(code) ? s().hold.key_counters[code] + 1 : 0;
        start_new_frame();
        apply_play_rules(s());
        // frames_ is bumped before the sounds are read, so a test reading frames_ after frame()
        // gets this frame's 1-based number.
        ++frames_;
        return sounds_played();
    }

    // A piece of the given letters on grid elements, at rest where placed.
    void place_piece(std::initializer_list<std::pair<int, char16_t>> blocks, int32_t column, int32_t row,
                     int32_t piece_state)
    {
        // Clears the whole piece first, so only the listed elements hold letters.
        for (int32_t& c : s().piece.cells) c = EMPTY_CELL;
        for (auto [element, c] : blocks) s().piece.cells[element] = letter(c);
        s().placement = PiecePlacement{column, row, 0, piece_state};
    }
    void place_line(int32_t column, int32_t row, int32_t piece_state = PIECE_FALLING)
    {
        // Elements 8 to 11 form one row of four; the test at row 3 below calls that board row 5,
        // two rows down from the placement row.
        place_piece({{8, u'か'}, {9, u'か'}, {10, u'か'}, {11, u'か'}}, column, row, piece_state);
    }
    // Row-major cell reference, so tests can both read and seed the board.
    int32_t& board(int row, int column) { return s().board.cells[row * BOARD_COLUMNS + column]; }

    // Never reset within a test, so recorded frame numbers count from the test's first frame.
    int frames_ = 0;

private:
    std::unique_ptr<GameState> state_;
    std::unique_ptr<FixtureDictionary> dictionary_;
};

TEST_F(Rules, GravityStepsAtTheIntervalThatProgressSets)
{
    struct Case {
        int32_t progress;
        int frames;
    };
    // The interval falls by one frame for each ten progress (1 to 10 give 30, 11 gives 29, 281 and
    // 290 give 2) and stays at 1 from 291; progress 0 takes one frame more.
    const Case cases[] = {{0, 31},  {1, 30},  {10, 30}, {11, 29}, {100, 21}, {200, 11},
                          {281, 2}, {290, 2}, {291, 1}, {309, 1}, {310, 1},  {400, 1}};
    for (const Case& c : cases) {
        place_line(1, 0);
        s().play.progress = c.progress;
        // Reset per case so each count starts from zero; the loop cap of 40 keeps a stuck piece
        // from hanging the test.
        s().gravity_counter = 0;
        int frames = 0;
        while (s().placement.row == 0 && frames < 40) {
            frame();
            ++frames;
        }
        EXPECT_EQ(frames, c.frames) << "progress " << c.progress;
        EXPECT_EQ(s().gravity_counter, 0);
    }
}

TEST_F(Rules, LandingStepComesOnThe31stFrameAndSpawnsAPieceOfRandomShapeAndLetters)
{
    s().play.sub_state = PLAY_READY;  // the count runs outside play too, but nothing spawns
    for (int i = 0; i < 31; ++i) frame();
    EXPECT_EQ(s().placement.state, PIECE_NONE);
    // After 31 frames the count is back at 0, so the active phase below spawns on exactly its 31st
    // frame.
    EXPECT_EQ(s().fall_frames, 0);

    s().play.sub_state = PLAY_ACTIVE;
    s().play.chain = 3;
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(s().placement.state, PIECE_NONE) << "not before the 31st frame";
    frame();
    ASSERT_EQ(s().placement.state, PIECE_FALLING);
    EXPECT_EQ(s().placement.column, 1);
    EXPECT_EQ(s().placement.row, -2) << "spawned at -3; this frame's gravity step moved it untested";
    EXPECT_EQ(s().play.progress, 1);
    EXPECT_EQ(s().play.chain, 0);
    // The shape is drawn first, then one letter per block in table order.
    std::mt19937 generator(TEST_SEED);
    // Multiply-shift maps a 32-bit draw to 0..n inclusive; for n = 6 a draw of 2^31 gives (2^31 *
    // 7) >> 32 = 3.
    auto draw = [&generator](int n) { return static_cast<int>((static_cast<uint64_t>(generator()) * (n + 1)) >> 32); };
    const int shape = draw(6);
    EXPECT_EQ(s().placement.shape, shape);
    // Holds only if the rules draw shape then letters, in SHAPE_BLOCKS order, from a generator in
    // the same state as this one.
    for (int element : SHAPE_BLOCKS[shape]) EXPECT_EQ(s().piece.cells[element], draw(45));
}

TEST_F(Rules, FromProgress291ALandedPieceWaits30FramesForItsSearch)
{
    // Progress 291 gives a gravity step every frame, so landing comes after two moves and one
    // blocked step.
    s().play.progress = 291;
    place_line(1, 3);  // board row 5; the bottom row is two steps below
    int landed_at = -1;
    int locked_at = -1;
    std::vector<std::string> lock_frame_sounds;
    for (int i = 0; i < 60 && locked_at < 0; ++i) {
        const std::vector<std::string> sounds = frame();
        if (landed_at < 0 && s().placement.state == PIECE_LANDED) landed_at = frames_;
        if (s().placement.state == PIECE_NONE) {
            locked_at = frames_;
            lock_frame_sounds = sounds;
        }
    }
    EXPECT_EQ(landed_at, 3) << "one row per frame, then blocked";
    EXPECT_EQ(locked_at - landed_at, 30);
    EXPECT_EQ(lock_frame_sounds, std::vector<std::string>{LOCK});
    EXPECT_EQ(s().play.progress, 292) << "a lock without a word";
    EXPECT_EQ(board(7, 1), letter(u'か'));
}

TEST_F(Rules, APressActsOnceAHoldDoesNotRepeat)
{
    place_line(1, 2);
    s().difficulty = 2;
    EXPECT_EQ(frame({KEY_LEFT}), std::vector<std::string>{MOVE});
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(frame({KEY_LEFT}).empty());
    EXPECT_EQ(s().placement.column, 0);
    EXPECT_TRUE(frame({KEY_LEFT}).empty()) << "column 0: blocked, no sound";
    // An empty frame releases every key, so the next KEY_DOWN counts as a fresh press.
    frame();

    EXPECT_EQ(frame({KEY_DOWN}), std::vector<std::string>{DROP});
    EXPECT_EQ(s().placement.row, 3);
    EXPECT_EQ(s().play.score, 3) << "difficulty + 1 per soft-drop step";
    frame({KEY_DOWN});
    EXPECT_EQ(s().placement.row, 3) << "held, not pressed";

    frame();
    place_line(1, 5, PIECE_FALLING);
    EXPECT_TRUE(frame({KEY_DOWN}).empty()) << "blocked below: nothing, no score";
    frame();
    // Row 4 puts the line on board row 6 with row 7 free, which isolates the landed state as the
    // reason nothing drops.
    place_line(1, 4, PIECE_LANDED);  // landed, though a row is free below
    EXPECT_TRUE(frame({KEY_DOWN}).empty()) << "no soft drop on a landed piece";
    EXPECT_EQ(s().placement.row, 4);
    EXPECT_EQ(s().play.score, 3);

    EXPECT_EQ(frame({KEY_C}), std::vector<std::string>{ROTATE});
    EXPECT_EQ(s().play.mode, MODE_BLOCK);
    frame();
    frame({KEY_C});
    EXPECT_EQ(s().play.mode, MODE_WORD);
}

TEST_F(Rules, LeftAndRightInOneFrameBothMoveAndTheFreePieceEndsWhereItStarted)
{
    place_line(1, 2);
    // Both keys are fresh presses in one frame, each moving and sounding once, for a net column
    // change of zero.
    EXPECT_EQ(frame({KEY_LEFT, KEY_RIGHT}), (std::vector<std::string>{MOVE, MOVE}));
    EXPECT_EQ(s().placement.column, 1);
}

TEST_F(Rules, APieceThatYieldsTwoWordsScores50Then100AndLocksOnItsLastBlock)
{
    use_dictionary({{"かき", "柿"}, {"あい", "愛"}});
    // かきく across row 7 with あ above き; the board's い beside あ.
    place_piece({{8, u'か'}, {9, u'き'}, {10, u'く'}, {5, u'あ'}}, 1, 5, PIECE_FALLING);
    // The piece puts あ at row 6, column 2, so this い beside it completes あい.
    board(6, 3) = letter(u'い');

    struct Event {
        int frame;
        int32_t score, progress;
        std::vector<std::string> sounds;
        bool operator==(const Event&) const = default;
    };
    std::vector<Event> events;
    for (int i = 0; i < 130 && s().placement.state != PIECE_NONE; ++i) {
        const int32_t score = s().play.score;
        const int32_t progress = s().play.progress;
        std::vector<std::string> sounds = frame();
        // Only frames that changed score or progress are recorded; the steps come 31 frames apart
        // at 62, 93 and 124.
        if (score != s().play.score || progress != s().play.progress)
            events.push_back({frames_, s().play.score, s().play.progress, sounds});
    }
    // The second word at chain 2 adds 100 score and 2 progress, twice the first word's 50 and 1.
    const std::vector<Event> expected = {
        {62, 50, 1, {ERASE}},    // かき at the first landing step
        {93, 150, 3, {ERASE}},   // あい with the board's い at the next, chain 2
        {124, 150, 4, {LOCK}},   // く alone: no word, the piece locks
    };
    EXPECT_EQ(events, expected);
    EXPECT_EQ(s().placement.state, PIECE_NONE);
    EXPECT_EQ(board(7, 3), letter(u'く'));
    // The board's い went with the word あい.
    EXPECT_EQ(board(6, 3), EMPTY_CELL);
    EXPECT_EQ(s().displayed_word.length, 0) << "the last walk found nothing";
}

TEST_F(Rules, ThreeFullRowsClearInOneStepScoring60AndAddingSixProgress)
{
    for (int row = 5; row < 8; ++row)
        for (int column = 0; column < BOARD_COLUMNS; ++column) board(row, column) = letter(u'ね');
    board(4, 0) = letter(u'を');
    s().play.mode = MODE_BLOCK;
    // With the count at 30 the next frame is a step: rows clear and, with no piece, one spawns in
    // the same frame.
    s().fall_frames = 30;
    EXPECT_EQ(frame(), (std::vector<std::string>{ERASE, ERASE, ERASE}));
    EXPECT_EQ(s().play.score, 60);
    EXPECT_EQ(s().play.progress, 7) << "1 + 2 + 3 for the rows, 1 for the spawn";
    EXPECT_EQ(s().play.chain, 0) << "reset by the spawn";
    // The three cleared rows drop the を above them three rows to the bottom.
    EXPECT_EQ(board(7, 0), letter(u'を'));
    for (int row = 0; row < 7; ++row)
        for (int column = 0; column < BOARD_COLUMNS; ++column) EXPECT_EQ(board(row, column), EMPTY_CELL);
    EXPECT_EQ(s().placement.state, PIECE_FALLING);
}

TEST_F(Rules, AWordOfThePiecesLastBlocksReleasesItSilentlyAndTheNextSpawns31FramesLater)
{
    use_dictionary({{"あいうえ", "x"}});
    place_piece({{8, u'あ'}, {9, u'い'}, {10, u'う'}, {11, u'え'}}, 1, 5, PIECE_LANDED);
    s().fall_frames = 30;
    EXPECT_EQ(frame(), std::vector<std::string>{ERASE}) << "no lock sound";
    EXPECT_EQ(s().placement.state, PIECE_NONE);
    EXPECT_EQ(s().play.progress, 1) << "the word's chain only, no lock progress";
    EXPECT_EQ(s().play.score, 50);
    EXPECT_EQ(to_utf8(s().displayed_word.key_reading), "あいうえ");
    // Release restarts the count, so 30 frames pass without a piece and the 31st spawns.
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(s().placement.state, PIECE_NONE);
    frame();
    EXPECT_EQ(s().placement.state, PIECE_FALLING);
    EXPECT_EQ(s().displayed_word.length, 0) << "emptied by the spawn";
}

TEST_F(Rules, ABlockInRowZeroEndsTheGameAtTheSpawnOnlyInColumnsOneToFour)
{
    for (int column = 0; column < BOARD_COLUMNS; ++column) {
        for (int32_t& c : s().board.cells) c = EMPTY_CELL;
        for (int32_t& c : s().piece.cells) c = EMPTY_CELL;
        s().placement = PiecePlacement{0, 0, 0, PIECE_NONE};
        s().play.sub_state = PLAY_ACTIVE;
        // A nonzero scene_frame shows that game over resets it to 0.
        s().scene_frame = 77;
        s().fall_frames = 30;
        board(0, column) = letter(u'ん');
        const std::vector<std::string> sounds = frame();
        // Only a block in columns 1 to 4 of row 0 ends the game at the spawn; elsewhere the spawn
        // proceeds silently.
        const bool ends = column >= 1 && column <= 4;
        EXPECT_EQ(s().play.sub_state, ends ? PLAY_GAME_OVER : PLAY_ACTIVE) << "column " << column;
        if (ends) {
            EXPECT_EQ(sounds, std::vector<std::string>{GAME_OVER_VOICE});
            EXPECT_EQ(s().scene_frame, 0);
            EXPECT_EQ(s().placement.state, PIECE_NONE);
            EXPECT_TRUE(frame({KEY_LEFT}).empty()) << "inputs stop with the game";
        } else {
            EXPECT_EQ(s().placement.state, PIECE_FALLING) << "column " << column;
            EXPECT_TRUE(sounds.empty());
        }
    }
}

}  // namespace
