/*
 * Checks the slot analysis functions against independent calculations. These are the loudness
 * weighting and gain, the Gram matrix of the six IR variants, and the slot design that builds on
 * both. The Gram matrix is checked for symmetry, for a diagonal that matches a direct DFT, for a
 * quadratic form that gives the energy of a mix, for how mono channels are lent to stereo ones,
 * and for exact zeros on input that cannot be measured. designSlot is checked for an exact Aligned
 * copy, peak-matched refine variants, and a gain and Gram matrix equal to what the standalone
 * functions give. It is also checked to fall back to unity gain and plain copies.
 */
#include "engine/RefineDesign.h"
#include "engine/SlotAnalysis.h"
#include "engine/SlotDesign.h"
#include "support/TestIrs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

using namespace hollvane;
using namespace test_irs;

namespace
{
    // Kept as size_t so that it can index the std::array and the flat Gram matrix without casts.
    constexpr auto numVariants = static_cast<std::size_t> (numIrVariants);

    using SixIrs = std::array<juce::AudioBuffer<float>, numIrVariants>;

    // Puts the same IR in every slot, for tests that read only entry (0,0) or that need all six
    // inputs to be degenerate.
    SixIrs sixOf (const juce::AudioBuffer<float>& ir)
    {
        return { ir, ir, ir, ir, ir, ir };
    }

    // The Gram matrix is stored row by row as one flat array, so with six variants the entry (1,
    // 2) sits at index 1 * 6 + 2 = 8.
    double at (const GramMatrix& g, std::size_t row, std::size_t column) { return g[row * numVariants + column]; }

    void expectGramNear (const GramMatrix& actual, const GramMatrix& expected, double relativeTolerance)
    {
        // The tolerance is scaled by the largest magnitude in the whole matrix rather than by each
        // entry, because off-diagonal entries can be close to zero and a per-entry relative bound
        // would then demand near-exact agreement.
        const double scale = std::abs (*std::max_element (expected.begin(), expected.end(),
                                                          [] (double a, double b) { return std::abs (a) < std::abs (b); }));
        // An all-zero reference would make every tolerance zero, so the comparison stops here
        // instead.
        ASSERT_GT (scale, 0.0);

        for (std::size_t i = 0; i < actual.size(); ++i)
            EXPECT_NEAR (actual[i], expected[i], relativeTolerance * scale) << "entry " << i;
    }

    /** The weighted energy of a mono IR by a direct DFT in double precision
        at every bin of the N-point grid that the loudness band holds. */
    double weightedEnergyByDft (const juce::AudioBuffer<float>& ir, int fftSize, double sampleRate)
    {
        double energy = 0.0;

        // The DC bin is skipped and only bins up to Nyquist are summed. Bins outside 50–12000 Hz
        // are also dropped. At N = 32768 and 48 kHz the spacing is 1.4648 Hz, so bin 34 (49.8 Hz)
        // is out, bin 35 (51.3 Hz) is in, and bin 8192 lands on exactly 12000 Hz and is kept.
        for (int k = 1; k <= fftSize / 2; ++k)
        {
            const double f = k * sampleRate / fftSize;

            if (f < 50.0 || f > 12000.0)
                continue;

            // The twiddle factor e^(-2πik/N) is multiplied in once per sample, which builds each
            // power without calling polar for every term.
            const auto step = std::polar (1.0, -2.0 * std::numbers::pi * k / fftSize);
            std::complex<double> phasor { 1.0, 0.0 }, sum;

            // Only channel 0 is read, so this reference fits mono IRs only.
            for (int n = 0; n < ir.getNumSamples(); ++n, phasor *= step)
                sum += static_cast<double> (ir.getSample (0, n)) * phasor;

            // std::norm gives |X|², so each kept bin adds its squared magnitude times its loudness
            // weight.
            energy += loudnessWeight (f) * std::norm (sum);
        }

        return energy;
    }

    /** An IR that a slot rebuild designs from, at its sample rate. */
    struct WorkingIr
    {
        const char* name;
        juce::AudioBuffer<float> working;
        double sampleRate;
    };

    bool isZero (const GramMatrix& g)
    {
        // The comparison is exact: input that cannot be measured is expected to yield true zeros,
        // not small leftovers.
        return std::all_of (g.begin(), g.end(), [] (double v) { return v == 0.0; });
    }
} // namespace

