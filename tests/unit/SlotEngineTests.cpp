#include "engine/Parameters.h"
#include "engine/Processor.h"
#include "engine/SlotDesign.h"
#include "support/AudioChecks.h"
#include "support/AudioFiles.h"
#include "support/ProcessorHarness.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <tuple>

using namespace hollvane;

namespace
{
    class SlotEngineTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            processor.prepareToPlay (48000.0, 256);
            slots.prepare ({ 48000.0, 256, 2 });
        }

        /** An impulse through one of a slot's variants, between blocks. */
        juce::AudioBuffer<float> impulseThrough (ConvolverBank& bank, IrVariant variant, int length)
        {
            return rig.impulseThrough (bank, variantIndex (variant), length);
        }

        TempFolder commonData;
        HollvaneAudioProcessor processor { commonData.get() };

        harness::SlotBankRig rig;
        SlotBank& slots = rig.slots;
    };

    juce::AudioBuffer<float> unitImpulse (int length)
    {
        juce::AudioBuffer<float> ir (1, length);
        ir.clear();
        ir.setSample (0, 0, 1.0f);
        return ir;
    }
} // namespace

TEST_F (SlotEngineTest, BIsAlignedToAOnlyWhileAIsAudible)
{
    const auto cab = harness::decayingIr (2000, 1, 5);

    struct Case { const char* name; float blend; bool loadA; bool aligned; };
    const Case cases[] = {
        { "blend 0.5",   0.5f,   true,  true },
        { "blend 0.004", 0.004f, true,  true },
        { "blend 0.996", 0.996f, true,  false },
        { "blend 1",     1.0f,   true,  false },
        { "A empty",     0.5f,   false, false },
    };

    for (const auto& c : cases)
    {
        slots.clear (Slot::A);
        slots.clear (Slot::B);
        rig.blend = c.blend;

        if (c.loadA)
            rig.load (Slot::A, cab, 48000.0);

        rig.load (Slot::B, cab, 48000.0);

        EXPECT_TRUE (slots.playing (Slot::B).ready.load()) << c.name;
        EXPECT_EQ (slots.playing (Slot::B).alignedToA.load(), c.aligned) << c.name;
        EXPECT_FALSE (slots.playing (Slot::A).alignedToA.load()) << c.name;
    }
}

TEST_F (SlotEngineTest, RebuildOfAnEmptySlotChangesNothing)
{
    slots.rebuild (Slot::A);
    slots.rebuild (Slot::B);
    EXPECT_FALSE (slots.playing (Slot::A).ready.load());
    EXPECT_FALSE (slots.playing (Slot::B).ready.load());
    EXPECT_EQ (slots.playing (Slot::A).gainTarget.load(), 1.0f);
}

TEST_F (SlotEngineTest, TheLoudnessGainIsNormalisedUnlessTheIrKeepsItsOwnLevel)
{
    // A unit impulse has a flat weighted power of 0 dB: +13 dB wanted, 12 allowed.
    auto& a = slots.playing (Slot::A);
    rig.load (Slot::A, unitImpulse (64), 44100.0);
    EXPECT_NEAR (a.gainTarget.load(), 3.981f, 0.01f);

    rig.load (Slot::A, unitImpulse (64), 44100.0, true);
    EXPECT_EQ (a.gainTarget.load(), 1.0f);
}

TEST_F (SlotEngineTest, ANewSlotPlaysItsIrsFromItsFirstBlock)
{
    // No block has run since the load: a slot that joined through the
    // engines' crossfade would still give the dry impulse here. The IR is
    // longer than the engines' head, so their tails must be in place as well.
    const auto ir = harness::decayingIr (9000, 1, 9);
    rig.load (Slot::A, ir, 48000.0);
    ASSERT_TRUE (slots.playing (Slot::A).ready.load());

    // The engines carry the slot's loudness gain.
    auto designed = designSlot (ir, 48000.0, false);
    ASSERT_NE (designed.gain, 1.0f);

    for (int v = 0; v < numIrVariants; ++v)
    {
        auto& expected = designed.variants[(size_t) v];
        expected.applyGain (designed.gain);
        const auto out = impulseThrough (slots.playing (Slot::A), static_cast<IrVariant> (v), 10240);
        const float tolerance = 1.0e-5f * std::max (1.0f, expected.getMagnitude (0, expected.getNumSamples()));

        for (int c = 0; c < out.getNumChannels(); ++c)
            for (int i = 0; i < 10240; ++i)
                ASSERT_NEAR (out.getSample (c, i), i < 9000 ? expected.getSample (0, i) : 0.0f, tolerance)
                    << "variant " << v << ", sample " << i;
    }
}

