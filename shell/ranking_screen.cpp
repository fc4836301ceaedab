/*
 * Renders the ranking table into an off-screen surface. A background is veiled with near-black,
 * then come the title, a near-white rectangle, one badge per place, the names, and the labels with
 * the numbers. Places 0 to 2 use the large labels and fonts and places 3 and 4 the small ones, all
 * positioned through PLACE_LAYOUTS by place. Text takes whatever font was set last, so each font
 * size is set just before its group. The screen is selected as target again at the end.
 */
#include "shell/ranking_screen.h"

#include "platform/platform.h"
#include "shell/palette.h"
#include "shell/play_screen.h"

const char16_t SCORE_FORMAT[] = u"%d";
// At least three digits, zero-padded: 7 shows as 007.
const char16_t PROGRESS_FORMAT[] = u"%03d";
const char16_t PLAY_TIME_FORMAT[] = u"%02d:%02d.%02d";

namespace {

constexpr int LARGE_PLACES = 3;

struct SheetPiece {
    int16_t source_x, source_y, width, height;
};

// Places 0..2 use the large labels, places 3 and 4 the small ones.
struct LabelSet {
    SheetPiece score, time, progress;
};

const LabelSet LARGE_LABELS = {{0, 535, 102, 22}, {0, 560, 102, 22}, {215, 535, 70, 54}};
const LabelSet SMALL_LABELS = {{107, 535, 102, 17}, {107, 560, 102, 17}, {290, 535, 56, 18}};

struct Point {
    int16_t x, y;
};

struct PlaceLayout {
    int16_t badge_y;
    int16_t name_x[NAME_SLOTS];
    int16_t name_y;
    Point score_label, score_text;
    Point time_label, time_text;
    Point progress_label, progress_text;
};

// Badge cells are 110 pixels high but stand closer than that: each badge is
// drawn over the one above. The small rows set their symbols 73 apart.
const PlaceLayout PLACE_LAYOUTS[RANKING_SIZE] = {
    {95, {165, 237, 309}, 119, {414, 129}, {530, 129}, {414, 159}, {530, 159}, {638, 128}, {655, 149}},
    {185, {165, 237, 309}, 204, {414, 214}, {530, 214}, {414, 244}, {530, 244}, {638, 213}, {655, 234}},
    {260, {165, 237, 309}, 279, {414, 289}, {530, 289}, {414, 319}, {530, 319}, {638, 288}, {655, 309}},
    {330, {176, 249, 322}, 361, {414, 366}, {530, 366}, {414, 386}, {530, 386}, {645, 366}, {660, 386}},
    {385, {176, 249, 322}, 416, {414, 421}, {530, 421}, {414, 441}, {530, 441}, {645, 421}, {660, 441}},
};

void draw_piece(const SheetPiece& piece, Point at, int32_t sheet)
{
    // The piece is copied from the sheet at its own size, without scaling.
    draw_image_region(at.x, at.y, piece.source_x, piece.source_y, piece.width, piece.height, sheet, 1, 0, 0);
}

void set_font(int size)
{
    set_text_font_face(GAME_FONT_FACE, -1);
    set_text_font_size(size);
    set_text_font_style(34);
}

// A slot is drawn as its one symbol, whatever its second unit holds.
void draw_name(const RankingEntry& entry, const PlaceLayout& layout)
{
    for (int slot = 0; slot < NAME_SLOTS; ++slot) {
        const char16_t symbol[2] = {entry.name[slot][0], 0};
        draw_text(layout.name_x[slot], layout.name_y, symbol, palette.near_white, 0);
    }
}

// Scores, then times, then progress, each group over the given places.
void draw_numbers(const RankingTable& table, int first, int last, const LabelSet& labels, int32_t sheet)
{
    // Only the score text is drawn here; the caller draws the score labels before setting the
    // number font. The time and progress groups each draw their label and then their text.
    for (int place = first; place <= last; ++place) {
        const PlaceLayout& layout = PLACE_LAYOUTS[place];
        draw_formatted_text(layout.score_text.x, layout.score_text.y, palette.near_white, SCORE_FORMAT,
                            table.entries[place].score);
    }
    for (int place = first; place <= last; ++place) {
        const PlaceLayout& layout = PLACE_LAYOUTS[place];
        // For example, 3725 frames splits into 2, 4 and 15.
        const PlayTimeParts time = split_play_time(table.entries[place].play_time);
        draw_piece(labels.time, layout.time_label, sheet);
        draw_formatted_text(layout.time_text.x, layout.time_text.y, palette.near_white, PLAY_TIME_FORMAT,
                            time.minutes, time.seconds, time.hundredths);
    }
    for (int place = first; place <= last; ++place) {
        const PlaceLayout& layout = PLACE_LAYOUTS[place];
        draw_piece(labels.progress, layout.progress_label, sheet);
        draw_formatted_text(layout.progress_text.x, layout.progress_text.y, palette.near_white, PROGRESS_FORMAT,
                            table.entries[place].progress);
    }
}

}  // namespace

PlayTimeParts split_play_time(int32_t frames)
{
    // -45 frames gives 0 minutes, -1 second and -45 hundredths, since each division and remainder
    // truncates toward zero.
    return PlayTimeParts{frames / 1800, (frames / 30) % 60, 3 * (frames % 30)};
}

void render_ranking_screen(const RankingTable& table, int32_t background, int32_t sheet, int32_t surface)
{
    // Everything up to the last line lands on the surface, not the screen.
    select_drawing_target(surface);
    set_blend_mode(0, 0);
    draw_image(0, 0, background, 0);
    set_blend_mode(1, 192);
    // A near-black veil at 192 over the background, where the play screen uses white.
    draw_rectangle(0, 0, 720, 480, palette.near_black, 1);
    set_blend_mode(0, 0);

    // The title comes from the sheet's 400 by 70 region at (0, 165), drawn at (20, 15).
    draw_image_region(20, 15, 0, 165, 400, 70, sheet, 1, 0, 0);
    draw_rectangle(0, 87, 720, 92, palette.near_white, 1);
    for (int place = 0; place < RANKING_SIZE; ++place) {
        // The badge for place p comes from x = 110 * p on the sheet row at 50, so place 3 starts
        // at 330.
        draw_image_region(20, PLACE_LAYOUTS[place].badge_y, 110 * place, 50, 110, 110, sheet, 1, 0, 0);
    }

    // Names are drawn at 72 for the large places and at 48 for the small ones.
    set_font(72);
    for (int place = 0; place < LARGE_PLACES; ++place) draw_name(table.entries[place], PLACE_LAYOUTS[place]);
    set_font(48);
    for (int place = LARGE_PLACES; place < RANKING_SIZE; ++place) draw_name(table.entries[place], PLACE_LAYOUTS[place]);

    // Labels are sheet pieces and ignore the font, so they can go down before the number size is
    // set.
    for (int place = 0; place < LARGE_PLACES; ++place) draw_piece(LARGE_LABELS.score, PLACE_LAYOUTS[place].score_label, sheet);
    set_font(24);
    draw_numbers(table, 0, LARGE_PLACES - 1, LARGE_LABELS, sheet);

    for (int place = LARGE_PLACES; place < RANKING_SIZE; ++place) {
        draw_piece(SMALL_LABELS.score, PLACE_LAYOUTS[place].score_label, sheet);
    }
    set_font(18);
    draw_numbers(table, LARGE_PLACES, RANKING_SIZE - 1, SMALL_LABELS, sheet);

    // Drawing goes back to the screen; the scene then copies this surface each frame.
    select_drawing_target(SCREEN_TARGET);
}
