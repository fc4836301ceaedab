/*
 * Converts one parsed line of the replay tool's trace into a TraceFrame. at() throws on a missing
 * key and get() on a wrong type, so a trace whose fields differ fails loudly instead of leaving
 * defaults.
 */
#include "trace_frame.h"

TraceFrame trace_frame_from_json(const nlohmann::json& line)
{
    TraceFrame f;
    f.frame = line.at("frame").get<int>();
    f.scene = line.at("scene").get<int>();
    f.scene_frame = line.at("scene_frame").get<int>();
    f.run_flag = line.at("run_flag").get<bool>();
    f.difficulty = line.at("difficulty").get<int>();
    f.sub_state = line.at("sub_state").get<int>();
    f.score = line.at("score").get<int>();
    f.progress = line.at("progress").get<int>();
    f.play_time = line.at("play_time").get<int>();
    f.chain = line.at("chain").get<int>();
    f.mode = line.at("mode").get<int>();
    const nlohmann::json& board = line.at("board");
    // The board array must hold at least BOARD_CELLS entries, and the piece array at least
    // PIECE_CELLS; any entries beyond those are ignored.
    for (int i = 0; i < BOARD_CELLS; ++i) f.board[i] = board.at(static_cast<size_t>(i)).get<int>();
    const nlohmann::json& piece = line.at("piece");
    for (int i = 0; i < PIECE_CELLS; ++i) f.piece[i] = piece.at(static_cast<size_t>(i)).get<int>();
    f.column = line.at("column").get<int>();
    f.row = line.at("row").get<int>();
    f.shape = line.at("shape").get<int>();
    f.state = line.at("state").get<int>();
    f.fall_frames = line.at("fall_frames").get<int>();
    f.gravity_counter = line.at("gravity_counter").get<int>();
    f.rank_position = line.at("rank_position").get<int>();
    f.letter_position = line.at("letter_position").get<int>();
    f.symbol_index = line.at("symbol_index").get<int>();
    const nlohmann::json& entry = line.at("new_entry");
    f.entry_score = entry.at("score").get<int>();
    f.entry_play_time = entry.at("play_time").get<int>();
    f.entry_progress = entry.at("progress").get<int>();
    f.entry_name = entry.at("name").get<std::string>();
    // Only the length of the console text is kept, not the text.
    f.console_length = line.at("console").get<std::string>().size();
    // The us field is read as a 64-bit count, unlike the int fields above.
    f.work_us = line.at("us").get<int64_t>();
    return f;
}
