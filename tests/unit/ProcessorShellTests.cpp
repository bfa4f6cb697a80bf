#include "engine/Parameters.h"
#include "engine/Processor.h"
#include "support/AudioChecks.h"
#include "support/ProcessorHarness.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace hollvane;
using Smoother = HollvaneAudioProcessor::Smoother;

namespace
{
    void setPlain (HollvaneAudioProcessor& p, const char* id, float plainValue)
    {
        auto* param = p.parameters.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
    }

    /** Steps a ramp takes: start one from the current value and count. */
    int rampLength (Smoother s)
    {
        s.setTargetValue (s.getCurrentValue() + 1.0f);
        int steps = 0;

        while (s.isSmoothing() && steps < 1000000)
        {
            s.getNextValue();
            ++steps;
        }

        return steps;
    }

    juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        return layout;
    }

    class ProcessorShellTest : public testing::Test
    {
    protected:
        TempFolder commonData;
        HollvaneAudioProcessor processor { commonData.get() };
    };
} // namespace

TEST_F (ProcessorShellTest, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    using Set = juce::AudioChannelSet;

    struct Case { const char* name; juce::AudioProcessor::BusesLayout layout; bool accepted; };
    juce::AudioProcessor::BusesLayout inputAbsent;
    inputAbsent.outputBuses.add (Set::stereo());

    const Case cases[] = {
        { "mono/mono",        layoutOf (Set::mono(), Set::mono()),                       true },
        { "stereo/stereo",    layoutOf (Set::stereo(), Set::stereo()),                   true },
        { "mono/stereo",      layoutOf (Set::mono(), Set::stereo()),                     false },
        { "stereo/mono",      layoutOf (Set::stereo(), Set::mono()),                     false },
        { "5.1/5.1",          layoutOf (Set::create5point1(), Set::create5point1()),     false },
        { "LCR/LCR",          layoutOf (Set::createLCR(), Set::createLCR()),             false },
        { "disabled/stereo",  layoutOf (Set::disabled(), Set::stereo()),                 false },
        { "disabled/disabled",layoutOf (Set::disabled(), Set::disabled()),               false },
        { "no input bus",     inputAbsent,                                               false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (processor.isBusesLayoutSupported (c.layout), c.accepted) << c.name;
}

TEST_F (ProcessorShellTest, BusesAreNamedAndStereoByDefault)
{
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
}

TEST_F (ProcessorShellTest, RampLengthsFollowTheSampleRate)
{
    struct Case { double rate; int refine; int controls; int output; };
    const Case cases[] = { { 44100.0, 882, 1323, 264 }, { 48000.0, 960, 1440, 288 }, { 4000.0, 80, 120, 24 } };

    for (const auto& c : cases)
    {
        processor.prepareToPlay (c.rate, 512);
        SCOPED_TRACE (c.rate);

        EXPECT_EQ (rampLength (processor.refineSmoother), c.refine);

        for (const auto* s : { &processor.bodySmoother, &processor.soulSmoother, &processor.blendSmoother,
                               &processor.levelASmoother, &processor.levelBSmoother, &processor.tiltASmoother,
                               &processor.tiltBSmoother, &processor.postTiltSmoother })
            EXPECT_EQ (rampLength (*s), c.controls);

        EXPECT_EQ (rampLength (processor.outputRamp), c.output);
    }
}

TEST_F (ProcessorShellTest, FilterChainRunsAtEightKilohertzAtLeast)
{
    processor.prepareToPlay (4000.0, 256);
    EXPECT_EQ (processor.currentSampleRate, 4000.0);
    EXPECT_EQ (processor.chainState.sampleRate, 8000.0);
    EXPECT_EQ (processor.chainState.numChannels, 2);

    processor.prepareToPlay (96000.0, 256);
    EXPECT_EQ (processor.chainState.sampleRate, 96000.0);
}

TEST_F (ProcessorShellTest, ProcessingChannelsFollowTheOutputBus)
{
    processor.prepareToPlay (48000.0, 128);
    EXPECT_EQ (processor.currentNumChannels, 2);
    EXPECT_EQ (processor.workBuffersA[IrVariant::SoulPlus].getNumChannels(), 2);
    EXPECT_EQ (processor.workBuffersB[IrVariant::Aligned].getNumSamples(), 128);

    ASSERT_TRUE (processor.setBusesLayout (layoutOf (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono())));
    processor.prepareToPlay (48000.0, 64);
    EXPECT_EQ (processor.currentNumChannels, 1);
    EXPECT_EQ (processor.chainState.numChannels, 1);
    EXPECT_EQ (processor.workBuffersA[IrVariant::Neutral].getNumChannels(), 1);
}

TEST_F (ProcessorShellTest, PreparationRestoresFullOutputGain)
{
    processor.outputRampTarget = 0.0f;
    processor.outputRamp.setCurrentAndTargetValue (0.0f);

    processor.prepareToPlay (44100.0, 512);

    EXPECT_EQ (processor.outputRampTarget.load(), 1.0f);
    EXPECT_EQ (processor.outputRamp.getCurrentValue(), 1.0f);
    EXPECT_FALSE (processor.outputRamp.isSmoothing());
}

TEST_F (ProcessorShellTest, SmoothersStartAtTheValuesTheParametersGive)
{
    struct Case { float blend; float expectedBlend; };
    const Case blends[] = { { 0.004f, 0.0f }, { 0.0051f, 0.0051f }, { 0.5f, 0.5f }, { 0.996f, 1.0f } };

    for (const auto& c : blends)
    {
        setPlain (processor, ParamIds::blend, c.blend);
        processor.prepareToPlay (44100.0, 512);
        EXPECT_NEAR (processor.blendSmoother.getCurrentValue(), c.expectedBlend, 1.0e-6f) << c.blend;
        EXPECT_FALSE (processor.blendSmoother.isSmoothing());
    }

    setPlain (processor, ParamIds::refine, 1.5f);
    setPlain (processor, ParamIds::body, -0.25f);
    setPlain (processor, ParamIds::harsh, 0.75f);
    setPlain (processor, ParamIds::levelA, -24.0f);
    setPlain (processor, ParamIds::levelB, 6.0f);
    setPlain (processor, ParamIds::tiltA, -3.0f);
    setPlain (processor, ParamIds::tiltB, 6.0f);
    setPlain (processor, ParamIds::postTilt, 2.0f);

    for (const bool bypass : { false, true })
    {
        setPlain (processor, ParamIds::fxBypass, bypass ? 1.0f : 0.0f);
        processor.prepareToPlay (48000.0, 256);
        SCOPED_TRACE (bypass ? "fxBypass on" : "fxBypass off");

        EXPECT_NEAR (processor.refineSmoother.getCurrentValue(), bypass ? 0.0f : 0.75f, 1.0e-6f);
        EXPECT_NEAR (processor.bodySmoother.getCurrentValue(), -0.25f, 1.0e-6f);
        EXPECT_NEAR (processor.soulSmoother.getCurrentValue(), 0.75f, 1.0e-6f);
        EXPECT_NEAR (processor.levelASmoother.getCurrentValue(), 0.0630957f, 1.0e-6f);
        EXPECT_NEAR (processor.levelBSmoother.getCurrentValue(), 1.9952623f, 1.0e-5f);
        EXPECT_NEAR (processor.tiltASmoother.getCurrentValue(), bypass ? 0.0f : -3.0f, 1.0e-6f);
        EXPECT_NEAR (processor.tiltBSmoother.getCurrentValue(), bypass ? 0.0f : 6.0f, 1.0e-6f);
        EXPECT_NEAR (processor.postTiltSmoother.getCurrentValue(), bypass ? 0.0f : 2.0f, 1.0e-6f);
    }
}

TEST (SnapBlend, SnapsBothEndsAndClamps)
{
    const std::pair<float, float> cases[] = { { -0.2f, 0.0f }, { 0.0f, 0.0f }, { 0.005f, 0.0f }, { 0.0051f, 0.0051f },
                                              { 0.5f, 0.5f }, { 0.9949f, 0.9949f }, { 0.995f, 1.0f }, { 1.7f, 1.0f } };

    for (const auto& [in, out] : cases)
        EXPECT_EQ (snapBlend (in), out) << in;
}

TEST_F (ProcessorShellTest, PreparationClearsTheTiltStates)
{
    processor.tiltStateA = { 0.5f, -0.5f };
    processor.tiltStateB = { 0.25f, 0.125f };
    processor.postTiltState = { 1.0f, 1.0f };

    processor.prepareToPlay (44100.0, 512);

    for (const auto* states : { &processor.tiltStateA, &processor.tiltStateB, &processor.postTiltState })
        EXPECT_EQ (*states, (std::array<float, 2> { 0.0f, 0.0f }));
}

TEST_F (ProcessorShellTest, AsyncUpdateClearsTheRequestAndLeavesAnUnreadySlotAlone)
{
    processor.handleAsyncUpdate();
    EXPECT_FALSE (processor.realignRequested.load());
    EXPECT_FALSE (processor.slotB.ready.load());

    processor.realignRequested = true;
    processor.handleAsyncUpdate();
    EXPECT_FALSE (processor.realignRequested.load());
    EXPECT_FALSE (processor.slotB.ready.load());
    EXPECT_FALSE (processor.slotB.alignedToA.load());
}

TEST (ProcessorFolders, LastIrFoldersStartAtTheFactoryPackOnlyWhenItExists)
{
    const TempFolder common;
    const auto pack = common.get().getChildFile ("Ondrel/Hollvane/IRs/mirel tint 2025");

    {
        const HollvaneAudioProcessor p (common.get());
        EXPECT_EQ (p.getFactoryPackFolder(), pack);
        EXPECT_TRUE (p.lastIrFolders[0].isEmpty());
        EXPECT_TRUE (p.lastIrFolders[1].isEmpty());
    }

    ASSERT_TRUE (pack.getParentDirectory().createDirectory());
    ASSERT_TRUE (pack.create()); // a file where the folder should be

    {
        const HollvaneAudioProcessor p (common.get());
        EXPECT_TRUE (p.lastIrFolders[0].isEmpty());
    }

    ASSERT_TRUE (pack.deleteFile());
    ASSERT_TRUE (pack.createDirectory());

    {
        const HollvaneAudioProcessor p (common.get());
        EXPECT_EQ (p.lastIrFolders[0], pack.getFullPathName());
        EXPECT_EQ (p.lastIrFolders[1], pack.getFullPathName());
    }
}

TEST (ProcessorFolders, DefaultInstanceLooksBelowTheMachineWideDataFolder)
{
    const HollvaneAudioProcessor p;
    EXPECT_EQ (p.getFactoryPackFolder(),
               juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory)
                   .getChildFile ("Ondrel").getChildFile ("Hollvane").getChildFile ("IRs").getChildFile ("mirel tint 2025"));
}

TEST_F (ProcessorShellTest, BlocksOfAnySizeSoundAsOneStream)
{
    // Blocks shorter than prepared, just longer and far longer, one after the
    // other: the output is the input convolved with the IR as one stream.
    processor.prepareToPlay (48000.0, 64);
    const auto ir = harness::decayingIr (3000, 1, 6);
    harness::loadImpulse (processor, 0, ir, 48000.0, true);

    const int sizes[] = { 1, 63, 64, 65, 1024, 4097, 7, 64 };
    int total = 0;

    for (const int size : sizes)
        total += size;

    juce::AudioBuffer<float> input (2, total), output (2, total);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < total; ++i)
            input.setSample (ch, i, std::sin (0.01f * (float) i + (float) ch));

    juce::MidiBuffer midi;

    for (int start = 0, b = 0; start < total; start += sizes[b++])
    {
        juce::AudioBuffer<float> buffer (2, sizes[b]);

        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input, ch, start, sizes[b]);

        processor.processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, start, buffer, ch, 0, sizes[b]);
    }

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < total; ++i)
            ASSERT_NEAR (output.getSample (ch, i), convolvedAt (input, ch, ir, i) * 0.31622776, 2.0e-5)
                << "channel " << ch << ", sample " << i;
}
