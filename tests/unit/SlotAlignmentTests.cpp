#include "engine/SlotAnalysis.h"
#include "support/TestIrs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

using namespace hollvane;
using namespace test_irs;

namespace
{
    /** Every channel moved later by delay samples (earlier when negative)
        and scaled; the length stays. */
    juce::AudioBuffer<float> moved (const juce::AudioBuffer<float>& ir, int delay, float scale = 1.0f)
    {
        auto out = silence (ir.getNumChannels(), ir.getNumSamples());

        for (int c = 0; c < ir.getNumChannels(); ++c)
            for (int n = 0; n < ir.getNumSamples(); ++n)
                if (n - delay >= 0 && n - delay < ir.getNumSamples())
                    out.setSample (c, n, scale * ir.getSample (c, n - delay));

        return out;
    }

    juce::AudioBuffer<float> channelMeanOf (const juce::AudioBuffer<float>& ir)
    {
        auto mean = silence (1, ir.getNumSamples());

        for (int n = 0; n < ir.getNumSamples(); ++n)
            mean.setSample (0, n, (ir.getSample (0, n) + ir.getSample (1, n)) / 2.0f);

        return mean;
    }

    /** The alignment search worked out directly from its definition, in
        double precision: the onsets of the channel means, A's window of 1536
        samples from 24 before its onset, every lag within 96 of the onset
        difference, and Pearson's r without the means removed. */
    struct ReferenceAlignment
    {
        int lag = 0;
        double r = 0.0;
        bool invert = false;
    };

    std::vector<double> meanOfChannels (const juce::AudioBuffer<float>& ir)
    {
        std::vector<double> mean (static_cast<std::size_t> (ir.getNumSamples()), 0.0);

        for (int n = 0; n < ir.getNumSamples(); ++n)
        {
            for (int c = 0; c < ir.getNumChannels(); ++c)
                mean[static_cast<std::size_t> (n)] += ir.getSample (c, n);

            mean[static_cast<std::size_t> (n)] /= std::max (ir.getNumChannels(), 1);
        }

        return mean;
    }

    int referenceOnset (const std::vector<double>& mean)
    {
        const auto length = std::min<std::size_t> (mean.size(), 8192);
        double peak = 0.0;

        for (std::size_t i = 0; i < length; ++i)
            peak = std::max (peak, std::abs (mean[i]));

        for (std::size_t i = 0; i < length && peak > 1.0e-9; ++i)
            if (std::abs (mean[i]) >= 0.12 * peak)
                return static_cast<int> (i);

        return 0;
    }

    /** r of A's window against B at one lag; nothing when fewer than 64
        samples overlap or either side is silent there. */
    std::optional<double> referenceCorrelation (const std::vector<double>& a, const std::vector<double>& b, int lag)
    {
        const int start = std::max (referenceOnset (a) - 24, 0);
        double n = 0.0, sxx = 0.0, syy = 0.0, sxy = 0.0;

        for (int k = 0; k < 1536; ++k)
        {
            const int ia = start + k;
            const int ib = ia + lag;

            if (ia < 0 || ia >= static_cast<int> (a.size()) || ib < 0 || ib >= static_cast<int> (b.size()))
                continue;

            const double x = a[static_cast<std::size_t> (ia)];
            const double y = b[static_cast<std::size_t> (ib)];
            n += 1.0;
            sxx += x * x;
            syy += y * y;
            sxy += x * y;
        }

        if (n < 64.0 || sxx <= 1.0e-18 || syy <= 1.0e-18)
            return std::nullopt;

        return sxy / std::sqrt (sxx * syy);
    }

