// Builds the game's dictionary Orvalis.db from EDICT (Debian package `edict`,
// /usr/share/edict/edict, EUC-JP):
//
//   build_dictionary SOURCE OUTPUT
//
// One row per reading: the key is the reading in hiragana, kept only when all
// its letters are among the game's 46 (no voiced or small letters, no long
// vowel mark) and it has 2 to 8 of them, the lengths a board row or column
// can hold. The written form is the common one: the first entry marked (P)
// wins over earlier unmarked ones, and a word whose first sense is marked
// (uk), usually written in kana, is shown in its kana.
//
// The key column has the NOCASE collation so that SQLite answers the game's
// `key LIKE '...'` from the primary key instead of scanning the table.
// The output is written to a temporary file and renamed into place, so a
// failed build never leaves half a dictionary behind.
#include <sqlite3.h>

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int MIN_KEY_LETTERS = 2;
constexpr int MAX_KEY_LETTERS = 8;
constexpr size_t MAX_WRITTEN_UNITS = 255;

const char32_t GAME_LETTERS[] = U"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん";

bool is_game_letter(char32_t letter)
{
    for (char32_t known : GAME_LETTERS)
        if (known != 0 && known == letter) return true;
    return false;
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

struct Choice {
    std::string written_form;
    bool common;
};

// One EDICT line: `HEADWORD [READING] /gloss/.../(P)/`, or `KANA /gloss/.../`.
void take_line(const std::string& line, std::map<std::string, Choice>& chosen)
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

    const std::string key_text = encode_utf8(key);
    auto found = chosen.find(key_text);
    if (found == chosen.end()) {
        chosen.emplace(key_text, Choice{written_form, common});
    } else if (common && !found->second.common) {
        found->second = Choice{written_form, common};
    }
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

bool read_source(const char* path, std::map<std::string, Choice>& chosen)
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
        if (convert_line(converter, line, utf8)) take_line(utf8, chosen);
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

bool write_database(const std::string& path, const std::map<std::string, Choice>& chosen)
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
        sqlite3_bind_text(insert, 2, it->second.written_form.data(), static_cast<int>(it->second.written_form.size()),
                          SQLITE_STATIC);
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
    if (argc != 3) {
        std::fprintf(stderr, "usage: build_dictionary SOURCE OUTPUT\n");
        return 2;
    }
    std::map<std::string, Choice> chosen;
    if (!read_source(argv[1], chosen)) return 1;
    if (chosen.empty()) {
        std::fprintf(stderr, "build_dictionary: no usable entries in %s\n", argv[1]);
        return 1;
    }
    const std::string output = argv[2];
    const std::string temporary = output + ".tmp";
    std::remove(temporary.c_str());
    if (!write_database(temporary, chosen) || std::rename(temporary.c_str(), output.c_str()) != 0) {
        std::remove(temporary.c_str());
        std::fprintf(stderr, "build_dictionary: could not write %s\n", output.c_str());
        return 1;
    }
    std::printf("build_dictionary: %zu readings from %s into %s\n", chosen.size(), argv[1], output.c_str());
    return 0;
}
