#pragma once

// Hands memory that the process has freed back to the operating system. The C library's
// allocator keeps freed blocks for reuse; after a burst of short-lived allocations (screen
// transitions and their snapshots) that can leave many megabytes resident for nothing.
class HeapTrim
{
public:
    // Returns whether the allocator gave memory back (false where nothing is supported).
    static bool releaseFreedMemory();
};
