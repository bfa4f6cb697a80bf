// Counts heap traffic on threads that ask for it, by interposing the C
// allocator for the whole test process. glibc lets an executable replace
// malloc and friends and still reach its own through the __libc_ entries.
// JUCE allocates with std::malloc as well as with operator new (whose default
// form calls malloc), so this sees both.

#include "realtime/AllocationCounter.h"

#include <cerrno>
#include <cstddef>

extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);
}

namespace
{
    // initial-exec: reading it must not itself allocate, as a lazily created
    // thread-local could.
    __attribute__ ((tls_model ("initial-exec"))) thread_local bool countingHere = false;

    std::atomic<long> allocations { 0 };
    std::atomic<long> releases { 0 };

    void noteAllocation() noexcept
    {
        if (countingHere)
            allocations.fetch_add (1, std::memory_order_relaxed);
    }
} // namespace

extern "C"
{
    void* malloc (std::size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, std::size_t size)
    {
        noteAllocation();
        return __libc_realloc (pointer, size);
    }

    void* memalign (std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size)
    {
        noteAllocation();

        if (void* p = __libc_memalign (alignment, size))
        {
            *result = p;
            return 0;
        }

        return ENOMEM;
    }

    void free (void* pointer)
    {
        if (pointer != nullptr && countingHere)
            releases.fetch_add (1, std::memory_order_relaxed);

        __libc_free (pointer);
    }
}

namespace allocation_counter
{

ScopedCount::ScopedCount() noexcept
    : allocationsBefore (allocations.load()), releasesBefore (releases.load())
{
    countingHere = true;
}

ScopedCount::~ScopedCount() { countingHere = false; }

long ScopedCount::allocationsSoFar() const noexcept { return allocations.load() - allocationsBefore; }
long ScopedCount::releasesSoFar() const noexcept { return releases.load() - releasesBefore; }

} // namespace allocation_counter
