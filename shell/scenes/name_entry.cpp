/*
 * Runs the name-entry screen that follows a game whose score places in the ranking. The entry
 * frame loads the background and sounds, puts the cursor on the first slot and the first symbol,
 * and starts the music. Every later frame draws first: draw_name_entry_screen writes the symbol
 * under the cursor into the current slot of a copy of new_entry, and that copy is stored back.
 * Input then runs: Left and Right move symbol_index, confirm advances letter_position, and back
 * moves it down. Once every slot is confirmed and FINISHED_FRAMES have passed, the entry is
 * inserted at rank_position, saved, and the ranking result scene is entered.
 */
#include "shell/scenes/name_entry.h"

#include "platform/platform.h"
#include "shell/palette.h"
#include "shell/play_screen.h"
#include "shell/ranking.h"
#include "shell/ranking_screen.h"
#include "shell/scenes/scenes.h"

const char16_t NAME_ALPHABET[NAME_ALPHABET_SIZE][2] = {
    u"あ", u"い", u"う", u"え", u"お", u"か", u"き", u"く", u"け", u"こ",
    u"さ", u"し", u"す", u"せ", u"そ", u"た", u"ち", u"つ", u"て", u"と",
    u"な", u"に", u"ぬ", u"ね", u"の", u"は", u"ひ", u"ふ", u"へ", u"ほ",
    u"ま", u"み", u"む", u"め", u"も", u"や", u"ゆ", u"よ", u"ら", u"り",
    u"る", u"れ", u"ろ", u"わ", u"を", u"ん", u"！", u"？", u"\u3000",
};

namespace {

// The finished name stays on screen this many frames before it is saved.
constexpr int32_t FINISHED_FRAMES = 30;

// offset is added to the cursor's symbol index; x is where that symbol is drawn.
struct NeighbourSymbol {
    int8_t offset;
    int16_t x;
};

// The symbols either side of the cursor, in the order they are drawn.
const NeighbourSymbol NEIGHBOURS[] = {{1, 560}, {2, 640}, {-2, 20}, {-1, 100}};

// Corrects only one pass past either end, which covers the ±2 offsets and ±1 steps; for example,
// index 0 with offset -2 gives 47, "？".
int32_t wrap_symbol(int32_t index)
{
    if (index < 0) return index + NAME_ALPHABET_SIZE;
    if (index >= NAME_ALPHABET_SIZE) return index - NAME_ALPHABET_SIZE;
    return index;
}

// draw_text uses the font last set, so each size change sets all three parts again.
void set_font(int size)
{
    set_text_font_face(GAME_FONT_FACE, -1);
    set_text_font_size(size);
    set_text_font_style(34);
}

void draw_region(int x, int y, int source_x, int source_y, int width, int height, int32_t sheet)
{
    draw_image_region(x, y, source_x, source_y, width, height, sheet, 1, 0, 0);
}

// Draws only the first unit, with its own terminator, so a slot always draws as one symbol.
void draw_slot(int x, int y, const char16_t slot[2])
{
    const char16_t symbol[2] = {slot[0], 0};
    draw_text(x, y, symbol, palette.near_white, 0);
}

// A press, or a hold that has reached the repeat count.
bool symbol_step(int32_t key_counter, int32_t pad_counter)
{
    // A counter of 1 is the press frame; with a repeat count of 12, a held key steps on frame 1,
    // then on frames 12, 13 and so on.
    return key_counter == 1 || pad_counter == 1 || key_counter >= NAME_REPEAT_FROM ||
           pad_counter >= NAME_REPEAT_FROM;
}

}  // namespace

