// 200,000 frames of seeded random input through the replay tool, in runs
// that CTest can spread over the cores. The trace is read as the tool writes
// it and checked frame by frame against the rules that hold on every frame;
// after every save the ranking file is looked at on disk.
//
// Meant for the sanitizer build, where a stray read or an overflow ends the
// run with a report; the Release build skips it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <sstream>

#include "shell/ranking.h"
#include "support/child_process.h"
#include "support/random_input.h"
#include "support/replay_run.h"
#include "support/trace_frame.h"

#if defined(__SANITIZE_ADDRESS__)
// Set in a sanitizer build: __SANITIZE_ADDRESS__ covers GCC and __has_feature(address_sanitizer)
// covers Clang. When it is not set, the soak test skips itself.
#define SOAK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_SANITIZED 1
#endif
#endif

namespace {

constexpr int SOAK_RUNS = 8;
constexpr int SOAK_FRAMES_PER_RUN = 25000;  // 8 x 25,000 = 200,000 frames
// Faults past this count are still counted but are not reported one by one.
constexpr int MAX_REPORTED_FAULTS = 25;

// Each of these scenes should appear in some frame of a run; any that never do are listed in the
// summary.
const std::set<int> SCENES = {SCENE_LOGO,       SCENE_TITLE, SCENE_DIFFICULTY,     SCENE_DEMO,      SCENE_RANKING,
                              SCENE_PLAY_SETUP, SCENE_PLAY,  SCENE_RANKING_RESULT, SCENE_NAME_ENTRY};

// Every change of scene the game makes, as (from, to).
const std::set<std::pair<int, int>> SCENE_CHANGES = {
    {SCENE_LOGO, SCENE_TITLE},        {SCENE_LOGO, SCENE_DIFFICULTY},      {SCENE_TITLE, SCENE_DEMO},
    {SCENE_TITLE, SCENE_DIFFICULTY},  {SCENE_DEMO, SCENE_RANKING},         {SCENE_DEMO, SCENE_DIFFICULTY},
    {SCENE_RANKING, SCENE_LOGO},      {SCENE_RANKING, SCENE_DIFFICULTY},   {SCENE_DIFFICULTY, SCENE_PLAY_SETUP},
    {SCENE_PLAY_SETUP, SCENE_PLAY},   {SCENE_PLAY, SCENE_NAME_ENTRY},      {SCENE_PLAY, SCENE_LOGO},
    {SCENE_NAME_ENTRY, SCENE_RANKING_RESULT}, {SCENE_RANKING_RESULT, SCENE_LOGO},
};

// The highest scene_frame a frame can leave in each timed scene.
int scene_frame_limit(const TraceFrame& f)
{
    // Name entry is timed only once all three letters are in, at letter_position 3. Before that,
    // and in untimed scenes, the limit 1 << 30 never trips. Play allows 180 frames in game over
    // and 30 otherwise.
    switch (f.scene) {
    case SCENE_LOGO: return 120;
    case SCENE_TITLE: return 241;
    case SCENE_DEMO: return 930;
    case SCENE_RANKING: return 180;
    case SCENE_RANKING_RESULT: return 180;
    case SCENE_PLAY_SETUP: return 1;
    case SCENE_PLAY: return f.sub_state == PLAY_GAME_OVER ? 180 : 30;
    case SCENE_NAME_ENTRY: return f.letter_position == 3 ? 30 : 1 << 30;
    default: return 1 << 30;
    }
}

// The number of frames between gravity steps drops by one for every 10 progress: 31 at progress 0,
// 21 at 100, 1 at 300. Past 310 it reaches 0 or less; progress 320 gives -20 / 10 + 1 = -1, which
// is why the caller clamps it to 1.
int gravity_interval(int progress)
{
    return (300 - progress) / 10 + 1;
}

// With every score at zero, any game score of zero or more reaches place 4, since a score equal to
// a place's score goes above it.
std::string zero_score_ranking()
{
    RankingTable table;
    set_default_ranking(table);
    for (RankingEntry& entry : table.entries) entry.score = 0;
    unsigned char bytes[RANKING_FILE_BYTES];
    encode_ranking(table, bytes);
    return std::string(reinterpret_cast<char*>(bytes), RANKING_FILE_BYTES);
}

// Counts gathered over a run for the summary line and the end checks. words counts frames where
// chain and score both rose while a new piece was falling.
struct SoakTally {
    int frames = 0;
    int games = 0;
    int name_entries = 0;
    int saves = 0;
    int words = 0;
    int max_progress = 0;
    std::set<int> scenes;
};

// Checks one frame against the one before it and the inputs held on it.
class FrameChecker {
public:
    // Keeps a reference to the plan, which must outlive the checker.
    FrameChecker(const std::string& dir, const RandomInputPlan& plan) : dir_(dir), plan_(plan) {}