    ReferenceAlignment referenceAlignment (const juce::AudioBuffer<float>& irA, const juce::AudioBuffer<float>& irB)
    {
        const auto a = meanOfChannels (irA);
        const auto b = meanOfChannels (irB);
        const int lag0 = referenceOnset (b) - referenceOnset (a);
        ReferenceAlignment best { lag0, 0.0, false };
        double bestMagnitude = -1.0;

        for (int lag = lag0 - 96; lag <= lag0 + 96; ++lag)
            if (const auto r = referenceCorrelation (a, b, lag); r && std::abs (*r) > bestMagnitude)
            {
                bestMagnitude = std::abs (*r);
                best.lag = lag;
                best.r = *r;
            }

        best.invert = best.r < 0.0 && bestMagnitude >= 0.18;
        return best;
    }

    /** A cabinet IR with a low rumble before its onset (under 12 % of its
        peak, so not the onset, but inside the window that starts 24 samples
        before it), in two channels. */
    juce::AudioBuffer<float> rumblingCabinet (int numSamples, int leadIn, juce::int64 seed)
    {
        auto ir = cabinetIr (2, numSamples, leadIn, seed);
        juce::Random random (seed + 1);

        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < leadIn; ++n)
                ir.setSample (c, n, 0.02f * (random.nextFloat() * 2.0f - 1.0f));

        return ir;
    }

    /** Noise of the given level added to every channel from sample `from` on. */
    void addNoise (juce::AudioBuffer<float>& ir, int from, float level, juce::int64 seed)
    {
        juce::Random random (seed);

        for (int c = 0; c < ir.getNumChannels(); ++c)
            for (int n = from; n < ir.getNumSamples(); ++n)
                ir.setSample (c, n, ir.getSample (c, n) + level * (random.nextFloat() * 2.0f - 1.0f));
    }
} // namespace

