#pragma once

// While one lives on a thread, the input that thread sends to tile streams (through SWDataSource)
// wakes their shared network threads twice at most instead of once per send: at the first send, so
// that each starts writing while the batch goes on, and when the outermost batch ends, for the
// rest. For input fanned out to many streams at once, such as a group's mirrored input; streams
// with a network thread of their own are woken at once as always. Lives on the stack of the
// sending thread; batches nest.
class SWSendBatch
{
public:
    SWSendBatch();
    ~SWSendBatch();
    SWSendBatch(const SWSendBatch&) = delete;
    SWSendBatch& operator=(const SWSendBatch&) = delete;
};
