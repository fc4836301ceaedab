// Builds the game's dictionary Orvalis.db from EDICT (Debian package `edict`,
// /usr/share/edict/edict) and SKK-JISYO.L (package `skkdic`,
// /usr/share/skk/SKK-JISYO.L), both EUC-JP:
//
//   build_dictionary EDICT SKK-JISYO OUTPUT
//
// One row per reading: the key is an EDICT reading in hiragana, kept only
// when all its letters are among the game's 46 (no voiced or small letters,
// no long vowel mark) and it has 2 to 8 of them, the lengths a board row or
// column can hold.
//
// The written form is the one a reader expects. EDICT lists a reading's words
// in no useful order (あか gives 垢 before 赤), so SKK's candidate order, which
// follows common use, picks among them: first the okurigana keys, stem plus
// the romaji initial of the tail (かく: "かk" gives 書, shown as 書く), which
// only a verb or adjective entry can answer, then the reading's own
// candidates. Only entries marked common (P) are tried when the reading has
// any. When SKK names none of them, the first entry marked (P) wins, else the
// first entry. A word whose first sense is marked (uk), usually written in
// kana, is shown in its kana.
//
// The key column has the NOCASE collation so that SQLite answers the game's
// `key LIKE '...'` from the primary key instead of scanning the table.
// The output is written to a temporary file and renamed into place, so a
// failed build never leaves half a dictionary behind.
#include <sqlite3.h>

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int MIN_KEY_LETTERS = 2;
constexpr int MAX_KEY_LETTERS = 8;
constexpr size_t MAX_WRITTEN_UNITS = 255;

const char32_t GAME_LETTERS[] = U"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん";
// SKK's okurigana keys end in the romaji initial of the tail, letter for
// letter beside GAME_LETTERS.
const char ROMAJI_INITIALS[] = "aiueokkkkksssssttttt" "nnnnnhhhhhmmmmmyyyrrrrrwwn";
static_assert(sizeof(ROMAJI_INITIALS) == sizeof(GAME_LETTERS) / sizeof(char32_t));

// The letter's place in GAME_LETTERS, or -1.
int game_letter_index(char32_t letter)
{
    for (int i = 0; GAME_LETTERS[i] != 0; ++i)
        if (GAME_LETTERS[i] == letter) return i;
    return -1;
}

bool is_game_letter(char32_t letter)
{
    return game_letter_index(letter) >= 0;
}

// The text comes from iconv, so it is well-formed UTF-8.
std::u32string decode_utf8(const std::string& text)
{
    std::u32string out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        char32_t value = extra == 0 ? lead : extra == 1 ? (lead & 0x1F) : extra == 2 ? (lead & 0x0F) : (lead & 0x07);
        ++i;
        for (int k = 0; k < extra && i < text.size(); ++k, ++i)
            value = (value << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
        out.push_back(value);
    }
    return out;
}

