/*
 * Tests the harsh control in two ways. One reads the response of harsh(...) settings to check the
 * depth of the centre cut, the clamps on its depth and frequency, the extra octave bands and the
 * high-frequency shelf. The other runs audio through a prepared chain in delta mode. There the
 * output must be only what the cut removes, the second channel must stay silent, and the palm-mute
 * meter must keep the value it held before the run.
 */
#include "support/AudioChecks.h"
#include "support/ChainTestSignals.h"

#include <gtest/gtest.h>

using namespace hollvane;
using namespace chain_test;

//==============================================================================
TEST (FilterChainHarsh, CutsAtTheCentreAndItsOctaves)
{
    struct Case
    {
        const char* name;
        double fs;
        // The cases show the rules. octaves 0 gives one band. octaves 1 adds a band an octave
        // above, and octaves 2 adds one an octave below as well. Each extra band cuts half the
        // reduction, so 12 dB gives −6 dB. The centre is clamped between 2 kHz and 0.4 fs, so 8000
        // Hz at an 8 kHz rate becomes 3200 Hz. The reduction is capped at 24 dB and hfComp at 6
        // dB.
        float frequency, reduction, octaves, hfComp;
        // probe is the frequency where the response is read, and tolerance is wider for side
        // probes.
        double probe, expectedDb, tolerance;
    };

    // Side probes also see the skirt of the centre band, about 0.1 dB.
    const Case cases[] = {
        { "centre, 12 dB", fs44, 2400, 12, 0, 0, 2400, -12, 0.02 },
        { "centre, 6 dB", fs44, 2400, 6, 0, 0, 2400, -6, 0.02 },
        { "reduction capped at 24 dB", fs44, 2400, 30, 0, 0, 2400, -24, 0.02 },
        { "centre at least 2 kHz", fs44, 1000, 12, 0, 0, 2000, -12, 0.02 },
        { "centre capped at 0.4 fs", 8000.0, 8000, 12, 0, 0, 3200, -12, 0.02 },
        { "1 band: nothing above", fs44, 2400, 12, 0, 0, 4800, 0, 0.15 },
        { "1 band: nothing below", fs44, 2400, 12, 0, 0, 1200, 0, 0.15 },
        { "2 bands: half cut above", fs44, 2400, 12, 1, 0, 4800, -6, 0.15 },
        { "2 bands: nothing below", fs44, 2400, 12, 1, 0, 1200, 0, 0.15 },
        { "3 bands: half cut above", fs44, 2400, 12, 2, 0, 4800, -6, 0.15 },
        { "3 bands: half cut below", fs44, 2400, 12, 2, 0, 1200, -6, 0.15 },
        { "8 kHz centre: upper band at 16 kHz", fs44, 8000, 12, 1, 0, 16000, -6, 0.05 },
        { "HF shelf lifts the top", fs44, 2400, 12, 0, 6, 15000, 6, 0.05 },
        { "HF shelf capped at 6 dB", fs44, 2400, 12, 0, 10, 15000, 6, 0.05 },
        { "HF shelf leaves the lows", fs44, 2400, 12, 0, 6, 200, 0, 0.02 },
    };

    for (const auto& c : cases)
    {
        // Each case builds its own response at its own rate, so the 8 kHz-rate case sees its own
        // clamp.
        const Response cut (harsh (c.frequency, c.reduction, c.octaves, c.hfComp), c.fs);
        EXPECT_NEAR (cut.db (c.probe), c.expectedDb, c.tolerance) << c.name;
    }
}

TEST (FilterChainHarsh, DeltaAuditionsTheRemovedPartAndEndsTheChain)
{
    // A stereo chain at 44.1 kHz whose state carries from one run to the next.
    PreparedChain chain (fs44, 2);

    // First let the palm-mute meter show something.
    auto low = tones ({ { palmBandCentre, 0.5 } }, 0.5, fs44);
    // A loud tone at the palm band centre against a −60 dB threshold drives the meter well into
    // reduction.
    run (chain, low, palmMute (-60.0f, 6.0f));
    const float heldReduction = chain.published();
    // Without a real held value, the later equality check could pass with the meter simply at
    // zero.
    ASSERT_GT (heldReduction, 5.0f);

    // Stages after the delta would mix the channels or cut the lows.
    auto settings = harsh (2400.0f, 12.0f, 0.0f, 0.0f);
    settings.harshDelta = true;
    settings.palmMuteOn = true;
    settings.palmMuteThreshold = -60.0f;
    settings.monoMaker = 400.0f;
    settings.width = 0.0f;

    auto audio = tones ({ { 2400.0, 0.01 } }, 1.0, fs44);
    // Only the left channel carries the tone. Any mixing of channels after the delta would show up
    // on the right.
    audio.clear (1, 0, audio.getNumSamples());
    run (chain, audio, settings);

    // (boost - x) x 5.623413 at the centre: (10^(12/20) - 1) x 5.623413.
    EXPECT_NEAR (toneAmplitude (audio, 0, 2400.0, fs44) / 0.01, (std::pow (10.0, 0.6) - 1.0) * 5.623413, 0.02);
    // The silent right channel must stay exactly silent, not merely near zero.
    EXPECT_EQ (audio.findMinMax (1, 0, audio.getNumSamples()), juce::Range<float> (0.0f, 0.0f));
    // Exact equality: the delta run must not publish a new meter value, even with palm mute on.
    EXPECT_EQ (chain.published(), heldReduction);
}
