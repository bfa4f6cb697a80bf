// The slot convolver against a direct convolution in double precision: every
// variant, the weighted sum, the change between them and the fade to a new
// IR set, for host blocks of several sizes and IRs around the partitions'
// edges.

#include "engine/IrSetHandOver.h"
#include "engine/SetCrossfade.h"
#include "engine/SlotConvolver.h"

#include <gtest/gtest.h>

#include <algorithm>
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

    /** The weights a block asks for: each variant's at the block's first
        sample, plus slope per sample after it; settled when the morph's
        controls stand still. */
    struct Ask
    {
        std::array<float, 6> weights {};
        std::array<float, 6> slope {};
        bool settled = true;

        float at (size_t v, int i) const { return weights[v] + slope[v] * (float) i; }
    };

    /** What the convolver played, and the weights it was asked for at each sample. */
    struct Run
    {
        Signal out;
        std::array<std::vector<float>, 6> weights;
    };

    /** Plays an input through a convolver in host blocks, the sizes taken in
        turn from a list, asking each block for the weights askFor(start)
        gives; beforeBlock(start) runs before each block. */
    template <typename AskFor, typename BeforeBlock>
    Run play (SlotConvolver& conv, const Signal& x, const std::vector<int>& blockSizes, AskFor&& askFor,
              BeforeBlock&& beforeBlock)
    {
        const int channels = (int) x.size();
        const int n = (int) x[0].size();
        Run run;
        run.out.assign ((size_t) channels, std::vector<double> ((size_t) n, 0.0));

        for (auto& w : run.weights)
            w.assign ((size_t) n, 0.0f);

        int maxBlock = 0;
        for (int b : blockSizes)
            maxBlock = std::max (maxBlock, b);

        juce::AudioBuffer<float> in (channels, maxBlock), out (channels, maxBlock);
        std::array<std::vector<float>, 6> perSample;
        SlotConvolver::BlockWeights weights;

        for (size_t v = 0; v < 6; ++v)
        {
            perSample[v].resize ((size_t) maxBlock);
            weights.perSample[v] = perSample[v].data();
        }

        size_t which = 0;

        for (int start = 0; start < n;)
        {
            const int size = std::min (blockSizes[which++ % blockSizes.size()], n - start);
            beforeBlock (start);

            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < size; ++i)
                    in.setSample (c, i, (float) x[(size_t) c][(size_t) (start + i)]);

            const Ask ask = askFor (start);
            weights.settled = ask.settled;

            for (size_t v = 0; v < 6; ++v)
                for (int i = 0; i < size; ++i)
                    run.weights[v][(size_t) (start + i)] = perSample[v][(size_t) i] = ask.at (v, i);

            conv.process (in.getArrayOfReadPointers(), channels, size, weights, out.getArrayOfWritePointers());

            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < size; ++i)
                    run.out[(size_t) c][(size_t) (start + i)] = out.getSample (c, i);

            start += size;
        }

        return run;
    }

    template <typename AskFor>
    Run play (SlotConvolver& conv, const Signal& x, const std::vector<int>& blockSizes, AskFor&& askFor)
    {
        return play (conv, x, blockSizes, std::forward<AskFor> (askFor), [] (int) {});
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

    Ask settledOn (const std::array<float, 6>& w)
    {
        return { w, {}, true };
    }

    Ask unitAsk (int k)
    {
        Ask ask;
        ask.weights[(size_t) k] = 1.0f;
        return ask;
    }

    /** The direct convolution of each variant, mixed per sample with the
        weights the run asked for. */
    Signal directMorph (const Signal& x, const Variants& v, const Run& run)
    {
        Signal y (x.size(), std::vector<double> (x[0].size(), 0.0));

        for (int k = 0; k < 6; ++k)
        {
            const auto& w = run.weights[(size_t) k];

            if (std::all_of (w.begin(), w.end(), [] (float f) { return f == 0.0f; }))
                continue;

            const auto yk = direct (x, v, unitWeight (k));

            for (size_t c = 0; c < y.size(); ++c)
                for (size_t i = 0; i < y[c].size(); ++i)
                    y[c][i] += (double) w[i] * yk[c][i];
        }

        return y;
    }

    std::array<double, 6> asDouble (const std::array<float, 6>& w)
    {
        std::array<double, 6> d {};
        for (size_t k = 0; k < 6; ++k)
            d[k] = w[k];
        return d;
    }

    /** The morph's weights of the six variants for Refine r (0..1), Body b and Soul s. */
    std::array<float, 6> weigh (float r, float b, float s)
    {
        const float ab = std::abs (b), as = std::abs (s);
        return { 1.0f - r, r * (1.0f - ab - as), b < 0.0f ? r * ab : 0.0f, b > 0.0f ? r * ab : 0.0f,
                 s < 0.0f ? r * as : 0.0f, s > 0.0f ? r * as : 0.0f };
    }

    // Refine 0.8, Body 0.5, Soul -0.3, as the morph weighs the variants.
    constexpr std::array<float, 6> morphWeights { 1.0f - 0.8f, 0.8f * (1.0f - 0.5f - 0.3f), 0.0f, 0.8f * 0.5f, 0.8f * 0.3f, 0.0f };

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
        const auto layout = layoutFor (rate, c.maxBlock, c.channels);

        // A mono IR set played in stereo lends its one channel to both.
        const auto variants = makeVariants (c.irLength, c.irLength % 2 == 1 ? 1 : c.channels, c.irLength);

        const int length = c.irLength + 3 * layout.tailSize + 500;
        const bool longIr = c.irLength > 20000; // a shorter burst keeps the direct convolution quick
        const auto x = makeInput (length, c.channels, std::min (longIr ? 200 : 1500, length), longIr ? 8001 : 1777);

        for (int k = 0; k < 6; ++k)
        {
            SlotConvolver conv;
            conv.prepare (layout);
            conv.installNow (std::make_unique<SlotIrSet> (variants, rate, layout));

            const auto run = play (conv, x, c.blocks, [k] (int) { return unitAsk (k); });
            expectClose (run.out, direct (x, variants, unitWeight (k)), 2.0e-5, "variant " + std::to_string (k));
        }
    }
}

