/*
 * Unit tests for the refine design chain. They check the band grid and its limit corridors, then
 * the smoothing, median, FFT order and log-frequency interpolation helpers. Next come
 * designRefineCorrection, which turns a measured band curve plus amount, body and soul into
 * per-band dB gains, and designRefineVariant and RefineVariantDesigner, which measure an IR, apply
 * that correction, peak-normalise and fade it. The helpers build deterministic curves and IRs and
 * compare buffers sample for sample, so many checks fail on any change in float rounding.
 */
#include "engine/DspMath.h"
#include "engine/RefineDesign.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>

using namespace hollvane;

namespace
{
    constexpr int numBands = static_cast<int> (numProfileBands);
    // 0.8912509 is 10^(-1/20), the linear gain of -1 dB, the peak level these tests expect after
    // normalisation.
    constexpr float minusOneDbfs = 0.8912509f;

    // Lets tests index a curve with int band numbers; there is no bounds check, so i must lie
    // below the curve's size.
    float band (const std::vector<float>& curve, int i) { return curve[static_cast<std::size_t> (i)]; }

    // Every band at one dB level; the correction of the 0 dB flat curve is the reference several
    // tests compare against.
    std::vector<float> flatCurve (float level = 0.0f) { return std::vector<float> (numProfileBands, level); }

    /** An irregular band curve, nothing like a real cabinet, so that every
        limit and both smoothing scales come into play. */
    std::vector<float> bumpyCurve()
    {
        std::vector<float> curve (numProfileBands);

        // The -0.12 dB per band slope adds about -23 dB over the 192 bands, while the 0.11 and 0.9
        // rad per band sines lay a slow and a fast ripple on top.
        for (int i = 0; i < numBands; ++i)
            curve[static_cast<std::size_t> (i)] = 6.0f * std::sin (0.11f * static_cast<float> (i))
                                                + 2.5f * std::sin (0.9f * static_cast<float> (i))
                                                - 0.12f * static_cast<float> (i);
        return curve;
    }

    /** A decaying noise burst, distinct in every channel. */
    juce::AudioBuffer<float> noiseIr (int numChannels, int numSamples)
    {
        juce::AudioBuffer<float> ir (numChannels, numSamples);
        // A fixed seed gives the same noise on every run, and since one generator feeds all
        // channels in turn, each channel gets different samples.
        juce::Random random (1234);

        for (int c = 0; c < numChannels; ++c)
        {
            for (int n = 0; n < numSamples; ++n)
            {
                // Falls from 1 at n = 0 to about e^-6 ≈ 0.0025 at the last sample.
                const float envelope = std::exp (-6.0f * static_cast<float> (n) / static_cast<float> (numSamples));
                // nextFloat lies in [0, 1), so this maps it to [-1, 1) before the envelope.
                ir.setSample (c, n, (random.nextFloat() * 2.0f - 1.0f) * envelope);
            }
        }

        return ir;
    }

    // A single non-zero sample in a silent mono buffer; position must lie in 0..numSamples-1.
    juce::AudioBuffer<float> impulse (int numSamples, int position, float value = 1.0f)
    {
        juce::AudioBuffer<float> ir (1, numSamples);
        // A new AudioBuffer's contents are undefined, so without the clear the impulse would sit
        // on garbage.
        ir.clear();
        ir.setSample (0, position, value);
        return ir;
    }

    // Demands bit-exact samples, optionally against the expected channel times scale; ASSERT
    // returns from this helper at the first mismatch, so a bad channel reports one sample, not
    // thousands.
    void expectChannelsEqual (const juce::AudioBuffer<float>& actual, int actualChannel,
                              const juce::AudioBuffer<float>& expected, int expectedChannel, float scale = 1.0f)
    {
        ASSERT_EQ (actual.getNumSamples(), expected.getNumSamples());

        for (int n = 0; n < actual.getNumSamples(); ++n)
            ASSERT_EQ (actual.getSample (actualChannel, n), scale * expected.getSample (expectedChannel, n)) << "sample " << n;
    }

