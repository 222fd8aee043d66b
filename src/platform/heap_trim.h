#pragma once

#include <chrono>

// Hands memory that the process has freed back to the operating system. The C library's
// allocator keeps freed blocks for reuse; after a burst of short-lived allocations (screen
// transitions and their snapshots) that can leave many megabytes resident for nothing.
class HeapTrim
{
public:
    // Returns whether the allocator gave memory back (false where nothing is supported).
    static bool releaseFreedMemory();
    // releaseFreedMemory() once settleDelay has passed without another call, on the clock in use
    // (Clock): a transition that ends asks, and whatever follows it at once moves the moment on.
    static void releaseFreedMemorySoon();
    // How often the freed memory has been handed back so far.
    static int releases();

    static constexpr std::chrono::milliseconds settleDelay{1000};
};