//==============================================================================
TEST (SlotLoudness, WeightingHasItsShapeAcrossTheBand)
{
    // Worked out by hand from the formula's factors.
    const std::pair<double, double> cases[] = {
        { 50.0, 0.001850312794162082 },
        { 80.0, 0.003852534504114854 },
        { 120.0, 0.004182164499314736 },
        { 1000.0, 0.0011630395484398908 },
        { 9000.0, 8.715590941490283e-05 },
        { 12000.0, 3.156150302157641e-05 },
    };

    for (const auto& [frequency, weight] : cases)
        EXPECT_NEAR (loudnessWeight (frequency), weight, 1.0e-12 * weight) << frequency << " Hz";
}

TEST (SlotLoudness, BringsTheWeightedMeanPowerTo13DbWithin12)
{
    // An impulse of amplitude a has |X| = a in every bin, so its weighted
    // mean power is a^2 whatever the weights.
    const auto amplitude = [] (float dB) { return juce::Decibels::decibelsToGain (dB); };

    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> ir;
        double sampleRate;
        float gainDb;
    };

    // The gain is 13 dB minus the impulse's power in dB, clamped to ±12 dB. For example, +4 dB
    // gives 9, +20 dB gives -7, and +30 dB would give -17 but is held at -12. The sign of the
    // impulse does not matter. Silent, empty and 1000 Hz inputs all expect unity gain.
    const Case cases[] = {
        { "unit impulse: 13 dB, held at 12", impulse (512, 0), 44100.0, 12.0f },
        { "stereo unit impulse averages its channels", impulse (512, 0, 1.0f, 2), 48000.0, 12.0f },
        { "impulse at +4 dB", impulse (512, 0, amplitude (4.0f)), 44100.0, 9.0f },
        { "impulse at +20 dB, late", impulse (512, 300, -amplitude (20.0f)), 96000.0, -7.0f },
        { "impulse at +30 dB: -17 dB, held at -12", impulse (512, 0, amplitude (30.0f)), 44100.0, -12.0f },
        { "silence", silence (2, 512), 44100.0, 0.0f },
        { "no samples", silence (1, 0), 44100.0, 0.0f },
        { "no channels", juce::AudioBuffer<float>(), 44100.0, 0.0f },
        { "1000 Hz", impulse (512, 0), 1000.0, 0.0f },
    };

    for (const auto& c : cases)
    {
        const float expected = juce::Decibels::decibelsToGain (c.gainDb);
        EXPECT_NEAR (loudnessGain (c.ir, c.sampleRate), expected, 1.0e-5f * expected) << c.name;
    }

    // A 64-sample unit impulse still lands on the +12 dB clamp (10^0.6 ≈ 3.981), checked here with
    // an absolute tolerance.
    EXPECT_NEAR (loudnessGain (impulse (64, 0), 44100.0), 3.98f, 0.005f);
}

//==============================================================================
TEST (SlotGramMatrix, DiagonalIsEachIrsWeightedEnergyAndTheMatrixIsSymmetric)
{
    constexpr double rate = 48000.0;
    SixIrs irs;

    for (std::size_t i = 0; i < numVariants; ++i)
        irs[i] = cabinetIr (1, 200, static_cast<int> (i), static_cast<juce::int64> (i) + 1);

    const auto gram = computeGramMatrix (irs, rate);

    // Symmetry is tested with exact equality, so both halves of the matrix must come out bit for
    // bit the same.
    for (std::size_t i = 0; i < numVariants; ++i)
        for (std::size_t j = 0; j < numVariants; ++j)
            EXPECT_EQ (at (gram, i, j), at (gram, j, i)) << i << ", " << j;

    // A 200-sample IR is transformed at the smallest size, 32768 points.
    const double energy = weightedEnergyByDft (irs[0], 32768, rate);
    EXPECT_NEAR (at (gram, 0, 0), energy, 1.0e-5 * energy);
}

TEST (SlotGramMatrix, QuadraticFormIsTheWeightedEnergyOfTheMix)
{
    // What the morph relies on: for mixing weights w, w' G w is the
    // weighted energy of the mixed IR, without transforming the mix.
    constexpr double rate = 44100.0;
    SixIrs irs;

    for (std::size_t i = 0; i < numVariants; ++i)
        irs[i] = cabinetIr (2, 300, 3, static_cast<juce::int64> (i) + 20);

    const auto gram = computeGramMatrix (irs, rate);

    const std::array<double, numVariants> mixes[] = {
        { 1, 0, 0, 0, 0, 0 },
        { 0, 0, 0, 0, 0, 1 },
        { 0.5, 0.5, 0, 0, 0, 0 },
        { 1, -1, 0, 0, 0, 0 },
        { 0.2, -0.3, 0.1, 0.4, -0.5, 0.6 },
    };

    for (const auto& w : mixes)
    {
        // The mix has the same shape as the inputs: each IR, scaled by its weight, is added into
        // both channels.
        auto mix = silence (2, 300);

        for (std::size_t i = 0; i < numVariants; ++i)
            for (int c = 0; c < 2; ++c)
                mix.addFrom (c, 0, irs[i], c, 0, 300, static_cast<float> (w[i]));

        double form = 0.0;

        // The quadratic form w'Gw, built only from the pairwise entries.
        for (std::size_t i = 0; i < numVariants; ++i)
            for (std::size_t j = 0; j < numVariants; ++j)
                form += w[i] * at (gram, i, j) * w[j];

        // Measures the mix directly as entry (0,0) of a Gram matrix whose six slots all hold it.
        const double energy = at (computeGramMatrix (sixOf (mix), rate), 0, 0);
        // The tolerance follows G(0,0) rather than the mix's energy, because a mix such as {1, -1}
        // can have almost no energy.
        EXPECT_NEAR (form, energy, 1.0e-5 * at (gram, 0, 0)) << w[0] << ", " << w[1] << ", " << w[5];
    }
}