    // Channel counts are checked here and lengths inside expectChannelsEqual.
    void expectBuffersEqual (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected)
    {
        ASSERT_EQ (actual.getNumChannels(), expected.getNumChannels());

        for (int c = 0; c < expected.getNumChannels(); ++c)
            expectChannelsEqual (actual, c, expected, c);
    }

    /** Magnitude in dB of channel 0 at one frequency, by a direct DFT. */
    double magnitudeDbAt (const juce::AudioBuffer<float>& ir, double frequency, double sampleRate)
    {
        std::complex<double> sum;
        // Each sample is weighted by e^(-j2πfn/fs), a single-bin DFT that works at any frequency,
        // not only FFT bin centres.
        const double step = -2.0 * std::numbers::pi * frequency / sampleRate;

        for (int n = 0; n < ir.getNumSamples(); ++n)
            sum += static_cast<double> (ir.getSample (0, n)) * std::polar (1.0, step * n);

        // A silent channel gives log10(0), which is minus infinity.
        return 20.0 * std::log10 (std::abs (sum));
    }
} // namespace

//==============================================================================
TEST (RefineBands, CentresRiseInEqualRatiosFrom70HzTo12kHz)
{
    const auto f = profileBandFrequencies();
    ASSERT_EQ (f.size(), numProfileBands);

    const std::pair<int, float> cases[] = {
        { 0, 70.0f }, { 20, 119.95917f }, { 21, 123.23391f }, { 73, 499.99112f }, { 158, 4933.871f }, { 191, 12000.0f }
    };

    for (const auto& [i, hz] : cases)
        EXPECT_FLOAT_EQ (band (f, i), hz) << "band " << i;

    // 1.0272988 is (12000/70)^(1/191): ln 171.43 = 5.144, divided by 191 is 0.02693, and e^0.02693
    // ≈ 1.02730, so 191 equal steps span 70 Hz to 12 kHz.
    for (int i = 1; i < numBands; ++i)
        EXPECT_NEAR (band (f, i) / band (f, i - 1), 1.0272988f, 1.0e-6f) << "band " << i;
}

TEST (RefineBands, LimitCorridorsHaveTheirTabledShape)
{
    // Each LimitRow selects a row of one dB value per band; the broad pair and the detail pair
    // each bound a corridor.
    const auto& upper = refineLimitCurves[LimitRow::broadUpper];
    const auto& lower = refineLimitCurves[LimitRow::broadLower];
    const auto& detailUpper = refineLimitCurves[LimitRow::detailUpper];
    const auto& detailLower = refineLimitCurves[LimitRow::detailLower];

    // Both ends of every row: a value lost or doubled in a row shifts its end.
    EXPECT_EQ (upper.front(), 2.718319f);
    EXPECT_EQ (upper.back(), -31.933445f);
    EXPECT_EQ (lower.front(), -2.1211023f);
    EXPECT_EQ (lower.back(), -35.15277f);
    EXPECT_EQ (detailUpper.front(), 0.12518863f);
    EXPECT_EQ (detailUpper.back(), -0.8117781f);
    EXPECT_EQ (detailLower.front(), -2.3748114f);
    EXPECT_EQ (detailLower.back(), -3.311778f);

    // The corridor widths, stated to two decimals.
    std::vector<float> broadWidths, detailWidths;

    for (std::size_t i = 0; i < numProfileBands; ++i)
    {
        broadWidths.push_back (upper[i] - lower[i]);
        detailWidths.push_back (detailUpper[i] - detailLower[i]);
    }

    // Widths are upper minus lower per band, so these four checks catch a row whose values are
    // scaled or shifted against its partner.
    EXPECT_NEAR (*std::min_element (broadWidths.begin(), broadWidths.end()), 1.07f, 0.005f);
    EXPECT_NEAR (*std::max_element (broadWidths.begin(), broadWidths.end()), 4.84f, 0.005f);
    EXPECT_NEAR (*std::min_element (detailWidths.begin(), detailWidths.end()), 2.50f, 0.005f);
    EXPECT_NEAR (*std::max_element (detailWidths.begin(), detailWidths.end()), 7.11f, 0.005f);

    // The broad upper row peaks at about 7.39 dB, and its index, mapped through the band
    // frequencies, must land within 2 Hz of 141 Hz.
    const auto peak = std::max_element (upper.begin(), upper.end());
    EXPECT_NEAR (*peak, 7.39f, 0.005f);
    EXPECT_NEAR (profileBandFrequencies()[static_cast<std::size_t> (peak - upper.begin())], 141.0f, 2.0f);
}