    // The hold counters advance first so that pressed and stepping describe the inputs held on
    // this frame. tally runs before previous_ is replaced because it compares against the frame
    // before.
    void check(const TraceFrame& f)
    {
        // Trace frames beyond the plan hold no input.
        if (f.frame >= 0 && f.frame < static_cast<int>(plan_.down.size())) {
            hold_.advance(plan_.down[static_cast<size_t>(f.frame)]);
        }
        check_alone(f);
        if (has_previous_) check_against(previous_, f);
        tally(f);
        previous_ = f;
        has_previous_ = true;
    }

    const SoakTally& tally() const { return tally_; }
    int faults() const { return faults_; }

private:
    template <typename... Parts>
    void fault(const TraceFrame& f, const Parts&... parts)
    {
        ++faults_;
        if (faults_ > MAX_REPORTED_FAULTS) return;
        std::ostringstream text;
        text << "frame " << f.frame << " (scene " << f.scene << ", scene_frame " << f.scene_frame << "): ";
        (text << ... << parts);
        ADD_FAILURE() << text.str();
    }

    // Each action comes either from its keyboard key or from its pad counterpart.
    bool either_pressed(RandomInput key, RandomInput pad) const { return hold_.pressed(key) || hold_.pressed(pad); }
    bool either_stepping(RandomInput key, RandomInput pad) const { return hold_.stepping(key) || hold_.stepping(pad); }

    void check_alone(const TraceFrame& f)
    {
        // Frame numbers must follow each other with no gap or repeat.
        if (has_previous_ && f.frame != previous_.frame + 1) fault(f, "follows frame ", previous_.frame);
        if (!SCENES.count(f.scene)) fault(f, "no such scene");
        if (!f.run_flag) fault(f, "run_flag cleared without Escape");
        for (int cell : f.board) {
            // Cells range from EMPTY_CELL up to one below LETTER_COUNT.
            if (cell < EMPTY_CELL || cell >= LETTER_COUNT) fault(f, "board cell ", cell);
        }
        for (int cell : f.piece) {
            if (cell < EMPTY_CELL || cell >= LETTER_COUNT) fault(f, "piece cell ", cell);
        }
        if (f.scene_frame > scene_frame_limit(f)) fault(f, "scene_frame past the scene's limit ", scene_frame_limit(f));
        // Name entry cycles through 49 symbols, 0 to 48.
        if (f.symbol_index < 0 || f.symbol_index > 48) fault(f, "symbol_index ", f.symbol_index);
        if (f.letter_position < 0 || f.letter_position > 3) fault(f, "letter_position ", f.letter_position);
        if (f.difficulty < 0 || f.difficulty > 2) fault(f, "difficulty ", f.difficulty);
        // Any console text counts as a fault, since the run links in the real dictionary.
        if (f.console_length != 0) fault(f, "console text with the real dictionary");
    }

    void check_against(const TraceFrame& p, const TraceFrame& f)
    {
        // A scene may change only along a pair listed in SCENE_CHANGES.
        if (p.scene != f.scene && !SCENE_CHANGES.count({p.scene, f.scene})) {
            fault(f, "change of scene from ", p.scene);
        }
        const bool confirm = either_pressed(IN_SPACE, IN_PAD_BUTTON_1);
        // Reaching the difficulty menu from any other scene needs a confirm press on that same
        // frame.
        if (f.scene == SCENE_DIFFICULTY && p.scene != SCENE_DIFFICULTY && !confirm) {
            fault(f, "difficulty menu without a confirm press");
        }
        if (p.scene == SCENE_PLAY) check_play(p, f);
        if (p.scene == SCENE_DIFFICULTY) check_difficulty_menu(p, f);
        if (p.scene == SCENE_NAME_ENTRY) check_name_entry(p, f);
        if (p.scene == SCENE_PLAY && f.scene == SCENE_NAME_ENTRY) {
            // Going from play to name entry needs a rank on the table and an entry score equal to
            // the game's score.
            if (f.rank_position < 0 || f.rank_position >= RANKING_SIZE) fault(f, "name entry for rank ", f.rank_position);
            if (f.entry_score != f.score) fault(f, "new entry score ", f.entry_score, " for a game of ", f.score);
        }
        // A rank_position of -1 marks an unranked game; only such a game may go from play straight
        // to the logo.
        if (p.scene == SCENE_PLAY && f.scene == SCENE_LOGO && f.rank_position != -1) {
            fault(f, "a ranked game (", f.rank_position, ") went to the logo");
        }
    }

