/*
 * Small audio buffers built for tests: silence, a single impulse on every channel, and a noise
 * burst under an exponential decay, plus a per-sample comparison. impulse and cabinetIr both start
 * from silence, so samples they don't write stay zero.
 */
#pragma once

// Small impulse responses for the tests of the slot's analysis and design.

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace test_irs
{
    inline juce::AudioBuffer<float> silence (int numChannels, int numSamples)
    {
        juce::AudioBuffer<float> ir (numChannels, numSamples);
        ir.clear();
        return ir;
    }

    inline juce::AudioBuffer<float> impulse (int numSamples, int position, float value = 1.0f, int numChannels = 1)
    {
        auto ir = silence (numChannels, numSamples);

        // position must lie in 0..numSamples-1, and every channel gets the same value there.
        for (int c = 0; c < numChannels; ++c)
            ir.setSample (c, position, value);

        return ir;
    }

    /** Silence up to leadIn, then noise decaying by about 50 dB over the
        rest, different in every channel and for every seed. */
    inline juce::AudioBuffer<float> cabinetIr (int numChannels, int numSamples, int leadIn, juce::int64 seed, float level = 0.3f)
    {
        auto ir = silence (numChannels, numSamples);
        juce::Random random (seed);

        for (int c = 0; c < numChannels; ++c)
        {
            for (int n = leadIn; n < numSamples; ++n)
            {
                // With leadIn 200 and 1000 samples, n = 600 gives t = 0.5 and an envelope of e^-3,
                // about 0.05. The envelope falls from 1 toward e^-6, about 52 dB down. When leadIn
                // equals numSamples the loop is empty, so this never divides by zero.
                const float t = static_cast<float> (n - leadIn) / static_cast<float> (numSamples - leadIn);
                // nextFloat in [0, 1) maps to [-1, 1) before scaling by level. One Random draws
                // through the channels in order, so the same seed gives the same IR.
                ir.setSample (c, n, level * (random.nextFloat() * 2.0f - 1.0f) * std::exp (-6.0f * t));
            }
        }

        return ir;
    }

    inline void expectBuffersNear (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected, float tolerance)
    {
        // ASSERT in a void helper returns from the helper only, so a size mismatch skips the
        // sample loop.
        ASSERT_EQ (actual.getNumChannels(), expected.getNumChannels());
        ASSERT_EQ (actual.getNumSamples(), expected.getNumSamples());

        for (int c = 0; c < expected.getNumChannels(); ++c)
            for (int n = 0; n < expected.getNumSamples(); ++n)
                ASSERT_NEAR (actual.getSample (c, n), expected.getSample (c, n), tolerance) << "channel " << c << ", sample " << n;
    }
} // namespace test_irs
