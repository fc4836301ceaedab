// Decoding the game's pictures and sounds ahead of their loads. A 32-second
// MP3 takes 40 to 70 ms to decode and a full-screen PNG several, so a screen
// that loaded them on entry ran far past its frame. At start the platform
// hands every PNG, WAV and MP3 under Assets/ to a few worker threads; the
// logo's seconds are enough for all of them. A load then only takes what is
// ready, and waits for a file no worker has finished yet (which, when no
// worker has begun it, is taken next).
//
// The workers make SDL_Surfaces and Mix_Chunks only: textures belong to the
// renderer, which is not thread-safe, and are made by the drawing thread when
// a picture is first drawn. Handles are still given by load_image and
// load_sound in the order of the game's calls, so nothing the game sees
// depends on the workers.
//
// Sounds, and PNG pictures, are decoded side by side: once IMG_Init has run,
// SDL_image's PNG loader keeps no state beyond its own call but for writing
// back the same init flags. Its other loaders are not known to be safe side
// by side, so any other picture is decoded alone. A file no worker has begun
// is decoded by the load itself, unless it is such a picture while others
// are being decoded: then a worker takes it next. Once the workers are done,
// every load decodes on the calling thread as before.
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <malloc.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/platform_internal.h"

namespace platform_internal {

namespace {

namespace fs = std::filesystem;

enum class PreloadKind { image, sound };
enum class ItemState { queued, decoding, done, taken };

struct PreloadItem {
    std::string file;  // as the loads open it, relative to the working folder
    PreloadKind kind = PreloadKind::image;
    bool png = false;
    ItemState state = ItemState::queued;
    SDL_Surface* surface = nullptr;
    Mix_Chunk* chunk = nullptr;
};

struct Preload {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::thread> workers;
    std::vector<PreloadItem> items;
    std::unordered_map<std::string, size_t> by_key;
    long wanted = -1;        // the item a load waits for: a worker takes it next if queued
    std::vector<Uint32> texture_formats;  // the renderer's, best first
    int working = 0;         // workers that have not yet found the queue empty
    int pictures_decoding = 0;       // by any thread
    bool other_picture_decoding = false;  // one that is not a PNG
    bool stopping = false;
};

Preload& preload()
{
    static Preload preload_state;
    return preload_state;
}

// The workers' list is made in one folder and looked up from loads that may
// run after the working folder has changed (the tests do): keys are absolute.
std::string item_key(PreloadKind kind, const std::string& file)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(fs::path(file), error);
    const std::string where = error ? file : absolute.lexically_normal().string();
    return (kind == PreloadKind::image ? "image:" : "sound:") + where;
}

bool kind_of(const fs::path& file, bool sounds, PreloadKind* kind, int* rank)
{
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Pictures first: start-up and every screen's entry need one. Short WAV
    // clips before the long MP3 music; the game's tunes are numbered in the
    // order its screens play them, so by name the title's comes first.
    if (extension == ".png") {
        *kind = PreloadKind::image;
        *rank = 0;
        return true;
    }
    if (!sounds) return false;
    *kind = PreloadKind::sound;
    if (extension == ".wav") {
        *rank = 1;
        return true;
    }
    if (extension == ".mp3") {
        *rank = 2;
        return true;
    }
    return false;
}

struct Found {
    int rank;
    int depth;
    std::string file;
    PreloadKind kind;
};

std::vector<Found> find_assets(bool sounds)
{
    // Deep enough for the game's layout; a linked folder that links back to
    // itself must not keep the walk going.
    constexpr int MAX_DEPTH = 4;
    constexpr size_t MAX_FILES = 512;
    std::vector<Found> found;
    std::error_code error;
    fs::recursive_directory_iterator walk("Assets", fs::directory_options::follow_directory_symlink |
                                                        fs::directory_options::skip_permission_denied,
                                          error);
    for (; !error && walk != fs::recursive_directory_iterator() && found.size() < MAX_FILES; walk.increment(error)) {
        const fs::directory_entry& entry = *walk;
        if (walk.depth() >= MAX_DEPTH) walk.disable_recursion_pending();
        // The window's icons are read by the platform itself before this starts.
        if (walk.depth() == 0 && entry.path().filename() == "Icon") {
            walk.disable_recursion_pending();
            continue;
        }
        std::error_code type_error;
        if (!entry.is_regular_file(type_error)) continue;
        Found file{};
        if (!kind_of(entry.path(), sounds, &file.kind, &file.rank)) continue;
        file.depth = walk.depth();
        file.file = entry.path().generic_string();
        found.push_back(file);
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        if (a.depth != b.depth) return a.depth < b.depth;
        return a.file < b.file;
    });
    return found;
}

