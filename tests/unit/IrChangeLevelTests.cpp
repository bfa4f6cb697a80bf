// The level heard while a slot changes its IR: the loudness gain of the new
// IR must arrive with the new IR, not before it.

#include "engine/Processor.h"
#include "engine/SlotDesign.h"
#include "support/AudioFiles.h"
#include "support/ProcessorHarness.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace hollvane;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 128;
    constexpr int window = 1200; // 25 ms

    /** A steady input whose peak over any 25 ms is the same: three tones. */
    float inputAt (juce::int64 i)
    {
        const double t = (double) i / rate;
        const double twoPi = juce::MathConstants<double>::twoPi;
        return (float) (0.1 * std::sin (twoPi * 200.0 * t) + 0.1 * std::sin (twoPi * 1100.0 * t) + 0.1 * std::sin (twoPi * 3300.0 * t));
    }

    /** The peaks of 25 ms windows of the output while an "audio thread"
        plays blocks in real time and the message thread loads the next IR
        into slot A after a while; also the window in which it did. */
    struct Run
    {
        std::vector<float> peaks;
        size_t loadWindow = 0;
    };

    Run playThroughAChange (HollvaneAudioProcessor& processor, const juce::File& next)
    {
        constexpr double seconds = 1.2;
        const auto totalBlocks = (int) (seconds * rate / blockSize);
        std::atomic<juce::int64> position { 0 };
        Run run;
        run.peaks.assign ((size_t) (totalBlocks * blockSize / window + 1), 0.0f);

        std::thread audio ([&]
        {
            juce::AudioBuffer<float> block (2, blockSize);
            const auto start = std::chrono::steady_clock::now();

            for (int b = 0; b < totalBlocks; ++b)
            {
                const auto first = (juce::int64) b * blockSize;

                for (int i = 0; i < blockSize; ++i)
                    for (int c = 0; c < 2; ++c)
                        block.setSample (c, i, inputAt (first + i));

                harness::process (processor, block);

                for (int i = 0; i < blockSize; ++i)
                {
                    auto& peak = run.peaks[(size_t) ((first + i) / window)];
                    peak = std::max ({ peak, std::abs (block.getSample (0, i)), std::abs (block.getSample (1, i)) });
                }

                position = first + blockSize;
                std::this_thread::sleep_until (start + std::chrono::duration<double> ((b + 1) * blockSize / rate));
            }
        });

        std::this_thread::sleep_for (std::chrono::milliseconds (400));
        run.loadWindow = (size_t) (position.load() / window);
        const bool loaded = processor.loadIrFile (0, next, nullptr, false);
        audio.join();
        EXPECT_TRUE (loaded);
        return run;
    }

    float largest (const std::vector<float>& peaks, size_t from, size_t to)
    {
        return *std::max_element (peaks.begin() + (std::ptrdiff_t) from, peaks.begin() + (std::ptrdiff_t) std::min (to, peaks.size()));
    }
} // namespace

TEST (IrChangeLevel, NoWindowAfterAChangeIsLouderThanTheLouderOfTheTwoIrs)
{
    const TempFolder folder;
    auto loudIr = harness::decayingIr (4000, 1, 21);
    auto quietIr = harness::decayingIr (4000, 1, 22);
    quietIr.applyGain (0.2f); // 14 dB below the loud one

    // Both within the normalisation's reach, so that it evens them out.
    const float loudGain = designSlot (loudIr, rate, false).gain, quietGain = designSlot (quietIr, rate, false).gain;
    ASSERT_GT (quietGain / loudGain, 4.0f);
    ASSERT_LT (quietGain, 3.9f);
    ASSERT_GT (loudGain, 0.26f);

    const auto loud = folder.get().getChildFile ("loud.wav"), quiet = folder.get().getChildFile ("quiet.wav");
    audio_files::write (loud, loudIr, rate, 32);
    audio_files::write (quiet, quietIr, rate, 32);

    struct Case { const char* what; juce::File from, to; };
    const Case cases[] = { { "loud to quiet", loud, quiet }, { "quiet to loud", quiet, loud } };

    for (const auto& c : cases)
    {
        HollvaneAudioProcessor processor (folder.get());
        processor.setPlayConfigDetails (2, 2, rate, blockSize);
        processor.prepareToPlay (rate, blockSize);
        ASSERT_TRUE (processor.loadIrFile (0, c.from, nullptr, false));

        const auto run = playThroughAChange (processor, c.to);
        const size_t settled = 4;                  // 100 ms in
        const size_t after = run.loadWindow + 16;  // 400 ms after the load
        ASSERT_LT (after + 8, run.peaks.size());

        const float before = largest (run.peaks, settled, run.loadWindow);
        const float steadyAfter = largest (run.peaks, after, run.peaks.size() - 1);
        const float during = largest (run.peaks, run.loadWindow, after);
        const float allowed = std::max (before, steadyAfter) * juce::Decibels::decibelsToGain (1.5f);

        EXPECT_GT (before, 0.01f) << c.what;
        EXPECT_LE (during, allowed) << c.what << ": " << juce::Decibels::gainToDecibels (during / std::max (before, steadyAfter))
                                    << " dB above the louder steady level";
    }
}
