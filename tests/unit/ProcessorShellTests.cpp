/*
 * Tests the HollvaneAudioProcessor shell: which bus layouts it takes, how long its output fade and
 * control glides last at several rates, how its filter chain behaves at a low rate, what
 * preparation resets, how it refuses bad IR slot numbers, where it finds IR folders, that any
 * block size gives one stream, and when the shared FFTW planner is freed. Most tests build a
 * processor on a temporary data folder, set parameters, call prepareToPlay, load impulses through
 * the harness, and then process blocks. Expected levels come from dB values and the mix trim,
 * worked out in the comments below.
 */
#include "engine/FftScratch.h"
#include "engine/Parameters.h"
#include "engine/Processor.h"
#include "support/AudioChecks.h"
#include "support/AudioFiles.h"
#include "support/ProcessorHarness.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace hollvane;

namespace
{
    // Converts a value in the parameter's own units (dB, Hz, on/off) to its 0..1 form through the
    // parameter's range, then notifies the host. The id must name an existing parameter, because
    // the pointer is used without a check.
    void setPlain (HollvaneAudioProcessor& p, const char* id, float plainValue)
    {
        auto* param = p.parameters.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
    }

    // 10^(-10/20). Every expected level after an IR is scaled by it, so an input of 0.5 through a
    // unit impulse at full level gives about 0.1581.
    constexpr float mixTrim = 0.31622776f; // the mix's -10 dB of headroom

    /** A unit impulse: with its own level kept, a slot that holds it plays
        the input unchanged, so what is heard is the controls alone. */
    juce::AudioBuffer<float> unitImpulse()
    {
        // A single channel of 64 samples, with 1 at index 0 and zero everywhere else.
        juce::AudioBuffer<float> ir (1, 64);
        ir.clear();
        ir.setSample (0, 0, 1.0f);
        return ir;
    }

    /** One block of a constant level through the processor. */
    juce::AudioBuffer<float> playConstant (HollvaneAudioProcessor& p, int channels, int length, float level = 0.5f)
    {
        // Every channel gets the same constant. The block is processed in place and returned as
        // the output.
        juce::AudioBuffer<float> block (channels, length);

        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::fill (block.getWritePointer (c), level, length);

        harness::process (p, block);
        return block;
    }

    /** The samples a fade or glide takes: up to and including the first from
        which the output stays within tolerance of its last value. */
    int stepsToSettle (const juce::AudioBuffer<float>& out, float tolerance)
    {
        // Walks back from the last sample of channel 0 for as long as the sample before stays
        // within tolerance of the final value. If samples from index 263 on all equal the last
        // one, the walk stops at 263 and the function returns 264. A constant output returns 1.
        const float last = out.getSample (0, out.getNumSamples() - 1);
        int settled = out.getNumSamples() - 1;

        while (settled > 0 && std::abs (out.getSample (0, settled - 1) - last) <= tolerance)
            --settled;

        return settled + 1;
    }

    // One input bus and one output bus, with the given channel sets.
    juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        return layout;
    }

    // commonData is declared before processor, so the folder exists before the processor is built
    // and is destroyed after it.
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
    // Unlike "disabled/stereo", this layout has no input bus at all, only a stereo output.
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

    // The case name is streamed into the message so a failure shows which layout was misjudged.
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