//==============================================================================
TEST (SlotOnset, FirstSampleOfTheChannelMeanReachingTwelvePercentOfItsEarlyPeak)
{
    auto exactlyTwelvePercent = silence (1, 1000);
    exactlyTwelvePercent.setSample (0, 30, 0.1199f);
    exactlyTwelvePercent.setSample (0, 50, 0.12f);
    exactlyTwelvePercent.setSample (0, 100, -1.0f);

    // The late spike would raise the threshold above every early sample.
    auto latePeak = silence (1, 10000);
    latePeak.setSample (0, 100, 0.1f);
    latePeak.setSample (0, 500, 1.0f);
    latePeak.setSample (0, 9000, 100.0f);

    auto onlyLate = silence (1, 10000);
    onlyLate.setSample (0, 9000, 1.0f);

    // The channels cancel at sample 10, so the mean starts at 20.
    auto cancelling = silence (2, 100);
    cancelling.setSample (0, 10, 1.0f);
    cancelling.setSample (1, 10, -1.0f);
    cancelling.setSample (0, 20, 0.5f);

    // At 48 kHz, 85 to 170 ms of silence before the cabinet.
    const auto onsetAt = [] (int position)
    {
        auto ir = silence (1, 12000);
        ir.setSample (0, position, 0.05f);
        ir.setSample (0, position + 3, -0.4f);
        return ir;
    };
    const auto onsetAt4096 = onsetAt (4096), onsetAt6000 = onsetAt (6000), onsetAt8191 = onsetAt (8191);

    auto tiny = silence (1, 100);
    juce::FloatVectorOperations::fill (tiny.getWritePointer (0), 1.0e-10f, 100);

    struct Case
    {
        const char* name;
        const juce::AudioBuffer<float>& ir;
        int onset;
    };

    const juce::AudioBuffer<float> noChannels;
    const auto empty = silence (1, 0);
    const auto quiet = silence (2, 500);

    const Case cases[] = {
        { "12 % of the peak counts, a little less does not", exactlyTwelvePercent, 50 },
        { "only the first 8192 samples are searched", latePeak, 500 },
        { "silence within the first 8192 samples", onlyLate, 0 },
        { "onset at 4096", onsetAt4096, 4096 },
        { "onset at 6000", onsetAt6000, 6000 },
        { "onset at the last sample searched", onsetAt8191, 8191 },
        { "channel mean", cancelling, 20 },
        { "peak at the silence floor", tiny, 0 },
        { "silence", quiet, 0 },
        { "no samples", empty, 0 },
        { "no channels", noChannels, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (findOnset (c.ir), c.onset) << c.name;
}

//==============================================================================
TEST (SlotAlignment, FindsLagAndPolarityOfACopyOfA)
{
    const auto a = cabinetIr (2, 4000, 100, 11);

    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> b;
        int lag;
        bool invert;
        float correlation;
    };

    const Case cases[] = {
        { "the same IR", a, 0, false, 1.0f },
        { "delayed by 40 samples", moved (a, 40), 40, false, 1.0f },
        { "inverted", moved (a, 0, -1.0f), 0, true, -1.0f },
        { "inverted and 30 samples early", moved (a, -30, -1.0f), -30, true, -1.0f },
        { "mono, the mean of A's channels", channelMeanOf (a), 0, false, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto alignment = findAlignment (a, c.b);

        EXPECT_EQ (alignment.lag, c.lag);
        EXPECT_EQ (alignment.invert, c.invert);
        EXPECT_FLOAT_EQ (alignment.correlation, c.correlation);
    }
}

TEST (SlotAlignment, LinesUpACopyOfAWhoseOnsetComesLate)
{
    // B is A behind 85 to 170 ms of silence at 48 kHz (its onset at sample
    // 4096 to 8191, still inside the onset search): lined up against A, it
    // lands back on A.
    const auto a = cabinetIr (2, 16384, 100, 23);
    const int onsetA = findOnset (a);

    struct Case { int onsetB; float polarity; };
    const Case cases[] = { { 4096, 1.0f }, { 6000, -1.0f }, { 8191, 1.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("B's onset at " + std::to_string (c.onsetB));
        const int delay = c.onsetB - onsetA;
        auto b = moved (a, delay, c.polarity);
        ASSERT_EQ (findOnset (b), c.onsetB);

        const auto alignment = findAlignment (a, b);
        EXPECT_EQ (alignment.lag, delay);
        EXPECT_EQ (alignment.invert, c.polarity < 0.0f);
        EXPECT_FLOAT_EQ (alignment.correlation, c.polarity);

        shiftAndInvert (b, alignment.lag, alignment.invert);
        expectBuffersNear (b, moved (moved (a, delay), -delay), 0.0f);
    }
}

TEST (SlotAlignment, ShiftAndInvertMovesADelayedCopyBackOntoA)
{
    constexpr int delay = 40;
    const auto a = cabinetIr (2, 2000, 60, 5);

    for (const float polarity : { 1.0f, -1.0f })
    {
        SCOPED_TRACE (polarity);
        auto b = moved (a, delay, polarity);
        const auto alignment = findAlignment (a, b);
        shiftAndInvert (b, alignment.lag, alignment.invert);

        // What A holds in its last 40 samples never reached B.
        expectBuffersNear (b, moved (moved (a, delay), -delay), 0.0f);
    }
}

TEST (SlotAlignment, OfEquallyStrongLagsTheLowestWins)
{
    // A is one spike, B two spikes 4 samples apart: both lags see |r| = 1/sqrt 2.
    constexpr int spike = 200;
    const auto a = impulse (2000, spike);

    struct Case
    {
        const char* name;
        float first;
        float second;
        bool invert;
    };

    const Case cases[] = {
        { "equal spikes", 1.0f, 1.0f, false },
        { "the first spike negative", -1.0f, 1.0f, true },
        { "the second spike negative", 1.0f, -1.0f, false },
    };

    for (const auto& c : cases)
    {
        auto b = silence (1, 2000);
        b.setSample (0, spike + 5, c.first);
        b.setSample (0, spike + 9, c.second);

        const auto alignment = findAlignment (a, b);
        EXPECT_EQ (alignment.lag, 5) << c.name;
        EXPECT_EQ (alignment.invert, c.invert) << c.name;
        EXPECT_NEAR (std::abs (alignment.correlation), std::numbers::sqrt2_v<float> / 2.0f, 1.0e-6f) << c.name;
    }
}

TEST (SlotAlignment, WeakNegativeCorrelationShiftsButDoesNotInvert)
{
    // B holds a little of A, inverted and 7 samples late, in much louder
    // noise of its own: the best lag is clear, its r negative but weak.
    constexpr int length = 3000;
    constexpr int leadIn = 100;
    constexpr int delay = 7;

    juce::Random random (2024);
    auto a = silence (1, length);
    auto b = silence (1, length);

    for (int n = leadIn; n < length; ++n)
        a.setSample (0, n, random.nextFloat() * 2.0f - 1.0f);

    for (int n = leadIn + delay; n < length; ++n)
        b.setSample (0, n, -0.12f * a.getSample (0, n - delay) + (random.nextFloat() * 2.0f - 1.0f));

    const auto alignment = findAlignment (a, b);

    EXPECT_EQ (alignment.lag, delay);
    EXPECT_LT (alignment.correlation, -0.05f);
    EXPECT_GT (alignment.correlation, -0.18f);
    EXPECT_FALSE (alignment.invert);
}

TEST (SlotAlignment, FindsTheTrueLagUpTo96SamplesFromTheOnsetDifferenceAndNoFurther)
{
    // B is A 20 samples late in noise of its own, with its onset moved away
    // from where the copy lines up: by a spike before the copy (the search
    // must reach above the onset difference), or by a copy whose first
    // samples are turned down below the onset threshold and a spike after
    // them (below it). The rumble before A's onset and the noise in B make r
    // depend on every sample of the window, so the reference's r must agree
    // at the lag found.
    constexpr int length = 8000;
    constexpr int leadIn = 300;
    constexpr int delay = 20;
    const auto a = rumblingCabinet (length, leadIn, 41);
    const int onsetA = findOnset (a);
    const float peak = a.getMagnitude (0, length);

    const auto bWithOnsetMovedBy = [&] (int offset)
    {
        auto b = moved (a, delay);
        const int copyOnset = onsetA + delay;

        if (offset < 0)
            for (int c = 0; c < 2; ++c)
                for (int n = copyOnset; n < copyOnset - offset; ++n)
                    b.setSample (c, n, 0.05f * b.getSample (c, n));

        for (int c = 0; c < 2; ++c)
            b.setSample (c, copyOnset - offset, peak);

        addNoise (b, copyOnset + std::max (-offset, 0) + 1, 0.1f, 42);
        return b;
    };

    struct Case { int offset; bool withinReach; };
    const Case cases[] = { { 0, true }, { 95, true }, { 96, true }, { 97, false }, { -95, true }, { -96, true }, { -97, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("true lag " + std::to_string (c.offset) + " from the onset difference");
        const auto b = bWithOnsetMovedBy (c.offset);
        ASSERT_EQ (findOnset (b) - onsetA, delay - c.offset);

        const auto found = findAlignment (a, b);
        const auto reference = referenceAlignment (a, b);

        EXPECT_EQ (found.lag == delay, c.withinReach) << "found " << found.lag;
        EXPECT_EQ (found.lag, reference.lag);
        EXPECT_NEAR (found.correlation, reference.r, 1.0e-6);
        EXPECT_EQ (found.invert, reference.invert);

        if (c.withinReach)
        {
            EXPECT_GT (found.correlation, 0.5f);
            EXPECT_LT (found.correlation, 0.99f) << "B's own noise must leave r below 1";
        }
    }
}

TEST (SlotAlignment, InvertsFromACorrelationOfMinus018)
{
    // B is A inverted, 20 samples late, scaled into much louder noise of its
    // own, the scale chosen (against the reference) for an r just either
    // side of -0.18.
    constexpr int length = 8000;
    constexpr int delay = 20;
    const auto a = rumblingCabinet (length, 300, 7);
    const int copyOnset = findOnset (a) + delay;

    const auto bScaledBy = [&] (float scale)
    {
        auto b = moved (a, delay, -scale);

        for (int c = 0; c < 2; ++c)
            b.setSample (c, copyOnset, -a.getMagnitude (0, length)); // keeps B's onset on the copy's

        addNoise (b, copyOnset + 1, 0.3f, 8);
        return b;
    };

    const auto rAtDelay = [&] (float scale)
    {
        return *referenceCorrelation (meanOfChannels (a), meanOfChannels (bScaledBy (scale)), delay);
    };

    struct Case { double r; bool invert; };
    const Case cases[] = { { -0.185, true }, { -0.175, false } };

    for (const auto& c : cases)
    {
        // r falls as the scale grows: halve the interval until it is at c.r.
        float low = 0.0f, high = 4.0f;

        for (int step = 0; step < 40; ++step)
        {
            const float middle = (low + high) / 2.0f;
            (rAtDelay (middle) > c.r ? low : high) = middle;
        }

        const auto b = bScaledBy (high);
        const auto reference = referenceAlignment (a, b);
        ASSERT_EQ (reference.lag, delay) << c.r;
        ASSERT_NEAR (reference.r, c.r, 0.001) << c.r;

        const auto found = findAlignment (a, b);
        EXPECT_EQ (found.lag, delay) << c.r;
        EXPECT_NEAR (found.correlation, reference.r, 1.0e-6) << c.r;
        EXPECT_EQ (found.invert, c.invert) << c.r;
    }
}

TEST (SlotAlignment, WithoutAUsableLagKeepsTheOnsetDifference)
{
    const auto b = impulse (1000, 50);

    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> a;
        juce::AudioBuffer<float> b;
        int lag;
    };

    const Case cases[] = {
        { "A silent", silence (1, 1000), b, 50 },
        { "less than 64 samples of overlap", impulse (60, 10), impulse (60, 50), 40 },
        { "A empty", silence (1, 0), b, 0 },
        { "B empty", b, silence (2, 0), 0 },
    };

    for (const auto& c : cases)
    {
        const auto alignment = findAlignment (c.a, c.b);
        EXPECT_EQ (alignment.lag, c.lag) << c.name;
        EXPECT_FALSE (alignment.invert) << c.name;
        EXPECT_EQ (alignment.correlation, 0.0f) << c.name;
    }
}

TEST (SlotAlignment, ShiftMovesEveryChannelAndFillsWithZeros)
{
    struct Case
    {
        int lag;
        bool invert;
        std::vector<float> first; // the second channel is ten times the first
    };

    const Case cases[] = {
        { 0, false, { 1, 2, 3, 4, 5, 6 } },
        { 2, false, { 3, 4, 5, 6, 0, 0 } },
        { -2, false, { 0, 0, 1, 2, 3, 4 } },
        { 0, true, { -1, -2, -3, -4, -5, -6 } },
        { -1, true, { 0, -1, -2, -3, -4, -5 } },
        { 6, false, { 0, 0, 0, 0, 0, 0 } },
        { -9, true, { 0, 0, 0, 0, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> ir (2, 6);

        for (int n = 0; n < 6; ++n)
        {
            ir.setSample (0, n, static_cast<float> (n + 1));
            ir.setSample (1, n, 10.0f * static_cast<float> (n + 1));
        }

        shiftAndInvert (ir, c.lag, c.invert);
        ASSERT_EQ (ir.getNumChannels(), 2);
        ASSERT_EQ (ir.getNumSamples(), 6);

        for (int n = 0; n < 6; ++n)
        {
            const float expected = c.first[static_cast<std::size_t> (n)];
            EXPECT_EQ (ir.getSample (0, n), expected) << "lag " << c.lag << ", sample " << n;
            EXPECT_EQ (ir.getSample (1, n), 10.0f * expected) << "lag " << c.lag << ", sample " << n;
        }
    }
}