TEST (SlotGramMatrix, MonoIrLendsItsChannelToEveryChannel)
{
    constexpr double rate = 48000.0;
    const auto stereo = cabinetIr (2, 256, 0, 3);
    const auto left = cabinetIr (1, 256, 0, 3); // the same noise as the stereo IR's first channel
    const auto other = cabinetIr (1, 256, 0, 9);

    const auto gram = computeGramMatrix ({ stereo, left, other, other, other, other }, rate);
    const auto monoGram = computeGramMatrix ({ left, left, other, other, other, other }, rate);

    // Mono against mono is the same over two channels as over one.
    const double tolerance = 1.0e-12 * at (monoGram, 1, 1);
    // Swapping a mono IR for a stereo one elsewhere in the set leaves the mono-against-mono
    // entries unchanged.
    EXPECT_NEAR (at (gram, 1, 1), at (monoGram, 1, 1), tolerance);
    EXPECT_NEAR (at (gram, 1, 2), at (monoGram, 1, 2), tolerance);

    // The stereo IR's first channel meets the mono IR's, its second the lent copy.
    juce::AudioBuffer<float> secondChannel (1, 256);
    secondChannel.copyFrom (0, 0, stereo, 1, 0, 256);
    const auto crossGram = computeGramMatrix ({ secondChannel, left, other, other, other, other }, rate);
    // The cross entry is the mean of the per-channel products. If left against left gives a and
    // the right channel against the lent left gives b, the entry is (a + b) / 2.
    EXPECT_NEAR (at (gram, 0, 1), (at (monoGram, 0, 1) + at (crossGram, 0, 1)) / 2.0, tolerance);
}

TEST (SlotGramMatrix, ZeroForSilenceEmptinessAndLowRates)
{
    struct Case
    {
        const char* name;
        SixIrs irs;
        double sampleRate;
    };

    const Case cases[] = {
        { "silence", sixOf (silence (2, 400)), 48000.0 },
        { "1000 Hz", sixOf (cabinetIr (1, 400, 0, 1)), 1000.0 },
        { "no samples", sixOf (silence (2, 0)), 48000.0 },
        { "no channels", SixIrs {}, 48000.0 },
    };

    for (const auto& c : cases)
        EXPECT_TRUE (isZero (computeGramMatrix (c.irs, c.sampleRate))) << c.name;
}

TEST (SlotLoudness, IrLongerThanTheLargestFftIsMeasuredByItsFirstFrame)
{
    // The transform stops growing at 2^22 points; the tail beyond is left
    // out, not copied past the end of the transform's buffer.
    constexpr int frame = 1 << 22;
    constexpr double rate = 192000.0;
    const float amplitude = juce::Decibels::decibelsToGain (4.0f);

    // A 4194304-sample frame plus 4096 more samples, with a +4 dB impulse at the start.
    auto longIr = impulse (frame + 4096, 0, amplitude);
    // A large spike beyond the first frame, which the expected values leave out.
    longIr.setSample (0, frame + 10, 1000.0f);

    // The expected gain is the same 9 dB as for a short +4 dB impulse, so nothing past the frame
    // is measured.
    EXPECT_NEAR (loudnessGain (longIr, rate), juce::Decibels::decibelsToGain (9.0f), 1.0e-5f);

    const auto shortIr = impulse (16, 0);
    const auto gram = computeGramMatrix ({ longIr, shortIr, shortIr, shortIr, shortIr, shortIr }, rate);
    // An impulse of amplitude a has |X| = a in every bin. That makes the entries a²Σw, aΣw and Σw,
    // where Σw is the band's weight sum at the size of the long IR's transform.
    const double weightSum = LoudnessBand (frame, rate).weightSum();

    EXPECT_NEAR (at (gram, 0, 0), amplitude * amplitude * weightSum, 1.0e-5 * weightSum);
    EXPECT_NEAR (at (gram, 0, 1), amplitude * weightSum, 1.0e-5 * weightSum);
    EXPECT_NEAR (at (gram, 1, 1), weightSum, 1.0e-5 * weightSum);
}

