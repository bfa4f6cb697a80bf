// Rebuilds share their independent pieces out over a pool of worker threads.
// Whatever the pool's size, from none (a machine with one core) up, a
// rebuild must give the same slot to the bit, and every call must still
// return only once its work is done.

#include "engine/SlotBank.h"
#include "engine/SlotDesign.h"
#include "engine/SlotIrSet.h"
#include "engine/WorkerPool.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace hollvane;

namespace
{
    // None, one, and more than a rebuild has pieces at any one level.
    constexpr int workerCounts[] = { 0, 1, 3, 12 };

    // Compares raw bytes rather than float values, so two buffers match only when every sample has
    // the same bit pattern: 0.0f against -0.0f fails, while two identical NaNs pass. Differing
    // channel or sample counts return false before any memcmp could read past the shorter buffer.
    bool sameBits (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return false;

        for (int c = 0; c < a.getNumChannels(); ++c)
            if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
                return false;

        return true;
    }

    void expectSameDesign (const DesignedSlot& serial, const DesignedSlot& parallel)
    {
        // Walks the serial design's variants and indexes the parallel one with the same index, so
        // the parallel design must hold at least as many variants.
        for (size_t v = 0; v < serial.variants.size(); ++v)
            EXPECT_TRUE (sameBits (serial.variants[v], parallel.variants[v])) << "variant " << v;

        // Gain and Gram matrix are compared byte for byte as well, so a difference in only the
        // last bit of either fails the test.
        EXPECT_EQ (std::memcmp (&serial.gain, &parallel.gain, sizeof (float)), 0);
        EXPECT_EQ (std::memcmp (serial.gramMatrix.data(), parallel.gramMatrix.data(), sizeof (GramMatrix)), 0);
    }

    /** An impulse through each of a slot's variants alone, between blocks;
        none for a length of 0. */
    std::vector<juce::AudioBuffer<float>> variantResponses (harness::SlotBankRig& rig, Slot slot, int length)
    {
        std::vector<juce::AudioBuffer<float>> responses;

        // A length of 0 skips every impulse, which lets the restore test compare flags, gain and
        // matrix without rendering audio.
        if (length == 0)
            return responses;

        for (int variant = 0; variant < numIrVariants; ++variant)
            responses.push_back (rig.impulseThrough (rig.slots.playing (slot), variant, length));

        return responses;
    }

    /** What a slot plays and says of itself, to compare two banks by. */
    struct PlayedSlot
    {
        // Plain values, not atomics: they keep what the bank held when played() read it, whatever
        // the bank does afterwards.
        bool ready = false, alignedToA = false;
        float gain = 0.0f;
        GramMatrix gram {};
        std::vector<juce::AudioBuffer<float>> responses;
    };

    PlayedSlot played (harness::SlotBankRig& rig, Slot slot, int length)
    {
        const auto& bank = rig.slots.playing (slot);
        // Braced initialisation evaluates left to right, so the flags, gain and matrix are read
        // before variantResponses drives impulses through the same bank.
        return { bank.ready.load(), bank.alignedToA.load(), bank.gainTarget.load(), bank.gramMatrix,
                 variantResponses (rig, slot, length) };
    }

    void expectSamePlayed (const PlayedSlot& serial, const PlayedSlot& parallel)
    {
        EXPECT_EQ (serial.ready, parallel.ready);
        EXPECT_EQ (serial.alignedToA, parallel.alignedToA);
        EXPECT_EQ (std::memcmp (&serial.gain, &parallel.gain, sizeof (float)), 0);
        EXPECT_EQ (std::memcmp (serial.gram.data(), parallel.gram.data(), sizeof (GramMatrix)), 0);
        // An ASSERT here returns from this helper only, not from the test; it keeps the loop below
        // from indexing past the parallel responses.
        ASSERT_EQ (serial.responses.size(), parallel.responses.size());

        for (size_t v = 0; v < serial.responses.size(); ++v)
            EXPECT_TRUE (sameBits (serial.responses[v], parallel.responses[v])) << "variant " << v;
    }

    /** Marks both slots as played by no block, as before their first load:
        a rebuild then hands its IRs to the convolvers outright rather than
        through the loader thread's fade, so what they play can be compared
        as soon as the call returns. */
    void stopPlaying (harness::SlotBankRig& rig)
    {
        // Called before every step on both rigs, since a step may reload either slot.
        for (const auto slot : { Slot::A, Slot::B })
            rig.slots.playing (slot).ready = false;
    }

