#pragma once

#include <cstdio>
#include <cstdlib>

// Stops the fuzz run (or the corpus replay) with `what` when a property of the target does not hold.
inline void fuzzCheck(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}
