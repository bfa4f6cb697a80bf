#include "support/AudioChecks.h"
#include "support/ChainTestSignals.h"

#include <gtest/gtest.h>

using namespace hollvane;
using namespace chain_test;

//==============================================================================
TEST (FilterChainStereo, MonoMakerMakesTheLowsMono)
{
    PreparedChain chain (fs44, 2);
    auto settings = parameterDefaults();
    settings.monoMaker = 400.0f;

    // Left only: mid and side each carry half of it. Both tones fill the
    // 30 Hz reading window with whole periods, so neither leaks into it.
    auto audio = tones ({ { 30.0, 0.5 }, { 4410.0, 0.5 } }, 1.0, fs44);
    audio.clear (1, 0, audio.getNumSamples());
    run (chain, audio, settings);

    juce::AudioBuffer<float> midSide (2, audio.getNumSamples());
    midSide.copyFrom (0, 0, audio.getReadPointer (0), audio.getNumSamples(), 0.5f);
    midSide.addFrom (0, 0, audio, 1, 0, audio.getNumSamples(), 0.5f);
    midSide.copyFrom (1, 0, audio.getReadPointer (0), audio.getNumSamples(), 0.5f);
    midSide.addFrom (1, 0, audio, 1, 0, audio.getNumSamples(), -0.5f);

    // The mid passes whole; the side is gone below the frequency and kept
    // well above it.
    EXPECT_NEAR (toneAmplitude (midSide, 0, 30.0, fs44), 0.25, 1e-4);
    EXPECT_NEAR (toneAmplitude (midSide, 0, 4410.0, fs44), 0.25, 1e-4);
    EXPECT_LT (toneAmplitude (midSide, 1, 30.0, fs44), 1e-4);
    EXPECT_NEAR (toneAmplitude (midSide, 1, 4410.0, fs44), 0.25, 0.001);
}

TEST (FilterChainStereo, MonoMakerHighPassesTheSideAlikeForBothChannels)
{
    // An impulse on one channel is half mid, half side: the mid passes
    // untouched, the side through a fourth-order Butterworth high-pass at the
    // setting. One on the other channel is the same with the side inverted,
    // so it must come out as the mirror image, to the bit.
    const double f0 = 120.0;
    auto settings = parameterDefaults();
    settings.monoMaker = (float) f0;

    const auto impulseOn = [&] (int channel)
    {
        PreparedChain chain (fs44, 2);
        juce::AudioBuffer<float> audio (2, (int) fs44);
        audio.clear();
        audio.setSample (channel, 0, 1.0f);
        run (chain, audio, settings);
        return audio;
    };

    const auto left = impulseOn (0);
    const auto right = impulseOn (1);
    const int n = left.getNumSamples();

    EXPECT_EQ (std::memcmp (left.getReadPointer (0), right.getReadPointer (1), sizeof (float) * (size_t) n), 0);
    EXPECT_EQ (std::memcmp (left.getReadPointer (1), right.getReadPointer (0), sizeof (float) * (size_t) n), 0);

    std::vector<float> mid ((size_t) n), side ((size_t) n);

    for (int i = 0; i < n; ++i)
    {
        mid[(size_t) i] = left.getSample (0, i) + left.getSample (1, i);
        side[(size_t) i] = left.getSample (0, i) - left.getSample (1, i);
    }

    for (const double f : { 30.0, 60.0, f0, 240.0, 2000.0 })
    {
        const auto highPass = sectionAt (true, f0, 0.5411961001, f, fs44) * sectionAt (true, f0, 1.3065629649, f, fs44);
        EXPECT_LT (std::abs (spectrumAt (side.data(), n, f, fs44) / highPass - 1.0), 1.0e-3) << f << " Hz";
        EXPECT_LT (std::abs (spectrumAt (mid.data(), n, f, fs44) - 1.0), 1.0e-5) << f << " Hz";
    }
}

TEST (FilterChainStereo, MonoMakerAt400HzAndAboveBehaveAlike)
{
    const auto input = noise (2, 8000);
    auto at400 = input;
    auto above = input;
    auto settings = parameterDefaults();

    settings.monoMaker = 400.0f;
    PreparedChain chainAt400 (fs44, 2);
    run (chainAt400, at400, settings);

    settings.monoMaker = 1000.0f;
    PreparedChain chainAbove (fs44, 2);
    run (chainAbove, above, settings);

    EXPECT_TRUE (bitIdentical (at400, above, 0));
    EXPECT_TRUE (bitIdentical (at400, above, 1));
}

TEST (FilterChainStereo, MonoMakerKeepsItsDesignForMovesUpTo10mHz)
{
    // Moves that a float holds exactly: 1/128 Hz and 1/64 Hz.
    struct Case { float second; bool sameAsFirst; };
    const Case cases[] = { { 100.0078125f, true }, { 99.9921875f, true }, { 100.015625f, false }, { 99.984375f, false } };
    const auto start = noise (2, 4096, 1);
    const auto input = noise (2, 4096, 2);

    const auto playAfter100 = [&] (float second)
    {
        PreparedChain chain (fs44, 2);
        auto settings = parameterDefaults();
        settings.monoMaker = 100.0f;
        auto first = start;
        run (chain, first, settings);

        settings.monoMaker = second;
        auto audio = input;
        run (chain, audio, settings);
        return audio;
    };

    const auto unmoved = playAfter100 (100.0f);

    for (const auto& c : cases)
    {
        const auto moved = playAfter100 (c.second);
        EXPECT_EQ (bitIdentical (moved, unmoved, 0), c.sameAsFirst) << c.second;
    }
}

TEST (FilterChainStereo, WidthBlendsTheChannels)
{
    struct Case { float width; float own, other; };
    // Just below 100 % the channels still blend: a = (1 + 0.995) / 2 and
    // b = (1 - 0.995) / 2; only 100 % itself passes them unchanged.
    const Case cases[] = { { 0.0f, 0.5f, 0.5f }, { -20.0f, 0.5f, 0.5f }, { 50.0f, 0.75f, 0.25f }, { 99.5f, 0.9975f, 0.0025f } };

    for (const auto& c : cases)
    {
        PreparedChain chain (fs44, 2);
        auto settings = parameterDefaults();
        settings.width = c.width;
        const auto input = noise (2, 1000);
        auto audio = input;

        run (chain, audio, settings);

        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const float l = input.getSample (0, i), r = input.getSample (1, i);
            // Within a millionth of the two terms: the float rounding of the
            // percentage and of a sum that may cancel, far below the 0.25 %
            // of the other channel that 99.5 % blends in.
            const auto within = [] (float x, float y) { return 1.0e-6f * (std::abs (x) + std::abs (y)); };
            ASSERT_NEAR (audio.getSample (0, i), c.own * l + c.other * r, within (c.own * l, c.other * r)) << c.width << ", " << i;
            ASSERT_NEAR (audio.getSample (1, i), c.own * r + c.other * l, within (c.own * r, c.other * l)) << c.width << ", " << i;
        }
    }
}