TEST (SlotConvolver, TheMorphIsTheWeightedSumOfTheVariantsWhetherTheWeightsStandOrMove)
{
    // The weights stand still for a while (a weighted sum forms and takes
    // over), then one control glides (Refine, Body or Soul, or all three),
    // then they stand again, at block edges that fall anywhere in the
    // partitions: whatever the convolver plays, the morph is the per-sample
    // weighted sum of the variants over one history. Each side of Body and
    // Soul is weighed by one of the two settings.
    struct Glide { const char* what; std::array<float, 6> from, to; };

    const Glide glides[] = {
        { "Refine", weigh (0.8f, 0.5f, -0.3f), weigh (0.3f, 0.5f, -0.3f) },
        { "Refine up threefold", weigh (0.25f, 0.5f, -0.3f), weigh (0.75f, 0.5f, -0.3f) },
        { "Body", weigh (0.8f, 0.5f, -0.3f), weigh (0.8f, 0.1f, -0.3f) },
        { "Soul", weigh (0.6f, -0.4f, 0.35f), weigh (0.6f, -0.4f, 0.05f) },
        { "all three", weigh (0.6f, -0.4f, 0.35f), weigh (0.9f, -0.1f, 0.2f) },
        { "from Refine 0", weigh (0.0f, 0.5f, -0.3f), weigh (0.7f, 0.5f, -0.3f) },
    };

    const auto layout = layoutFor (rate, 128, 2);
    const auto variants = makeVariants (12000, 2, 5);
    const int length = 60000, glideFrom = 20000, glideTo = 26000;
    const auto x = makeInput (length, 2, 1000, 131);

    for (const auto& glide : glides)
    {
        SCOPED_TRACE (glide.what);
        SlotConvolver conv;
        conv.prepare (layout);
        conv.installNow (std::make_unique<SlotIrSet> (variants, rate, layout));

        bool formedBeforeTheGlide = false;
        const auto run = play (conv, x, { 128, 77, 128 }, [&] (int start)
        {
            if (start < glideFrom)
                return settledOn (glide.from);

            if (start >= glideTo)
                return settledOn (glide.to);

            Ask ask { {}, {}, false };
            const float t = (float) (start - glideFrom) / (float) (glideTo - glideFrom);

            for (size_t v = 0; v < 6; ++v)
            {
                ask.slope[v] = (glide.to[v] - glide.from[v]) / (float) (glideTo - glideFrom);
                ask.weights[v] = glide.from[v] + (glide.to[v] - glide.from[v]) * t;
            }

            return ask;
        }, [&] (int start)
        {
            if (start < glideFrom)
                formedBeforeTheGlide = conv.sumFormedFor (glide.from);
        });

        EXPECT_TRUE (formedBeforeTheGlide || glide.from[0] == 1.0f) << "no weighted sum formed";
        EXPECT_TRUE (conv.sumFormedFor (glide.to));
        expectClose (run.out, directMorph (x, variants, run), 2.0e-5, "morph");
    }
}