//==============================================================================
TEST (RefineSmoothing, ConstantStaysConstantAndTinySigmaChangesNothing)
{
    // With size 1 and sigma 8 the whole window lies past the ends, so a constant survives only if
    // the kernel sums to one and the edges repeat the end values.
    for (const std::size_t size : { std::size_t { 1 }, std::size_t { 3 }, numProfileBands })
        for (const float sigma : { 0.8f, 2.4f, 8.0f })
            for (const float v : gaussianSmooth (std::vector<float> (size, -3.25f), sigma))
                EXPECT_NEAR (v, -3.25f, 1.0e-5f) << "size " << size << ", sigma " << sigma;

    const auto bumpy = bumpyCurve();
    // A sigma of 0.01 or a negative sigma returns the input bit for bit, and an empty curve
    // returns empty.
    EXPECT_EQ (gaussianSmooth (bumpy, 0.01f), bumpy);
    EXPECT_EQ (gaussianSmooth (bumpy, -1.0f), bumpy);
    EXPECT_TRUE (gaussianSmooth ({}, 2.0f).empty());
}

TEST (RefineSmoothing, KernelReachesFourSigmasRoundedUp)
{
    // Half-width is 4·sigma rounded up: 0.8 → 3.2 → 4, 2.4 → 9.6 → 10, 1.2 → 4.8 → 5, 0.1 → 0.4 →
    // 1.
    const std::pair<float, int> cases[] = { { 0.8f, 4 }, { 8.0f, 32 }, { 2.4f, 10 }, { 2.0f, 8 }, { 1.2f, 5 }, { 0.1f, 1 } };

    for (const auto& [sigma, halfWidth] : cases)
    {
        // The spike at 50 of 101 leaves room for the widest kernel here (32 each side), so no edge
        // padding enters and the count of non-zero outputs is exactly 2·halfWidth + 1.
        std::vector<float> spike (101, 0.0f);
        spike[50] = 1.0f;
        const auto smoothed = gaussianSmooth (spike, sigma);

        const auto reached = std::count_if (smoothed.begin(), smoothed.end(), [] (float v) { return v != 0.0f; });
        EXPECT_EQ (reached, 2 * halfWidth + 1) << "sigma " << sigma;

        float total = 0.0f;

        for (const float v : smoothed)
            total += v;

        // A total of 1 shows the kernel is normalised; equal values at 49 and 51 show it is
        // symmetric.
        EXPECT_NEAR (total, 1.0f, 1.0e-5f) << "sigma " << sigma;
        EXPECT_FLOAT_EQ (smoothed[49], smoothed[51]) << "sigma " << sigma;
    }
}

TEST (RefineSmoothing, EdgesRepeatTheEndValues)
{
    // Ones with a zero tail: near the end the window reaches past it, where
    // the repeated zero keeps pulling the result down.
    std::vector<float> values (20, 1.0f);
    values.back() = 0.0f;
    // At sigma 2 the window is 8 wide on each side, so index 0 sees only ones and repeated ones,
    // and stays exactly 1.
    const auto smoothed = gaussianSmooth (values, 2.0f);

    EXPECT_FLOAT_EQ (smoothed.front(), 1.0f);
    // At index 19 the window covers ones at 11..18 but the centre and all 8 right taps are the
    // repeated zero, over half the weight, so the result falls below 0.5 yet stays above 0.
    EXPECT_LT (smoothed.back(), 0.5f);
    EXPECT_GT (smoothed.back(), 0.0f);
}

