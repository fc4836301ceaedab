// UTF-16 text of the game as UTF-8 for the trace, and back for the tests.
#pragma once

#include <string>

std::string utf16_to_utf8(const char16_t* text, int capacity);
std::u16string utf8_to_utf16(const std::string& text);