TEST_F (SlotEngineTest, AnIrAtAnotherRateIsPlayedResampledToTheProcessingRate)
{
    // The slot hands the engines the IR at its file's rate; they resample it
    // (with a gain of file rate over processing rate, so the level holds).
    // The IR keeps its own level here, so the engines carry no loudness gain.
    const auto ir = harness::decayingIr (2000, 1, 11);
    rig.load (Slot::A, ir, 44100.0, true);

    juce::AudioBuffer<float> source (ir), expected (1, (int) std::lround (2000 * 48000.0 / 44100.0));
    juce::MemoryAudioSource memory (source, false);
    juce::ResamplingAudioSource resampler (&memory, false, 1);
    resampler.setResamplingRatio (44100.0 / 48000.0);
    resampler.prepareToPlay (expected.getNumSamples(), 44100.0);
    resampler.getNextAudioBlock ({ &expected, 0, expected.getNumSamples() });
    expected.applyGain (44100.0f / 48000.0f);

    const auto out = impulseThrough (slots.playing (Slot::A), IrVariant::Aligned, 4096);

    for (int i = 0; i < 4096; ++i)
        ASSERT_NEAR (out.getSample (0, i), i < expected.getNumSamples() ? expected.getSample (0, i) : 0.0f, 1.0e-5f)
            << "sample " << i;
}

TEST_F (SlotEngineTest, TheAudioSideAsksOnceForARealignmentThatRebuildsBAsTheBlendNowWants)
{
    const auto cab = harness::decayingIr (2000, 1, 3);
    rig.blend = 1.0f;
    rig.load (Slot::A, cab, 48000.0);
    rig.load (Slot::B, cab, 48000.0);
    auto& b = slots.playing (Slot::B);
    ASSERT_FALSE (b.alignedToA.load());

    // The blend moves so that A can be heard: one request, however many blocks ask.
    rig.blend = 0.5f;
    slots.requestRealignmentIfNeeded (true, true, 0.5f);
    slots.requestRealignmentIfNeeded (true, true, 0.5f);
    EXPECT_EQ (rig.realignmentsAsked, 1);
    EXPECT_FALSE (b.alignedToA.load()) << "the audio side only asks";

    slots.realignIfRequested();
    EXPECT_TRUE (b.alignedToA.load());

    // Now as wanted: nothing more is asked, and a call without a request does nothing.
    slots.requestRealignmentIfNeeded (true, true, 0.5f);
    EXPECT_EQ (rig.realignmentsAsked, 1);
    slots.realignIfRequested();

    // A B whose file held no samples plays on as it was: a rebuild has
    // nothing to line up, so nothing is asked however many blocks go by.
    const TempFolder folder;
    const auto empty = folder.get().getChildFile ("empty.wav");
    audio_files::write (empty, juce::AudioBuffer<float> (1, 0), 48000.0);
    ASSERT_TRUE (slots.loadIrFile (Slot::B, empty, nullptr, false));
    ASSERT_TRUE (b.ready.load());
    rig.blend = 1.0f;

    for (int block = 0; block < 3; ++block)
    {
        slots.requestRealignmentIfNeeded (true, true, 1.0f);
        slots.realignIfRequested();
    }

    EXPECT_EQ (rig.realignmentsAsked, 1);

    // An empty B is never rebuilt, and nothing is asked for it.
    slots.clear (Slot::B);
    rig.blend = 1.0f;
    slots.requestRealignmentIfNeeded (true, false, 1.0f);
    EXPECT_EQ (rig.realignmentsAsked, 1);
    slots.realignIfRequested();
    EXPECT_FALSE (b.ready.load());
    EXPECT_TRUE (b.alignedToA.load()) << "an empty B is not rebuilt";
}

TEST_F (SlotEngineTest, PreparationRebuildsOnlyTheSlotsThatHoldAnIr)
{
    harness::SlotBankRig unprepared;
    unprepared.load (Slot::B, harness::decayingIr (800), 48000.0);
    unprepared.slots.prepare ({ 44100.0, 128, 2 });

    EXPECT_FALSE (unprepared.slots.playing (Slot::A).ready.load());
    EXPECT_TRUE (unprepared.slots.playing (Slot::B).ready.load());
    EXPECT_FALSE (unprepared.slots.getSlotInfo (Slot::A).loaded);
}

