#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace hollvane
{

/** Scratch memory for FFTW on the audio thread.

    FFTW's plans for in-place real transforms of 256 points and more (the
    ones JUCE's FFT runs for the slots' convolvers every block) copy through a buffer
    that FFTW allocates, and frees again, on every execution. The plug-in
    links FFTW statically and routes FFTW's allocator through here: while a
    scratch is installed on a thread, FFTW's buffers come from it, so
    processing a block takes nothing from the heap. Elsewhere, and should a
    request ever not fit, FFTW allocates as it always does.

    Allocation is a bump pointer that rewinds once everything handed out has
    been given back, which holds because FFTW frees its buffers before an
    execution returns. */
class FftScratch
{
public:
    /** Sizes the scratch; not on the audio thread. */
    void reserve (std::size_t bytes);

    std::size_t capacity() const noexcept { return size; }

    /** Installs a scratch for FFTW on the calling thread for this object's life. */
    class ScopedUse
    {
    public:
        explicit ScopedUse (FftScratch& scratch) noexcept;
        ~ScopedUse();

        ScopedUse (const ScopedUse&) = delete;
        ScopedUse& operator= (const ScopedUse&) = delete;

    private:
        FftScratch* previous;
    };

    // For the allocator hooks only.
    void* allocate (std::size_t bytes) noexcept;
    bool release (void* pointer) noexcept;

private:
    static constexpr std::size_t alignment = 64;

    juce::HeapBlock<char> storage;
    char* base = nullptr;
    std::size_t size = 0;
    std::size_t used = 0;
    int live = 0;
};

/** FFTW's planner, held for as long as a processor exists.

    FFTW keeps its planner (its tables and what it learnt, some 120 KB) in
    globals of its own until told to let it go. The plug-in links FFTW on its
    own, so once no processor is left nothing can plan or run a transform,
    and the last one to go frees the planner: a module the host unloads
    leaves nothing behind. Each processor holds one of these, declared before
    everything that may plan, so it is the last thing the processor lets go. */
class FftwPlannerUse
{
public:
    FftwPlannerUse();
    ~FftwPlannerUse();

    FftwPlannerUse (const FftwPlannerUse&) = delete;
    FftwPlannerUse& operator= (const FftwPlannerUse&) = delete;

    /** The blocks FFTW holds on the heap, its planner's among them (for tests). */
    static int heapBlocks() noexcept;
};

/** The scratch that a convolution needs for host blocks of up to
    maxBlockSize with tail partitions of partitionSize (0 for uniform
    engines): the head transforms at most four times the block and the tail
    at most four times the partition, and FFTW buffers a transform at a time. */
std::size_t fftScratchBytesFor (int maxBlockSize, int partitionSize) noexcept;

} // namespace hollvane
