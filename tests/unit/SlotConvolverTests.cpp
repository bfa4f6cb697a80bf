// The slot convolver against a direct convolution in double precision: every
// variant, the weighted sum, the change between them and the fade to a new
// IR set, for host blocks of several sizes and IRs around the partitions'
// edges.

#include "engine/SlotConvolver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace hollvane;

namespace
{
    constexpr double rate = 48000.0;
    using Variants = std::array<juce::AudioBuffer<float>, 6>;
    using Signal = std::vector<std::vector<double>>; // per channel

    /** Six different decaying noise IRs of one length. */
    Variants makeVariants (int length, int channels, int seed)
    {
        Variants v;
        juce::Random random (seed);

        for (auto& ir : v)
        {
            ir.setSize (channels, length);

            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < length; ++i)
                    ir.setSample (c, i, (random.nextFloat() * 2.0f - 1.0f) * std::exp (-4.0f * (float) i / (float) length));
        }

        return v;
    }

    /** Noise for the first burst samples, then a few lone clicks, so that a
        long IR's far end is heard without a long direct convolution. */
    Signal makeInput (int length, int channels, int burst, int clickSpacing = 1777)
    {
        Signal x ((size_t) channels, std::vector<double> ((size_t) length, 0.0));
        juce::Random random (99);

        for (int c = 0; c < channels; ++c)
        {
            for (int i = 0; i < std::min (burst, length); ++i)
                x[(size_t) c][(size_t) i] = random.nextFloat() - 0.5f;

            for (int i = burst + 37; i < length; i += clickSpacing)
                x[(size_t) c][(size_t) i] = 0.8;
        }

        return x;
    }

    /** sum over variants of weight x (input convolved with the variant), in double. */
    Signal direct (const Signal& x, const Variants& v, const std::array<double, 6>& w)
    {
        const auto n = x[0].size();
        Signal y (x.size(), std::vector<double> (n, 0.0));

        for (size_t c = 0; c < x.size(); ++c)
            for (size_t i = 0; i < n; ++i)
            {
                if (x[c][i] == 0.0)
                    continue;

                for (size_t k = 0; k < 6; ++k)
                {
                    if (w[k] == 0.0)
                        continue;

                    const auto& ir = v[k];
                    const float* h = ir.getReadPointer (std::min ((int) c, ir.getNumChannels() - 1));

                    for (size_t j = 0; j < (size_t) ir.getNumSamples() && i + j < n; ++j)
                        y[c][i + j] += w[k] * x[c][i] * (double) h[j];
                }
            }

        return y;
    }

    std::array<double, 6> unitWeight (int k)
    {
        std::array<double, 6> w {};
        w[(size_t) k] = 1.0;
        return w;
    }

    /** Plays an input through a convolver in host blocks, the sizes taken in
        turn from a list, asking each block for what request(start) gives;
        collects the outputs the convolver wrote (the sum or each variant). */
    struct Run
    {
        Signal sum;
        std::array<Signal, 6> variants;
        std::vector<bool> sumGiven; // per sample
    };

    template <typename RequestFor, typename BeforeBlock>
    Run play (SlotConvolver& conv, const Signal& x, const std::vector<int>& blockSizes, RequestFor&& requestFor,
              BeforeBlock&& beforeBlock)
    {
        const int channels = (int) x.size();
        const int n = (int) x[0].size();
        Run run;
        run.sum.assign ((size_t) channels, std::vector<double> ((size_t) n, 0.0));

        for (auto& s : run.variants)
            s.assign ((size_t) channels, std::vector<double> ((size_t) n, 0.0));

        run.sumGiven.assign ((size_t) n, false);

        int maxBlock = 0;
        for (int b : blockSizes)
            maxBlock = std::max (maxBlock, b);

        juce::AudioBuffer<float> in (channels, maxBlock), sumBuf (channels, maxBlock);
        std::array<juce::AudioBuffer<float>, 6> out;
        std::array<float* const*, 6> outPointers {};

        for (size_t k = 0; k < 6; ++k)
        {
            out[k].setSize (channels, maxBlock);
            outPointers[k] = out[k].getArrayOfWritePointers();
        }

        size_t which = 0;

        for (int start = 0; start < n;)
        {
            const int size = std::min (blockSizes[which++ % blockSizes.size()], n - start);
            beforeBlock (start);

            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < size; ++i)
                    in.setSample (c, i, (float) x[(size_t) c][(size_t) (start + i)]);

            const auto request = requestFor (start);
            const bool gaveSum = conv.process (in.getArrayOfReadPointers(), channels, size, request, outPointers,
                                               sumBuf.getArrayOfWritePointers());

            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < size; ++i)
                {
                    const auto at = (size_t) (start + i);
                    run.sumGiven[at] = gaveSum;

                    if (gaveSum)
                    {
                        run.sum[(size_t) c][at] = sumBuf.getSample (c, i);
                        continue;
                    }

                    for (size_t k = 0; k < 6; ++k)
                        if (request.variants[k])
                            run.variants[k][(size_t) c][at] = out[k].getSample (c, i);
                }

            start += size;
        }

        return run;
    }

    template <typename RequestFor>
    Run play (SlotConvolver& conv, const Signal& x, const std::vector<int>& blockSizes, RequestFor&& requestFor)
    {
        return play (conv, x, blockSizes, std::forward<RequestFor> (requestFor), [] (int) {});
    }

    double peakOf (const Signal& s)
    {
        double peak = 0.0;
        for (const auto& ch : s)
            for (double v : ch)
                peak = std::max (peak, std::abs (v));
        return peak;
    }

    /** The largest difference, with where it is; against the reference's peak. */
    void expectClose (const Signal& got, const Signal& expected, double relative, const std::string& what,
                      size_t from = 0, size_t to = SIZE_MAX)
    {
        const double tolerance = relative * std::max (peakOf (expected), 1.0e-3);

        for (size_t c = 0; c < expected.size(); ++c)
            for (size_t i = from; i < std::min (to, expected[c].size()); ++i)
                ASSERT_NEAR (got[c][i], expected[c][i], tolerance) << what << ", channel " << c << ", sample " << i;
    }

    SlotConvolver::Request allVariants()
    {
        SlotConvolver::Request r;
        r.variants.fill (true);
        return r;
    }

    SlotConvolver::Request settledOn (const std::array<double, 6>& w)
    {
        SlotConvolver::Request r;
        r.settled = true;

        for (size_t k = 0; k < 6; ++k)
        {
            r.weights[k] = (float) w[k];
            r.variants[k] = w[k] != 0.0;
        }

        return r;
    }

    std::array<double, 6> asDouble (const std::array<float, 6>& w)
    {
        std::array<double, 6> d {};
        for (size_t k = 0; k < 6; ++k)
            d[k] = w[k];
        return d;
    }

    // Refine 0.8, Body 0.5, Soul -0.3, as the morph weighs the variants.
    constexpr std::array<float, 6> morphWeights { 1.0f - 0.8f, 0.8f * (1.0f - 0.5f - 0.3f), 0.0f, 0.8f * 0.5f, 0.8f * 0.3f, 0.0f };

    // Refine 0.6, Body -0.4, Soul 0.35: the other side of each.
    constexpr std::array<float, 6> otherSideWeights { 1.0f - 0.6f, 0.6f * (1.0f - 0.4f - 0.35f), 0.6f * 0.4f, 0.0f, 0.0f, 0.6f * 0.35f };
} // namespace