TEST_F (SlotEngineTest, LoadingAndClearingWhileTheAudioThreadPlaysIsSafe)
{
    harness::setPlain (processor, ParamIds::refine, 1.0f);
    harness::setPlain (processor, ParamIds::body, 0.5f);
    harness::setPlain (processor, ParamIds::soul, -0.3f);
    harness::setPlain (processor, ParamIds::blend, 0.5f);
    processor.prepareToPlay (48000.0, 64);

    std::atomic<bool> stop { false };
    std::atomic<bool> allFiniteSoFar { true };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::Random random (1);

        while (! stop.load())
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 64; ++i)
                    buffer.setSample (c, i, random.nextFloat() - 0.5f);

            harness::process (processor, buffer);

            if (! allFinite (buffer))
                allFiniteSoFar = false;

            ++blocks;
        }
    });

    for (int round = 0; round < 150; ++round)
    {
        const int slot = round % 2;
        const int length = 200 + 37 * (round % 11);

        if (round % 7 == 3)
            processor.clearSlot (slot);
        else
            harness::loadImpulse (processor, slot, harness::decayingIr (length, 1 + round % 2, (juce::uint32) round), 48000.0);

        if (round % 13 == 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1); // a re-alignment the audio thread asked for
    }

    stop = true;
    audio.join();

    EXPECT_TRUE (allFiniteSoFar.load());
    EXPECT_GT (blocks.load(), 0);
}

namespace
{
    /** Plays the 256 samples of input from start through the processor into output. */
    void playPiece (HollvaneAudioProcessor& p, const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, int start)
    {
        juce::AudioBuffer<float> block (2, 256);

        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, input, c, start, 256);

        harness::process (p, block);

        for (int c = 0; c < 2; ++c)
            output.copyFrom (c, start, block, c, 0, 256);
    }
} // namespace