TEST (RefineMedian, OddCountsTakeTheMiddleAndEvenCountsTheMeanOfTheTwo)
{
    // {5, 5, 1, 8, 5, 0} sorts to 0, 1, 5, 5, 5, 8, giving (5 + 5)/2 = 5; the eight-value case
    // sorts to -8, -2, 1, 3, 6, 6, 10, 40, giving (3 + 6)/2 = 4.5; empty gives 0.
    const std::pair<std::vector<float>, float> cases[] = {
        { {}, 0.0f },
        { { 7.5f }, 7.5f },
        { { 3.0f, 1.0f, 2.0f }, 2.0f },
        { { 4.0f, 1.0f, 3.0f, 2.0f }, 2.5f },
        { { -1.0f, 9.0f }, 4.0f },
        { { 5.0f, 5.0f, 1.0f, 8.0f, 5.0f, 0.0f }, 5.0f },
        { { 10.0f, -2.0f, 6.0f, 6.0f, 3.0f, 40.0f, -8.0f, 1.0f }, 4.5f },
    };

    for (const auto& [values, median] : cases)
        EXPECT_EQ (curveMedian (values), median) << "size " << values.size();
}

TEST (RefineFftOrder, SmallestOrderFrom1To22ThatHoldsTheLength)
{
    // The order is the smallest with 2^order ≥ n, held to 1..22: 3 → 2, 32769 → 16, anything up to
    // INT_MAX past 2^22 stays 22, and n ≤ 2, negatives included, gives 1.
    const std::pair<int, int> cases[] = {
        { -5, 1 }, { 0, 1 }, { 1, 1 }, { 2, 1 }, { 3, 2 }, { 32768, 15 }, { 32769, 16 },
        { 1 << 21, 21 }, { (1 << 21) + 1, 22 }, { 1 << 22, 22 }, { (1 << 22) + 1, 22 }, { INT_MAX, 22 }
    };

    for (const auto& [n, order] : cases)
        EXPECT_EQ (fftOrderFor (n), order) << "n " << n;
}

//==============================================================================
TEST (RefineInterpolation, ReadsBandsExactlyAndHoldsTheEnds)
{
    const auto curve = bumpyCurve();
    const auto f = profileBandFrequencies();

    // At or below the 70 Hz first centre, even at zero or negative frequencies, the curve is held
    // at band 0; at or above 12 kHz it is held at band 191.
    for (const float hz : { -10.0f, 0.0f, 20.0f, 69.9f, 70.0f })
        EXPECT_EQ (interpolateCurve (curve, hz), curve.front()) << hz << " Hz";

    for (const float hz : { 12000.0f, 12000.5f, 16000.0f, 1.0e6f })
        EXPECT_EQ (interpolateCurve (curve, hz), curve.back()) << hz << " Hz";

    // At a band centre the result must equal that band exactly, not just nearly.
    for (const int i : { 1, 2, 30, 73, 100, 158, 190 })
        EXPECT_EQ (interpolateCurve (curve, band (f, i)), band (curve, i)) << "band " << i;

    for (const int i : { 1, 50, 191 })
    {
        // The geometric mean of adjacent centres lies halfway between them on a log-frequency
        // axis, so a curve interpolated linearly in log frequency reads the mean of the two bands
        // there.
        const float between = std::sqrt (band (f, i - 1) * band (f, i));
        EXPECT_NEAR (interpolateCurve (curve, between), 0.5f * (band (curve, i - 1) + band (curve, i)), 1.0e-4f) << "band " << i;
    }

    // An empty curve gives 0 dB at any frequency.
    EXPECT_EQ (interpolateCurve ({}, 1000.0f), 0.0f);
}