TEST (SlotConvolver, EveryVariantMatchesADirectConvolution)
{
    struct Case { int maxBlock; std::vector<int> blocks; int irLength; int channels; };

    // With blocks of up to 64 the head is 64 and the tail is 1024, starting
    // at 2048: lengths on both sides of that edge and of a head partition.
    const Case cases[] = {
        { 64,   { 64 },              1,     2 },
        { 64,   { 64 },              63,    1 },
        { 64,   { 17, 64, 5, 33 },   1000,  2 },
        { 64,   { 64 },              2048,  2 },
        { 64,   { 64, 1, 40 },       2049,  2 },
        { 64,   { 64 },              3073,  1 },
        { 32,   { 32, 7 },           5000,  2 },
        { 256,  { 256, 100 },        7919,  2 },
        { 1024, { 1024, 333 },       20000, 2 },
        { 128,  { 128 },             96000, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("blocks of " + std::to_string (c.maxBlock) + ", IR of " + std::to_string (c.irLength));
        SlotConvolver conv;
        const auto layout = layoutFor (rate, c.maxBlock, c.channels);
        conv.prepare (layout);

        // A mono IR set played in stereo lends its one channel to both.
        const auto variants = makeVariants (c.irLength, c.irLength % 2 == 1 ? 1 : c.channels, c.irLength);
        conv.installNow (std::make_unique<SlotIrSet> (variants, rate, layout));

        const int length = c.irLength + 3 * layout.tailSize + 500;
        const bool longIr = c.irLength > 20000; // a shorter burst keeps the direct convolution quick
        const auto x = makeInput (length, c.channels, std::min (longIr ? 200 : 1500, length), longIr ? 8001 : 1777);
        const auto run = play (conv, x, c.blocks, [] (int) { return allVariants(); });

        for (int k = 0; k < 6; ++k)
            expectClose (run.variants[(size_t) k], direct (x, variants, unitWeight (k)), 2.0e-5, "variant " + std::to_string (k));
    }
}

TEST (SlotConvolver, SettledWeightsPlayTheirSumAndMovingOnesTheVariantsFromOneHistory)
{
    // The request switches between the two ways every few hundred samples,
    // at block edges that fall anywhere in the partitions; both ways always
    // give the weighted sum of the same history.
    // Each side of Body and of Soul is weighed by one of the two sets.
    for (const auto& weights : { morphWeights, otherSideWeights })
    {
        SCOPED_TRACE ("Body weight on the " + std::string (weights[3] > 0.0f ? "plus" : "minus") + " side");
        const auto layout = layoutFor (rate, 128, 2);
        SlotConvolver conv;
        conv.prepare (layout);
        const auto variants = makeVariants (12000, 2, 5);
        conv.installNow (std::make_unique<SlotIrSet> (variants, rate, layout));

        const int length = 60000;
        const auto x = makeInput (length, 2, 1000, 131);
        const auto run = play (conv, x, { 128, 77, 128 }, [&] (int start)
        {
            const bool settled = (start / 9000) % 2 == 0 || start > 40000;
            return settled ? settledOn (asDouble (weights)) : allVariants();
        });

        // Mix the variants where they were given as the audio path does: per sample, with the weights.
        Signal mixed (2, std::vector<double> ((size_t) length, 0.0));
        bool sawSum = false, sawVariants = false;

        for (size_t c = 0; c < 2; ++c)
            for (size_t i = 0; i < (size_t) length; ++i)
            {
                if (run.sumGiven[i])
                {
                    mixed[c][i] = run.sum[c][i];
                    sawSum = true;
                    continue;
                }

                sawVariants = true;

                for (size_t k = 0; k < 6; ++k)
                    mixed[c][i] += weights[k] * run.variants[k][c][i];
            }

        EXPECT_TRUE (sawSum) << "the sum never took over";
        EXPECT_TRUE (sawVariants);
        EXPECT_TRUE (run.sumGiven.back()) << "settled for 20000 samples, the sum plays";
        expectClose (mixed, direct (x, variants, asDouble (weights)), 2.0e-5, "weighted");
        EXPECT_TRUE (conv.sumFormedFor (weights));
    }
}

TEST (SlotConvolver, ASingleWeightOfOnePlaysItsVariantAtOnce)
{
    const auto layout = layoutFor (rate, 64, 2);
    SlotConvolver conv;
    conv.prepare (layout);
    const auto variants = makeVariants (5000, 2, 8);
    conv.installNow (std::make_unique<SlotIrSet> (variants, rate, layout));

    const auto x = makeInput (9000, 2, 2000);
    const auto run = play (conv, x, { 64 }, [] (int) { return settledOn (unitWeight (0)); });

    for (bool given : run.sumGiven)
        ASSERT_TRUE (given);

    expectClose (run.sum, direct (x, variants, unitWeight (0)), 2.0e-5, "aligned alone");
}

TEST (SlotConvolver, ANewSetFadesInOver50msFromTheOldOneAtATailStep)
{
    const auto layout = layoutFor (rate, 128, 2);
    SlotConvolver conv;
    conv.prepare (layout);
    const auto oldIrs = makeVariants (6000, 2, 1);
    const auto newIrs = makeVariants (9000, 2, 2);
    conv.installNow (std::make_unique<SlotIrSet> (oldIrs, rate, layout));

    const int length = 40000, postAt = 12800 + 256;
    const auto x = makeInput (length, 2, 1000, 97);
    const auto run = play (conv, x, { 128 }, [] (int) { return settledOn (unitWeight (1)); }, [&] (int start)
    {
        if (start == postAt)
        {
            EXPECT_EQ (conv.post (std::make_unique<SlotIrSet> (newIrs, rate, layout)), nullptr);
        }
    });

    const auto before = direct (x, oldIrs, unitWeight (1));
    const auto after = direct (x, newIrs, unitWeight (1));

    // The set is taken at the first tail step from the post and fades in at
    // the next, after its first tail blocks were worked out; it fades as
    // JUCE's does: a linear gain from 1 to 0 on the old output over 50 ms
    // (2400 steps at 48 kHz, the first already below 1), JUCE's own ramp.
    const int fadeStart = (postAt + layout.tailSize - 1) / layout.tailSize * layout.tailSize + layout.tailSize;
    juce::LinearSmoothedValue<float> fade;
    fade.reset (rate, 0.05);
    fade.setCurrentAndTargetValue (1.0f);
    fade.setTargetValue (0.0f);
    Signal expected = before;

    for (int i = fadeStart; i < length; ++i)
    {
        const double g = fade.getNextValue();

        for (size_t c = 0; c < 2; ++c)
            expected[c][(size_t) i] = after[c][(size_t) i] * (1.0 - g) + before[c][(size_t) i] * g;
    }

    expectClose (run.sum, expected, 2.0e-5, "through the fade");

    std::unique_ptr<SlotIrSet> retired;
    retired = conv.collectRetired();
    EXPECT_NE (retired, nullptr) << "the old set is handed back once the fade is over";
    EXPECT_FALSE (conv.changeInFlight());
}

TEST (SlotConvolver, ASlotThatSatOutStartsAgainFromSilence)
{
    const auto layout = layoutFor (rate, 64, 1);
    SlotConvolver conv;
    conv.prepare (layout);
    const auto variants = makeVariants (4000, 1, 3);
    conv.installNow (std::make_unique<SlotIrSet> (variants, rate, layout));

    auto x = makeInput (8000, 1, 8000);
    play (conv, x, { 64 }, [] (int) { return allVariants(); });
    conv.skip();

    const auto run = play (conv, x, { 64 }, [] (int) { return allVariants(); });
    expectClose (run.variants[2], direct (x, variants, unitWeight (2)), 2.0e-5, "after the gap");
}

TEST (SlotConvolver, IrsAtAnotherRateAreResampledAsJuceResamplesThem)
{
    const auto layout = layoutFor (rate, 256, 1);
    auto variants = makeVariants (3000, 1, 4);
    const SlotIrSet set (variants, 44100.0, layout);

    EXPECT_EQ (set.getLength(), (int) std::lround (3000 * 48000.0 / 44100.0));

    SlotConvolver conv;
    conv.prepare (layout);
    conv.installNow (std::make_unique<SlotIrSet> (variants, 44100.0, layout));

    Variants resampled;
    for (size_t k = 0; k < 6; ++k)
        resampled[k] = resampledIr (variants[k], 44100.0, rate);

    const auto x = makeInput (8000, 1, 1000);
    const auto run = play (conv, x, { 256 }, [] (int) { return allVariants(); });
    expectClose (run.variants[0], direct (x, resampled, unitWeight (0)), 2.0e-5, "resampled");
}

TEST (SlotConvolver, ASetInstalledOutrightIsNotFadedOverByOnePostedBefore)
{
    // A slot cleared and loaded again while a set for its earlier IR was on
    // its way: the earlier set must never play.
    const auto layout = layoutFor (rate, 64, 1);
    SlotConvolver conv;
    conv.prepare (layout);
    const auto stale = makeVariants (3000, 1, 21);
    const auto fresh = makeVariants (3000, 1, 22);

    EXPECT_EQ (conv.post (std::make_unique<SlotIrSet> (stale, rate, layout)), nullptr);
    conv.installNow (std::make_unique<SlotIrSet> (fresh, rate, layout));

    const auto x = makeInput (12000, 1, 12000);
    const auto run = play (conv, x, { 64 }, [] (int) { return allVariants(); });
    expectClose (run.variants[0], direct (x, fresh, unitWeight (0)), 2.0e-5, "fresh set only");
    EXPECT_FALSE (conv.changeInFlight());
}