    // The play rules as they show in the trace: what only the landing step
    // may do, what only a press may do, and the counters' ranges.
    void check_play(const TraceFrame& p, const TraceFrame& f)
    {
        // A landing step is the frame after fall_frames reached 30. Only a landing step may spawn
        // a piece, raise the chain or raise progress.
        const bool landing_step = p.fall_frames == 30;
        if (f.fall_frames < 0 || f.fall_frames > 30) fault(f, "fall_frames ", f.fall_frames);
        // fall_frames either resets to 0 or counts up by one. So 5 to 6 or 5 to 0 passes, while 5
        // to 7 is a fault.
        if (f.fall_frames != 0 && f.fall_frames != p.fall_frames + 1) {
            fault(f, "fall_frames from ", p.fall_frames, " to ", f.fall_frames);
        }
        // gravity_counter stays below the interval and, like fall_frames, either resets or counts
        // up by one.
        const int interval = std::max(gravity_interval(f.progress), 1);
        if (f.gravity_counter < 0 || f.gravity_counter >= interval) {
            fault(f, "gravity_counter ", f.gravity_counter, " at interval ", interval);
        }
        if (f.gravity_counter != 0 && f.gravity_counter != p.gravity_counter + 1) {
            fault(f, "gravity_counter from ", p.gravity_counter, " to ", f.gravity_counter);
        }
        if (f.scene != SCENE_PLAY) return;  // the game-over exit: the record is the game's last

        if (f.score < p.score) fault(f, "score fell from ", p.score, " to ", f.score);
        if (f.progress < p.progress) fault(f, "progress fell from ", p.progress, " to ", f.progress);
        // play_time grows by one only between two PLAY_ACTIVE frames and otherwise stays where it
        // is.
        const int play_time_step = p.sub_state == PLAY_ACTIVE && f.sub_state == PLAY_ACTIVE ? 1 : 0;
        if (f.play_time != p.play_time + play_time_step) fault(f, "play_time from ", p.play_time, " to ", f.play_time);
        if (p.state == PIECE_NONE && f.state == PIECE_FALLING && !landing_step) fault(f, "a spawn between landing steps");
        if (f.chain > p.chain && !landing_step) fault(f, "chain rose between landing steps");
        if (f.progress > p.progress && !landing_step) fault(f, "progress rose between landing steps");

        const bool active = p.sub_state == PLAY_ACTIVE;
        const bool left = active && either_pressed(IN_LEFT, IN_PAD_LEFT);
        const bool right = active && either_pressed(IN_RIGHT, IN_PAD_RIGHT);
        const bool down = active && either_pressed(IN_DOWN, IN_PAD_DOWN);
        // While a piece is out, its column moves by at most one, and only towards a held Left or
        // Right.
        if (p.state != PIECE_NONE) {
            const int moved = f.column - p.column;
            const bool allowed = moved == 0 || (moved == -1 && left) || (moved == 1 && right);
            if (!allowed) fault(f, "column moved by ", moved, " (left ", left, ", right ", right, ")");
        }
        if (p.state != PIECE_NONE && f.state != PIECE_NONE) {
            const int fell = f.row - p.row;
            // The row never rises. It drops by at most one row, or by two with Down held.
            if (fell < 0 || fell > 1 + (down ? 1 : 0)) fault(f, "row moved by ", fell, " (down ", down, ")");
        }
        // The timed tick comes when the previous active frame's scene_frame reached 30, and it
        // adds difficulty + 1 points, e.g. 3 at difficulty 2. Outside landing steps and drops it
        // is the only score change allowed.
        const bool tick = p.sub_state == PLAY_ACTIVE && f.sub_state == PLAY_ACTIVE && p.scene_frame == 30;
        if (!landing_step && !down) {
            const int expected = p.score + (tick ? f.difficulty + 1 : 0);
            if (f.score != expected) fault(f, "score ", f.score, " without a landing step or a drop; expected ", expected);
        }
        // Outside the active sub-state the score may not change at all.
        if (!active && f.score != p.score) fault(f, "score changed outside the playing sub-state");
    }