//==============================================================================
TEST (RefineCorrection, FlatResponseIsPulledIntoTheCorridor)
{
    // Arguments are measured curve, amount, body and soul.
    const auto correction = designRefineCorrection (flatCurve(), 1.0f, 0.0f, 0.0f);
    ASSERT_EQ (correction.size(), numProfileBands);

    // 0 dB lies inside both corridors at the bottom band.
    EXPECT_NEAR (band (correction, 0), 0.0f, 1.0e-6f);
    EXPECT_NEAR (band (correction, 1), 0.0f, 1.0e-6f);

    // The flat input's largest boost, about 5.22 dB, falls at band 30, near 157 Hz (70 ·
    // 1.0273^30).
    const auto largest = std::max_element (correction.begin(), correction.end());
    EXPECT_EQ (largest - correction.begin(), 30);
    EXPECT_NEAR (*largest, 5.22f, 0.005f);

    // The top of the range is cut as far as the design ever cuts before bias.
    for (int i = 162; i < numBands; ++i)
        EXPECT_EQ (band (correction, i), -8.0f) << "band " << i;
}

TEST (RefineCorrection, AmountScalesAfterTheLimits)
{
    const auto measured = bumpyCurve();
    // Non-zero body and soul put the biases into the reference, so the scaling below is checked on
    // the finished, biased curve.
    const auto atOne = designRefineCorrection (measured, 1.0f, 0.4f, -0.3f);

    // Amount is clamped to 0..2 and multiplies the result: 2.5 acts as 2 and -1 as 0, and exact
    // equality means each band is just the amount-1 band times this scale.
    const std::pair<float, float> cases[] = { { 2.0f, 2.0f }, { 2.5f, 2.0f }, { 0.5f, 0.5f }, { 0.0f, 0.0f }, { -1.0f, 0.0f } };

    for (const auto& [amount, scale] : cases)
    {
        const auto scaled = designRefineCorrection (measured, amount, 0.4f, -0.3f);

        for (int i = 0; i < numBands; ++i)
            EXPECT_EQ (band (scaled, i), scale * band (atOne, i)) << "amount " << amount << ", band " << i;
    }
}

TEST (RefineCorrection, BodyAndSoulBiasTheLowAndHighRanges)
{
    // With the flat response the low bands are boosted or left alone and the
    // top bands cut by 8 dB, so each bias has one clear effect per range.
    const auto neutral = designRefineCorrection (flatCurve(), 2.0f, 0.0f, 0.0f);

    struct Case
    {
        float body, soul;
        float lowBoostScale; // applies to bands up to 500 Hz that the neutral design boosts
        float topBandValue;  // bands 162..191
    };

    // At amount 2 the neutral top is -16 dB (2 × -8). Soul -1 doubles that cut to -24 and soul 1
    // cancels it to 0; body 1 doubles low boosts and body -1 removes them. The last case clamps
    // body 3 to 1 and soul -7 to -1.
    const Case cases[] = {
        { 0.0f, 0.0f, 1.0f, -16.0f },
        { 1.0f, 0.0f, 2.0f, -16.0f },
        { -1.0f, 0.0f, 0.0f, -16.0f },
        { 0.0f, -1.0f, 1.0f, -24.0f },
        { 0.0f, 1.0f, 1.0f, 0.0f },
        { 3.0f, -7.0f, 2.0f, -24.0f }, // beyond -1..1 acts as the limit
    };

    for (const auto& c : cases)
    {
        const auto biased = designRefineCorrection (flatCurve(), 2.0f, c.body, c.soul);

        for (int i = 0; i <= 73; ++i)
        {
            // Body scales boosts only, so bands the neutral design leaves at or below 0 dB are
            // skipped.
            if (band (neutral, i) <= 0.0f)
                continue;

            EXPECT_FLOAT_EQ (band (biased, i), c.lowBoostScale * band (neutral, i)) << "body " << c.body << ", band " << i;
        }

        for (int i = 162; i < numBands; ++i)
            EXPECT_EQ (band (biased, i), c.topBandValue) << "soul " << c.soul << ", band " << i;
    }
}

TEST (RefineCorrection, OnlyTheShapeOfTheMeasuredCurveCounts)
{
    const auto measured = bumpyCurve();
    const auto reference = designRefineCorrection (measured, 2.0f, -0.5f, 0.7f);

    // Shifting the whole curve, even by -60 dB, moves no band by more than 1e-4 dB, so the design
    // depends on the curve's shape, not its absolute level.
    for (const float offset : { -60.0f, 17.5f })
    {
        auto shifted = measured;

        for (auto& v : shifted)
            v += offset;

        const auto correction = designRefineCorrection (shifted, 2.0f, -0.5f, 0.7f);

        for (int i = 0; i < numBands; ++i)
            EXPECT_NEAR (band (correction, i), band (reference, i), 1.0e-4f) << "offset " << offset << ", band " << i;
    }
}

