/*
 * Tests the guitar EQ of the filter chain by reading the gain of a Response built from chain
 * settings at chosen frequencies. One test checks that a flat setting still has gain and tilt.
 * Another measures the high-pass and low-pass slopes as the difference in dB across one octave. A
 * third checks each user band at its centre and on its skirt. Every case starts from flatEq() and
 * changes one field, so a measured difference belongs to that control alone.
 */
#include "support/AudioChecks.h"
#include "support/ChainTestSignals.h"

#include <gtest/gtest.h>

using namespace hollvane;
using namespace chain_test;

//==============================================================================
TEST (FilterChainGuitarEq, FlatSettingStillShapesTheSound)
{
    // The fixed bands, the two steep filters and the +2 dB make-up remain.
    const Response flat (flatEq(), fs44);

    // The two probes differ by 0.2 dB, so the flat response is not just a level shift.
    EXPECT_NEAR (flat.db (1000.0), 2.06, 0.01);
    EXPECT_NEAR (flat.db (100.0), 1.86, 0.01);
}

TEST (FilterChainGuitarEq, HighPassFallsAt30AndLowPassAt36DbPerOctave)
{
    // The slope is read between octaveAbove and half of it. For the 180 Hz high-pass that is 20 Hz
    // against 10 Hz, both below the cutoff, where the rise should be 30 dB. For the 4 kHz low-pass
    // it is 16 kHz against 8 kHz, both above the cutoff, where the fall should be 36 dB.
    struct Case { const char* name; double fs; float hp, lp; double octaveAbove, expectedDb, tolerance; };
    // The low-pass is read at a high rate, where the bilinear warp barely
    // steepens it.
    const Case cases[] = {
        { "high-pass 180 Hz", fs44, 180.0f, 16000.0f, 20.0, 30.0, 0.5 },
        { "high-pass 40 Hz", fs44, 40.0f, 16000.0f, 10.0, 30.0, 0.5 },
        { "low-pass 4 kHz", 192000.0, 180.0f, 4000.0f, 16000.0, -36.0, 1.5 },
    };

    for (const auto& c : cases)
    {
        auto settings = flatEq();
        settings.guitarEqHp = c.hp;
        settings.guitarEqLp = c.lp;
        // The response is built at each case's own rate, so the low-pass case is read at 192 kHz.
        const Response eq (settings, c.fs);

        EXPECT_NEAR (eq.db (c.octaveAbove) - eq.db (c.octaveAbove / 2.0), c.expectedDb, c.tolerance) << c.name;
    }
}

TEST (FilterChainGuitarEq, EachUserBandActsAtItsOwnFrequencyAndWidth)
{
    const Response flat (flatEq(), fs44);

    // Half a bandwidth above the centre, at f (1 + 1 / 2Q), the band's skirt
    // tells its width.
    struct Case { float ChainSettings::* band; const char* name; double frequency, q; float gainDb; double skirtDb; };
    // band is a pointer to a member, so one loop can set the gain of any band.
    const Case cases[] = {
        { &ChainSettings::guitarEq150, "150", 150.0, 1.0, 6.0f, 3.52 },
        { &ChainSettings::guitarEq250, "250", 250.0, 1.0, -12.0f, -6.94 },
        { &ChainSettings::guitarEqLowMid, "low mid", 403.55, 1.916, 6.0f, 3.31 },
        { &ChainSettings::guitarEq800, "800", 800.0, 1.0, -12.0f, -6.92 },
        { &ChainSettings::guitarEqMid, "mid", 2251.99, 4.056, 6.0f, 3.11 },
        { &ChainSettings::guitarEqPresence, "presence", 3939.77, 7.891, -12.0f, -5.86 },
        { &ChainSettings::guitarEq6k, "6k", 6000.0, 1.0, 6.0f, 2.92 },
    };

    for (const auto& c : cases)
    {
        auto settings = flatEq();
        settings.*c.band = c.gainDb;
        const Response eq (settings, fs44);
        // Worked example: 150 Hz with Q 1 gives 150 × 1.5 = 225 Hz. The presence band gives
        // 3939.77 × (1 + 0.5 / 7.891) ≈ 4189 Hz.
        const double skirt = c.frequency * (1.0 + 0.5 / c.q);

        // Subtracting the flat response removes the fixed bands and the make-up gain, which leaves
        // only the band's own gain.
        EXPECT_NEAR (eq.db (c.frequency) - flat.db (c.frequency), c.gainDb, 0.01) << c.name;
        EXPECT_NEAR (eq.db (skirt) - flat.db (skirt), c.skirtDb, 0.02) << c.name;
    }
}