    juce::File irFile (const juce::AudioBuffer<float>& ir, double rate)
    {
        // A fresh Uuid gives each call its own file name, so IRs written within one test never
        // overwrite one another.
        const auto file = harness::irFolder().getChildFile ("ir " + juce::Uuid().toDashedString() + ".wav");
        audio_files::write (file, ir, rate, 32);
        return file;
    }
} // namespace

//==============================================================================
TEST (WorkerPool, RunsEveryPieceOnceAndReturnsWhenAllHaveEnded)
{
    // Each pool size in workerCounts is tried, including 0, where the calling thread must do all
    // the work.
    for (const int workers : workerCounts)
    {
        SCOPED_TRACE (workers);
        WorkerPool pool (workers);
        EXPECT_EQ (pool.numWorkers(), workers);

        // Counts of 0 and 1 cover the empty and single cases; 40 exceeds every worker count used.
        for (const int count : { 0, 1, 2, 7, 40 })
        {
            // One counter per piece: exactly 1 afterwards shows the piece was neither skipped nor
            // run twice.
            std::vector<std::atomic<int>> runs ((size_t) count);
            std::atomic<bool> participantOutOfRange { false };

            pool.run (count, [&] (int index, int participant)
            {
                // Participant numbers must lie in [0, maxParticipants()); the flag is atomic
                // because several threads may set it at once.
                if (participant < 0 || participant >= pool.maxParticipants())
                    participantOutOfRange = true;

                // Long enough that the pieces overlap when there are workers.
                std::this_thread::sleep_for (std::chrono::microseconds (200));
                ++runs[(size_t) index];
            });

            // Every piece has ended by the time run returns.
            for (int i = 0; i < count; ++i)
                EXPECT_EQ (runs[(size_t) i].load(), 1) << "piece " << i << " of " << count;

            EXPECT_FALSE (participantOutOfRange.load());
        }
    }
}

TEST (WorkerPool, WithoutWorkersTheCallerRunsThePiecesInOrder)
{
    WorkerPool pool (0);
    // With no workers the caller is the only participant, so the count is 1.
    EXPECT_EQ (pool.maxParticipants(), 1);

    std::vector<int> order;
    const auto caller = std::this_thread::get_id();
    // order and elsewhere are plain, unlocked variables; they need no lock only because every
    // piece is expected on the calling thread, which this test checks.
    bool elsewhere = false;

    pool.run (5, [&] (int index, int participant)
    {
        order.push_back (index);
        // Records any piece that ran with a participant number other than 0 or on another thread.
        elsewhere = elsewhere || participant != 0 || std::this_thread::get_id() != caller;
    });

    EXPECT_EQ (order, (std::vector<int> { 0, 1, 2, 3, 4 }));
    EXPECT_FALSE (elsewhere);
}

TEST (WorkerPool, ThreadsRunningPiecesAtOnceHaveDifferentParticipantNumbers)
{
    for (const int workers : workerCounts)
    {
        SCOPED_TRACE (workers);
        WorkerPool pool (workers);
        std::mutex lock;
        std::set<int> running;
        bool clash = false;

        // 24 pieces of 300 microseconds keep several threads busy together, so a participant
        // number given to two concurrent pieces shows up as a failed insert.
        pool.run (24, [&] (int, int participant)
        {
            {
                const std::scoped_lock sl (lock);
                // insert reports false in .second when the number is already present, meaning
                // another piece holding it is still running.
                clash = clash || ! running.insert (participant).second;
            }

            std::this_thread::sleep_for (std::chrono::microseconds (300));

            const std::scoped_lock sl (lock);
            // Removing the number under the lock after the sleep ends this piece's claim, so a
            // later piece may reuse it.
            running.erase (participant);
        });

        EXPECT_FALSE (clash);
    }
}

TEST (WorkerPool, PiecesMayRunPiecesOfTheirOwn)
{
    // Two slots, each with five variants: an outer call whose pieces call
    // the pool again. Every worker may be busy in an outer piece; the inner
    // calls must still end.
    for (const int workers : workerCounts)
    {
        SCOPED_TRACE (workers);
        WorkerPool pool (workers);
        std::vector<std::atomic<int>> runs (2 * 5);

        // Each of the 2 outer pieces starts its own 5-piece call on the same pool, from whichever
        // thread runs it.
        pool.run (2, [&] (int outer, int)
        {
            pool.run (5, [&] (int inner, int)
            {
                std::this_thread::sleep_for (std::chrono::microseconds (200));
                // Flattens the pair into one counter: outer 1, inner 3 lands at 1 * 5 + 3 = 8, so
                // all ten counters are distinct.
                ++runs[(size_t) (outer * 5 + inner)];
            });
        });

        for (const auto& r : runs)
            EXPECT_EQ (r.load(), 1);
    }
}

