/*
 * Each call to run puts a Batch from its own stack on the queue, wakes up to count - 1 workers and
 * claims unstarted pieces itself. Workers claim pieces the same way. A piece is claimed by taking
 * the batch's started counter under the lock, and the batch leaves the queue once its last piece
 * is claimed. Pieces run outside the lock, and ends are counted under it. The caller then waits on
 * the batch's condition variable until every piece has ended and rethrows the first failure.
 * shared() hands out one pool per process through a weak pointer.
 */
#include "engine/WorkerPool.h"

#include <algorithm>
#include <exception>

#if JUCE_LINUX
 #include <sched.h>
#endif

namespace hollvane
{

/** One call's pieces. It lives on the caller's stack; every field is
    touched under the pool's lock, and the caller leaves only once the last
    piece has reported its end, after which no worker looks at it again. */
struct WorkerPool::Batch
{
    // piece is kept by reference, which holds because run's caller keeps both the function and the
    // batch alive until every piece has ended.
    Batch (const std::function<void (int, int)>& pieceToRun, int numPieces) : piece (pieceToRun), count (numPieces) {}

    const std::function<void (int, int)>& piece;
    const int count;
    // The value of started when a piece is claimed is that piece's index, so indices are handed
    // out once each from 0 to count - 1.
    int started = 0;
    int ended = 0;
    // Only the first exception is kept; later ones from other pieces are dropped.
    std::exception_ptr failure;
    std::condition_variable allEnded;
};

WorkerPool::WorkerPool (int numWorkers)
{
    // A negative count reserves nothing, and the loop below then starts no thread.
    workers.reserve (static_cast<std::size_t> (std::max (numWorkers, 0)));

    for (int i = 0; i < numWorkers; ++i)
        workers.emplace_back ([this, i] { work (i + 1); });
}

WorkerPool::~WorkerPool()
{
    {
        const std::scoped_lock sl (lock);
        jassert (queue.empty());
        // With stopping set and the queue empty, every worker's wait predicate holds and work
        // returns.
        stopping = true;
    }

    wake.notify_all();

    for (auto& worker : workers)
        worker.join();
}

void WorkerPool::runPiece (Batch& batch, int index, int participant, std::mutex& poolLock)
{
    try
    {
        batch.piece (index, participant);
    }
    catch (...)
    {
        // Several pieces may throw at once on different threads, so recording the failure takes
        // the pool's lock.
        const std::scoped_lock sl (poolLock);

        if (batch.failure == nullptr)
            batch.failure = std::current_exception();
    }
}

void WorkerPool::work (int participant)
{
    juce::Thread::setCurrentThreadName ("Hollvane rebuild worker");

    std::unique_lock sl (lock);

    for (;;)
    {
        wake.wait (sl, [this] { return stopping || ! queue.empty(); });

        // An empty queue after waking can only mean stopping; a worker still drains queued batches
        // before it leaves.
        if (queue.empty())
            return;

        auto& batch = *queue.front();
        const int index = batch.started++;

        // Removing the batch as its last piece is claimed means no thread finds a batch with
        // nothing left to start, while the batch itself lives on until ended reaches count.
        if (batch.started == batch.count)
            queue.pop_front();

        sl.unlock();
        runPiece (batch, index, participant, lock);
        sl.lock();

        // Only the end of the last piece notifies. The caller's own ends are counted without a
        // notify, since the caller is the one waiting.
        if (++batch.ended == batch.count)
            batch.allEnded.notify_all();
    }
}

void WorkerPool::run (int count, const std::function<void (int, int)>& piece)
{
    if (count <= 0)
        return;

    Batch batch (piece, count);

    // With no workers or a single piece, the pieces run inline in index order as participant 0,
    // and nothing is queued.
    if (workers.empty() || count == 1)
    {
        for (int i = 0; i < count; ++i)
            runPiece (batch, i, 0, lock);

        if (batch.failure != nullptr)
            std::rethrow_exception (batch.failure);

        return;
    }

    {
        const std::scoped_lock sl (lock);
        queue.push_back (&batch);
    }

    // The caller takes a piece itself; a worker per further piece is enough.
    for (int i = 0; i < std::min (count - 1, numWorkers()); ++i)
        wake.notify_one();

    std::unique_lock sl (lock);

    while (batch.started < batch.count)
    {
        const int index = batch.started++;

        // The caller may claim the last piece itself. Other batches, from nested calls, may sit
        // around this one in the queue, so the batch is searched for rather than popped.
        if (batch.started == batch.count)
            queue.erase (std::find (queue.begin(), queue.end(), &batch));

        sl.unlock();
        runPiece (batch, index, 0, lock);
        sl.lock();
        ++batch.ended;
    }

    // Pieces claimed by workers may still be running after the caller has run out of pieces to
    // take.
    batch.allEnded.wait (sl, [&batch] { return batch.ended == batch.count; });
    sl.unlock();

    if (batch.failure != nullptr)
        std::rethrow_exception (batch.failure);
}

int WorkerPool::workersForThisMachine()
{
    int cores = static_cast<int> (std::thread::hardware_concurrency());

   #if JUCE_LINUX
    // The cores this process may run on, which a host or taskset may narrow.
    cpu_set_t allowed;
    CPU_ZERO (&allowed);

    if (sched_getaffinity (0, sizeof (allowed), &allowed) == 0)
        cores = CPU_COUNT (&allowed);
   #endif

    // For example, 12 usable cores give 11, clamped to 7 workers; one core gives 0, and run then
    // works inline.
    return std::clamp (cores - 1, 0, 7);
}

std::shared_ptr<WorkerPool> WorkerPool::shared()
{
    static std::mutex creating;
    // Held weakly, so the pool and its threads go once the last holder releases it, and a later
    // call builds a new one.
    static std::weak_ptr<WorkerPool> current;

    const std::scoped_lock sl (creating);

    if (auto pool = current.lock())
        return pool;

    auto pool = std::make_shared<WorkerPool> (workersForThisMachine());
    current = pool;
    return pool;
}

} // namespace hollvane