std::string encode_utf8(const std::u32string& text)
{
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

size_t utf16_units(const std::u32string& text)
{
    size_t units = 0;
    for (char32_t c : text) units += c >= 0x10000 ? 2 : 1;
    return units;
}

// The reading as a key of game letters, or empty when it is none.
std::u32string game_key(const std::u32string& reading)
{
    std::u32string key;
    for (char32_t c : reading) {
        // Katakana to hiragana: the two blocks run in parallel.
        if (c >= U'ァ' && c <= U'ヶ') c -= 0x60;
        if (!is_game_letter(c)) return {};
        key.push_back(c);
    }
    if (key.size() < MIN_KEY_LETTERS || key.size() > MAX_KEY_LETTERS) return {};
    return key;
}

// One EDICT entry of a reading.
struct Entry {
    std::string headword;
    std::string written_form;  // the headword, or the reading for a (uk) word
    bool common;
    bool inflects;  // a verb or an i-adjective: only these answer okurigana keys
};

// EDICT's entries by key, in file order.
using Entries = std::map<std::string, std::vector<Entry>>;
// SKK's candidates by SKK key (UTF-8), in SKK's order.
using Candidates = std::map<std::string, std::vector<std::string>>;

// Whether a part-of-speech tag in the glosses, such as "(v5k,vt)" or
// "(adj-i)", names a word of today's language that takes okurigana (the
// classical conjugations v2, v4, vn, vr would bring back 失す for うす).
bool has_inflecting_tag(const std::string& glosses)
{
    static const char* const PREFIXES[] = {"v1", "v5", "vk", "vz", "vs-i", "vs-s", "adj-i"};
    for (size_t open = glosses.find('('); open != std::string::npos; open = glosses.find('(', open + 1)) {
        const size_t close = glosses.find(')', open);
        if (close == std::string::npos) break;
        const std::string_view group(glosses.data() + open + 1, close - open - 1);
        for (size_t start = 0; start <= group.size();) {
            const size_t comma = std::min(group.find(',', start), group.size());
            const std::string_view tag = group.substr(start, comma - start);
            for (const char* prefix : PREFIXES)
                if (tag.substr(0, std::char_traits<char>::length(prefix)) == prefix) return true;
            start = comma + 1;
        }
    }
    return false;
}

// One EDICT line: `HEADWORD [READING] /gloss/.../(P)/`, or `KANA /gloss/.../`.
void take_edict_line(const std::string& line, Entries& entries)
{
    const size_t space = line.find(' ');
    if (space == std::string::npos || space == 0) return;
    const std::string headword = line.substr(0, space);
    std::string reading = headword;
    size_t glosses_at = space + 1;
    if (glosses_at < line.size() && line[glosses_at] == '[') {
        const size_t close = line.find(']', glosses_at);
        if (close == std::string::npos) return;
        reading = line.substr(glosses_at + 1, close - glosses_at - 1);
        glosses_at = close + 1;
    }
    const std::string glosses = line.substr(glosses_at);
    if (glosses.find('/') == std::string::npos) return;

    const std::u32string key = game_key(decode_utf8(reading));
    if (key.empty()) return;
    const bool common = glosses.find("(P)") != std::string::npos;
    // Only a mark on the first sense says how the word itself is written.
    const std::string first_sense = glosses.substr(0, glosses.find("(2)"));
    const bool usually_kana = first_sense.find("(uk)") != std::string::npos;
    const std::string written_form = usually_kana ? reading : headword;
    if (utf16_units(decode_utf8(written_form)) > MAX_WRITTEN_UNITS) return;

    entries[encode_utf8(key)].push_back(Entry{headword, written_form, common, has_inflecting_tag(glosses)});
}

// One SKK line: `KEY /CANDIDATE/CANDIDATE;annotation/.../`. Only keys that
// a game key can ask for are kept: game letters, with an okurigana key's
// ASCII initial at the end.
void take_skk_line(const std::string& line, Candidates& candidates)
{
    if (line.empty() || line[0] == ';') return;
    const size_t space = line.find(" /");
    if (space == std::string::npos || space == 0) return;
    std::string key = line.substr(0, space);
    std::string stem = key;
    if (static_cast<unsigned char>(stem.back()) < 0x80) {
        if (stem.back() < 'a' || stem.back() > 'z') return;
        stem.pop_back();
    }
    const std::u32string letters = decode_utf8(stem);
    if (letters.empty() || letters.size() > MAX_KEY_LETTERS) return;
    for (char32_t c : letters)
        if (!is_game_letter(c)) return;

    std::vector<std::string>& list = candidates[key];
    for (size_t start = space + 2; start < line.size();) {
        size_t slash = line.find('/', start);
        if (slash == std::string::npos) slash = line.size();
        const std::string field = line.substr(start, slash - start);
        const std::string candidate = field.substr(0, field.find(';'));
        // "(concat ...)" and the like are SKK's Lisp, never a headword.
        if (!candidate.empty() && candidate[0] != '(') list.push_back(candidate);
        start = slash + 1;
    }
}

// The written form of one key: SKK's order over the key's entries, else the
// first common entry, else the first.
std::string choose_written_form(const std::u32string& key, const std::vector<Entry>& entries,
                                const Candidates& candidates)
{
    bool any_common = false;
    for (const Entry& e : entries) any_common = any_common || e.common;
    auto find_entry = [&](const std::string& headword, bool needs_inflection) -> const Entry* {
        for (const Entry& e : entries)
            if (e.headword == headword && (e.common || !any_common) && (e.inflects || !needs_inflection)) return &e;
        return nullptr;
    };

    // Okurigana keys from the longest stem down, the most specific first:
    // おきる asks "おきr" before "おk" + きる.
    for (size_t stem_letters = key.size() - 1; stem_letters >= 1; --stem_letters) {
        const std::u32string stem = key.substr(0, stem_letters);
        const std::string tail = encode_utf8(key.substr(stem_letters));
        const std::string skk_key = encode_utf8(stem) + ROMAJI_INITIALS[game_letter_index(key[stem_letters])];
        const auto found = candidates.find(skk_key);
        if (found == candidates.end()) continue;
        for (const std::string& candidate : found->second)
            if (const Entry* e = find_entry(candidate + tail, true)) return e->written_form;
    }
    const auto found = candidates.find(encode_utf8(key));
    if (found != candidates.end()) {
        for (const std::string& candidate : found->second)
            if (const Entry* e = find_entry(candidate, false)) return e->written_form;
    }
    for (const Entry& e : entries)
        if (e.common) return e.written_form;
    return entries.front().written_form;
}

// EUC-JP to UTF-8, one line at a time; a line that does not convert is left out.
bool convert_line(iconv_t converter, const std::string& line, std::string& out)
{
    out.clear();
    std::vector<char> buffer(line.size() * 4 + 16);
    char* in = const_cast<char*>(line.data());
    size_t in_left = line.size();
    char* to = buffer.data();
    size_t to_left = buffer.size();
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter, &in, &in_left, &to, &to_left) == static_cast<size_t>(-1)) return false;
    out.assign(buffer.data(), buffer.size() - to_left);
    return true;
}