TEST (WorkerPool, AFailingPieceFailsTheCallOnceTheOthersHaveEnded)
{
    for (const int workers : workerCounts)
    {
        SCOPED_TRACE (workers);
        WorkerPool pool (workers);
        std::atomic<int> ended { 0 };

        // Piece 2 throws at once while the others sleep, so run() must wait for them before
        // passing the exception on.
        EXPECT_THROW (pool.run (6, [&] (int index, int)
        {
            if (index == 2)
                throw std::runtime_error ("piece failed");

            std::this_thread::sleep_for (std::chrono::microseconds (200));
            ++ended;
        }), std::runtime_error);

        // Six pieces less the one that threw: all five others must have finished.
        EXPECT_EQ (ended.load(), 5);

        // And the pool serves the next call.
        std::atomic<int> next { 0 };
        // Checks that after the exception the pool still runs every piece of a fresh call.
        pool.run (4, [&] (int, int) { ++next; });
        EXPECT_EQ (next.load(), 4);
    }
}

TEST (WorkerPool, TheSharedPoolIsOneWhileHeldAndSizedFromTheCores)
{
    const auto first = WorkerPool::shared();
    const auto second = WorkerPool::shared();
    // Two calls made while the first result is held return the same pool object.
    EXPECT_EQ (first.get(), second.get());
    EXPECT_EQ (first->numWorkers(), WorkerPool::workersForThisMachine());
    EXPECT_GE (WorkerPool::workersForThisMachine(), 0);
    // Whatever the core count, the per-machine worker count stays between 0 and 7.
    EXPECT_LE (WorkerPool::workersForThisMachine(), 7);
}

//==============================================================================
TEST (RebuildPool, ASlotDesignIsTheSameToTheBitWithAnyPool)
{
    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> ir;
        double rate;
        bool absolute;
    };

    // Besides ordinary IRs, the list covers the absolute flag, a 1000 Hz rate and a buffer of no
    // samples, so those paths must also agree across pools.
    const Case cases[] = {
        { "mono 200 ms at 44.1 kHz", harness::decayingIr (8820, 1, 3), 44100.0, false },
        { "stereo 1 s at 48 kHz", harness::decayingIr (48000, 2, 4), 48000.0, false },
        { "mono 1 s at 48 kHz", harness::decayingIr (48000, 1, 7), 48000.0, false },
        { "stereo, own level", harness::decayingIr (40000, 2, 5), 96000.0, true },
        { "1000 Hz, not designed", harness::decayingIr (500, 2, 6), 1000.0, false },
        { "no samples", juce::AudioBuffer<float> (2, 0), 48000.0, false },
    };

    // A pool with no workers runs every piece in order on the caller, giving the reference each
    // pooled design is held to.
    WorkerPool serial (0);
    const auto reference = [&] (const Case& c) { return designSlot (c.ir, c.rate, c.absolute, serial); };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto expected = reference (c);

        for (const int workers : workerCounts)
        {
            SCOPED_TRACE (workers);
            WorkerPool pool (workers);
            // Even the 0-worker pool is checked, against a design made by a separate 0-worker
            // pool.
            expectSameDesign (expected, designSlot (c.ir, c.rate, c.absolute, pool));
        }
    }
}

