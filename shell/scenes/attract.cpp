// The screens around play: studio logo, title, difficulty menu and the
// ranking in its two forms (attract cycle, and after a name entry).
#include "shell/scenes/attract.h"

#include "platform/platform.h"
#include "shell/frame_loop.h"
#include "shell/palette.h"
#include "shell/play_screen.h"
#include "shell/ranking_screen.h"
#include "shell/scenes/scenes.h"

namespace {

const char16_t VERSION_TEXT[] = u"Version 1.2.0";

constexpr int32_t LOGO_LAST_FRAME = 120;
constexpr int32_t LOGO_SHOW_FIRST = 30;
constexpr int32_t LOGO_SHOW_LAST = 119;
constexpr int32_t LOGO_FADE_IN_LAST = 44;
constexpr int32_t LOGO_FADE_OUT_FIRST = 105;
constexpr int32_t LOGO_FADE_STEP = 17;
constexpr int32_t TITLE_SHOW_FIRST = 30;
constexpr int32_t TITLE_LAST_FRAME = 241;
constexpr int32_t RANKING_LAST_FRAME = 180;
constexpr int DIFFICULTY_LEVELS = 3;

bool confirm_pressed(const HoldCounters& hold)
{
    return key_pressed(hold, KEY_SPACE) || pad_pressed(hold, PAD_BUTTON_1);
}

// One piece of the difficulty menu, taken from the GameUIMap sheet.
struct MenuPiece {
    int16_t source_x, source_y, width, height, x, y;
};

const MenuPiece MENU_HEADING = {0, 220, 226, 38, 177, 90};
const MenuPiece MENU_LOWER_PANEL = {0, 258, 226, 22, 177, 350};
const MenuPiece MENU_BOTTOM_STRIP = {0, 340, 226, 12, 177, 375};

void draw_menu_piece(const MenuPiece& piece, int32_t sheet)
{
    draw_image_region(piece.x, piece.y, piece.source_x, piece.source_y, piece.width, piece.height, sheet, 1, 0, 0);
}

void draw_difficulty_menu(const GameState& state)
{
    const int32_t sheet = state.game_ui_map;
    draw_play_backdrop(state.play_backgrounds[0], state.game_ui);
    set_blend_mode(1, 128);
    draw_rectangle(0, 0, 720, 480, pack_colour(0, 0, 0), 1);
    set_blend_mode(0, 0);
    draw_menu_piece(MENU_HEADING, sheet);
    draw_menu_piece(MENU_LOWER_PANEL, sheet);
    // The tag of the chosen level sits in the lower panel.
    draw_image_region(232, 351, 0, 279 + 20 * state.difficulty, 55, 18, sheet, 1, 0, 0);
    draw_menu_piece(MENU_BOTTOM_STRIP, sheet);
    // The buttons not chosen are dimmed; blending stays as the last one left it.
    for (int level = 0; level < DIFFICULTY_LEVELS; ++level) {
        if (level == state.difficulty) {
            set_blend_mode(0, 0);
        } else {
            set_blend_mode(1, 128);
        }
        draw_image_region(208, 150 + 60 * level, 230, 219 + 40 * level, 164, 38, sheet, 1, 0, 0);
    }
}

}  // namespace

void draw_blinking_prompt(const GameState& state, int32_t frame)
{
    if (frame % 30 <= 15) return;
    set_blend_mode(0, 0);
    draw_image_region(10, 290, 0, 0, 700, 50, state.demo_ui_map, 1, 0, 0);
}

void handle_attract_input(GameState& state)
{
    if (confirm_pressed(state.hold)) {
        play_sound(state.erase_sound, 1, 1);
        change_scene(state, SCENE_DIFFICULTY);
    }
    if (key_pressed(state.hold, KEY_ESCAPE)) state.run_flag = false;
}