// Calls take(line) for each line of an EUC-JP file, in UTF-8.
template <typename Take>
bool read_euc_jp_lines(const char* path, Take take)
{
    std::ifstream source(path, std::ios::binary);
    if (!source) {
        std::fprintf(stderr, "build_dictionary: cannot read %s\n", path);
        return false;
    }
    iconv_t converter = iconv_open("UTF-8", "EUC-JP");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        std::fprintf(stderr, "build_dictionary: no EUC-JP converter\n");
        return false;
    }
    std::string line;
    std::string utf8;
    while (std::getline(source, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (convert_line(converter, line, utf8)) take(utf8);
    }
    iconv_close(converter);
    return true;
}

bool exec(sqlite3* db, const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    std::fprintf(stderr, "build_dictionary: %s: %s\n", sql, message ? message : "?");
    sqlite3_free(message);
    return false;
}

bool write_database(const std::string& path, const std::map<std::string, std::string>& chosen)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        std::fprintf(stderr, "build_dictionary: cannot create %s\n", path.c_str());
        sqlite3_close(db);
        return false;
    }
    bool ok = exec(db, "PRAGMA journal_mode=OFF") && exec(db, "PRAGMA synchronous=OFF") &&
              exec(db, "CREATE TABLE list (key TEXT COLLATE NOCASE PRIMARY KEY, word TEXT) WITHOUT ROWID") &&
              exec(db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    if (ok && sqlite3_prepare_v2(db, "INSERT INTO list (key, word) VALUES (?, ?)", -1, &insert, nullptr) != SQLITE_OK)
        ok = false;
    for (auto it = chosen.begin(); ok && it != chosen.end(); ++it) {
        sqlite3_bind_text(insert, 1, it->first.data(), static_cast<int>(it->first.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, it->second.data(), static_cast<int>(it->second.size()), SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE) {
            std::fprintf(stderr, "build_dictionary: insert failed: %s\n", sqlite3_errmsg(db));
            ok = false;
        }
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    ok = ok && exec(db, "COMMIT");
    if (sqlite3_close(db) != SQLITE_OK) ok = false;
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: build_dictionary EDICT SKK-JISYO OUTPUT\n");
        return 2;
    }
    Entries entries;
    Candidates candidates;
    if (!read_euc_jp_lines(argv[1], [&](const std::string& line) { take_edict_line(line, entries); }) ||
        !read_euc_jp_lines(argv[2], [&](const std::string& line) { take_skk_line(line, candidates); }))
        return 1;
    if (entries.empty()) {
        std::fprintf(stderr, "build_dictionary: no usable entries in %s\n", argv[1]);
        return 1;
    }
    std::map<std::string, std::string> chosen;
    for (const auto& [key, key_entries] : entries)
        chosen.emplace(key, choose_written_form(decode_utf8(key), key_entries, candidates));

    const std::string output = argv[3];
    const std::string temporary = output + ".tmp";
    std::remove(temporary.c_str());
    if (!write_database(temporary, chosen) || std::rename(temporary.c_str(), output.c_str()) != 0) {
        std::remove(temporary.c_str());
        std::fprintf(stderr, "build_dictionary: could not write %s\n", output.c_str());
        return 1;
    }
    std::printf("build_dictionary: %zu readings from %s, ordered by %s, into %s\n", chosen.size(), argv[1], argv[2],
                output.c_str());
    return 0;
}
