#pragma once

// Gives memory that the process freed back to the system. Streams allocate their encoders and
// frame buffers on threads of their own, and the C library keeps what such threads freed in pools
// of its own (one per thread that met contention), so without this the process stays near its
// largest size after streams close. Thread-safe.
namespace MemoryRelease {
// Keeps the C library's pools few, so that what they keep after a free is little; call once at
// start, before threads run.
void limitPools();
// Returns the free memory of every pool; takes some milliseconds, so it runs after streams closed,
// not on every free.
void returnFreedMemory();
} // namespace MemoryRelease
