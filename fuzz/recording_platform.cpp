/*
 * Stands in for the platform's drawing and text calls. Every drawing call does nothing and returns
 * 0, while draw_text and draw_formatted_text append what they would show to one static list.
 * take_recorded_texts hands that list over and leaves it empty, so a caller takes once to clear,
 * draws, then takes exactly that drawing's texts.
 */
#include "recording_platform.h"

#include <cstdarg>
#include <cstdio>

#include "platform/platform.h"
#include "platform/text_encoding.h"

namespace {

std::vector<RecordedText>& recorded()
{
    static std::vector<RecordedText> texts;
    return texts;
}

}  // namespace

// The play screen defines the face; the ranking screen only passes it on.
extern const char16_t GAME_FONT_FACE[] = u"ＭＳ ゴシック";

std::vector<RecordedText> take_recorded_texts()
{
    std::vector<RecordedText> texts;
    // Swapping moves the texts out and empties the shared list in one step.
    texts.swap(recorded());
    return texts;
}

int pack_colour(int red, int green, int blue)
{
    return static_cast<int>(0xFF000000u | static_cast<unsigned>((red & 0xFF) << 16 | (green & 0xFF) << 8 | (blue & 0xFF)));
}

int select_drawing_target(int) { return 0; }
int set_blend_mode(int, int) { return 0; }
int draw_rectangle(int, int, int, int, int, int) { return 0; }
int draw_image(int, int, int, int) { return 0; }
int draw_image_region(int, int, int, int, int, int, int, int, int, int) { return 0; }
int set_text_font_face(const char16_t*, int) { return 0; }
int set_text_font_size(int) { return 0; }
int set_text_font_style(int) { return 0; }

int draw_text(int x, int y, const char16_t* text, int, int)
{
    // A null or empty string is not recorded at all.
    if (text == nullptr || text[0] == 0) return 0;
    recorded().push_back({x, y, utf16_to_utf8(text), false});
    return 0;
}

// As the platform does it: the UTF-16 format as UTF-8, through vsnprintf.
int draw_formatted_text(int x, int y, int, const char16_t* format, ...)
{
    if (format == nullptr) return -1;
    const std::string format_utf8 = utf16_to_utf8(format);
    char buffer[8193];
    va_list values;
    va_start(values, format);
    // Output past 8192 bytes is cut at the buffer, and the record keeps the cut text.
    const int written = std::vsnprintf(buffer, sizeof buffer, format_utf8.c_str(), values);
    va_end(values);
    if (written < 0) return -1;
    recorded().push_back({x, y, buffer, true});
    return 0;
}
