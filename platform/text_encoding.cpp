// UTF-16 <-> UTF-8 for the platform: the game speaks UTF-16, SDL and
// fontconfig speak UTF-8.
#include "platform/text_encoding.h"

#include "platform/platform_internal.h"

namespace {

// Chooses 1 to 4 bytes by range. U+00E9 is at least 0x80 and below 0x800, so it becomes 0xC3 0xA9.
void append_utf8(std::string& out, uint32_t code)
{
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

}  // namespace

// With length 0 or more, it also stops early at a 0 unit. A high surrogate followed by a low one
// combines: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
std::string utf16_to_utf8(const char16_t* text, int length)
{
    std::string out;
    if (text == nullptr) return out;
    for (int i = 0; length < 0 ? text[i] != 0 : i < length; ++i) {
        if (length >= 0 && text[i] == 0) break;
        uint32_t code = text[i];
        const bool high = code >= 0xD800 && code <= 0xDBFF;
        const bool low_next = (length < 0 || i + 1 < length) && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
        if (high && low_next) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;  // a lone surrogate
        }
        append_utf8(out, code);
    }
    return out;
}

// The lead byte sets how many bytes follow. A byte that cannot lead becomes U+FFFD and advances
// one byte. Each following byte adds its low six bits. A sequence cut short by the end keeps what
// it gathered. Values of 0x10000 and above split into a surrogate pair.
std::u16string utf8_to_utf16(const std::string& text)
{
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        int extra = 0;
        uint32_t code = 0;
        if (lead < 0x80) {
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            code = lead & 0x1F;
            extra = 1;
        } else if ((lead & 0xF0) == 0xE0) {
            code = lead & 0x0F;
            extra = 2;
        } else if ((lead & 0xF8) == 0xF0) {
            code = lead & 0x07;
            extra = 3;
        } else {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        ++i;
        for (int k = 0; k < extra && i < text.size(); ++k, ++i) code = (code << 6) | (text[i] & 0x3F);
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

namespace platform_internal {

// Cuts at max_bytes, then backs up over continuation bytes so no character is split. With a max of
// 4 and "abc" followed by a three-byte character, end moves from 4 back to 3, giving "abc".
std::string utf8_prefix(const std::string& text, size_t max_bytes)
{
    if (text.size() <= max_bytes) return text;
    size_t end = max_bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// Each backslash becomes a slash, so Assets\Image\GameUIMap.png opens as
// Assets/Image/GameUIMap.png.
std::string game_path(const char16_t* path)
{
    std::string out = utf16_to_utf8(path);
    for (char& c : out) {
        if (c == '\\') c = '/';
    }
    return out;
}

}  // namespace platform_internal