TEST (RefineCorrection, CurveOfTheWrongSizeGivesNoCorrection)
{
    // Sizes 0, 191 and 193 each give a flat 0 dB correction, whatever the amount and biases.
    for (const std::size_t size : { std::size_t { 0 }, numProfileBands - 1, numProfileBands + 1 })
        EXPECT_EQ (designRefineCorrection (std::vector<float> (size, -20.0f), 2.0f, 1.0f, 1.0f), flatCurve()) << "size " << size;
}

//==============================================================================
TEST (RefineVariant, MeasuresTheMeanOfTheChannelsMagnitudesPerBand)
{
    constexpr double rate = 48000.0;
    const auto f = profileBandFrequencies();

    // Taps 1 and 0.5 give H(f) = 1 + 0.5e^(-j2πf/fs): near 70 Hz about 20·log10(1.5) = 3.52 dB,
    // and at 12 kHz, a quarter of 48 kHz, |1 - 0.5j| = 1.118, or 0.97 dB.
    juce::AudioBuffer<float> echo (1, 300);
    echo.clear();
    echo.setSample (0, 0, 1.0f);
    echo.setSample (0, 1, 0.5f);

    // Flat magnitudes 1 and 0.5 average to 0.75, and 20·log10(0.75) = -2.4988 dB; averaging powers
    // would give √0.625 ≈ 0.79 instead.
    juce::AudioBuffer<float> unequalPair (2, 300);
    unequalPair.clear();
    unequalPair.setSample (0, 0, 1.0f);
    unequalPair.setSample (1, 0, 0.5f);

    juce::AudioBuffer<float> silence (1, 300);
    silence.clear();

    const auto echoDb = [&] (float hz)
    {
        const auto response = 1.0 + 0.5 * std::polar (1.0, -2.0 * std::numbers::pi * hz / rate);
        return static_cast<float> (20.0 * std::log10 (std::abs (response)));
    };

    struct Case
    {
        const char* name;
        const juce::AudioBuffer<float>& ir;
        std::function<float (float)> expectedDb;
    };

    const Case cases[] = {
        { "one sample echo", echo, echoDb },
        { "channels at 1 and 0.5 average to 0.75, not to their power mean", unequalPair, [] (float) { return -2.4987747f; } },
        { "silence sits at the floor", silence, [] (float) { return -240.0f; } },
    };

    for (const auto& c : cases)
    {
        // The designer measures the IR when constructed; measuredCurve returns that stored curve
        // by reference.
        const RefineVariantDesigner designer (c.ir, rate);
        const auto& measured = designer.measuredCurve();
        ASSERT_EQ (measured.size(), numProfileBands) << c.name;

        for (int i = 0; i < numBands; ++i)
            EXPECT_NEAR (band (measured, i), c.expectedDb (band (f, i)), 1.0e-3f) << c.name << ", band " << i;
    }

    // At a 1000 Hz rate the designer measures no curve at all.
    EXPECT_TRUE (RefineVariantDesigner (echo, 1000.0).measuredCurve().empty());
}

