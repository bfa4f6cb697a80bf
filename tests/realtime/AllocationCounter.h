#pragma once

#include <atomic>

namespace allocation_counter
{
    /** While one exists, heap allocations and releases made on the thread
        that created it are counted. Only one per thread at a time. */
    class ScopedCount
    {
    public:
        ScopedCount() noexcept;
        ~ScopedCount();

        long allocationsSoFar() const noexcept;
        long releasesSoFar() const noexcept;

        ScopedCount (const ScopedCount&) = delete;
        ScopedCount& operator= (const ScopedCount&) = delete;

    private:
        long allocationsBefore, releasesBefore;
    };
} // namespace allocation_counter
