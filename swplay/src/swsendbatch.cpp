#include "swplay/swsendbatch.h"

#include "networkloop.h"

SWSendBatch::SWSendBatch()
{
    swplay::NetworkLoop::beginBatch();
}

SWSendBatch::~SWSendBatch()
{
    swplay::NetworkLoop::endBatch();
}
