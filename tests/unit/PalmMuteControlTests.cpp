#include "support/AudioChecks.h"
#include "support/ChainTestSignals.h"

#include <gtest/gtest.h>

using namespace hollvane;
using namespace chain_test;

//==============================================================================
TEST (FilterChainPalmMute, ThresholdZeroNeverReduces)
{
    PreparedChain chain (fs44, 2);
    const auto input = tones ({ { palmBandCentre, 2.0 }, { 80.0, 2.0 } }, 0.5, fs44);
    auto audio = input;

    run (chain, audio, palmMute (0.0f, 12.0f));

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            ASSERT_EQ (audio.getSample (ch, i), input.getSample (ch, i)) << ch << ", " << i;

    EXPECT_EQ (chain.published(), 0.0f);
}

TEST (FilterChainPalmMute, BandAboveTheThresholdIsCutByTheRange)
{
    struct Case { double amplitude; float rangeDb; bool reduces; };
    // At -60 dB the band must exceed 0.001. The split passes 0.95 of its
    // middle, so there the level falls by a little less than the range; at
    // 1 kHz its skirt, turned round in phase, lifts the level by under 0.5 dB.
    const Case cases[] = {
        { 0.0005, 12.0f, false },
        { 0.01, 12.0f, true },
        { 0.01, 3.0f, true },
        { 0.5, 6.0f, true },
    };

    for (const auto& c : cases)
    {
        PreparedChain chain (fs44, 2);
        auto audio = tones ({ { palmBandCentre, c.amplitude }, { 1000.0, c.amplitude } }, 1.0, fs44);

        run (chain, audio, palmMute (-60.0f, c.rangeDb));

        const double bandDb = toDb (toneAmplitude (audio, 0, palmBandCentre, fs44) / c.amplitude);
        const double highDb = toDb (toneAmplitude (audio, 0, 1000.0, fs44) / c.amplitude);
        const float expectedMeter = c.reduces ? c.rangeDb : 0.0f;

        EXPECT_NEAR (chain.published(), expectedMeter, 0.01) << c.amplitude << ", " << c.rangeDb;
        EXPECT_LE (bandDb, c.reduces ? -0.85 * c.rangeDb : 0.01) << c.amplitude << ", " << c.rangeDb;
        EXPECT_GE (bandDb, c.reduces ? -c.rangeDb : -0.01) << c.amplitude << ", " << c.rangeDb;
        EXPECT_NEAR (highDb, 0.0, 0.5) << c.amplitude << ", " << c.rangeDb;
    }
}

TEST (FilterChainPalmMute, TurnsDownTheBandBetween65And286Hz)
{
    // With the detector held above the threshold the stage is linear: the
    // block becomes x + (g - 1) band, with band a second-order Butterworth
    // high-pass at 65.06 Hz and low-pass at 286.27 Hz, and g the range as a
    // gain. An impulse through it shows the split at every frequency.
    const float rangeDb = 12.0f;
    const double g = std::pow (10.0, -rangeDb / 20.0);
    const int settle = (int) fs44 / 2;

    PreparedChain chain (fs44, 2);
    auto detector = tones ({ { palmBandCentre, 0.5 } }, 1.5, fs44);
    juce::AudioBuffer<float> audio (2, detector.getNumSamples());
    audio.clear();
    audio.setSample (0, settle, 1.0f);
    audio.setSample (1, settle, 1.0f);

    run (chain, audio, palmMute (-40.0f, rangeDb), &detector);
    ASSERT_NEAR (chain.published(), rangeDb, 0.001);

    for (const double f : { 25.0, 50.0, 65.06, 100.0, palmBandCentre, 200.0, 286.27, 400.0, 1000.0 })
    {
        const auto band = sectionAt (true, 65.06, 0.70710678, f, fs44) * sectionAt (false, 286.27, 0.70710678, f, fs44);
        const auto expected = 1.0 + (g - 1.0) * band;

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto measured = spectrumAt (audio.getReadPointer (ch) + settle, (int) fs44, f, fs44);
            EXPECT_LT (std::abs (measured / expected - 1.0), 1.0e-3) << f << " Hz, channel " << ch;
        }
    }
}