    // Moves once per press of Up or Down; holding moves nothing more.
    void check_difficulty_menu(const TraceFrame& p, const TraceFrame& f)
    {
        // On the menu's first frame, marked by a negative scene_frame, the cursor starts at 0. Up
        // and Down both apply, clamped to 0..2, so from 1 with both pressed the cursor goes to 0
        // and then back to 1.
        int expected = p.scene_frame < 0 ? 0 : p.difficulty;
        if (either_pressed(IN_UP, IN_PAD_UP) && expected > 0) --expected;
        if (either_pressed(IN_DOWN, IN_PAD_DOWN) && expected < 2) ++expected;
        if (f.difficulty != expected) fault(f, "difficulty ", f.difficulty, ", expected ", expected);
        const bool chose = f.scene == SCENE_PLAY_SETUP;
        // A level is chosen on exactly the frames that have a confirm press.
        if (chose != either_pressed(IN_SPACE, IN_PAD_BUTTON_1)) fault(f, "a level chosen ", chose, " against the presses");
    }

    // Left and Right step on a press and from the 12th frame of a hold on;
    // Space confirms and the second pad button steps back, on presses only.
    void check_name_entry(const TraceFrame& p, const TraceFrame& f)
    {
        // A negative scene_frame marks the first name-entry frame, which starts at symbol 0 and
        // letter 0.
        const bool entry = p.scene_frame < 0;
        int symbol = entry ? 0 : p.symbol_index;
        int letter = entry ? 0 : p.letter_position;
        if (letter < 3) {
            // Left from 0 wraps to 48, and Right from 48 wraps to 0.
            if (either_stepping(IN_LEFT, IN_PAD_LEFT)) symbol = symbol == 0 ? 48 : symbol - 1;
            if (either_stepping(IN_RIGHT, IN_PAD_RIGHT)) symbol = symbol == 48 ? 0 : symbol + 1;
            if (either_pressed(IN_SPACE, IN_PAD_BUTTON_1)) ++letter;
            // The step back applies after the confirm. With both pressed at letter 0, the letter
            // goes to 1 and back to 0, and a confirm that reaches 3 is never undone.
            if ((letter == 1 || letter == 2) && hold_.pressed(IN_PAD_BUTTON_2)) --letter;
        }
        if (f.symbol_index != symbol) fault(f, "symbol_index ", f.symbol_index, ", expected ", symbol);
        if (f.letter_position != letter) fault(f, "letter_position ", f.letter_position, ", expected ", letter);
        // The name entry that ends in the ranking result is the point where the save must be on
        // disk.
        if (f.scene == SCENE_RANKING_RESULT) check_saved_file(f);
    }