bool is_png(const std::string& file)
{
    static const unsigned char SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    unsigned char head[sizeof SIGNATURE] = {};
    return read_file_head(file, head, sizeof head) == sizeof head && std::memcmp(head, SIGNATURE, sizeof head) == 0;
}

bool may_decode(const Preload& p, PreloadKind kind, bool png)
{
    if (kind == PreloadKind::sound) return true;
    if (p.other_picture_decoding) return false;
    return png || p.pictures_decoding == 0;
}

void begin_decoding(Preload& p, PreloadKind kind, bool png)
{
    if (kind == PreloadKind::sound) return;
    p.pictures_decoding += 1;
    if (!png) p.other_picture_decoding = true;
}

void end_decoding(Preload& p, PreloadKind kind, bool png)
{
    if (kind == PreloadKind::sound) return;
    p.pictures_decoding -= 1;
    if (!png) p.other_picture_decoding = false;
    // A worker may wait for a picture that must be decoded alone.
    p.changed.notify_all();
}

bool may_begin(const Preload& p, const PreloadItem& item)
{
    return item.state == ItemState::queued && may_decode(p, item.kind, item.png);
}

// The waited-for item first, else the first of the list's order that may
// begin now, of the kind the worker prefers if any is left; -1 when none
// may, or none is left (*left false).
long pick_next(const Preload& p, PreloadKind prefer, bool* left)
{
    *left = false;
    if (p.wanted >= 0 && may_begin(p, p.items[p.wanted])) return p.wanted;
    long first = -1;
    for (size_t i = 0; i < p.items.size(); ++i) {
        if (p.items[i].state != ItemState::queued) continue;
        *left = true;
        if (!may_begin(p, p.items[i])) continue;
        if (p.items[i].kind == prefer) return static_cast<long>(i);
        if (first < 0) first = static_cast<long>(i);
    }
    return first;
}

// One worker where the game's own thread has a single core beside it: it
// decodes the pictures first, which the start and every screen's entry need.
// Else the others begin with the sounds, the title's tune first: the
// quickest way into play needs three tunes within a fifth of a second of
// the first picture, and with one worker for them the play's set-up still
// waited now and then. More workers made the pictures that the start waits
// for slower to decode.
int worker_count()
{
    constexpr int MOST = 3;
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores - 1, 1, MOST);
}

struct PixelFacts {
    Uint32 format;
    bool alpha;
    bool palette;
};

// Every surface of one pixel format shares SDL's one SDL_PixelFormat, counted
// under a lock of SDL's own. That lock is an atomic spin the thread sanitizer
// cannot see (SDL is not built with it), so reads here would be reported
// against another worker's free of the same shared format, which the lock
// orders after them: the surface read holds a count on it. The reads are
// left out of the sanitizer's view.
__attribute__((no_sanitize("thread"))) PixelFacts pixel_facts(const SDL_Surface* surface)
{
    return PixelFacts{surface->format->format, surface->format->Amask != 0, surface->format->palette != nullptr};
}

