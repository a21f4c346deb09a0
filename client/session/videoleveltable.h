#pragma once

#include "swplay/videolevel.h"

// The video levels every session hands to its data source. Row 0 stands for automatic quality,
// rows 1..5 are the qualities "720P HQ" .. "240P" of the quality selector (its index is the row),
// row 6 is the tile stream.
constexpr int kVideoLevelCount = 7;
extern const VideoLevel kVideoLevelTable[kVideoLevelCount];