    // The save is a whole 120-byte file holding the new entry at its place.
    // The tool runs a few frames ahead of this reader, never a whole game.
    void check_saved_file(const TraceFrame& f)
    {
        ++tally_.saves;
        struct stat info {};
        // stat comes first, to tell a missing or non-regular file apart from one of the wrong
        // size.
        if (stat((dir_ + "/savedata").c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            fault(f, "no savedata after the save");
            return;
        }
        if (info.st_size != RANKING_FILE_BYTES) {
            fault(f, "savedata holds ", info.st_size, " bytes after the save");
            return;
        }
        const std::string bytes = read_file(dir_ + "/savedata");
        // The size is checked again on the bytes actually read, since the tool keeps running while
        // this reads, and the rank must be a valid index into the table.
        if (bytes.size() != static_cast<size_t>(RANKING_FILE_BYTES) || f.rank_position < 0 || f.rank_position >= RANKING_SIZE) return;
        RankingTable table;
        decode_ranking(reinterpret_cast<const unsigned char*>(bytes.data()), table);
        const RankingEntry& saved = table.entries[f.rank_position];
        // The saved place must hold the new entry's score, play time and progress.
        if (saved.score != f.entry_score || saved.play_time != f.entry_play_time || saved.progress != f.entry_progress) {
            fault(f, "savedata entry ", f.rank_position, " holds ", saved.score, "/", saved.play_time, "/",
                  saved.progress, ", not the new entry");
        }
    }

    void tally(const TraceFrame& f)
    {
        ++tally_.frames;
        tally_.scenes.insert(f.scene);
        // A game counts when play follows play setup, and a name entry counts when it follows
        // play.
        if (f.scene == SCENE_PLAY && has_previous_ && previous_.scene == SCENE_PLAY_SETUP) ++tally_.games;
        if (f.scene == SCENE_NAME_ENTRY && has_previous_ && previous_.scene == SCENE_PLAY) ++tally_.name_entries;
        if (f.scene == SCENE_PLAY && has_previous_ && f.chain > previous_.chain && f.score > previous_.score &&
            f.state == PIECE_FALLING) {
            ++tally_.words;
        }
        tally_.max_progress = std::max(tally_.max_progress, f.progress);
    }

    std::string dir_;
    const RandomInputPlan& plan_;
    RandomHoldCounters hold_;
    TraceFrame previous_;
    bool has_previous_ = false;
    SoakTally tally_;
    int faults_ = 0;
};

// Parameterized by run index 0 to SOAK_RUNS - 1, so CTest can schedule the runs as separate tests.
class Soak : public testing::TestWithParam<int> {};

TEST_P(Soak, RandomInputKeepsEveryFrameWithinTheRules)
{
#ifndef SOAK_SANITIZED
    GTEST_SKIP() << "the soak runs in the sanitizer build";
#endif
    const int run = GetParam();
    // Seeds 7001 to 7008 make each run repeatable on its own.
    const uint32_t seed = 7001u + static_cast<uint32_t>(run);
    const std::string dir = make_run_folder("soak-" + std::to_string(run));
    link_game_files(dir, true, true);
    // Every other run starts from a table of zero scores, so that every game
    // ends in a name entry; the others keep the defaults, which the harder
    // levels' starting scores beat.
    if (run % 2 == 0) write_file(dir + "/savedata", zero_score_ranking());

    // The plan holds both the script that the tool reads and the per-frame inputs that the checker
    // replays.
    const RandomInputPlan plan = make_random_input(seed, SOAK_FRAMES_PER_RUN, 8);
    write_file(dir + "/input.txt", plan.script);

    ChildOptions options;
    options.capture_stdout = true;
    options.stderr_path = dir + "/errors.txt";
    const auto started = std::chrono::steady_clock::now();
    // The trace goes to the tool's standard output, which is captured and read line by line while
    // the tool runs. Standard error goes to a file so that sanitizer reports can be searched
    // afterwards.
    Child tool = start_child({ORVALIS_REPLAY_PATH, "--dir", dir, "--frames", std::to_string(SOAK_FRAMES_PER_RUN),
                              "--seed", std::to_string(seed), "--pad", "--input", dir + "/input.txt", "--trace",
                              "/dev/stdout"},
                             options);
    ASSERT_GT(tool.pid, 0);

    FrameChecker checker(dir, plan);
    for (std::string line; read_child_line(tool, line);) {
        if (line.empty()) continue;
        // Parsing without exceptions marks bad JSON as discarded, which ends the reading loop with
        // one failure.
        const nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
        if (parsed.is_discarded()) {
            ADD_FAILURE() << "not a trace line: " << line.substr(0, 200);
            break;
        }
        checker.check(trace_frame_from_json(parsed));
    }
    // After the loop, wait_child collects the exit status.
    const ChildEnd end = wait_child(tool);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const std::string errors = read_file(dir + "/errors.txt");

    EXPECT_TRUE(end.exited && end.exit_code == 0) << "exit " << end.exit_code << ", signal " << end.signal << "\n"
                                                  << errors.substr(0, 4000);
    // A sanitizer report in standard error fails the run even when the tool exits with 0.
    for (const char* report : {"AddressSanitizer", "runtime error", "LeakSanitizer", "UndefinedBehaviorSanitizer"}) {
        EXPECT_EQ(errors.find(report), std::string::npos) << errors.substr(0, 4000);
    }
    const SoakTally& tally = checker.tally();
    // Every planned frame must have been traced and checked.
    EXPECT_EQ(tally.frames, SOAK_FRAMES_PER_RUN);
    EXPECT_EQ(checker.faults(), 0) << "faults beyond the first " << MAX_REPORTED_FAULTS << " are not listed";
    // The save file must still be whole at the end.
    EXPECT_EQ(read_file(dir + "/savedata").size(), static_cast<size_t>(RANKING_FILE_BYTES));
    EXPECT_GE(tally.games, 1) << "the random input never started a game";
    // In the zero-score runs a game ranks once it ends. At least one name entry is required only
    // when two or more games started.
    if (run % 2 == 0 && tally.games >= 2) {
        EXPECT_GE(tally.name_entries, 1);
    }

    std::string missing;
    for (int scene : SCENES) {
        if (!tally.scenes.count(scene)) missing += " " + std::to_string(scene);
    }
    // The summary line reports speed and coverage, including any scenes that no frame reached.
    std::printf("soak run %d: %d frames in %.1f s (%.2f ms a frame), %d input lines, %d games, %d words, "
                "%d name entries, %d saves, highest progress %d, scenes not seen:%s\n",
                run, tally.frames, seconds, seconds * 1000.0 / std::max(tally.frames, 1), plan.lines, tally.games,
                tally.words, tally.name_entries, tally.saves, tally.max_progress, missing.empty() ? " none" : missing.c_str());
}

// Creates SOAK_RUNS instances, numbered 0 to 7.
INSTANTIATE_TEST_SUITE_P(Runs, Soak, testing::Range(0, SOAK_RUNS));

}  // namespace
