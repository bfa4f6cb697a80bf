#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace hollvane
{

/** A few threads that help another thread through work it has cut into
    independent pieces: the variants, channels and slots of a rebuild.

    The calling thread works on its own pieces too and returns only when every
    piece has ended, so a call that waits for its result still does; the
    pool only lets idle cores share the wait. With no workers (a machine with
    one core) the caller runs every piece itself, in order. Workers sleep on
    a condition variable while nothing is asked of them: an instance at rest
    costs no CPU.

    Each piece must write only its own output. Whatever is summed across
    pieces is summed by the caller afterwards, in a fixed order, so the result
    is the same to the bit however many threads ran the pieces. */
class WorkerPool
{
public:
    /** Starts numWorkers threads (none for 0). */
    explicit WorkerPool (int numWorkers);

    /** Stops and joins the workers; no call may be running. */
    ~WorkerPool();

    int numWorkers() const noexcept { return static_cast<int> (workers.size()); }

    /** How many threads at most run pieces of one call: the workers and the caller. */
    int maxParticipants() const noexcept { return numWorkers() + 1; }

    /** Runs piece (index, participant) for every index from 0 to count - 1 and
        returns when all have ended. participant, from 0 to maxParticipants() - 1,
        is the running thread's number within this call (0 is the caller), so a
        piece can reuse scratch memory kept per participant. A piece may itself
        call run on the same pool: the caller of a call always takes the pieces
        nobody has started, so nested calls never wait for a thread that waits
        for them. An exception from a piece is rethrown here once every piece
        has ended. */
    void run (int count, const std::function<void (int index, int participant)>& piece);

    /** The process's pool, shared by every instance and kept for as long as
        one holds it: it starts with the first instance and its threads end
        with the last, so a host that unloads the plug-in finds no thread of
        it left. Its size comes from the cores the process may run on. */
    static std::shared_ptr<WorkerPool> shared();

    /** One worker for every core the process may run on beyond the caller's,
        at most seven: a rebuild has no more than ten pieces side by side. */
    static int workersForThisMachine();

private:
    struct Batch;

    void work (int participant);
    static void runPiece (Batch& batch, int index, int participant, std::mutex& lock);

    std::mutex lock;
    std::condition_variable wake;
    std::deque<Batch*> queue; // batches with pieces nobody has started
    bool stopping = false;
    std::vector<std::thread> workers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WorkerPool)
};

} // namespace hollvane