TEST (RebuildPool, AnIrSetIsTheSameToTheBitWithAnyPool)
{
    struct Case
    {
        const char* name;
        std::vector<int> channelsPerVariant; // one entry per variant
        int length;
        double fileRate;
        ConvolverLayout layout;
    };

    const Case cases[] = {
        { "stereo 2 s at 48 kHz, block 256", { 2, 2, 2, 2, 2, 2 }, 96000, 48000.0, layoutFor (48000.0, 256, 2) },
        { "mono 200 ms at 44.1 kHz into 48 kHz", { 1, 1, 1, 1, 1, 1 }, 8820, 44100.0, layoutFor (48000.0, 256, 2) },
        { "variants of one and two channels, block 64", { 2, 1, 2, 1, 1, 2 }, 30000, 48000.0, layoutFor (48000.0, 64, 2) },
        { "a variant without channels", { 2, 0, 2, 2, 2, 2 }, 12000, 48000.0, layoutFor (48000.0, 512, 2) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::array<juce::AudioBuffer<float>, numIrVariants> variants;

        // A channel count of 0 yields an empty buffer for that variant; seeds 31 upward give each
        // variant different samples.
        for (size_t v = 0; v < variants.size(); ++v)
            variants[v] = c.channelsPerVariant[v] == 0 ? juce::AudioBuffer<float>()
                                                       : harness::decayingIr (c.length, c.channelsPerVariant[v], (juce::uint32) (31 + v));

        // Built without a pool argument, so this is the reference every pooled build must match.
        const SlotIrSet expected (variants, c.fileRate, c.layout);
        // Floats compared per part are 2 * (size + 1); a headSize of 256, for example, would give
        // 514.
        const auto headFloats = (size_t) 2 * (size_t) (c.layout.headSize + 1);
        const auto tailFloats = (size_t) 2 * (size_t) (c.layout.tailSize + 1);

        for (const int workers : workerCounts)
        {
            SCOPED_TRACE (workers);
            WorkerPool pool (workers);
            const SlotIrSet built (variants, c.fileRate, c.layout, &pool);

            // These shape checks stop the case before the loops below index built with expected's
            // counts.
            ASSERT_EQ (built.getLength(), expected.getLength());
            ASSERT_EQ (built.getNumIrChannels(), expected.getNumIrChannels());
            ASSERT_EQ (built.headParts(), expected.headParts());
            ASSERT_EQ (built.tailParts(), expected.tailParts());

            // The first differing part ends the case, with its variant, channel and part in the
            // message.
            for (int kind = 0; kind < numIrVariants; ++kind)
                for (int channel = 0; channel < expected.getNumIrChannels(); ++channel)
                {
                    for (int part = 0; part < expected.headParts(); ++part)
                        ASSERT_EQ (std::memcmp (built.head (kind, channel, part), expected.head (kind, channel, part), sizeof (float) * headFloats), 0)
                            << "variant " << kind << ", channel " << channel << ", head part " << part;

                    for (int part = 0; part < expected.tailParts(); ++part)
                        ASSERT_EQ (std::memcmp (built.tail (kind, channel, part), expected.tail (kind, channel, part), sizeof (float) * tailFloats), 0)
                            << "variant " << kind << ", channel " << channel << ", tail part " << part;
                }
        }
    }
}

TEST (RebuildPool, SlotsPlayTheSameToTheBitWithAnyPool)
{
    // B is A's cabinet moved and flipped, so B's rebuild lines it up with A.
    const auto irA = harness::decayingIr (24000, 2, 11);
    // irB is halved and negated, and its file is written at a different rate from A's.
    auto irB = harness::decayingIr (20000, 2, 12);
    irB.applyGain (-0.5f);

    const auto fileA = irFile (irA, 48000.0), fileB = irFile (irB, 44100.0);
    constexpr int responseLength = 30000;

    struct Step
    {
        const char* name;
        std::function<void (SlotBank&)> apply;
    };

    // The steps run in order on both rigs, each starting from what the previous one left: two
    // loads, a reload, a restore, then a re-prepare at 44.1 kHz with block 128.
    const Step steps[] = {
        { "load A, then B", [&] (SlotBank& s) { s.loadIrFile (Slot::A, fileA, nullptr, false);
                                                s.loadIrFile (Slot::B, fileB, nullptr, false); } },
        { "A again with B loaded", [&] (SlotBank& s) { s.loadIrFile (Slot::A, fileA, nullptr, false); } },
        { "restore both", [&] (SlotBank& s) { s.restore ({ SlotToRestore { fileA, false }, SlotToRestore { fileB, true } }); } },
        { "prepare again", [&] (SlotBank& s) { s.prepare ({ 44100.0, 128, 2 }); } },
    };

    // The two rigs differ only in their pool: none versus four workers.
    harness::SlotBankRig serial (0.5f, std::make_shared<WorkerPool> (0));
    harness::SlotBankRig parallel (0.5f, std::make_shared<WorkerPool> (4));

    for (auto* rig : { &serial, &parallel })
        rig->slots.prepare ({ 48000.0, 256, 2 });

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);

        for (auto* rig : { &serial, &parallel })
        {
            // Marking the slots not ready before each step makes the rebuild install its IRs at
            // once, so the comparison below sees them.
            stopPlaying (*rig);
            step.apply (rig->slots);
        }

        for (const auto slot : { Slot::A, Slot::B })
        {
            SCOPED_TRACE (slot == Slot::A ? "A" : "B");
            const auto expected = played (serial, slot, responseLength);
            // The serial slot must be ready after every step, so each comparison is of a slot that
            // plays.
            ASSERT_TRUE (expected.ready);
            expectSamePlayed (expected, played (parallel, slot, responseLength));
        }

        // Only the serial rig is checked directly; the parallel rig's flag must equal it through
        // expectSamePlayed.
        EXPECT_TRUE (serial.slots.playing (Slot::B).alignedToA.load());
    }
}

