// Random integers for letters and shapes.
#include "platform/platform.h"
#include "platform/platform_internal.h"

int random_integer(int n)
{
    if (n < 0) return 0;
    // The high 32 bits of output x (n + 1): every value 0..n equally likely
    // for the small n the game asks for, without a modulo's bias.
    const uint64_t output = platform_internal::state().random();
    return static_cast<int>((output * (static_cast<uint64_t>(n) + 1)) >> 32);
}