void run_logo_scene(GameState& state)
{
    set_blend_mode(0, 0);
    if (state.scene_frame < 0) {
        // Every attract cycle starts here, so the confirm sound that the
        // other attract screens play is always loaded by this entry.
        state.play_backgrounds[0] = load_image(u"Assets\\Image\\Tesmoro.png", 0);
        state.erase_sound = load_sound(u"Assets\\Voice\\2_1.wav", 3, -1);
        // The entry frame reads no input, and counts as frame 0 of the logo.
        state.scene_frame = 1;
        state.keep_scene_frame = true;
        return;
    }

    const int32_t t = state.scene_frame;
    if (t >= LOGO_SHOW_FIRST && t <= LOGO_FADE_IN_LAST) {
        set_blend_mode(1, LOGO_FADE_STEP * (t - LOGO_SHOW_FIRST));
    } else if (t >= LOGO_FADE_OUT_FIRST && t <= LOGO_SHOW_LAST) {
        set_blend_mode(1, LOGO_FADE_STEP * (LOGO_LAST_FRAME - t));
    }
    if (t >= LOGO_SHOW_FIRST && t <= LOGO_SHOW_LAST) draw_image(0, -30, state.play_backgrounds[0], 0);
    draw_blinking_prompt(state, t);
    handle_attract_input(state);
    if (t >= LOGO_LAST_FRAME && state.scene == SCENE_LOGO) change_scene(state, SCENE_TITLE);
}

void run_title_scene(GameState& state)
{
    set_blend_mode(0, 0);
    if (state.scene_frame < 0) {
        state.play_backgrounds[0] = load_image(u"Assets\\Image\\Title.png", 0);
        set_text_font_face(GAME_FONT_FACE, -1);
        set_text_font_size(14);
        set_text_font_style(34);
        state.version_text_width = measure_text_width(VERSION_TEXT, -1, 0);
        state.scene_frame = 0;
    } else {
        const int32_t t = state.scene_frame;
        if (t >= TITLE_SHOW_FIRST) {
            draw_image(0, 0, state.play_backgrounds[0], 0);
            // The font is still the one the entry measured with.
            draw_text((720 - state.version_text_width) / 2, 450, VERSION_TEXT, palette.colours[7], 0);
            draw_blinking_prompt(state, t);
        }
        if (t >= TITLE_LAST_FRAME) change_scene(state, SCENE_DEMO);
    }
    // Input counts from the entry frame on, while the screen is still black;
    // a confirmation replaces the change to the demonstration.
    handle_attract_input(state);
}

void run_difficulty_scene(GameState& state)
{
    if (state.scene_frame < 0) {
        state.play_backgrounds[0] = load_image(u"Assets\\Image\\Kiyomizu.png", 0);
        state.game_ui = load_image(u"Assets\\Image\\GameUI.png", 0);
        state.music = load_sound(u"Assets\\Music\\2.mp3", 3, -1);
        state.move_sound = load_sound(u"Assets\\Voice\\2_0.wav", 3, -1);
        state.erase_sound = load_sound(u"Assets\\Voice\\2_1.wav", 3, -1);
        state.difficulty = 0;
        state.scene_frame = 0;
        play_sound(state.music, 3, 1);
    } else {
        draw_difficulty_menu(state);
    }

    // Up then Down, each against the level the step before left: both in
    // one frame can step away and back. No Escape and no time limit here.
    const HoldCounters& hold = state.hold;
    if (key_pressed(hold, KEY_UP) || pad_pressed(hold, PAD_UP)) {
        if (state.difficulty > 0) {
            play_sound(state.move_sound, 1, 1);
            state.difficulty -= 1;
        }
    }
    if (key_pressed(hold, KEY_DOWN) || pad_pressed(hold, PAD_DOWN)) {
        if (state.difficulty < DIFFICULTY_LEVELS - 1) {
            play_sound(state.move_sound, 1, 1);
            state.difficulty += 1;
        }
    }
    if (confirm_pressed(hold)) {
        stop_sound(state.music);
        play_sound(state.erase_sound, 1, 1);
        // The set-up runs with scene_frame 1 after the loop's advance.
        state.scene = SCENE_PLAY_SETUP;
        state.scene_frame = 0;
    }
}

void run_ranking_scene(GameState& state)
{
    const int32_t scene = state.scene;
    if (state.scene_frame < 0) {
        // The table is drawn once per entry; its switch of drawing target
        // presents the still black screen first.
        state.play_backgrounds[0] = load_image(u"Assets\\Image\\TokyoNight.png", 0);
        render_ranking_screen(state.ranking, state.play_backgrounds[0], state.demo_ui_map, state.offscreen_surface);
        state.scene_frame = 0;
    }
    draw_image(0, 0, state.offscreen_surface, 0);
    if (scene == SCENE_RANKING) {
        draw_blinking_prompt(state, state.scene_frame);
        handle_attract_input(state);
    }
    // After a name entry this also ends the name-entry music.
    if (state.scene == scene && state.scene_frame >= RANKING_LAST_FRAME) {
        stop_sound(state.music);
        change_scene(state, SCENE_LOGO);
    }
}
