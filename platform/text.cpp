// Text: the default font (face, size, style), drawing, measuring and the
// console overlay.
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <cstdarg>
#include <cstdio>

#include "platform/platform.h"
#include "platform/platform_internal.h"
#include "platform/platform_text_internal.h"

namespace platform_internal {

namespace {

constexpr int DEFAULT_FONT_SIZE = 16;
constexpr int CONSOLE_FONT_SIZE = 16;
// Outline thickness in pixels. The fill lands this far right and down of the outline's origin, so
// the outline surrounds it evenly, and the console wraps twice this short of the screen width.
constexpr int EDGE_PIXELS = 1;
// The number of rendered strings kept at once. A new string beyond this evicts the least recently
// drawn one.
constexpr int TEXT_CACHE_ENTRIES = 256;
// The cap, in UTF-16 units, on what draw_formatted_text draws after formatting.
constexpr int FORMATTED_TEXT_UNITS = 2048;
// More than the screen can show at the console's size: whatever lies beyond
// would be rendered only to be cut off.
constexpr size_t CONSOLE_VISIBLE_BYTES = 4096;

// One opened face at one point size, matched by file, face index and size. font_for searches these
// in order and appends on a miss, and text_stop closes both handles.
struct FontEntry {
    std::string file;
    int index = 0;
    int size = 0;
    TTF_Font* font = nullptr;
    TTF_Font* edge = nullptr;  // the same font with an outline, opened on first use
};

// One cache slot: a white texture of a string and its pixel size. last_used is a tick of
// TextState::clock, and a slot never filled keeps 0, so the eviction scan takes it first.
struct TextEntry {
    std::string key;
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    uint64_t last_used = 0;
};

// All text state, in one function-local static. ready is set only by a successful text_start, and
// until then font_for returns null. cache_slots maps each key to its slot in cache and is erased
// in step with eviction.
struct TextState {
    bool ready = false;
    std::string face_name;  // as the game named it
    // Cleared when the face name changes, so the next font_for runs the match again. face_file
    // stays empty when no candidate passed the Japanese test.
    bool face_resolved = false;
    std::string face_file;
    int face_index = 0;
    int size = DEFAULT_FONT_SIZE;
    int style = 0;
    std::vector<FontEntry> fonts;
    TextEntry cache[TEXT_CACHE_ENTRIES];
    std::unordered_map<std::string, int> cache_slots;
    // Bumped on every text_texture call, hit or miss, so a larger last_used means more recently
    // drawn.
    uint64_t clock = 0;
    TextCacheCounters counters;
    std::string console_drawn;  // the console text the texture shows
    SDL_Texture* console_texture = nullptr;
    int console_width = 0;
    int console_height = 0;
};

TextState& text()
{
    static TextState text_state;
    return text_state;
}

// A pattern with no character set counts as not covering. Both code points must be present.
bool face_covers_japanese(FcPattern* pattern)
{
    FcCharSet* characters = nullptr;
    if (FcPatternGetCharSet(pattern, FC_CHARSET, 0, &characters) != FcResultMatch) return false;
    // Hiragana and the full-width digits cover what the game writes.
    return FcCharSetHasChar(characters, 0x3042) && FcCharSetHasChar(characters, 0x3093);
}

// Asks fontconfig for the best face for family, or for any family when family is null or empty,
// with Japanese as the language. The configuration and default substitutions run first, as
// FcFontMatch expects. file and index are written only on success, and index falls back to 0 when
// the match has none.
bool match_face(const char* family, std::string* file, int* index)
{
    FcPattern* pattern = FcPatternCreate();
    if (family != nullptr && family[0] != '\0') {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    }
    // The game names a Windows face that fontconfig has no alias for; asking
    // for Japanese as well makes the match land on a face that has the letters.
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    bool found = false;
    if (match != nullptr) {
        FcChar8* path = nullptr;
        // FcFontMatch returns its nearest face rather than failing, so this test is what lets the
        // caller move on to the next candidate.
        if (face_covers_japanese(match) && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
            *file = reinterpret_cast<const char*>(path);
            int face = 0;
            if (FcPatternGetInteger(match, FC_INDEX, 0, &face) != FcResultMatch) face = 0;
            *index = face;
            found = true;
        }
        FcPatternDestroy(match);
    }
    return found;
}

// Runs once per face name, because the flag is set before matching, so a name with no usable face
// is not retried every frame. The order of tries is the game's name, then IPAGothic, then
// fontconfig's default with Japanese. If all three fail, face_file stays empty and font_for
// returns null.
void resolve_face()
{
    TextState& t = text();
    if (t.face_resolved) return;
    t.face_resolved = true;
    t.face_file.clear();
    t.face_index = 0;
    if (match_face(t.face_name.c_str(), &t.face_file, &t.face_index)) return;
    if (match_face("IPAGothic", &t.face_file, &t.face_index)) return;
    match_face(nullptr, &t.face_file, &t.face_index);
}

// Returns the entry for the resolved face at this size, opening and appending it on first use. It
// returns null before text_start, for a size of 0 or less, with no resolved face, or when SDL_ttf
// cannot open the file. Entries for an earlier face stay open until text_stop.
FontEntry* font_for(int size)
{
    TextState& t = text();
    if (!t.ready || size <= 0) return nullptr;
    resolve_face();
    if (t.face_file.empty()) return nullptr;
    for (FontEntry& entry : t.fonts) {
        if (entry.size == size && entry.index == t.face_index && entry.file == t.face_file) return &entry;
    }
    TTF_Font* font = TTF_OpenFontIndex(t.face_file.c_str(), size, t.face_index);
    if (font == nullptr) return nullptr;
    t.fonts.push_back(FontEntry{t.face_file, t.face_index, size, font, nullptr});
    return &t.fonts.back();
}

// The outline is a setting of the font handle, so a second handle on the same file, size and index
// carries it. A failed open stays null and is tried again on the next call.
TTF_Font* edge_font(FontEntry& entry)
{
    if (entry.edge == nullptr) {
        entry.edge = TTF_OpenFontIndex(entry.file.c_str(), entry.size, entry.index);
        if (entry.edge != nullptr) TTF_SetFontOutline(entry.edge, EDGE_PIXELS);
    }
    return entry.edge;
}

// A white rendering of the text; the colour comes from colour modulation,
// so one texture serves every colour.
const TextEntry* text_texture(FontEntry& font, const std::string& utf8, bool edge)
{
    TextState& t = text();
    // The key joins file, index, size, edge flag and text with 0x1F separators. A 16-point fill of
    // index 0 gives file, 0x1F, "0:16:f", 0x1F, text, so the same string at another size or as an
    // outline is a separate entry.
    std::string key = font.file;
    key += '\x1f';
    key += std::to_string(font.index) + ':' + std::to_string(font.size) + (edge ? ":e" : ":f");
    key += '\x1f';
    key += utf8;
    t.clock += 1;
    const auto found = t.cache_slots.find(key);
    if (found != t.cache_slots.end()) {
        TextEntry& entry = t.cache[found->second];
        entry.last_used = t.clock;
        t.counters.hits += 1;
        return &entry;
    }
    TTF_Font* ttf = edge ? edge_font(font) : font.font;
    // On a font, surface or texture failure nothing is cached, so the next call renders again.
    // renders counts only textures actually made.
    if (ttf == nullptr) return nullptr;
    SDL_Surface* surface = TTF_RenderUTF8_Blended(ttf, utf8.c_str(), SDL_Color{255, 255, 255, 255});
    if (surface == nullptr) return nullptr;
    SDL_Texture* texture = SDL_CreateTextureFromSurface(state().renderer, surface);
    const int width = surface->w;
    const int height = surface->h;
    SDL_FreeSurface(surface);
    if (texture == nullptr) return nullptr;
    t.counters.renders += 1;

    // The least recently drawn entry makes room.
    int slot = 0;
    // A scan for the smallest last_used. An unfilled slot (0) wins, and ties go to the lowest
    // index. The evicted key leaves cache_slots before the new key goes in, keeping the map and
    // the array in step.
    for (int i = 1; i < TEXT_CACHE_ENTRIES; ++i) {
        if (t.cache[i].last_used < t.cache[slot].last_used) slot = i;
    }
    TextEntry& entry = t.cache[slot];
    if (entry.texture != nullptr) {
        SDL_DestroyTexture(entry.texture);
        t.cache_slots.erase(entry.key);
    }
    entry.key = std::move(key);
    entry.texture = texture;
    entry.width = width;
    entry.height = height;
    entry.last_used = t.clock;
    t.cache_slots.emplace(entry.key, slot);
    return &entry;
}

// colour is 0xRRGGBB: 0xFF8000 turns the white texture red 255, green 128, blue 0. Alpha comes
// from blend_alpha, not from the top byte. Blend and modulation are set on every draw because one
// cached texture serves all colours.
void draw_texture_coloured(const TextEntry& entry, int x, int y, uint32_t colour)
{
    SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(entry.texture, (colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF);
    SDL_SetTextureAlphaMod(entry.texture, blend_alpha());
    const SDL_Rect dest{x, y, entry.width, entry.height};
    SDL_RenderCopy(state().renderer, entry.texture, nullptr, &dest);
}

// Draws the outline first, one pixel up and left, then the fill over it, both at the current font
// size. An edge_colour of 0 means no outline. It returns -1 with no renderer, no font, or no fill
// texture; a missing outline is skipped without error.
int draw_utf8_text(int x, int y, const std::string& utf8, int colour, int edge_colour)
{
    if (state().renderer == nullptr) return -1;
    if (utf8.empty()) return 0;
    FontEntry* font = font_for(text().size);
    if (font == nullptr) return -1;
    if (edge_colour != 0) {
        const TextEntry* edge = text_texture(*font, utf8, true);
        if (edge != nullptr) {
            draw_texture_coloured(*edge, x - EDGE_PIXELS, y - EDGE_PIXELS, static_cast<uint32_t>(edge_colour));
        }
    }
    const TextEntry* fill = text_texture(*font, utf8, false);
    if (fill == nullptr) return -1;
    draw_texture_coloured(*fill, x, y, static_cast<uint32_t>(colour));
    return 0;
}

}  // namespace

// Returns the counters by value; text_stop sets them back to zero.
TextCacheCounters text_cache_counters()
{
    return text().counters;
}

// If SDL_ttf fails to start, ready stays false and every text call afterwards draws nothing.
void text_start()
{
    TextState& t = text();
    if (TTF_Init() != 0) return;
    FcInit();
    t.ready = true;
}

// Frees cached textures, the console texture and every opened font before SDL_ttf shuts down.
// After a failed start it skips TTF_Quit and FcFini. The face name, its resolved file and the size
// are kept, so a later start reuses them.
void text_stop()
{
    TextState& t = text();
    for (TextEntry& entry : t.cache) {
        if (entry.texture != nullptr) SDL_DestroyTexture(entry.texture);
        entry = TextEntry{};
    }
    t.cache_slots.clear();
    if (t.console_texture != nullptr) SDL_DestroyTexture(t.console_texture);
    t.console_texture = nullptr;
    t.console_drawn.clear();
    for (FontEntry& entry : t.fonts) {
        TTF_CloseFont(entry.font);
        if (entry.edge != nullptr) TTF_CloseFont(entry.edge);
    }
    t.fonts.clear();
    if (t.ready) {
        TTF_Quit();
        // fontconfig keeps its configuration until told to let it go.
        FcFini();
    }
    t.ready = false;
    t.counters = TextCacheCounters{};
}

// Draws the console text at the top left, wrapped to the screen width, as a black outline under
// white fill. The texture is rebuilt only when the visible text changes; otherwise the cached one
// is drawn again.
void draw_console_overlay()
{
    TextState& t = text();
    if (state().console_text.empty() || !t.ready) return;
    const std::string console = utf8_prefix(state().console_text, CONSOLE_VISIBLE_BYTES);
    if (console != t.console_drawn) {
        if (t.console_texture != nullptr) SDL_DestroyTexture(t.console_texture);
        t.console_texture = nullptr;
        // Recorded before rendering, so a failed render is not retried each frame. The overlay
        // stays blank until the text changes.
        t.console_drawn = console;
        // The console face does not follow the game's font settings.
        const int saved_size = t.size;
        t.size = CONSOLE_FONT_SIZE;
        FontEntry* font = font_for(CONSOLE_FONT_SIZE);
        t.size = saved_size;
        if (font == nullptr) return;
        TTF_Font* edge = edge_font(*font);
        // Leaves room for the outline on both sides: a 720-pixel screen wraps at 718.
        const Uint32 wrap = static_cast<Uint32>(window_settings().screen_width - 2 * EDGE_PIXELS);
        SDL_Surface* outline =
            edge != nullptr ? TTF_RenderUTF8_Blended_Wrapped(edge, console.c_str(), SDL_Color{0, 0, 0, 255}, wrap)
                            : nullptr;
        SDL_Surface* fill = TTF_RenderUTF8_Blended_Wrapped(font->font, console.c_str(), SDL_Color{255, 255, 255, 255},
                                                           wrap);
        if (fill == nullptr) {
            if (outline != nullptr) SDL_FreeSurface(outline);
            return;
        }
        // Without an outline, the fill surface is used as it is. With one, the fill is blended
        // onto the outline surface, offset by the edge thickness, so one texture holds both.
        SDL_Surface* combined = outline;
        if (combined == nullptr) {
            combined = fill;
        } else {
            SDL_SetSurfaceBlendMode(fill, SDL_BLENDMODE_BLEND);
            SDL_Rect place{EDGE_PIXELS, EDGE_PIXELS, fill->w, fill->h};
            SDL_BlitSurface(fill, nullptr, combined, &place);
            SDL_FreeSurface(fill);
        }
        t.console_texture = SDL_CreateTextureFromSurface(state().renderer, combined);
        t.console_width = combined->w;
        t.console_height = combined->h;
        SDL_FreeSurface(combined);
    }
    if (t.console_texture == nullptr) return;
    SDL_SetTextureBlendMode(t.console_texture, SDL_BLENDMODE_BLEND);
    const SDL_Rect dest{0, 0, t.console_width, t.console_height};
    SDL_RenderCopy(state().renderer, t.console_texture, nullptr, &dest);
}

}  // namespace platform_internal

using namespace platform_internal;

// Only a changed name clears face_resolved, and the second argument is ignored. The match itself
// waits for the next font_for.
int set_text_font_face(const char16_t* face, int)
{
    TextState& t = text();
    const std::string name = utf16_to_utf8(face);
    if (name == t.face_name) return 0;
    t.face_name = name;
    t.face_resolved = false;
    return 0;
}

// Rejects sizes of 0 or less with -1 and keeps the old size.
int set_text_font_size(int size)
{
    if (size <= 0) return -1;
    text().size = size;
    return 0;
}

int set_text_font_style(int style)
{
    // Every style the game uses is anti-aliased without an edge, which is how
    // the text is always drawn; the edge comes from draw_text's edge colour.
    text().style = style;
    return 0;
}

// Null or empty text draws nothing and returns 0.
int draw_text(int x, int y, const char16_t* text_units, int colour, int edge_colour)
{
    if (text_units == nullptr || text_units[0] == 0) return 0;
    return draw_utf8_text(x, y, utf16_to_utf8(text_units), colour, edge_colour);
}

// Gives the pixel width of the first length units at the current size, measured without outline. A
// negative length reads to the terminator, and any failure gives 0.
int measure_text_width(const char16_t* text_units, int length, int)
{
    if (text_units == nullptr) return 0;
    const std::string utf8 = utf16_to_utf8(text_units, length);
    if (utf8.empty()) return 0;
    FontEntry* font = font_for(text().size);
    if (font == nullptr) return 0;
    int width = 0;
    int height = 0;
    if (TTF_SizeUTF8(font->font, utf8.c_str(), &width, &height) != 0) return 0;
    return width;
}

// The UTF-16 format is converted to UTF-8 and given to vsnprintf, so its conversions read the
// arguments as printf does. Output past the buffer is truncated by vsnprintf. The text is drawn
// without outline.
int draw_formatted_text(int x, int y, int colour, const char16_t* format, ...)
{
    if (format == nullptr) return -1;
    const std::string format_utf8 = utf16_to_utf8(format);
    // Up to 2048 characters of up to four bytes each.
    char buffer[FORMATTED_TEXT_UNITS * 4 + 1];
    va_list values;
    va_start(values, format);
    const int written = std::vsnprintf(buffer, sizeof buffer, format_utf8.c_str(), values);
    va_end(values);
    if (written < 0) return -1;
    std::u16string units = utf8_to_utf16(buffer);
    // The round trip through UTF-16 makes the cap count units, not bytes. A cut that splits a
    // surrogate pair becomes U+FFFD on the way back.
    if (units.size() > static_cast<size_t>(FORMATTED_TEXT_UNITS)) units.resize(FORMATTED_TEXT_UNITS);
    if (units.empty()) return 0;
    return draw_utf8_text(x, y, utf16_to_utf8(units.c_str(), static_cast<int>(units.size())), colour, 0);
}
