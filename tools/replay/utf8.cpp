/*
 * Converts text between UTF-16 and UTF-8 by hand: utf16_to_utf8 joins surrogate pairs and writes
 * one to four bytes per code point, while utf8_to_utf16 decodes lead and continuation bytes and
 * splits code points from 0x10000 up back into surrogate pairs.
 */
#include "utf8.h"

std::string utf16_to_utf8(const char16_t* text, int capacity)
{
    std::string out;
    // Stops at the first zero unit or after capacity units, so the buffer need not be terminated.
    for (int i = 0; i < capacity && text[i] != 0; ++i) {
        uint32_t code = text[i];
        // Joins a high surrogate only with a low surrogate that follows within capacity; D83D DE00
        // becomes 0x1F600 and skips one unit.
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < capacity && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

std::u16string utf8_to_utf16(const std::string& text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        uint32_t code = lead;
        int extra = 0;
        if (lead >= 0xF0) { code = lead & 0x07; extra = 3; }
        else if (lead >= 0xE0) { code = lead & 0x0F; extra = 2; }
        else if (lead >= 0xC0) { code = lead & 0x1F; extra = 1; }
        ++i;
        // Takes continuation bytes only while input remains, so a truncated sequence yields a
        // shorter code point instead of reading past the end.
        for (int k = 0; k < extra && i < text.size(); ++k, ++i) {
            code = (code << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
    }
    return out;
}
