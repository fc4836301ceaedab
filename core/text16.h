// Bounded UTF-16 text in fixed buffers: every text the game composes is
// copied and appended through these, never past its capacity.
#pragma once

// Units before the terminator.
int text16_length(const char16_t* text);
// Copies at most capacity - 1 units and always terminates.
void text16_copy(char16_t* destination, int capacity, const char16_t* source);
// Appends what fits into capacity - 1 units and always terminates.
void text16_append(char16_t* destination, int capacity, const char16_t* source);