RankingEntry draw_name_entry_screen(int32_t background, int32_t sheet, RankingEntry entry, int32_t letter_position,
                                    int32_t symbol_index, int32_t rank_position)
{
    set_blend_mode(0, 0);
    draw_image(0, 0, background, 0);
    set_blend_mode(1, 192);
    draw_rectangle(0, 0, 720, 480, palette.near_black, 1);
    set_blend_mode(0, 0);
    draw_region(20, 15, 0, 235, 400, 70, sheet);
    draw_rectangle(0, 87, 720, 92, palette.near_white, 1);
    // Each rank's image is a 110-pixel column of the sheet, so rank_position 2 reads from source x
    // 220.
    draw_region(25, 100, 110 * rank_position, 50, 110, 110, sheet);
    draw_region(10, 420, 0, 490, 700, 40, sheet);
    draw_region(186, 220, 0, 306, 348, 180, sheet);

    // The slot being chosen always shows the symbol under the cursor.
    const bool choosing = letter_position >= 0 && letter_position < NAME_SLOTS;
    if (choosing) {
        // Only the returned copy changes, so the caller must store the result for the slot to keep
        // this symbol.
        entry.name[letter_position][0] = NAME_ALPHABET[symbol_index][0];
        entry.name[letter_position][1] = 0;
    }

    set_font(72);
    draw_slot(165, 125, entry.name[0]);
    draw_slot(237, 125, entry.name[1]);
    draw_slot(309, 125, entry.name[2]);

    set_font(24);
    draw_region(414, 133, 0, 535, 102, 22, sheet);
    draw_formatted_text(530, 133, palette.near_white, SCORE_FORMAT, entry.score);
    const PlayTimeParts time = split_play_time(entry.play_time);
    draw_region(414, 163, 0, 560, 102, 22, sheet);
    draw_formatted_text(530, 163, palette.near_white, PLAY_TIME_FORMAT, time.minutes, time.seconds, time.hundredths);
    draw_region(638, 132, 215, 535, 70, 54, sheet);
    draw_formatted_text(655, 153, palette.near_white, PROGRESS_FORMAT, entry.progress);

    set_font(140);
    // Once letter_position has passed the last slot, the large symbol shows the last slot's
    // contents.
    draw_slot(285, 240, entry.name[choosing ? letter_position : NAME_SLOTS - 1]);

    set_font(60);
    for (const NeighbourSymbol& neighbour : NEIGHBOURS) {
        draw_text(neighbour.x, 280, NAME_ALPHABET[wrap_symbol(symbol_index + neighbour.offset)], palette.near_white, 0);
    }
    return entry;
}

void run_name_entry_scene(GameState& state)
{
    if (state.scene_frame < 0) {
        state.play_backgrounds[0] = load_image(u"Assets\\Image\\TokyoNight.png", 0);
        state.music = load_sound(u"Assets\\Music\\40.mp3", 3, -1);
        state.move_sound = load_sound(u"Assets\\Voice\\2_0.wav", 3, -1);
        state.erase_sound = load_sound(u"Assets\\Voice\\2_1.wav", 3, -1);
        state.letter_position = 0;
        state.symbol_index = 0;
        state.scene_frame = 0;
        // It plays on through the ranking that follows, which stops it.
        play_sound(state.music, 3, 1);
    }

    // Drawing before input: a confirm stores the symbol shown on its frame.
    state.new_entry = draw_name_entry_screen(state.play_backgrounds[0], state.demo_ui_map, state.new_entry,
                                             state.letter_position, state.symbol_index, state.rank_position);

    const HoldCounters& hold = state.hold;
    if (state.letter_position >= 0 && state.letter_position < NAME_SLOTS) {
        // Left and Right in one frame step back and forth, each playing the move sound.
        if (symbol_step(hold.key_counters[KEY_LEFT], hold.pad_counters[PAD_LEFT])) {
            play_sound(state.move_sound, 1, 1);
            state.symbol_index = wrap_symbol(state.symbol_index - 1);
        }
        if (symbol_step(hold.key_counters[KEY_RIGHT], hold.pad_counters[PAD_RIGHT])) {
            play_sound(state.move_sound, 1, 1);
            state.symbol_index = wrap_symbol(state.symbol_index + 1);
        }
        if (key_pressed(hold, KEY_SPACE) || pad_pressed(hold, PAD_BUTTON_1)) {
            play_sound(state.erase_sound, 1, 1);
            state.letter_position += 1;
            // Restarting scene_frame here begins the FINISHED_FRAMES wait, counted from the final
            // confirmation.
            if (state.letter_position == NAME_SLOTS) state.scene_frame = 0;
        }
    }
    // Back from the second or third slot; the cursor stays where it is.
    if ((state.letter_position == 1 || state.letter_position == 2) &&
        (key_pressed(hold, KEY_ESCAPE) || pad_pressed(hold, PAD_BUTTON_2))) {
        play_sound(state.move_sound, 1, 1);
        // The earlier slot keeps its symbol only until the next draw, which overwrites it with the
        // symbol under the cursor. A confirm and a back in the same frame cancel out, and this
        // slot is cleared.
        state.new_entry.name[state.letter_position][0] = 0;
        state.new_entry.name[state.letter_position][1] = 0;
        state.letter_position -= 1;
    }

    if (state.letter_position == NAME_SLOTS && state.scene_frame >= FINISHED_FRAMES) {
        insert_ranking_entry(state.ranking, state.new_entry, state.rank_position);
        save_ranking(state.ranking);
        // The ranking's first frame must see -9 and do its entry work.
        state.scene = SCENE_RANKING_RESULT;
        state.scene_frame = -9;
        state.keep_scene_frame = true;
    }
}
