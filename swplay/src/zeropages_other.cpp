#include "zeropages.h"

namespace swplay {

size_t releaseZeroPages(void* block)
{
    (void)block;
    return 0;
}

} // namespace swplay
