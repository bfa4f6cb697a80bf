#include "engine/FftScratch.h"

#include <fftw3.h>

#include <atomic>
#include <mutex>

namespace hollvane
{

namespace
{
    thread_local FftScratch* installed = nullptr;

    // How many processors hold FFTW's planner, counted under a lock so that a
    // processor built on one thread waits for a cleanup running on another.
    std::mutex plannerUsersLock;
    int plannerUsers = 0;

    std::atomic<int> fftwHeapBlocks { 0 };
}

FftwPlannerUse::FftwPlannerUse()
{
    const std::scoped_lock lock (plannerUsersLock);
    ++plannerUsers;
}

FftwPlannerUse::~FftwPlannerUse()
{
    const std::scoped_lock lock (plannerUsersLock);

    if (--plannerUsers == 0)
        fftwf_cleanup();
}

int FftwPlannerUse::heapBlocks() noexcept
{
    return fftwHeapBlocks.load();
}

void FftScratch::reserve (std::size_t bytes)
{
    jassert (live == 0);

    if (bytes <= size)
        return;

    storage.allocate (bytes + alignment, false);
    const auto address = reinterpret_cast<std::uintptr_t> (storage.get());
    base = storage.get() + (alignment - address % alignment) % alignment;
    size = bytes;
    used = 0;
}

void* FftScratch::allocate (std::size_t bytes) noexcept
{
    const auto rounded = (bytes + alignment - 1) / alignment * alignment;

    if (base == nullptr || rounded > size - used)
        return nullptr;

    void* result = base + used;
    used += rounded;
    ++live;
    return result;
}

bool FftScratch::release (void* pointer) noexcept
{
    auto* p = static_cast<char*> (pointer);

    if (base == nullptr || p < base || p >= base + size)
        return false;

    if (--live == 0)
        used = 0;

    return true;
}

FftScratch::ScopedUse::ScopedUse (FftScratch& scratch) noexcept
    : previous (installed)
{
    installed = &scratch;
}

FftScratch::ScopedUse::~ScopedUse()
{
    installed = previous;
}

std::size_t fftScratchBytesFor (int maxBlockSize, int partitionSize) noexcept
{
    // A buffered real transform of n points asks for n + 2 floats. Twice the
    // largest leaves room for a nested buffer.
    const auto headPoints = 4 * (std::size_t) std::max (maxBlockSize, 64);
    const auto tailPoints = partitionSize > 0 ? 4 * (std::size_t) juce::nextPowerOfTwo (std::max (partitionSize, 64)) : 0;
    const auto points = std::max (headPoints, tailPoints);
    return 2 * (points + 16) * sizeof (float) + 4096;
}

} // namespace hollvane

//==============================================================================
// FFTW's internal allocator, routed here by the linker (--wrap).

extern "C"
{
    void* __real_fftwf_malloc_plain (std::size_t);
    void __real_fftwf_ifree (void*);
    void __real_fftwf_ifree0 (void*);

    void* __wrap_fftwf_malloc_plain (std::size_t bytes)
    {
        if (auto* scratch = hollvane::installed)
            if (void* p = scratch->allocate (bytes))
                return p;

        void* p = __real_fftwf_malloc_plain (bytes);

        if (p != nullptr)
            ++hollvane::fftwHeapBlocks;

        return p;
    }

    void __wrap_fftwf_ifree (void* pointer)
    {
        if (auto* scratch = hollvane::installed)
            if (scratch->release (pointer))
                return;

        if (pointer != nullptr)
            --hollvane::fftwHeapBlocks;

        __real_fftwf_ifree (pointer);
    }

    // FFTW's free of a pointer that may be null; it reaches its own free
    // inside FFTW's allocator, past the wrapper above, so it is wrapped too.
    void __wrap_fftwf_ifree0 (void* pointer)
    {
        if (pointer == nullptr)
            return;

        if (auto* scratch = hollvane::installed)
            if (scratch->release (pointer))
                return;

        --hollvane::fftwHeapBlocks;
        __real_fftwf_ifree0 (pointer);
    }
}
