#include "engine/Parameters.h"
#include "engine/Processor.h"
#include "realtime/AllocationCounter.h"
#include "support/ProcessorHarness.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace hollvane;

namespace
{
    struct AudioThreadResult
    {
        long allocations = 0;
        long releases = 0;
        int blocks = 0;
    };

    /** Blocks on a thread of their own, as a host's audio thread, counting
        what that thread takes from and gives back to the heap. beforeBlock,
        when given, runs on that thread before each block (and must not
        allocate itself). */
    AudioThreadResult playBlocks (HollvaneAudioProcessor& p, int count, int blockSize, int numChannels,
                                  const std::function<void()>& meanwhile,
                                  const std::function<void (int)>& beforeBlock = {})
    {
        AudioThreadResult result;
        std::atomic<bool> started { false };

        std::thread audio ([&]
        {
            juce::AudioBuffer<float> buffer (numChannels, blockSize);
            juce::Random random (3);
            juce::MidiBuffer midi;

            const allocation_counter::ScopedCount counting;
            started = true;

            for (int b = 0; b < count; ++b)
            {
                for (int c = 0; c < numChannels; ++c)
                    for (int i = 0; i < blockSize; ++i)
                        buffer.setSample (c, i, random.nextFloat() - 0.5f);

                if (beforeBlock)
                    beforeBlock (b);

                const juce::ScopedLock sl (p.getCallbackLock());
                p.processBlock (buffer, midi);
            }

            result.allocations = counting.allocationsSoFar();
            result.releases = counting.releasesSoFar();
            result.blocks = count;
        });

        while (! started.load())
            std::this_thread::yield();

        meanwhile();
        audio.join();
        return result;
    }
} // namespace

TEST (RealtimeSafety, ProcessingTakesNothingFromTheHeapEvenWhileIrsLoadOrEnginesRestart)
{
    // IRs longer than the engines' head, so that their tails run, at a small
    // block, where the tail's transforms are the largest the engines make,
    // and at a common one.
    for (const int blockSize : { 64, 256 })
    {
        SCOPED_TRACE ("blocks of " + std::to_string (blockSize));
        const TempFolder common;
        HollvaneAudioProcessor p (common.get());

        for (const auto& [id, value] : { std::pair { ParamIds::refine, 1.0f }, { ParamIds::body, 0.5f }, { ParamIds::soul, -0.3f },
                                         { ParamIds::blend, 0.5f }, { ParamIds::tiltA, 2.0f }, { ParamIds::guitarEqOn, 1.0f },
                                         { ParamIds::harshOn, 1.0f }, { ParamIds::palmMuteOn, 1.0f }, { ParamIds::monoMaker, 120.0f },
                                         { ParamIds::width, 70.0f } })
            harness::setPlain (p, id, value);

        p.prepareToPlay (48000.0, blockSize);
        harness::loadImpulse (p, 0, harness::decayingIr (9000, 2, 1), 48000.0);
        harness::loadImpulse (p, 1, harness::decayingIr (7000, 1, 2), 48000.0);
        harness::settle (p, 0.2, blockSize);

        const auto steady = playBlocks (p, 400, blockSize, 2, [] {});
        EXPECT_EQ (steady.allocations, 0);
        EXPECT_EQ (steady.releases, 0);

        // New IRs for both slots while the audio thread plays: the engines swap
        // them in and crossfade on that thread.
        const auto loading = playBlocks (p, 2000, blockSize, 2, [&]
        {
            for (int round = 0; round < 6; ++round)
            {
                harness::loadImpulse (p, round % 2, harness::decayingIr (2000 + 1500 * round, 1 + round % 2, (juce::uint32) (10 + round)), 48000.0);
                std::this_thread::sleep_for (std::chrono::milliseconds (30));
            }
        });

        EXPECT_EQ (loading.allocations, 0);
        EXPECT_EQ (loading.releases, 0);

        // Body and Soul crossing 0 every tenth of a second, and POST mode
        // coming and going: engines sit out and start again from silence. The
        // values go straight to what the audio thread reads, between blocks.
        auto& body = *p.parameters.getRawParameterValue (ParamIds::body);
        auto& soul = *p.parameters.getRawParameterValue (ParamIds::soul);
        auto& post = *p.parameters.getRawParameterValue (ParamIds::postMode);
        const int blocksPerSwing = 4800 / blockSize;

        const auto swinging = playBlocks (p, 16 * blocksPerSwing, blockSize, 2, [] {}, [&] (int b)
        {
            const int swing = b / blocksPerSwing;
            body = swing % 2 == 0 ? -0.6f : 0.6f;
            soul = swing % 2 == 0 ? 0.5f : -0.5f;
            post = swing % 5 == 4 ? 1.0f : 0.0f;
        });

        EXPECT_EQ (swinging.allocations, 0);
        EXPECT_EQ (swinging.releases, 0);
    }
}
