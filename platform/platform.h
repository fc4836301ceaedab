// The one interface through which the game reaches the machine: window,
// screen, drawing, text, sound, input, clock and random numbers. Only the
// files of platform/ include SDL; the game sees these plain functions.
//
// Images and sounds are int handles; -1 is "no handle" and every operation
// given -1 (or any handle it does not know) does nothing. Results that the
// game does not read are still returned as 0 for success, -1 for failure.
#pragma once

#include <cstdint>

// Drawing target that means the screen, for select_drawing_target.
constexpr int SCREEN_TARGET = -2;

// --- Window and screen settings; all of them are made before start_platform.
int set_narrow_text_code_page(int code_page);
// 1: in full screen the picture fills the display on its shorter side, its
// aspect kept and centred.
int set_full_screen_scaling_rule(int rule);
int select_graphics_back_end(int back_end);
// 810 is the game's icon (16, 32, 64 and 128 pixels).
int set_window_icon(int resource_id);
int set_window_title(const char16_t* title);
int set_window_client_size(int width, int height);
int set_screen_mode(int width, int height, int colour_bits, int refresh_rate);
// 1 for a window, 0 for full screen.
int set_window_mode(int windowed);

// --- Start, stop and the frame.
// 0 once window, renderer, sound and input are ready; -1 when the window or
// renderer cannot be made. No sound device or no pad still starts.
int start_platform();
int stop_platform();
// Called at the head of every frame: 0 to go on, non-zero once the window
// has been closed. While the window is inactive it waits.
int pump_window_messages();
// Fills the current drawing target with black; 0 on success.
int clear_drawing_target();
// Shows the screen with the console overlay drawn over it; 0 on success.
int present_frame();
// Milliseconds from an arbitrary origin, in 31 bits (wraps to 0).
int read_millisecond_clock(int zero);
void Sleep(int milliseconds);
// Appends text to the console overlay that every present draws top left.
int show_console_text(const char16_t* text);

// --- Images.
// A PNG path relative to the working directory, with backslashes as the game
// writes it. -1 when the file cannot be loaded.
int load_image(const char16_t* path, int flag);
int make_offscreen_surface(int width, int height, int alpha);
// SCREEN_TARGET or a surface from make_offscreen_surface. Switching away from
// the screen first presents the screen's current picture.
int select_drawing_target(int target);

// --- Input.
// 1 while the key with this DirectInput scan code (0..255) is down, else 0.
int key_state(int code);
// The first pad's state: bit 0 down, 1 left, 2 right, 3 up, 4..6 buttons 1..3.
int pad_state(int pad);
// Pads found when the platform started.
int pad_count();

// --- Random numbers: 0..n inclusive, from MT19937 seeded at start.
int random_integer(int n);

// --- Sound.
// A WAV or MP3 path as for load_image, decoded at once, playable on `voices`
// voices at the same time. -1 on failure.
int load_sound(const char16_t* path, int voices, int reserved);
// type 1 plays once, type 3 loops until stop_sound; each call takes the
// sound's next voice in turn and starts it from its beginning.
int play_sound(int handle, int type, int restart);
// Stops every voice of the sound.
int stop_sound(int handle);

// --- Colour and drawing.
// 0xFFRRGGBB; usable before the platform starts.
int pack_colour(int red, int green, int blue);
// Mode 0 opaque, mode 1 alpha blending at opacity / 255.
int set_blend_mode(int mode, int opacity);
// Filled (fill 1) rectangle covering x1 <= x < x2, y1 <= y < y2.
int draw_rectangle(int x1, int y1, int x2, int y2, int colour, int fill);
int draw_image(int x, int y, int image, int transparent);
int draw_image_region(int x, int y, int source_x, int source_y, int width, int height,
                      int image, int transparent, int mirror_x, int mirror_y);

// --- Text, in the default font that the three settings choose.
int set_text_font_face(const char16_t* face, int character_set);
int set_text_font_size(int size);
int set_text_font_style(int style);
// Top-left of the first character cell at (x, y).
int draw_text(int x, int y, const char16_t* text, int colour, int edge_colour);
// The width draw_text would cover; length -1 measures to the terminator.
int measure_text_width(const char16_t* text, int length, int direction);
// printf-style: "%d", "%03d", "%02d:%02d.%02d" and the like, with int values;
// at most 2048 characters.
int draw_formatted_text(int x, int y, int colour, const char16_t* format, ...);