//==============================================================================
TEST (SlotDesign, DesignedVariantsArePeakMatchedRefineDesigns)
{
    constexpr double rate = 48000.0;
    const auto working = cabinetIr (2, 3000, 20, 77, 0.4f);
    const float workingPeak = working.getMagnitude (0, working.getNumSamples());

    const auto slot = designSlot (working, rate, false);
    // The Aligned variant must equal the working IR exactly, with zero tolerance.
    expectBuffersNear (slot.variants[static_cast<std::size_t> (variantIndex (IrVariant::Aligned))], working, 0.0f);

    struct Case
    {
        IrVariant variant;
        float body;
        float soul;
    };

    const Case cases[] = {
        { IrVariant::Neutral, 0.0f, 0.0f },
        { IrVariant::BodyMinus, -1.0f, 0.0f },
        { IrVariant::BodyPlus, 1.0f, 0.0f },
        { IrVariant::SoulMinus, 0.0f, -1.0f },
        { IrVariant::SoulPlus, 0.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (variantIndex (c.variant));
        const auto& variant = slot.variants[static_cast<std::size_t> (variantIndex (c.variant))];
        EXPECT_FLOAT_EQ (variant.getMagnitude (0, variant.getNumSamples()), workingPeak);

        auto expected = designRefineVariant (working, rate, 2.0f, c.body, c.soul);
        // Scales the reference design so that its peak equals the working IR's peak, as the slot's
        // variants are expected to be.
        expected.applyGain (workingPeak / expected.getMagnitude (0, expected.getNumSamples()));
        expectBuffersNear (variant, expected, 1.0e-6f);
    }
}

TEST (SlotDesign, SharedSpectraGiveTheStandaloneGainAndGramMatrix)
{
    // The last IR is long enough for a transform beyond the smallest size.
    const WorkingIr cases[] = {
        { "mono at 44.1 kHz", cabinetIr (1, 2000, 8, 31, 0.5f), 44100.0 },
        { "stereo at 48 kHz", cabinetIr (2, 1500, 0, 32, 0.5f), 48000.0 },
        { "mono at 96 kHz, 20000 samples", cabinetIr (1, 20000, 40, 33, 0.15f), 96000.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto slot = designSlot (c.working, c.sampleRate, false);
        const float standaloneGain = loudnessGain (c.working, c.sampleRate);

        // Inside the clamp, or the comparison would prove nothing.
        ASSERT_LT (std::abs (juce::Decibels::gainToDecibels (standaloneGain)), 11.9f);
        EXPECT_NEAR (slot.gain, standaloneGain, 1.0e-6f * standaloneGain);
        // The Gram matrix is compared with one computed afresh from the designed variants, at a
        // relative tolerance of 1e-7 of its largest entry.
        expectGramNear (slot.gramMatrix, computeGramMatrix (slot.variants, c.sampleRate), 1.0e-7);
    }
}

TEST (SlotDesign, AbsoluteLevelKeepsUnityGain)
{
    const auto working = cabinetIr (1, 1000, 0, 4);
    const auto normalised = designSlot (working, 44100.0, false);
    const auto absolute = designSlot (working, 44100.0, true);

    // The absolute-level flag sets the gain to 1 yet leaves the Gram matrix bit for bit equal, so
    // only the gain depends on it.
    EXPECT_NE (normalised.gain, 1.0f);
    EXPECT_EQ (absolute.gain, 1.0f);
    EXPECT_EQ (absolute.gramMatrix, normalised.gramMatrix);
}

TEST (SlotDesign, UndesignableIrsGetCopiesUnityGainAndNoGramMatrix)
{
    const WorkingIr cases[] = {
        { "1000 Hz", cabinetIr (2, 500, 0, 6), 1000.0 },
        { "silence", silence (1, 500), 44100.0 },
        { "no samples", silence (2, 0), 44100.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto slot = designSlot (c.working, c.sampleRate, false);

        EXPECT_EQ (slot.gain, 1.0f);
        EXPECT_TRUE (isZero (slot.gramMatrix));

        // Every variant, Aligned included, is expected to be an exact copy of the working IR.
        for (const auto& variant : slot.variants)
            expectBuffersNear (variant, c.working, 0.0f);
    }
}
