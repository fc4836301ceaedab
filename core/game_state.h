// The plain shared types of the game and the one GameState that holds every
// piece of its state. Both core/ and shell/ include this; it includes nothing
// of theirs, so dependencies point one way.
#pragma once

#include <cstdint>

struct sqlite3;

// --- Cells, board and piece.
constexpr int32_t EMPTY_CELL = -1;
constexpr int BOARD_COLUMNS = 6;
constexpr int BOARD_ROWS = 8;
constexpr int BOARD_CELLS = BOARD_COLUMNS * BOARD_ROWS;
constexpr int PIECE_SIZE = 4;
constexpr int PIECE_CELLS = PIECE_SIZE * PIECE_SIZE;
constexpr int LETTER_COUNT = 46;
constexpr int SHAPE_COUNT = 7;

constexpr int32_t PIECE_NONE = 0;
constexpr int32_t PIECE_FALLING = 1;
constexpr int32_t PIECE_LANDED = 2;

// Cell of row r, column c is cells[r * 6 + c]; row 0 is the top.
struct Board {
    int32_t cells[BOARD_CELLS];
};

// Cell of grid row r, column c is cells[r * 4 + c].
struct PieceGrid {
    int32_t cells[PIECE_CELLS];
};

// Board column and row of the grid's top-left cell; both may be negative.
struct PiecePlacement {
    int32_t column;
    int32_t row;
    int32_t shape;
    int32_t state;
};

// The grid cell at which the next word walk starts.
struct SearchCursor {
    int32_t row;
    int32_t column;
};

// --- Words.
constexpr int READING_UNITS = 16;
constexpr int WRITTEN_FORM_UNITS = 256;

struct WordMatch {
    int32_t length;  // letters; 0 = none
    char16_t key_reading[READING_UNITS];
    char16_t display_reading[READING_UNITS];
    char16_t written_form[WRITTEN_FORM_UNITS];
    bool flag;
    int32_t start;
    int32_t end;
};

// --- Play record.
constexpr int32_t PLAY_READY = 0;
constexpr int32_t PLAY_GO = 1;
constexpr int32_t PLAY_ACTIVE = 10;
constexpr int32_t PLAY_GAME_OVER = 20;
constexpr int32_t MODE_WORD = 0;
constexpr int32_t MODE_BLOCK = 1;
constexpr int32_t MUSIC_NORMAL = 0;
constexpr int32_t MUSIC_DANGER = 1;

struct PlayRecord {
    int32_t sub_state;
    int32_t score;
    int32_t progress;
    int32_t play_time;  // frames spent in PLAY_ACTIVE
    int32_t chain;
    int32_t mode;
    int32_t music_phase;
};

// --- Input hold counters.
constexpr int32_t HOLD_COUNTER_LIMIT = 1800;
constexpr int KEY_CODE_COUNT = 256;
constexpr int PAD_INPUT_COUNT = 7;

constexpr int KEY_ESCAPE = 0x01;
constexpr int KEY_Z = 0x2C;
constexpr int KEY_X = 0x2D;
constexpr int KEY_C = 0x2E;
constexpr int KEY_SPACE = 0x39;
constexpr int KEY_UP = 0xC8;
constexpr int KEY_LEFT = 0xCB;
constexpr int KEY_RIGHT = 0xCD;
constexpr int KEY_DOWN = 0xD0;

constexpr int PAD_DOWN = 0;
constexpr int PAD_LEFT = 1;
constexpr int PAD_RIGHT = 2;
constexpr int PAD_UP = 3;
constexpr int PAD_BUTTON_1 = 4;
constexpr int PAD_BUTTON_2 = 5;
constexpr int PAD_BUTTON_3 = 6;

struct HoldCounters {
    int32_t key_counters[KEY_CODE_COUNT];
    int32_t pad_counters[PAD_INPUT_COUNT];
};

// A press is the first frame of a hold: holding an input acts once.
inline bool key_pressed(const HoldCounters& hold, int code) { return hold.key_counters[code] == 1; }
inline bool pad_pressed(const HoldCounters& hold, int input) { return hold.pad_counters[input] == 1; }

// --- Ranking.
constexpr int RANKING_SIZE = 5;
constexpr int NAME_SLOTS = 3;

// Each name slot is one symbol and a zero unit.
struct RankingEntry {
    char16_t name[NAME_SLOTS][2];
    int32_t score;
    int32_t play_time;
    int32_t progress;
};

struct RankingTable {
    RankingEntry entries[RANKING_SIZE];
};

// --- Scenes.
constexpr int32_t SCENE_LOGO = 0;
constexpr int32_t SCENE_TITLE = 1;
constexpr int32_t SCENE_DIFFICULTY = 2;
constexpr int32_t SCENE_DEMO = 3;
constexpr int32_t SCENE_RANKING = 4;
constexpr int32_t SCENE_PLAY_SETUP = 20;
constexpr int32_t SCENE_PLAY = 21;
constexpr int32_t SCENE_RANKING_RESULT = 30;
constexpr int32_t SCENE_NAME_ENTRY = 40;

constexpr int PLAY_BACKGROUND_COUNT = 6;

// Everything the game keeps, owned by game_main for the whole run.
struct GameState {
    // Scene machine and frame loop.
    int32_t scene;
    int32_t scene_frame;
    bool keep_scene_frame;
    bool run_flag;
    int32_t difficulty;
    int32_t pacing_index;
    int32_t pacing_base_time;
    sqlite3* dictionary_connection;
    int32_t game_ui_map;   // GameUIMap sprite sheet
    int32_t demo_ui_map;   // DemoUIMap sprite sheet
    int32_t offscreen_surface;
    bool pad_present;

    HoldCounters hold;

    // Play.
    Board board;
    PieceGrid piece;
    PiecePlacement placement;
    int32_t fall_frames;
    int32_t gravity_counter;
    SearchCursor search_cursor;
    PlayRecord play;
    WordMatch displayed_word;

    // Ranking and name entry.
    RankingTable ranking;
    RankingEntry new_entry;
    int32_t rank_position;
    int32_t letter_position;
    int32_t symbol_index;

    // Handles that scenes load on entry; -1 until loaded. play_backgrounds[0]
    // is also the background of the other screens; erase_sound also holds the
    // menus' confirm sound and move_sound their move sound.
    int32_t play_backgrounds[PLAY_BACKGROUND_COUNT];
    int32_t game_ui;
    int32_t music;
    int32_t danger_music;
    int32_t move_sound;
    int32_t erase_sound;
    int32_t rotate_sound;
    int32_t drop_sound;
    int32_t lock_sound;
    int32_t announce_voice;
    int32_t go_voice;

    int32_t version_text_width;
};