TEST (RefineVariant, WithoutCorrectionTheIrIsOnlyNormalisedAndFadedOut)
{
    // At amount 0 the unit impulse is only scaled to the -1 dBFS peak, and every other sample
    // stays exactly zero.
    const auto spike = designRefineVariant (impulse (64, 0), 48000.0, 0.0f, 0.0f, 0.0f);
    ASSERT_EQ (spike.getNumSamples(), 64);
    EXPECT_FLOAT_EQ (spike.getSample (0, 0), minusOneDbfs);

    for (int n = 1; n < 64; ++n)
        EXPECT_EQ (spike.getSample (0, n), 0.0f) << "sample " << n;

    // Below 16 samples there is no room for the fade; from 16 on the last 16
    // samples ramp down to 0.
    for (const int length : { 10, 15, 16, 40 })
    {
        juce::AudioBuffer<float> constant (1, length);
        juce::FloatVectorOperations::fill (constant.getWritePointer (0), -0.25f, length);

        const auto faded = designRefineVariant (constant, 44100.0, 1.0e-4f, 0.0f, 0.0f);
        // For length 40 the fade starts at 24 and sample n gets 1 - (n - 24)/15, reaching exactly
        // 0 at 39; lengths below 16 get no fade. An amount of 1e-4 leaves the shape untouched too.
        const int fadeStart = length >= 16 ? length - 16 : length;

        for (int n = 0; n < length; ++n)
        {
            const float ramp = n < fadeStart ? 1.0f : 1.0f - static_cast<float> (n - fadeStart) / 15.0f;
            EXPECT_FLOAT_EQ (faded.getSample (0, n), -minusOneDbfs * ramp) << "length " << length << ", sample " << n;
        }
    }
}

TEST (RefineVariant, SilenceIsNotNormalised)
{
    juce::AudioBuffer<float> quiet (1, 100);
    quiet.clear();
    quiet.setSample (0, 3, 1.0e-10f);

    const auto designed = designRefineVariant (quiet, 48000.0, 0.0f, 0.0f, 0.0f);
    // A peak of 1e-10 keeps its level instead of being raised to -1 dBFS.
    EXPECT_EQ (designed.getSample (0, 3), 1.0e-10f);
}

TEST (RefineVariant, UndesignableIrsComeBackUnchanged)
{
    const auto ir = noiseIr (2, 300);

    // At these rates the IR returns bit for bit, with neither normalisation nor fade; an empty IR
    // keeps its one channel and zero length.
    for (const double rate : { 1000.0, 500.0, 0.0 })
    {
        const auto designed = designRefineVariant (ir, rate, 2.0f, 1.0f, -1.0f);
        expectBuffersEqual (designed, ir);
    }

    const juce::AudioBuffer<float> empty (1, 0);
    const auto designed = designRefineVariant (empty, 48000.0, 2.0f, 0.0f, 0.0f);
    EXPECT_EQ (designed.getNumChannels(), 1);
    EXPECT_EQ (designed.getNumSamples(), 0);
}

TEST (RefineVariant, ImpulseTakesTheCorrectionOfAFlatResponseAsItsMagnitude)
{
    // The impulse sits mid-IR so that the zero-phase correction's response
    // around it fits inside the IR.
    constexpr double rate = 48000.0;
    const auto designed = designRefineVariant (impulse (16384, 8192), rate, 1.0f, 0.0f, 0.0f);
    const auto correction = designRefineCorrection (flatCurve(), 1.0f, 0.0f, 0.0f);

    // Above 16 kHz the gain is 1, which makes a reference free of the peak
    // normalisation.
    const double reference = magnitudeDbAt (designed, 20000.0, rate);

    // 50 Hz lies below the first band and so reads band 0, and 4933.871 Hz is band 158's centre.
    // Above 12 kHz the gain eases from the -8 dB cut back to 0 dB: -4 at 14 kHz, -1 at 15.5 kHz.
    const std::pair<double, float> cases[] = {
        { 50.0, band (correction, 0) },
        { 157.0, interpolateCurve (correction, 157.0f) },
        { 1000.0, interpolateCurve (correction, 1000.0f) },
        { 4933.871, band (correction, 158) },
        { 12000.0, -8.0f },
        { 14000.0, -4.0f },
        { 15500.0, -1.0f },
        { 18000.0, 0.0f },
    };

    for (const auto& [hz, expectedDb] : cases)
        EXPECT_NEAR (magnitudeDbAt (designed, hz, rate) - reference, expectedDb, 0.01) << hz << " Hz";
}

