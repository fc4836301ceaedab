/*
 * Copy empties the destination and reuses append, which writes at most capacity - 1 units and then
 * the terminator, so every result fits and ends in zero.
 */
#include "core/text16.h"

int text16_length(const char16_t* text)
{
    int length = 0;
    while (text[length] != 0) ++length;
    return length;
}

void text16_copy(char16_t* destination, int capacity, const char16_t* source)
{
    if (capacity <= 0) return;
    destination[0] = 0;
    text16_append(destination, capacity, source);
}

void text16_append(char16_t* destination, int capacity, const char16_t* source)
{
    if (capacity <= 0) return;
    int at = 0;
    while (at < capacity - 1 && destination[at] != 0) ++at;
    for (int i = 0; at < capacity - 1 && source[i] != 0; ++i) destination[at++] = source[i];
    destination[at] = 0;
}