namespace
{
    /** A stereo sine through a convolver in blocks of 64, with the weights
        weightAt (variant, sample from the start) gives. */
    struct BlocksOf64
    {
        juce::AudioBuffer<float> in { 2, 64 }, out { 2, 64 };
        std::array<std::vector<float>, 6> perSample;
        SlotConvolver::BlockWeights weights;

        BlocksOf64()
        {
            for (size_t v = 0; v < 6; ++v)
            {
                perSample[v].resize (64);
                weights.perSample[v] = perSample[v].data();
            }
        }

        /** Plays block number block; returns the products it worked out. */
        template <typename WeightAt>
        int play (SlotConvolver& conv, int block, bool settled, WeightAt&& weightAt)
        {
            weights.settled = settled;

            for (int i = 0; i < 64; ++i)
            {
                for (size_t v = 0; v < 6; ++v)
                    perSample[v][(size_t) i] = weightAt (v, block * 64 + i);

                for (int c = 0; c < 2; ++c)
                    in.setSample (c, i, std::sin (0.01f * (float) (block * 64 + i + c)));
            }

            conv.process (in.getArrayOfReadPointers(), 2, 64, weights, out.getArrayOfWritePointers());
            return conv.productsInLastBlock();
        }
    };
} // namespace

TEST (SlotConvolver, ATouchOfOneControlBringsInOnlyTheVariantsItMoves)
{
    // A 2 s IR at blocks of 64, the weighted sum of the settled knobs
    // playing. When a control moves, the variants it does not move off the
    // sum stay inside it: Refine brings in the Aligned variant alone (also
    // when it triples), Body the Neutral and Body-plus ones, Soul the Neutral
    // and Soul-minus ones. Each one brought in works out its tail step at
    // once, and nothing else comes in while the control glides on.
    const auto layout = layoutFor (rate, 64, 2);
    std::array<juce::AudioBuffer<float>, 6> variants = makeVariants (96000, 2, 9);
    const int tailStep = 2 * layout.tailPartsFor (96000);
    const int head = 2 * layout.headPartsFor (96000);

    struct Knobs { float r, b, s; };
    struct Touch { const char* what; Knobs from, to; int variantsBroughtIn; };
    const Touch touches[] = {
        { "Refine down", { 0.8f, 0.5f, -0.3f }, { 0.6f, 0.5f, -0.3f }, 1 },
        { "Refine up threefold", { 0.25f, 0.5f, -0.3f }, { 0.75f, 0.5f, -0.3f }, 1 },
        { "Body", { 0.8f, 0.5f, -0.3f }, { 0.8f, 0.3f, -0.3f }, 2 },
        { "Soul", { 0.8f, 0.5f, -0.3f }, { 0.8f, 0.5f, -0.1f }, 2 },
    };

    for (const auto& touch : touches)
    {
        SCOPED_TRACE (touch.what);
        SlotConvolver conv;
        conv.prepare (layout);
        conv.installNow (std::make_unique<SlotIrSet> (variants, rate, layout));

        const auto settled = weigh (touch.from.r, touch.from.b, touch.from.s);
        constexpr int touchAt = 500, glide = 100 * 64;
        BlocksOf64 blocks;
        int settledMost = 0, touchMost = 0;

        for (int block = 0; block < touchAt + 100; ++block)
        {
            const bool moving = block >= touchAt;
            const int products = blocks.play (conv, block, ! moving, [&] (size_t v, int at)
            {
                const float t = std::clamp ((float) (at - touchAt * 64 + 1) / (float) glide, 0.0f, 1.0f);
                const auto& [from, to] = std::pair { touch.from, touch.to };
                return weigh (from.r + (to.r - from.r) * t, from.b + (to.b - from.b) * t, from.s + (to.s - from.s) * t)[v];
            });

            if (block >= touchAt - 100 && ! moving)
                settledMost = std::max (settledMost, products);
            else if (moving)
                touchMost = std::max (touchMost, products);
        }

        ASSERT_TRUE (conv.sumFormedFor (settled));
        EXPECT_LE (settledMost, head + tailStep / 8) << "the sum alone plays while the weights stand";
        EXPECT_GT (touchMost, touch.variantsBroughtIn * tailStep) << "each variant brought in works out its tail step";
        // Beside it: the head of each output and a share of the next tail step.
        EXPECT_LT (touchMost, touch.variantsBroughtIn * tailStep + tailStep / 2 + (touch.variantsBroughtIn + 1) * head)
            << "no other variant is brought in";
    }
}