TEST (FilterChainPalmMute, DetectorRisesIn16AndFallsIn25Milliseconds)
{
    const float range = 6.0f;
    auto audio = tones ({ { palmBandCentre, 1.0 } }, 0.5, fs44);
    audio.clear (juce::roundToInt (0.3 * fs44), audio.getNumSamples() - juce::roundToInt (0.3 * fs44));

    // From silence, a full-scale band trips -6 dB about 28 ms after it starts.
    {
        PreparedChain chain (fs44, 2);
        auto before = segment (audio, 0.0, 0.024);
        run (chain, before, palmMute (-6.0f, range));
        EXPECT_EQ (chain.published(), 0.0f);

        auto after = segment (audio, 0.024, 0.031);
        run (chain, after, palmMute (-6.0f, range));
        EXPECT_GT (chain.published(), 0.0f);
    }

    // When the band stops, the envelope falls below -20 dB after about 50 ms,
    // and only then the meter starts to fall from the full range.
    {
        PreparedChain chain (fs44, 2);
        auto held = segment (audio, 0.0, 0.345);
        run (chain, held, palmMute (-20.0f, range));
        EXPECT_GE (chain.published(), 0.999f * range);

        auto released = segment (audio, 0.345, 0.356);
        run (chain, released, palmMute (-20.0f, range));
        EXPECT_LT (chain.published(), 0.98f * range);
    }
}

TEST (FilterChainPalmMute, MeterRisesInThreeAndFallsInSeventyMilliseconds)
{
    PreparedChain chain (fs44, 2);
    const float range = 6.0f;
    const auto play = [&] (double seconds, float thresholdDb)
    {
        auto audio = tones ({ { palmBandCentre, 0.5 } }, seconds, fs44);
        run (chain, audio, palmMute (thresholdDb, range), nullptr, audio.getNumSamples());
        return chain.published() / range;
    };

    // Settle the envelope above -60 dB without reducing, then trip it. The
    // 4 ms gain glide feeds the 3 ms meter rise; 10 ms later that is 0.78.
    play (0.3, 0.0f);
    EXPECT_NEAR (play (0.010, -60.0f), 0.779, 0.02);
    EXPECT_NEAR (play (0.3, -60.0f), 1.0, 0.001);

    // Released, the meter decays by the 70 ms fall: 0.39 after 70 ms. What
    // is left below 0.001 dB reads as exactly 0.
    EXPECT_NEAR (play (0.070, 0.0f), 0.390, 0.02);
    EXPECT_EQ (play (1.0, 0.0f), 0.0f);
}

TEST (FilterChainPalmMute, SwitchedOffPublishesZero)
{
    PreparedChain chain (fs44, 2);
    auto low = tones ({ { palmBandCentre, 0.5 } }, 0.3, fs44);
    run (chain, low, palmMute (-60.0f, 6.0f));
    ASSERT_GT (chain.published(), 5.0f);

    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    processFilterChain (chain, block, parameterDefaults(), nullptr);

    EXPECT_EQ (chain.published(), 0.0f);
}

TEST (FilterChainPalmMute, ListensToTheDetectorWhenItCoversTheBlock)
{
    // Each channel listens to its own detector channel: a loud one trips
    // that channel alone.
    struct Case { const char* name; int detectorChannels, detectorSamples; bool loudLeft, loudRight, leftReduced, rightReduced; };
    const Case cases[] = {
        { "full detector", 2, 512, true, true, true, true },
        { "loud on the left only", 2, 512, true, false, true, false },
        { "loud on the right only", 2, 512, false, true, false, true },
        { "one detector channel", 1, 512, true, false, true, false },
        { "detector too short", 2, 511, true, true, false, false },
    };

    for (const auto& c : cases)
    {
        PreparedChain chain (fs44, 2);
        const auto settings = palmMute (-60.0f, 12.0f);
        const auto loud = tones ({ { palmBandCentre, 0.5 } }, 0.5, fs44);
        auto quiet = tones ({ { palmBandCentre, 0.0005 } }, 0.5, fs44);

        // The block alone is below the threshold; only the detector can trip it.
        for (int start = 0; start + 512 <= quiet.getNumSamples(); start += 512)
        {
            juce::AudioBuffer<float> block (quiet.getArrayOfWritePointers(), 2, start, 512);
            juce::AudioBuffer<float> detector (c.detectorChannels, c.detectorSamples);

            for (int ch = 0; ch < c.detectorChannels; ++ch)
                detector.copyFrom (ch, 0, (ch == 0 ? c.loudLeft : c.loudRight) ? loud : quiet, ch, start, c.detectorSamples);

            processFilterChain (chain, block, settings, &detector);
        }

        const auto reducedBy = [&] (int ch) { return -toDb (toneAmplitude (quiet, ch, palmBandCentre, fs44) / 0.0005); };
        EXPECT_GT (reducedBy (0), c.leftReduced ? 9.0 : -0.01) << c.name;
        EXPECT_LT (reducedBy (0), c.leftReduced ? 12.01 : 0.01) << c.name;
        EXPECT_GT (reducedBy (1), c.rightReduced ? 9.0 : -0.01) << c.name;
        EXPECT_LT (reducedBy (1), c.rightReduced ? 12.01 : 0.01) << c.name;

        // The figure the editor shows is the larger of the two channels'
        // reductions: the full range when either or both are reduced.
        EXPECT_NEAR (chain.published(), c.leftReduced || c.rightReduced ? 12.0f : 0.0f, 0.01f) << c.name;
    }
}
