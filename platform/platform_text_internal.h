// Counters of the rendered-text cache, for the platform's tests and benchmark.
#pragma once

#include <cstdint>

namespace platform_internal {

struct TextCacheCounters {
    uint64_t hits = 0;     // draws served by a cached texture
    uint64_t renders = 0;  // texts rendered anew
};

TextCacheCounters text_cache_counters();

}  // namespace platform_internal