TEST (RefineVariant, StereoChannelsShareOneCorrection)
{
    constexpr double rate = 44100.0;
    const auto mono = noiseIr (1, 2000);

    juce::AudioBuffer<float> twin (2, 2000);
    juce::AudioBuffer<float> halved (2, 2000);

    for (int c = 0; c < 2; ++c)
    {
        twin.copyFrom (c, 0, mono, 0, 0, 2000);
        halved.copyFrom (c, 0, mono, 0, 0, 2000);
    }

    // Only channel 1 is halved, so the pair measures differently from twin.
    halved.applyGain (1, 0, 2000, 0.5f);

    // Identical channels measure as the mono IR, so both come out as its design.
    const auto monoDesigned = designRefineVariant (mono, rate, 2.0f, 0.5f, -0.5f);
    const auto twinDesigned = designRefineVariant (twin, rate, 2.0f, 0.5f, -0.5f);
    expectChannelsEqual (twinDesigned, 0, monoDesigned, 0);
    expectChannelsEqual (twinDesigned, 1, monoDesigned, 0);

    // A channel at half the level gets the same gains, so it stays half the other.
    const auto halvedDesigned = designRefineVariant (halved, rate, 2.0f, 0.5f, -0.5f);
    // Halving is exact in float, so with one correction and one peak gain for the whole buffer,
    // channel 1 stays exactly half of channel 0.
    expectChannelsEqual (halvedDesigned, 1, halvedDesigned, 0, 0.5f);
}

TEST (RefineVariant, OneDesignerPerRebuildMatchesSeparateDesigns)
{
    constexpr double rate = 44100.0;
    const auto ir = noiseIr (2, 5000);

    // Built once, the designer's measurement is reused by each design call, and each result must
    // match a fresh designRefineVariant bit for bit.
    RefineVariantDesigner designer (ir, rate);

    // (body, soul) of the five designed variants of a slot rebuild
    const std::pair<float, float> rebuildVariants[] = {
        { 0.0f, 0.0f }, { -1.0f, 0.0f }, { 1.0f, 0.0f }, { 0.0f, -1.0f }, { 0.0f, 1.0f }
    };

    for (const auto& [body, soul] : rebuildVariants)
    {
        SCOPED_TRACE (testing::Message() << "body " << body << ", soul " << soul);
        expectBuffersEqual (designer.design (2.0f, body, soul), designRefineVariant (ir, rate, 2.0f, body, soul));
    }

    // Amounts too small to correct share the designer too.
    expectBuffersEqual (designer.design (0.0f, 1.0f, 1.0f), designRefineVariant (ir, rate, 0.0f, 1.0f, 1.0f));
}

TEST (RefineVariant, IrLongerThanTheLargestFftKeepsItsTail)
{
    // The FFT stops growing at 2^22 points, so only that much of the IR is
    // designed; the rest passes through, normalised with the whole. The tail
    // is long enough that copying it into or out of the FFT's buffers would
    // run far past their ends.
    constexpr int frame = 1 << 22;
    // 2^22 is 4,194,304 samples, and the tail adds 262,144 more, all outside the designed frame.
    constexpr int length = frame + (1 << 18);
    constexpr int loudest = frame + 8;

    auto ir = impulse (length, 0);
    ir.setSample (0, loudest, 4.0f); // louder than the corrected impulse can get, so it sets the peak
    ir.setSample (0, length - 100, -2.0f);

    const auto designed = designRefineVariant (ir, 192000.0, 2.0f, 0.0f, 0.0f);

    ASSERT_EQ (designed.getNumSamples(), length);
    // The peak of 4 is scaled to -1 dBFS, a gain of minusOneDbfs/4, so -2 becomes
    // -0.5·minusOneDbfs; sample length - 100 lies before the last 16, so the fade leaves it alone.
    EXPECT_FLOAT_EQ (designed.getMagnitude (0, length), minusOneDbfs);
    EXPECT_FLOAT_EQ (designed.getSample (0, loudest), minusOneDbfs);
    EXPECT_FLOAT_EQ (designed.getSample (0, length - 100), -0.5f * minusOneDbfs);
    // Sample 0 holds the corrected impulse, which must stay non-zero after the shared gain.
    EXPECT_NE (designed.getSample (0, 0), 0.0f);
}
