// UTF-16 text as the game holds it, as UTF-8 for SDL, fontconfig and the
// replay trace, and back.
#pragma once

#include <string>

// Stops at the terminator or after `length` units; `length` < 0 reads to the
// terminator. Surrogate pairs become one character.
std::string utf16_to_utf8(const char16_t* text, int length = -1);
std::u16string utf8_to_utf16(const std::string& text);
