// One line of the replay tool's trace as plain fields, for tests that read
// long traces line by line instead of keeping them.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "core/game_state.h"

struct TraceFrame {
    int frame = -1;
    int scene = 0;
    int scene_frame = 0;
    bool run_flag = true;
    int difficulty = 0;
    int sub_state = 0;
    int score = 0;
    int progress = 0;
    int play_time = 0;
    int chain = 0;
    int mode = 0;
    int board[BOARD_CELLS] = {};
    int piece[PIECE_CELLS] = {};
    int column = 0;
    int row = 0;
    int shape = 0;
    int state = 0;
    int fall_frames = 0;
    int gravity_counter = 0;
    int rank_position = 0;
    int letter_position = 0;
    int symbol_index = 0;
    int entry_score = 0;
    int entry_play_time = 0;
    int entry_progress = 0;
    std::string entry_name;
    size_t console_length = 0;
    int64_t work_us = 0;
};

TraceFrame trace_frame_from_json(const nlohmann::json& line);
