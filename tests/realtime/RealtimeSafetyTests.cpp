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
        what that thread takes from and gives back to the heap. */
    AudioThreadResult playBlocks (HollvaneAudioProcessor& p, int count, int blockSize, int numChannels,
                                  const std::function<void()>& meanwhile)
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

TEST (RealtimeSafety, ProcessingTakesNothingFromTheHeapEvenWhileIrsLoad)
{
    const TempFolder common;
    HollvaneAudioProcessor p (common.get());

    for (const auto& [id, value] : { std::pair { ParamIds::refine, 1.0f }, { ParamIds::body, 0.5f }, { ParamIds::harsh, -0.3f },
                                     { ParamIds::blend, 0.5f }, { ParamIds::tiltA, 2.0f }, { ParamIds::guitarEqOn, 1.0f },
                                     { ParamIds::harshOn, 1.0f }, { ParamIds::palmMuteOn, 1.0f }, { ParamIds::monoMaker, 120.0f },
                                     { ParamIds::width, 70.0f } })
        harness::setPlain (p, id, value);

    p.prepareToPlay (48000.0, 256);
    harness::loadImpulse (p, 0, harness::decayingIr (4000, 2, 1), 48000.0);
    harness::loadImpulse (p, 1, harness::decayingIr (3000, 1, 2), 48000.0);
    harness::settle (p, 0.2);

    const auto steady = playBlocks (p, 400, 256, 2, [] {});
    EXPECT_EQ (steady.allocations, 0);
    EXPECT_EQ (steady.releases, 0);

    // New IRs for both slots while the audio thread plays: the engines swap
    // them in and crossfade on that thread.
    const auto loading = playBlocks (p, 2000, 256, 2, [&]
    {
        for (int round = 0; round < 6; ++round)
        {
            harness::loadImpulse (p, round % 2, harness::decayingIr (2000 + 500 * round, 1 + round % 2, (juce::uint32) (10 + round)), 48000.0);
            std::this_thread::sleep_for (std::chrono::milliseconds (30));
        }
    });

    EXPECT_EQ (loading.allocations, 0);
    EXPECT_EQ (loading.releases, 0);
}