// The format SDL_CreateTextureFromSurface picks for a surface without
// palette or colour key: the surface's own if the renderer has it, else the
// renderer's first with the same alpha-ness.
Uint32 texture_format(const PixelFacts& own, const std::vector<Uint32>& formats)
{
    if (std::find(formats.begin(), formats.end(), own.format) != formats.end()) return own.format;
    for (const Uint32 format : formats) {
        if (!SDL_ISPIXELFORMAT_FOURCC(format) && (SDL_ISPIXELFORMAT_ALPHA(format) != 0) == own.alpha) return format;
    }
    return own.format;
}

// Converting the pixels into the texture's format is much of what making a
// texture costs (5 to 10 ms for a 720 x 480 RGB picture); done ahead, the
// drawing thread only copies them. It is the conversion that making the
// texture would do, so the picture is the same.
SDL_Surface* in_texture_format(SDL_Surface* surface, const std::vector<Uint32>& formats)
{
    if (surface == nullptr) return surface;
    const PixelFacts own = pixel_facts(surface);
    if (own.palette || SDL_HasColorKey(surface)) return surface;
    const Uint32 format = texture_format(own, formats);
    if (format == own.format) return surface;
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, format, 0);
    if (converted == nullptr) return surface;
    SDL_FreeSurface(surface);
    return converted;
}

void decode(PreloadKind kind, const std::string& file, SDL_Surface** surface, Mix_Chunk** chunk)
{
    if (kind == PreloadKind::image) {
        *surface = IMG_Load(file.c_str());
    } else {
        *chunk = decode_sound(file);
    }
}

void run_worker(PreloadKind prefer)
{
    Preload& p = preload();
    std::unique_lock<std::mutex> lock(p.mutex);
    while (!p.stopping) {
        bool left = false;
        const long index = pick_next(p, prefer, &left);
        if (index < 0) {
            if (!left) break;
            // Only pictures are left that must wait for others to be decoded.
            p.changed.wait(lock);
            continue;
        }
        PreloadItem& item = p.items[index];
        item.state = ItemState::decoding;
        const PreloadKind kind = item.kind;
        const bool png = item.png;
        const std::string file = item.file;
        begin_decoding(p, kind, png);
        lock.unlock();
        SDL_Surface* surface = nullptr;
        Mix_Chunk* chunk = nullptr;
        decode(kind, file, &surface, &chunk);
        lock.lock();
        end_decoding(p, kind, png);
        // A load that waits for this picture would wait for its conversion
        // too, which its first draw does just as well.
        if (surface != nullptr && p.wanted != index) {
            lock.unlock();
            surface = in_texture_format(surface, p.texture_formats);
            lock.lock();
        }
        // The list may have grown meanwhile: look the item up again.
        PreloadItem& done = p.items[index];
        done.surface = surface;
        done.chunk = chunk;
        done.state = ItemState::done;
        p.changed.notify_all();
    }
    p.working -= 1;
    p.changed.notify_all();
}

void free_item(PreloadItem& item)
{
    if (item.surface != nullptr) SDL_FreeSurface(item.surface);
    if (item.chunk != nullptr) Mix_FreeChunk(item.chunk);
    item.surface = nullptr;
    item.chunk = nullptr;
}

}  // namespace

size_t read_file_head(const std::string& file, unsigned char* head, size_t size)
{
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (in == nullptr) return 0;
    const size_t got = std::fread(head, 1, size, in);
    std::fclose(in);
    return got;
}