TEST_F (SlotEngineTest, APlayingSlotMovesOverToItsNewIrAndSettlesOnIt)
{
    // The new IR is built on the loader thread that every engine of the
    // instance shares, while the old one plays on; the engine then fades over.
    // With the knobs at rest, and with Refine, Body and Soul set so that the
    // slot plays a weighted sum of its variants while they stand still.
    const auto first = harness::decayingIr (6000, 1, 21);
    const auto second = harness::decayingIr (6000, 1, 22);
    constexpr int loadAt = 9984;
    constexpr int checked = 12000;
    const auto maxLength = 256 * 2000;
    juce::AudioBuffer<float> input (2, maxLength);
    juce::Random random (4);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample (c, i, random.nextFloat() - 0.5f);

    for (const bool morphing : { false, true })
    {
        SCOPED_TRACE (morphing ? "Refine, Body and Soul set" : "knobs at rest");
        TempFolder data;
        HollvaneAudioProcessor p { data.get() };
        p.prepareToPlay (48000.0, 256);

        const auto setKnobs = [morphing] (HollvaneAudioProcessor& target)
        {
            if (morphing)
                for (const auto& [id, value] : { std::pair { ParamIds::refine, 1.4f }, { ParamIds::body, 0.3f }, { ParamIds::soul, -0.2f } })
                    harness::setPlain (target, id, value);
        };

        setKnobs (p);
        harness::loadImpulse (p, 0, first, 48000.0, true);

        // The loader builds on its own thread, in wall-clock time: blocks go on,
        // paced like a real audio thread, until it has had a full second whatever
        // the machine's load, and then for the quarter second that is checked.
        juce::AudioBuffer<float> output (2, maxLength);
        auto loadedAt = std::chrono::steady_clock::now();
        int end = maxLength;
        int settledFrom = -1;

        for (int start = 0; start < end; start += 256)
        {
            if (start == loadAt)
            {
                harness::loadImpulse (p, 0, second, 48000.0, true);
                loadedAt = std::chrono::steady_clock::now();
            }

            playPiece (p, input, output, start);

            if (start > loadAt && settledFrom < 0 && std::chrono::steady_clock::now() - loadedAt > std::chrono::seconds (1))
            {
                settledFrom = start + 256 + 4800; // past the crossfade, should it have only just begun
                end = std::min (maxLength, settledFrom + checked);
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }

        ASSERT_GT (settledFrom, 0) << "the loader was never given a second";

        // What an instance that held the IR from the start plays from the same input.
        const auto heardBy = [&] (const juce::AudioBuffer<float>& ir)
        {
            TempFolder otherData;
            HollvaneAudioProcessor fresh { otherData.get() };
            fresh.prepareToPlay (48000.0, 256);
            setKnobs (fresh);
            harness::loadImpulse (fresh, 0, ir, 48000.0, true);
            juce::AudioBuffer<float> all (2, maxLength);

            for (int start = 0; start < end; start += 256)
                playPiece (fresh, input, all, start);

            return all;
        };

        // Before the load the first IR plays; in the last quarter second only the second.
        for (const auto& [ir, from, to] : { std::tuple { &first, 6000, loadAt }, std::tuple { &second, end - checked, end } })
        {
            const auto expected = heardBy (*ir);

            for (int c = 0; c < 2; ++c)
                for (int i = from; i < to; ++i)
                {
                    ASSERT_NEAR (output.getSample (c, i), expected.getSample (c, i), 2.0e-5) << "channel " << c << ", sample " << i;

                    if (! morphing) // and that is the IR itself, through the mix's -10 dB
                    {
                        ASSERT_NEAR (output.getSample (c, i), convolvedAt (input, c, *ir, i) * 0.31622776, 2.0e-5)
                            << "channel " << c << ", sample " << i;
                    }
                }
        }
    }
}

TEST_F (SlotEngineTest, ALongIrIsExportedWhole)
{
    const TempFolder folder;
    const auto ir = harness::decayingIr (20000, 1, 12);
    const auto irFile = folder.get().getChildFile ("long.wav");
    audio_files::write (irFile, ir, 48000.0, 32);
    ASSERT_TRUE (processor.loadIrFile (0, irFile, nullptr, true));

    juce::String error;
    const auto target = folder.get().getChildFile ("export.wav");
    ASSERT_TRUE (processor.exportIr (target, &error)) << error;

    juce::WavAudioFormat wav;
    const std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (target.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    ASSERT_GE (reader->lengthInSamples, 20000);

    juce::AudioBuffer<float> exported (2, 20000);
    reader->read (&exported, 0, 20000, 0, true, true);

    // The mix's -10 dB and the export's +10 dB leave the IR at its own level.
    const float tolerance = 2.0e-5f * ir.getMagnitude (0, 20000);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 20000; ++i)
            ASSERT_NEAR (exported.getSample (c, i), ir.getSample (0, i), tolerance) << "channel " << c << ", sample " << i;
}

TEST (SlotConvolverWork, NoBlockCarriesAWholeTailStep)
{
    // A 2 s IR at blocks of 64: the tail's step covers 16 blocks, and its
    // products with the delay line are shared out among them rather than
    // done in the block where the step falls due.
    const auto layout = layoutFor (48000.0, 64, 2);
    SlotConvolver conv;
    conv.prepare (layout);

    std::array<juce::AudioBuffer<float>, numIrVariants> variants;
    for (auto& v : variants)
        v = harness::decayingIr (96000, 2, 7);

    conv.installNow (std::make_unique<SlotIrSet> (variants, 48000.0, layout));
    const int tailStepProducts = 2 * layout.tailPartsFor (96000);
    const int headProducts = 2 * layout.headPartsFor (96000);

    // The Aligned variant alone, settled.
    std::array<std::vector<float>, numIrVariants> weight;
    SlotConvolver::BlockWeights weights;
    weights.settled = true;

    for (size_t v = 0; v < weight.size(); ++v)
    {
        weight[v].assign (64, v == 0 ? 1.0f : 0.0f);
        weights.perSample[v] = weight[v].data();
    }

    juce::AudioBuffer<float> in (2, 64), out (2, 64);
    int most = 0;

    for (int b = 0; b < 400; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; ++i)
                in.setSample (c, i, std::sin (0.01f * (float) (b * 64 + i + c)));

        conv.process (in.getArrayOfReadPointers(), 2, 64, weights, out.getArrayOfWritePointers());

        if (b > 40) // past the first blocks, which may work out what was not foreseen
            most = std::max (most, conv.productsInLastBlock());
    }

    EXPECT_GT (most, 0);
    EXPECT_LE (most, headProducts + tailStepProducts / 8) << "a tail step of " << tailStepProducts << " products";
}