TEST_F (ProcessorShellTest, FadesAndGlidesTakeTheirTimesAtEveryRate)
{
    // Output fade 6 ms, the other controls 30 ms, counted in samples of the rate.
    struct Case { double rate; int fade; int glide; };
    // 6 ms and 30 ms converted to samples: at 44.1 kHz that is 264.6 and 1323, at 48 kHz 288 and
    // 1440, at 4 kHz 24 and 120.
    const Case cases[] = { { 44100.0, 264, 1323 }, { 48000.0, 288, 1440 }, { 4000.0, 24, 120 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        TempFolder data;
        // Each rate gets a fresh processor and data folder, so no ramp state carries over from the
        // previous case.
        HollvaneAudioProcessor p { data.get() };
        p.prepareToPlay (c.rate, 4096);

        // With no IR the input passes at the fade's gain.
        p.setOutputRampTarget (0.0f);
        const auto faded = playConstant (p, 2, 4096);
        EXPECT_EQ (stepsToSettle (faded, 0.0f), c.fade);
        EXPECT_EQ (faded.getSample (1, 4095), 0.0f);

        // The block played after loading lets the output gain climb back to 1, so the next block
        // shows only the level glide.
        p.setOutputRampTarget (1.0f);
        harness::loadImpulse (p, 0, unitImpulse(), c.rate, true);
        playConstant (p, 2, 4096);

        // 10^(-24/20) is about 0.0631, so the settled sample is 0.5 × 0.0631 × 0.3162, about
        // 0.00998. A settle count within one sample of the glide time passes.
        setPlain (p, ParamIds::levelA, -24.0f);
        const auto glided = playConstant (p, 2, 4096);
        EXPECT_NEAR (glided.getSample (0, 4095), 0.5f * 0.0630957f * mixTrim, 1.0e-5f);
        EXPECT_NEAR (stepsToSettle (glided, 2.0e-6f), c.glide, 1);
    }
}

TEST_F (ProcessorShellTest, FilterChainRunsAtEightKilohertzAtLeast)
{
    // At 4 kHz the chain still works as if at 8 kHz: every band sits at half
    // its frequency, so the harsh cut set to 2400 Hz takes 1200 Hz down.
    const auto levelAt1200 = [] (bool harsh)
    {
        TempFolder data;
        HollvaneAudioProcessor p { data.get() };
        setPlain (p, ParamIds::harshOn, harsh ? 1.0f : 0.0f);
        setPlain (p, ParamIds::harshFrequency, 2400.0f);
        setPlain (p, ParamIds::harshReduction, 12.0f);
        setPlain (p, ParamIds::harshHfComp, 0.0f);
        // At 4 kHz the Nyquist limit is 2 kHz, so a 2400 Hz band cannot sit at its nominal place.
        // The expected cut at 1200 Hz comes from running the chain at 8 kHz.
        p.prepareToPlay (4000.0, 256);
        harness::loadImpulse (p, 0, unitImpulse(), 4000.0, true);

        double power = 0.0;

        // Blocks 0 to 19 let the filters settle. Power is summed only over blocks 20 to 39, that
        // is 5120 samples.
        for (int b = 0; b < 40; ++b)
        {
            juce::AudioBuffer<float> block (2, 256);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    block.setSample (c, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1200.0 * (b * 256 + i) / 4000.0));

            harness::process (p, block);

            for (int i = 0; b >= 20 && i < 256; ++i)
            {
                EXPECT_TRUE (std::isfinite (block.getSample (0, i)));
                power += (double) block.getSample (0, i) * block.getSample (0, i);
            }
        }

        // Both runs sum the same number of samples, so the difference of the two logs is the level
        // change in dB.
        return 10.0 * std::log10 (power);
    };

    // A 12 dB reduction was requested, and at least 9 dB must show at 1200 Hz.
    EXPECT_LT (levelAt1200 (true) - levelAt1200 (false), -9.0);
}

TEST_F (ProcessorShellTest, ProcessingChannelsFollowTheOutputBus)
{
    for (const bool mono : { false, true })
    {
        SCOPED_TRACE (mono ? "mono" : "stereo");
        const auto set = mono ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        // The fixture's processor is reused, so each layout is applied and then prepared again
        // before its impulse is loaded.
        ASSERT_TRUE (processor.setBusesLayout (layoutOf (set, set)));
        processor.prepareToPlay (48000.0, 128);
        harness::loadImpulse (processor, 0, unitImpulse(), 48000.0, true);

        const int channels = mono ? 1 : 2;
        const auto out = playConstant (processor, channels, 128);

        for (int c = 0; c < channels; ++c)
            EXPECT_NEAR (out.getSample (c, 100), 0.5f * mixTrim, 1.0e-5f) << c;
    }
}

TEST_F (ProcessorShellTest, PreparationRestoresFullOutputGain)
{
    processor.prepareToPlay (44100.0, 512);
    processor.setOutputRampTarget (0.0f);
    // The 6 ms fade (264 samples at 44.1 kHz) ends well within 512, so the last sample is exactly
    // 0.
    EXPECT_EQ (playConstant (processor, 2, 512).getSample (0, 511), 0.0f);

    processor.prepareToPlay (44100.0, 512);

    EXPECT_EQ (processor.getOutputRampTarget(), 1.0f);
    const auto out = playConstant (processor, 2, 512);
    // No IR is loaded, so the input passes at the fade's gain without the mix trim. Exactly 0.5
    // means the gain is 1 at sample 0.
    EXPECT_EQ (out.getSample (0, 0), 0.5f) << "full gain from the first sample, no fade in";
}