void preload_start()
{
    Preload& p = preload();
    preload_stop();
    // Pictures and sounds are decoded here and freed by the drawing thread
    // (a picture when its texture is made). Under glibc's sliding threshold
    // such blocks land in the workers' own arenas, where the drawing thread's
    // later blocks never reuse them, and the resident memory grows with
    // every texture made. A fixed threshold maps every block of that size on
    // its own and gives it back to the system when it is freed.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    // Without a sound device no sound is ever loaded.
    for (const Found& found : find_assets(sound_is_open())) {
        const std::string key = item_key(found.kind, found.file);
        if (p.by_key.count(key) != 0) continue;
        p.by_key.emplace(key, p.items.size());
        PreloadItem item;
        item.file = found.file;
        item.kind = found.kind;
        item.png = found.kind == PreloadKind::image && is_png(found.file);
        p.items.push_back(item);
    }
    if (p.items.empty()) return;
    SDL_RendererInfo info{};
    if (state().renderer != nullptr && SDL_GetRendererInfo(state().renderer, &info) == 0) {
        p.texture_formats.assign(info.texture_formats, info.texture_formats + info.num_texture_formats);
    }
    const int count = worker_count();
    p.working = count;
    for (int i = 0; i < count; ++i) {
        p.workers.emplace_back(run_worker, i >= 1 ? PreloadKind::sound : PreloadKind::image);
    }
}

void preload_stop()
{
    Preload& p = preload();
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        p.stopping = true;
    }
    p.changed.notify_all();
    for (std::thread& worker : p.workers) worker.join();
    p.workers.clear();
    for (PreloadItem& item : p.items) free_item(item);
    p.items.clear();
    p.by_key.clear();
    p.wanted = -1;
    p.working = 0;
    p.pictures_decoding = 0;
    p.other_picture_decoding = false;
    p.stopping = false;
    p.texture_formats.clear();
}

namespace {

// The workers' result when they have begun the file; else decoded here, as a
// load always did.
void take(PreloadKind kind, const std::string& file, SDL_Surface** surface, Mix_Chunk** chunk)
{
    Preload& p = preload();
    const std::string key = item_key(kind, file);
    std::unique_lock<std::mutex> lock(p.mutex);
    auto found = p.by_key.find(key);
    const bool listed = found != p.by_key.end();
    const bool begun = listed && p.items[found->second].state != ItemState::queued;
    // The list knows its own pictures; only one off the list is looked at
    // here, and only while the workers may decode beside it.
    const bool png = listed ? p.items[found->second].png
                            : kind == PreloadKind::image && p.working > 0 && is_png(file);
    if (!begun && (p.working == 0 || may_decode(p, kind, png))) {
        if (listed) {
            p.items[found->second].state = ItemState::taken;
            p.by_key.erase(found);
        }
        begin_decoding(p, kind, png);
        lock.unlock();
        decode(kind, file, surface, chunk);
        lock.lock();
        end_decoding(p, kind, png);
        return;
    }
    if (!listed) {
        found = p.by_key.emplace(key, p.items.size()).first;
        PreloadItem item;
        item.file = file;
        item.kind = kind;
        item.png = png;
        p.items.push_back(item);
    }
    const size_t index = found->second;
    // Also tells a worker that decodes it now to hand it over unconverted.
    p.wanted = static_cast<long>(index);
    p.changed.notify_all();
    p.changed.wait(lock, [&p, index] { return p.items[index].state == ItemState::done; });
    p.wanted = -1;
    PreloadItem& item = p.items[index];
    *surface = item.surface;
    *chunk = item.chunk;
    item.surface = nullptr;
    item.chunk = nullptr;
    item.state = ItemState::taken;
    // Handed over once: a later load of the same file (one that failed, say)
    // decodes it again, as a load always did.
    p.by_key.erase(found);
}

}  // namespace

SDL_Surface* take_image(const std::string& file)
{
    SDL_Surface* surface = nullptr;
    Mix_Chunk* chunk = nullptr;
    take(PreloadKind::image, file, &surface, &chunk);
    return surface;
}

Mix_Chunk* take_sound(const std::string& file)
{
    SDL_Surface* surface = nullptr;
    Mix_Chunk* chunk = nullptr;
    take(PreloadKind::sound, file, &surface, &chunk);
    return chunk;
}

void preload_wait_idle()
{
    Preload& p = preload();
    std::unique_lock<std::mutex> lock(p.mutex);
    p.changed.wait(lock, [&p] { return p.working == 0; });
}

}  // namespace platform_internal