TEST (SlotConvolver, NoBlockCarriesAWholeTailStepWhileTheWeightsComeToRest)
{
    // Weights that move and then stand still, at every place in a tail step
    // (blocks of 64, steps of 1024): the variants play until the weighted
    // sum is formed, and the sum's first tail block is worked out over a
    // whole step before it takes over, wherever in a step the forming ends.
    const auto layout = layoutFor (rate, 64, 2);
    const auto variants = makeVariants (96000, 2, 11);
    const int tailStep = 2 * layout.tailPartsFor (96000);

    for (int restAt = 40; restAt < 56; ++restAt)
    {
        SCOPED_TRACE ("at rest from block " + std::to_string (restAt));
        SlotConvolver conv;
        conv.prepare (layout);
        conv.installNow (std::make_unique<SlotIrSet> (variants, rate, layout));

        BlocksOf64 blocks;
        int movingMost = 0, restingMost = 0;

        for (int block = 0; block < restAt + 300; ++block)
        {
            // Body glides to 0.5 and stays; Refine 0.8 and Soul -0.3 stand.
            const bool moving = block < restAt;
            const int products = blocks.play (conv, block, ! moving, [&] (size_t v, int at)
            {
                const float b = 0.5f * std::min (1.0f, (float) (at + 1) / (float) (restAt * 64));
                const std::array<float, 6> w { 0.2f, 0.8f * (0.7f - b), 0.0f, 0.8f * b, 0.8f * 0.3f, 0.0f };
                return moving ? w[v] : morphWeights[v];
            });

            auto& most = moving ? movingMost : restingMost;

            if (block > 0)
                most = std::max (most, products);
        }

        EXPECT_TRUE (conv.sumFormedFor (morphWeights));
        EXPECT_LT (restingMost, movingMost + tailStep / 2) << "a tail step of " << tailStep << " products in one block";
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
    const auto run = play (conv, x, { 64 }, [] (int) { return unitAsk (0); });

    expectClose (run.out, direct (x, variants, unitWeight (0)), 2.0e-5, "aligned alone");
    EXPECT_FALSE (conv.sumFormedFor (unitAsk (0).weights)) << "a variant alone needs no sum";
}

TEST (SlotConvolver, ANewSetFadesInOver50msFromTheOldOneAtATailStep)
{
    const auto layout = layoutFor (rate, 128, 2);
    const auto oldIrs = makeVariants (6000, 2, 1);
    const auto newIrs = makeVariants (9000, 2, 2);

    // With one variant playing, and with the weighted sum of several.
    for (const auto& weights : { unitAsk (1).weights, morphWeights })
    {
        SCOPED_TRACE (weights[0] == 0.0f ? "one variant" : "the weighted sum");
        SlotConvolver conv;
        conv.prepare (layout);
        conv.installNow (std::make_unique<SlotIrSet> (oldIrs, rate, layout));

        const int length = 40000, postAt = 12800 + 256;
        const auto x = makeInput (length, 2, 1000, 97);
        const auto run = play (conv, x, { 128 }, [&] (int) { return settledOn (weights); }, [&] (int start)
        {
            if (start == postAt)
            {
                EXPECT_EQ (conv.sumFormedFor (weights), weights[0] != 0.0f) << "the sum plays when the set comes";
                EXPECT_EQ (conv.post (std::make_unique<SlotIrSet> (newIrs, rate, layout)), nullptr);
            }
        });

        const auto before = direct (x, oldIrs, asDouble (weights));
        const auto after = direct (x, newIrs, asDouble (weights));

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

        expectClose (run.out, expected, 2.0e-5, "through the fade");

        std::unique_ptr<SlotIrSet> retired;
        retired = conv.collectRetired();
        EXPECT_NE (retired, nullptr) << "the old set is handed back once the fade is over";
        EXPECT_FALSE (conv.changeInFlight());
    }
}

TEST (SlotConvolver, ASlotThatSatOutStartsAgainFromSilence)
{
    const auto layout = layoutFor (rate, 64, 1);
    SlotConvolver conv;
    conv.prepare (layout);
    const auto variants = makeVariants (4000, 1, 3);
    conv.installNow (std::make_unique<SlotIrSet> (variants, rate, layout));

    auto x = makeInput (8000, 1, 8000);
    play (conv, x, { 64 }, [] (int) { return unitAsk (2); });
    conv.skip();

    const auto run = play (conv, x, { 64 }, [] (int) { return unitAsk (2); });
    expectClose (run.out, direct (x, variants, unitWeight (2)), 2.0e-5, "after the gap");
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
    const auto run = play (conv, x, { 256 }, [] (int) { return unitAsk (0); });
    expectClose (run.out, direct (x, resampled, unitWeight (0)), 2.0e-5, "resampled");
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
    const auto run = play (conv, x, { 64 }, [] (int) { return unitAsk (0); });
    expectClose (run.out, direct (x, fresh, unitWeight (0)), 2.0e-5, "fresh set only");
    EXPECT_FALSE (conv.changeInFlight());
}

TEST (SetCrossfade, TheOutgoingSetFallsLinearlyToSilenceOver50ms)
{
    struct Case
    {
        double sampleRate;
        int fadeSamples; // 50 ms
    };

    for (const auto& c : { Case { 44100.0, 2205 }, Case { 48000.0, 2400 }, Case { 96000.0, 4800 } })
    {
        SCOPED_TRACE (c.sampleRate);
        constexpr int block = 64;
        SetCrossfade crossfade;
        crossfade.prepare (c.sampleRate, block, 2);
        crossfade.start();

        // The incoming set plays 0 and the outgoing 1 (left) and -2 (right):
        // the mix is the outgoing set's gain, sample by sample.
        std::array<std::vector<float>, 2> incoming { std::vector<float> (block), std::vector<float> (block) };
        std::array<float*, 2> in { incoming[0].data(), incoming[1].data() };
        int done = 0;

        while (done < c.fadeSamples + block)
        {
            ASSERT_EQ (crossfade.hasFaded(), done >= c.fadeSamples) << "after " << done << " samples";

            std::fill (incoming[0].begin(), incoming[0].end(), 0.0f);
            std::fill (incoming[1].begin(), incoming[1].end(), 0.0f);
            auto outgoing = crossfade.outgoing (2);
            std::fill (outgoing[0], outgoing[0] + block, 1.0f);
            std::fill (outgoing[1], outgoing[1] + block, -2.0f);
            crossfade.mix (in.data(), 2, block);

            for (int i = 0; i < block; ++i)
            {
                const int n = done + i + 1; // the first sample is already below 1
                const float gain = n >= c.fadeSamples ? 0.0f : 1.0f - (float) n / (float) c.fadeSamples;
                // The ramp steps in single precision: over 4800 steps it drifts by up to about 3e-4.
                ASSERT_NEAR (incoming[0][(size_t) i], gain, 5.0e-4f) << "sample " << n;
                ASSERT_NEAR (incoming[1][(size_t) i], -2.0f * gain, 1.0e-3f) << "sample " << n;
            }

            done += block;
        }

        crossfade.stop();
        EXPECT_FALSE (crossfade.isRunning());
        EXPECT_FALSE (crossfade.hasFaded());
    }
}

TEST (IrSetHandOver, ASetRetiredBeforeTheLastIsCollectedWaitsAndHoldsBackTheNextSet)
{
    const auto layout = layoutFor (rate, 64, 1);
    const auto set = [&] (int seed) { return std::make_unique<SlotIrSet> (makeVariants (300, 1, seed), rate, layout); };
    IrSetHandOver handOver;

    auto first = set (1), second = set (2);
    const auto* firstSet = first.get();
    const auto* secondSet = second.get();

    // The audio thread hands back two sets in a row; nobody collects the first yet.
    handOver.retire (std::move (first));
    handOver.retire (std::move (second));
    handOver.endBlock (false);

    EXPECT_TRUE (handOver.holdsRetiredSet()) << "the second waits in the audio thread's hands";
    EXPECT_TRUE (handOver.changeInFlight()) << "a watcher must come back for the second";

    handOver.retireKeptSet();
    EXPECT_TRUE (handOver.holdsRetiredSet()) << "the way back is still taken";

    EXPECT_EQ (handOver.collectRetired().get(), firstSet);
    handOver.retireKeptSet();
    EXPECT_FALSE (handOver.holdsRetiredSet());
    EXPECT_EQ (handOver.collectRetired().get(), secondSet);
    handOver.endBlock (false);
    EXPECT_FALSE (handOver.changeInFlight());

    // Posting over a set the audio thread never took gives that set back.
    auto third = set (3);
    const auto* thirdSet = third.get();
    EXPECT_EQ (handOver.post (std::move (third)), nullptr);
    EXPECT_TRUE (handOver.changeInFlight());
    EXPECT_EQ (handOver.post (set (4)).get(), thirdSet);

    const auto taken = handOver.takePosted();
    EXPECT_NE (taken, nullptr);
    EXPECT_FALSE (handOver.hasPosted());
    EXPECT_TRUE (handOver.changeInFlight()) << "taken, but not yet playing";
    handOver.endBlock (false);
    EXPECT_FALSE (handOver.changeInFlight());
}