TEST_F (ProcessorShellTest, ControlsStartAtTheValuesTheParametersGive)
{
    // Both slots hold a unit impulse; B is 24 dB down, so the blend is heard
    // as a level. Whatever the controls say when the host prepares is heard
    // from the first sample on, without a glide.
    const float gainB = 0.0630957f;
    // With the blend set to 0.5, expected is 0.5 + 0.5 × 0.0631, about 0.5315. Each output is 0.5
    // × expected × mixTrim.
    struct Case { const char* name; float blend; bool bypass; float tiltA; float expected; };
    const Case cases[] = {
        { "blend 0.004 snaps to A",  0.004f, false, 0.0f, 1.0f },
        { "blend 0.5",               0.5f,   false, 0.0f, 0.5f + 0.5f * gainB },
        { "blend 0.996 snaps to B",  0.996f, false, 0.0f, gainB },
        { "fxBypass drops the tilt", 0.004f, true, -3.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempFolder data;
        HollvaneAudioProcessor p { data.get() };
        setPlain (p, ParamIds::levelB, -24.0f);
        setPlain (p, ParamIds::blend, c.blend);
        setPlain (p, ParamIds::fxBypass, c.bypass ? 1.0f : 0.0f);
        setPlain (p, ParamIds::tiltA, c.tiltA);
        // Parameters and impulses are set before prepareToPlay, so preparation takes them as
        // starting values and no glide toward them is heard.
        harness::loadImpulse (p, 0, unitImpulse(), 48000.0, true);
        harness::loadImpulse (p, 1, unitImpulse(), 48000.0, true);
        p.prepareToPlay (48000.0, 256);

        const auto out = playConstant (p, 2, 256);

        // Samples 0, 100 and 255 must all match, which rules out a glide from another starting
        // value.
        for (const int i : { 0, 100, 255 })
            EXPECT_NEAR (out.getSample (0, i), 0.5f * c.expected * mixTrim, 1.0e-5f) << "sample " << i;
    }
}

TEST (SnapBlend, SnapsBothEndsAndClamps)
{
    // The cases place the snap points: 0.005 and below go to 0, 0.995 and above go to 1. Values
    // outside 0..1 are clamped, and 0.0051 or 0.9949 pass unchanged.
    const std::pair<float, float> cases[] = { { -0.2f, 0.0f }, { 0.0f, 0.0f }, { 0.005f, 0.0f }, { 0.0051f, 0.0051f },
                                              { 0.5f, 0.5f }, { 0.9949f, 0.9949f }, { 0.995f, 1.0f }, { 1.7f, 1.0f } };

    // EXPECT_EQ compares floats exactly, so a value that does not snap must come back bit for bit.
    for (const auto& [in, out] : cases)
        EXPECT_EQ (snapBlend (in), out) << in;
}

TEST_F (ProcessorShellTest, AfterPreparationSilenceIsSilent)
{
    // Tilts, engines and the filter chain all forget what played before.
    for (const auto& [id, value] : { std::pair { ParamIds::tiltA, 4.0f }, { ParamIds::guitarEqOn, 1.0f },
                                     { ParamIds::harshOn, 1.0f }, { ParamIds::monoMaker, 150.0f } })
        setPlain (processor, id, value);

    processor.prepareToPlay (48000.0, 256);
    harness::loadImpulse (processor, 0, harness::decayingIr (4000, 2, 3), 48000.0);

    // Twenty blocks at 0.8 through a long decaying IR fill the tilts, engines, filters and
    // convolution tails with state.
    for (int b = 0; b < 20; ++b)
        playConstant (processor, 2, 256, 0.8f);

    processor.prepareToPlay (48000.0, 256);
    const auto out = playConstant (processor, 2, 256, 0.0f);
    // The two-argument getMagnitude covers every channel over samples 0 to 255, and all of them
    // must be exactly zero.
    EXPECT_EQ (out.getMagnitude (0, 256), 0.0f);
}

TEST_F (ProcessorShellTest, SlotNumbersOtherThanZeroAndOneAreRefused)
{
    TempFolder folder;
    const auto file = folder.get().getChildFile ("cab.wav");
    audio_files::write (file, unitImpulse(), 48000.0, 32);
    // Slot 1 is loaded first so the end of the test can show that refused numbers never touched
    // it.
    ASSERT_TRUE (processor.loadIrFile (1, file, nullptr, false));

    for (const int slot : { -1, 2, 7 })
    {
        SCOPED_TRACE (slot);
        juce::String error;
        EXPECT_FALSE (processor.loadIrFile (slot, file, &error, false));
        EXPECT_EQ (error, "No such IR slot");
        // Queries on a refused slot return an unloaded info and a default File instead of reaching
        // a real slot.
        EXPECT_FALSE (processor.getSlotInfo (slot).loaded);
        EXPECT_EQ (processor.getIrBrowseFolder (slot), juce::File());

        // clearSlot and setLastIrFolder are called with refused numbers, and slot 1 must still be
        // loaded afterwards.
        processor.clearSlot (slot);
        processor.setLastIrFolder (slot, folder.get());

        error.clear();
        // refine is set before each refused preset load, so any change to it would show that a
        // setting was applied.
        setPlain (processor, ParamIds::refine, 0.3f);
        EXPECT_FALSE (processor.loadFactoryPreset (0, slot, &error));
        EXPECT_EQ (error, "No such IR slot");
        EXPECT_NEAR (processor.parameters.getRawParameterValue (ParamIds::refine)->load(), 0.3f, 1.0e-4f)
            << "a refused choice applies no setting";
    }

    // Slot B, which no refused number may reach, still plays its IR.
    EXPECT_TRUE (processor.getSlotInfo (1).loaded);
    EXPECT_EQ (processor.getSlotInfo (1).fullPath, file.getFullPathName());
    // Nothing loaded slot 0, so no refused number was mapped onto it.
    EXPECT_FALSE (processor.getSlotInfo (0).loaded);
}

TEST (ProcessorFolders, LastIrFoldersStartAtTheFactoryPackOnlyWhenItExists)
{
    const TempFolder common;
    const auto pack = common.get().getChildFile ("Ondrel/Hollvane/IRs/mirel tint 2025");

    // The state a fresh instance saves tells which folders it starts with.
    const auto savedFolders = [] (HollvaneAudioProcessor& p)
    {
        juce::MemoryBlock blob;
        p.getStateInformation (blob);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
        return std::pair { xml->getStringAttribute ("lastIrDirA"), xml->getStringAttribute ("lastIrDirB") };
    };

    {
        HollvaneAudioProcessor p (common.get());
        EXPECT_EQ (p.getFactoryPackFolder(), pack);
        // With no pack on disk, both saved folders are empty and browsing slot A falls back to a
        // default File.
        EXPECT_EQ (savedFolders (p), std::pair (juce::String(), juce::String()));
        EXPECT_EQ (p.getIrBrowseFolder (0), juce::File());
    }

    ASSERT_TRUE (pack.getParentDirectory().createDirectory());
    // A plain file at the pack's path is not enough: the saved folder stays empty.
    ASSERT_TRUE (pack.create()); // a file where the folder should be

    {
        HollvaneAudioProcessor p (common.get());
        EXPECT_EQ (savedFolders (p).first, juce::String());
    }

    ASSERT_TRUE (pack.deleteFile());
    ASSERT_TRUE (pack.createDirectory());

    {
        HollvaneAudioProcessor p (common.get());
        // Once the pack is a real directory, both slots start in it.
        EXPECT_EQ (savedFolders (p), std::pair (pack.getFullPathName(), pack.getFullPathName()));
        EXPECT_EQ (p.getIrBrowseFolder (1), pack);
    }
}

TEST (ProcessorFolders, DefaultInstanceLooksBelowTheMachineWideDataFolder)
{
    // Built without a data folder, the processor looks under the system-wide application data
    // directory.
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

    // The sizes sum to 5385. They run around the prepared size of 64 and go far past it with 1024
    // and 4097.
    const int sizes[] = { 1, 63, 64, 65, 1024, 4097, 7, 64 };
    int total = 0;

    for (const int size : sizes)
        total += size;

    juce::AudioBuffer<float> input (2, total), output (2, total);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < total; ++i)
            input.setSample (ch, i, std::sin (0.01f * (float) i + (float) ch));

    juce::MidiBuffer midi;

    // start advances by the size just played, and b++ then moves to the next size.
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

TEST (ProcessorLifecycle, FftwsPlannerGoesWithTheLastProcessorAndNotBefore)
{
    const TempFolder commonData;
    // Prepares the processor, loads a decaying IR, settles it, and returns whether an impulse on
    // both channels gives any non-zero output.
    const auto playing = [] (HollvaneAudioProcessor& p)
    {
        p.prepareToPlay (48000.0, 256);
        harness::loadImpulse (p, 0, harness::decayingIr (3000), 48000.0);
        harness::settle (p, 0.2);

        juce::AudioBuffer<float> block (2, 256);
        block.clear();
        block.setSample (0, 0, 1.0f);
        block.setSample (1, 0, 1.0f);
        harness::process (p, block);
        return block.getMagnitude (0, 256) > 0.0f;
    };

    auto second = std::make_unique<HollvaneAudioProcessor> (commonData.get());
    ASSERT_TRUE (playing (*second));
    // While one processor plays, the planner holds heap blocks, and this count is the baseline.
    const int withSecondAlone = FftwPlannerUse::heapBlocks();
    EXPECT_GT (withSecondAlone, 0);

    // Another processor comes and goes: the planner stays for the one left,
    // which plans and plays on.
    auto first = std::make_unique<HollvaneAudioProcessor> (commonData.get());
    ASSERT_TRUE (playing (*first));
    // Destroying the other processor must not drop the count below the baseline, and the remaining
    // one must still plan and play.
    first.reset();
    EXPECT_GE (FftwPlannerUse::heapBlocks(), withSecondAlone);
    EXPECT_TRUE (playing (*second));

    second.reset();
    // Once the last processor is gone, the planner holds no heap blocks.
    EXPECT_EQ (FftwPlannerUse::heapBlocks(), 0);
}