TEST (RebuildPool, ARestoreLeavesWhatLoadingAThenBLeaves)
{
    // Each case restores over slots that hold other IRs already; whatever a
    // restore names, the slots end as a load (or clear) of A and then of B
    // leaves them, a file that fails leaving its slot as it was.
    const auto oldA = irFile (harness::decayingIr (6000, 2, 21), 48000.0);
    const auto oldB = irFile (harness::decayingIr (7000, 1, 22), 48000.0);
    const auto newA = irFile (harness::decayingIr (9000, 1, 23), 44100.0);
    const auto newB = irFile (harness::decayingIr (5000, 2, 24), 48000.0);
    // A file of zero samples and a path never written give two ways a restore entry can fail.
    const auto noSamples = irFile (juce::AudioBuffer<float> (1, 0), 48000.0);
    const auto missing = harness::irFolder().getChildFile ("gone.wav");

    struct Case
    {
        const char* name;
        // nullopt asks for the slot to be emptied.
        std::optional<juce::File> a, b;
    };

    const Case cases[] = {
        { "both new", newA, newB },
        { "A new, B emptied", newA, std::nullopt },
        { "A emptied, B new", std::nullopt, newB },
        { "A new, B missing", newA, missing },
        { "A missing, B new", missing, newB },
        { "A new, B without samples", newA, noSamples },
        { "A without samples, B new", noSamples, newB },
        { "both emptied", std::nullopt, std::nullopt },
    };

    // The slots play on while they change, so their new IRs reach the
    // convolvers through the loader's fade, at its own pace; what a rebuild
    // publishes at once is compared: flags, gain and the Gram matrix, which
    // sums over every variant's spectrum.
    constexpr int noResponses = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Both rigs start alike: same preparation, same old IRs in A and B.
        harness::SlotBankRig restored, loaded;

        for (auto* rig : { &restored, &loaded })
        {
            rig->slots.prepare ({ 48000.0, 256, 2 });
            rig->slots.loadIrFile (Slot::A, oldA, nullptr, false);
            rig->slots.loadIrFile (Slot::B, oldB, nullptr, false);
        }

        // Restores both slots in one call; the loaded rig then reaches its state one slot at a
        // time.
        restored.slots.restore ({ SlotToRestore { c.a, false }, SlotToRestore { c.b, false } });

        // A before B, the order the restore must match; nullopt clears the slot, while a missing
        // or empty file goes through loadIrFile and may fail, leaving the slot as it was.
        for (const auto& [slot, file] : { std::pair { Slot::A, c.a }, std::pair { Slot::B, c.b } })
        {
            if (file.has_value())
                loaded.slots.loadIrFile (slot, *file, nullptr, false);
            else
                loaded.slots.clear (slot);
        }

        for (const auto slot : { Slot::A, Slot::B })
        {
            SCOPED_TRACE (slot == Slot::A ? "A" : "B");
            // Both must end naming the same file, whichever entries succeeded.
            EXPECT_EQ (restored.slots.getSlotInfo (slot).fullPath, loaded.slots.getSlotInfo (slot).fullPath);

            // A slot that no longer plays may keep any numbers: none are heard.
            const auto expected = played (loaded, slot, noResponses);

            // When the sequential load leaves the slot playing, flags, gain and matrix must match;
            // otherwise only the restored slot's not-ready state is required.
            if (expected.ready)
                expectSamePlayed (expected, played (restored, slot, noResponses));
            else
                EXPECT_FALSE (restored.slots.playing (slot).ready.load());
        }
    }
}
