/*
 * Tests for the audio path, run through the whole processor and through a standalone AudioPath
 * with a slot bank rig. Most fixture tests follow one order: set parameters, prepare, load IRs
 * through the harness, and feed a unit impulse or a test signal in blocks. The output is then
 * compared with the expected IR, scaled by the slot's loudness gain from designSlot, any slot
 * level and the -10 dB mixTrim. The fixture's processor, temp folder and two decaying IRs are
 * shared by every step of a test. Re-preparing inside a loop lets one fixture run several cases.
 */
#include "engine/AudioPath.h"
#include "engine/FilterChain.h"
#include "engine/MorphAndTilt.h"
#include "engine/Parameters.h"
#include "engine/Processor.h"
#include "engine/SlotDesign.h"
#include "support/AudioChecks.h"
#include "support/ProcessorHarness.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

using namespace hollvane;

namespace
{
    // 10^(-10/20), the -10 dB trim that every expected output level is multiplied by.
    constexpr float mixTrim = 0.31622776f;
    // Sample rate used to prepare the processor and to load and design IRs, unless a test passes
    // its own.
    constexpr double rate = 48000.0;

    /** The loudness gain a slot plays an IR at, as its design gives it. */
    float loudnessGain (const juce::AudioBuffer<float>& ir)
    {
        // Redesigns the slot independently at the shared rate and keeps only its gain, which tests
        // multiply into the level they expect the processor to play.
        return designSlot (ir, rate, false).gain;
    }

    /** What the processor should give for a unit impulse: an IR scaled. */
    void expectImpulseResponse (const juce::AudioBuffer<float>& out, int channel,
                                const juce::AudioBuffer<float>& ir, float scale, const std::string& what)
    {
        // Tolerance of 2e-5 relative to the larger of 1 and the expected peak: an IR peak of 3
        // played at scale 2 allows 1.2e-4, while scale 0 leaves 2e-5.
        const float tolerance = 2.0e-5f * std::max (1.0f, ir.getMagnitude (0, ir.getNumSamples()) * std::abs (scale));

        // Checks the whole output, so samples past the IR's end must be silent, which catches
        // delays and stray tails.
        for (int i = 0; i < out.getNumSamples(); ++i)
        {
            // Only channel 0 of the IR is used as the reference for either output channel.
            const float expected = i < ir.getNumSamples() ? ir.getSample (0, i) * scale : 0.0f;
            // ASSERT stops at the first bad sample instead of reporting thousands.
            ASSERT_NEAR (out.getSample (channel, i), expected, tolerance) << what << ", sample " << i;
        }
    }

    class AudioPathTest : public testing::Test
    {
    protected:
        /** Sets parameters first and prepares after, so that every smoother
            starts settled at its value. */
        void prepare (std::initializer_list<std::pair<const char*, float>> settings, double sampleRate = rate, int block = 256)
        {
            // Parameters are written before prepareToPlay, because the processor's smoothers take
            // their start values when prepared.
            for (const auto& [id, value] : settings)
                harness::setPlain (processor, id, value);

            // Calling prepare again in a later loop iteration re-prepares the same processor with
            // the newly set values.
            processor.prepareToPlay (sampleRate, block);
        }

        /** A unit impulse in every channel (or in one), through the processor. */
        juce::AudioBuffer<float> impulseResponse (int length = 2048, int blockSize = 256, int onlyChannel = -1)
        {
            // One channel per processor output; the impulse buffer is also the output, because
            // processing happens in place.
            juce::AudioBuffer<float> out (processor.getTotalNumOutputChannels(), length);
            out.clear();

            // onlyChannel -1 puts the impulse in every channel; otherwise only that channel gets
            // it.
            for (int c = 0; c < out.getNumChannels(); ++c)
                if (onlyChannel < 0 || c == onlyChannel)
                    out.setSample (c, 0, 1.0f);

            // Splits the length into blocks, with a shorter last one: 21000 samples in blocks of
            // 1000 gives 21 blocks, and 3000 in one block of 3000 gives a single call.
            for (int start = 0; start < length; start += blockSize)
            {
                // This AudioBuffer constructor refers to out's memory at an offset without
                // copying, so each processed block writes straight into out.
                juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), out.getNumChannels(), start,
                                                std::min (blockSize, length - start));
                harness::process (processor, block);
            }

            return out;
        }

        // Declared before processor, so the folder exists when the processor is constructed with
        // it (members initialise in declaration order).
        TempFolder commonData;
        HollvaneAudioProcessor processor { commonData.get() };
        // Two different harness-made IRs, so a test can tell which slot is playing.
        const juce::AudioBuffer<float> cabA = harness::decayingIr (1200, 1, 21);
        const juce::AudioBuffer<float> cabB = harness::decayingIr (900, 1, 34);
    };
} // namespace

TEST_F (AudioPathTest, RefineZeroPlaysTheLoadedIrWhateverBodyAndSoul)
{
    // The centre, both extremes with opposite signs, and an off-centre pair.
    const std::pair<float, float> bodySoul[] = { { 0.0f, 0.0f }, { 1.0f, -1.0f }, { -0.7f, 0.4f } };

    for (const auto& [body, soul] : bodySoul)
    {
        prepare ({ { ParamIds::refine, 0.0f }, { ParamIds::body, body }, { ParamIds::soul, soul } });
        // Clearing before loading makes each case start from an empty slot 0 rather than the
        // previous iteration's load.
        processor.clearSlot (0);
        harness::loadImpulse (processor, 0, cabA, rate);

        const auto out = impulseResponse();
        const float k = loudnessGain (cabA);
        // At refine 0 both channels must equal the loaded IR at its loudness gain, whatever body
        // and soul say.
        expectImpulseResponse (out, 0, cabA, k * mixTrim, "left");
        expectImpulseResponse (out, 1, cabA, k * mixTrim, "right");
    }
}

TEST_F (AudioPathTest, FullRefinePlaysTheCorrectedIrRaisedByTheMorphGain)
{
    // An IR whose corrected variant comes out quieter than the IR itself.
    const auto cab = harness::decayingIr (1200, 1, 12);
    // Refine at its plain value 2; the test compares this against morphGain at position 1.0 below.
    prepare ({ { ParamIds::refine, 2.0f } });
    harness::loadImpulse (processor, 0, cab, rate);

    // Builds the same design the slot uses, giving its variants, gram matrix and loudness gain.
    const auto designed = designSlot (cab, rate, false);
    const float m = morphGain (designed.gramMatrix, 1.0f, 0.0f, 0.0f);
    const float k = designed.gain;
    // Guards that this IR really is a case where the morph gain raises the level; otherwise the
    // check below would prove nothing.
    ASSERT_GT (m, 1.1f);

    // m = 10^(d/20) with d the loaded IR's weighted energy over the corrected
    // one's in dB, kept within 0..6.
    const double d = 10.0 * std::log10 (designed.gramMatrix[0] / designed.gramMatrix[(size_t) numIrVariants + 1]);
    // Example: energies 16:1 give d ≈ 12.04 dB, clamped to 6 dB, so m ≈ 1.995.
    EXPECT_NEAR (m, std::pow (10.0, std::clamp (d, 0.0, 6.0) / 20.0), 1.0e-5);

    // Full refine must play the Neutral variant, raised by m on top of the loudness gain and trim.
    expectImpulseResponse (impulseResponse(), 0, designed.variants[(size_t) variantIndex (IrVariant::Neutral)],
                           m * k * mixTrim, "neutral");
}

TEST (MorphGain, RaisesAQuieterMorphToTheLoadedLoudnessByAtMostSixDecibels)
{
    // Energies of the loaded IR (variant 0) and the neutral one (variant 1)
    // and their cross term; the other variants are silent.
    const auto gram = [] (double loaded, double neutral, double between)
    {
        // Zero-initialised, so every other entry, including all other variants' energies, is
        // silent.
        GramMatrix g {};
        g[0] = loaded;
        g[(size_t) numIrVariants + 1] = neutral;
        // The cross term goes into both off-diagonal positions, keeping the matrix symmetric.
        g[1] = g[(size_t) numIrVariants] = between;
        return g;
    };

    struct Case { const char* what; GramMatrix g; float refine; double expected; };
    // Worked cases: 2:1 energy gives √2; 16:1 would give 4 but is capped at 10^(6/20) ≈ 1.995; at
    // half refine the mix energy is 0.25·4 + 0.25·1 + 2·0.25·1 = 1.75, giving √(4/1.75); a louder
    // neutral, refine 0 or zero loaded energy all give 1.
    const Case cases[] = {
        { "3 dB quieter",                       gram (2.0, 1.0, 0.0),  1.0f, std::sqrt (2.0) },
        { "12 dB quieter: 6 dB at most",        gram (16.0, 1.0, 0.0), 1.0f, std::pow (10.0, 6.0 / 20.0) },
        { "louder: never lowered",              gram (1.0, 4.0, 0.0),  1.0f, 1.0 },
        { "half refined, with the cross term",  gram (4.0, 1.0, 1.0),  0.5f, std::sqrt (4.0 / 1.75) },
        { "refine 0 plays the loaded IR alone", gram (4.0, 1.0, 0.0),  0.0f, 1.0 },
        { "no loaded energy",                   gram (0.0, 1.0, 0.0),  1.0f, 1.0 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (morphGain (c.g, c.refine, 0.0f, 0.0f), c.expected, 1.0e-5) << c.what;
}

TEST_F (AudioPathTest, EffectsBypassLeavesTheLoadedIrAtItsLevelAndTheChainOff)
{
    // Every setting that would reshape the output is turned on with bypass, and only slot A's -6
    // dB level is expected to survive.
    prepare ({ { ParamIds::fxBypass, 1.0f }, { ParamIds::refine, 2.0f }, { ParamIds::body, 1.0f },
               { ParamIds::soul, -1.0f }, { ParamIds::tiltA, 4.0f }, { ParamIds::guitarEqOn, 1.0f },
               { ParamIds::harshOn, 1.0f }, { ParamIds::palmMuteOn, 1.0f }, { ParamIds::palmMuteThreshold, -60.0f },
               { ParamIds::monoMaker, 300.0f }, { ParamIds::width, 0.0f }, { ParamIds::levelA, -6.0f } });
    harness::loadImpulse (processor, 0, cabA, rate);

    // Left and right differ, so that a mono maker or a width still at work
    // would carry some of the left into the right.
    for (const int channel : { 0, 1 })
    {
        // An impulse in one channel at a time, run once for each side.
        const auto out = impulseResponse (2048, 256, channel);
        // Loaded IR at its own loudness gain, times 0.501 for -6 dB, times the trim; no morph
        // gain, despite refine 2.
        const float scale = loudnessGain (cabA) * juce::Decibels::decibelsToGain (-6.0f) * mixTrim;
        expectImpulseResponse (out, channel, cabA, scale, "the channel with the impulse");
        // A scale of 0 expects silence within the minimum 2e-5 tolerance.
        expectImpulseResponse (out, 1 - channel, cabA, 0.0f, "the silent channel");
        // With a -60 dB threshold an active palm mute would report a reduction, so 0 shows it is
        // off.
        EXPECT_EQ (processor.getPalmMuteGainReductionDb(), 0.0f);
    }
}

TEST_F (AudioPathTest, BlendPlaysOneSlotAtEitherEndAndALoneSlotWhateverTheBlend)
{
    struct Case { const char* name; float blend; bool loadA; bool loadB; bool expectA; };
    // Near either end of the blend only one slot must be heard; with just one slot loaded, that
    // slot plays at any blend.
    const Case cases[] = {
        { "blend 0.004",        0.004f, true,  true,  true },
        { "blend 0.996",        0.996f, true,  true,  false },
        { "B alone, blend 0.3", 0.3f,   false, true,  false },
        { "A alone, blend 0.8", 0.8f,   true,  false, true },
    };

    for (const auto& c : cases)
    {
        // Slots are cleared after preparing so a slot left from the previous case cannot play.
        prepare ({ { ParamIds::blend, c.blend } });
        processor.clearSlot (0);
        processor.clearSlot (1);

        if (c.loadA) harness::loadImpulse (processor, 0, cabA, rate);
        if (c.loadB) harness::loadImpulse (processor, 1, cabB, rate);

        const auto& cab = c.expectA ? cabA : cabB;
        // Only the left channel is compared; the expected IR plays at its own loudness gain, with
        // no blend scaling.
        expectImpulseResponse (impulseResponse(), 0, cab, loudnessGain (cab) * mixTrim, c.name);
    }
}

TEST_F (AudioPathTest, LeftRightModePutsAOnTheLeftAndBOnTheRightOnStereoOnly)
{
    // Blend 1 would select B alone, which the mono check below relies on.
    prepare ({ { ParamIds::stereoLr, 1.0f }, { ParamIds::blend, 1.0f }, { ParamIds::levelA, -6.0f }, { ParamIds::levelB, 3.0f } });
    harness::loadImpulse (processor, 0, cabA, rate);
    harness::loadImpulse (processor, 1, cabB, rate);

    // In left-right mode, A with its -6 dB level must be on the left and B with its +3 dB on the
    // right.
    const auto stereo = impulseResponse();
    const float kA = loudnessGain (cabA);
    const float kB = loudnessGain (cabB);
    expectImpulseResponse (stereo, 0, cabA, kA * juce::Decibels::decibelsToGain (-6.0f) * mixTrim, "left");
    expectImpulseResponse (stereo, 1, cabB, kB * juce::Decibels::decibelsToGain (3.0f) * mixTrim, "right");

    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    // The test stops if the processor refuses a mono layout.
    ASSERT_TRUE (processor.setBusesLayout (mono));
    // Re-prepares for the new layout, keeping the parameters already set.
    prepare ({});

    // On one channel the mode is off and the blend (1: B alone) decides.
    expectImpulseResponse (impulseResponse(), 0, cabB, kB * juce::Decibels::decibelsToGain (3.0f) * mixTrim, "mono");
}

TEST_F (AudioPathTest, SlotLevelScalesTheOutputButNotThePalmMuteDetector)
{
    // Each run re-prepares and reloads, so the two levels start from identical state.
    const auto run = [&] (float levelDb)
    {
        prepare ({ { ParamIds::levelA, levelDb }, { ParamIds::palmMuteOn, 1.0f },
                   { ParamIds::palmMuteThreshold, -50.0f }, { ParamIds::palmMuteRange, 6.0f } });
        harness::loadImpulse (processor, 0, cabA, rate);

        juce::AudioBuffer<float> audio (2, 256);
        std::vector<float> reductions;
        float peak = 0.0f;

        for (int block = 0; block < 40; ++block)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    audio.setSample (c, i, 0.5f * std::sin (2.0f * 3.14159265f * 120.0f * (float) (block * 256 + i) / (float) rate));

            harness::process (processor, audio);
            // One reading per block, so the whole detector history is compared, not just the end
            // value.
            reductions.push_back (processor.getPalmMuteGainReductionDb());
            // Peak of the left channel of this block.
            peak = std::max (peak, audio.getMagnitude (0, 0, 256));
        }

        return std::make_pair (reductions, peak);
    };

    const auto [atUnity, unityPeak] = run (0.0f);
    const auto [atMinus24, quietPeak] = run (-24.0f);

    // Exact equality: the detector must hear the same signal whatever slot A's level is.
    EXPECT_EQ (atUnity, atMinus24);
    // Confirms the detector actually reduced the signal, so the equality above is not trivial.
    EXPECT_GT (atUnity.back(), 1.0f);
    // -24 dB is a gain of 0.0631, so only the output peak follows the level.
    EXPECT_NEAR (quietPeak / unityPeak, 0.0631f, 0.003f);
}

TEST_F (AudioPathTest, LeftRightModeDetectorHearsEachSlotOnItsOwnSideBeforeItsLevel)
{
    // Slot A plays a unit impulse at its loudness gain, slot B a quarter of
    // one at its own level, 24 dB apart, so each side's detector hears its
    // input times its slot's gain and the -10 dB trim. The left is loud in
    // the palm band but turned down 24 dB by its level, the right quieter
    // and turned up 12 dB: a detector after the levels, or one that hears
    // the other slot, would trip the right and spare the left.
    juce::AudioBuffer<float> unit (1, 64);
    unit.clear();
    unit.setSample (0, 0, 1.0f);
    auto quarter = unit;
    quarter.applyGain (0.25f);
    // Slot B is loaded with the extra true argument and expected to play the quarter impulse
    // unscaled, so its gain is 0.25 itself.
    const float gains[] = { loudnessGain (unit), 0.25f };

    // The reading window is 0.25 s, which holds exactly 136·0.25 = 34 periods.
    constexpr double band = 136.0; // in the middle of the palm-mute band, whole periods in the reading window
    const double amplitudes[] = { 0.5, 0.4 };
    const float levelsDb[] = { -24.0f, 12.0f };

    const auto play = [&] (bool palmMuteOn)
    {
        prepare ({ { ParamIds::stereoLr, 1.0f }, { ParamIds::levelA, levelsDb[0] }, { ParamIds::levelB, levelsDb[1] },
                   { ParamIds::palmMuteOn, palmMuteOn ? 1.0f : 0.0f }, { ParamIds::palmMuteThreshold, -26.0f },
                   { ParamIds::palmMuteRange, 12.0f } });
        processor.clearSlot (0);
        processor.clearSlot (1);
        harness::loadImpulse (processor, 0, unit, rate);
        // The extra true argument is what makes slot B's expected gain 0.25 rather than a loudness
        // gain.
        harness::loadImpulse (processor, 1, quarter, rate, true);

        // One second, 48000 samples per channel, processed in 256-sample blocks; the last block
        // has 128 samples.
        juce::AudioBuffer<float> all (2, (int) rate);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < all.getNumSamples(); ++i)
                all.setSample (c, i, (float) (amplitudes[c] * std::sin (2.0 * std::numbers::pi * band * i / rate)));

        for (int start = 0; start < all.getNumSamples(); start += 256)
        {
            juce::AudioBuffer<float> block (all.getArrayOfWritePointers(), 2, start, std::min (256, all.getNumSamples() - start));
            harness::process (processor, block);
        }

        return all;
    };

    const auto open = play (false);
    const auto muted = play (true);

    // The amplitude of the band tone over the last quarter second.
    const auto amplitude = [&] (const juce::AudioBuffer<float>& audio, int c)
    {
        // Single-bin DFT over the last 12000 samples; with whole periods, the negative-frequency
        // image sums to zero, so 2·|sum|/count is the sine's amplitude.
        const int count = (int) rate / 4;
        // Default-constructed complex starts at zero.
        std::complex<double> sum;

        for (int i = audio.getNumSamples() - count; i < audio.getNumSamples(); ++i)
            sum += (double) audio.getSample (c, i) * std::polar (1.0, -2.0 * std::numbers::pi * band * i / rate);

        return 2.0 * std::abs (sum) / count;
    };

    // Unmuted, each side must be its input amplitude times its slot gain, level gain and trim,
    // within 0.1%: the left is 0.5·gA·0.0631·0.316.
    for (int c = 0; c < 2; ++c)
        EXPECT_NEAR (amplitude (open, c), amplitudes[c] * gains[c] * juce::Decibels::decibelsToGain (levelsDb[c]) * mixTrim,
                     1.0e-3 * amplitude (open, c)) << "channel " << c;

    // Muted over open amplitude, in dB; negative means reduction.
    const auto reductionDb = [&] (int c) { return 20.0 * std::log10 (amplitude (muted, c) / amplitude (open, c)); };
    // The left must be reduced by between 9 and 12.01 dB, within the 12 dB range, even though its
    // level makes its output quiet.
    EXPECT_LT (reductionDb (0), -9.0) << "the left detector hears slot A before its level";
    EXPECT_GT (reductionDb (0), -12.01);
    // The right must be untouched within 0.01 dB, even though its +12 dB level makes its output
    // louder.
    EXPECT_NEAR (reductionDb (1), 0.0, 0.01) << "the right detector hears slot B before its level";
}

TEST_F (AudioPathTest, OutputFadesToSilenceInTheRampAndStaysThere)
{
    // 44.1 kHz with 512-sample blocks, matching the sample counts checked below.
    prepare ({}, 44100.0, 512);
    processor.setOutputRampTarget (0.0f);

    juce::AudioBuffer<float> audio (2, 512);

    // Three blocks of constant 1.0 on both channels, refilled each time because processing
    // overwrites them.
    for (int block = 0; block < 3; ++block)
    {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (audio.getWritePointer (c), 1.0f, 512);

        harness::process (processor, audio);

        for (int i = 0; i < 512; ++i)
        {
            // Only the first 263 samples of the first block (about 5.96 ms at 44.1 kHz) may remain
            // positive; everything after must be silent.
            const bool fading = block == 0 && i < 263;
            ASSERT_EQ (audio.getSample (0, i) > 0.0f, fading) << "block " << block << ", sample " << i;
        }
    }

    // The last buffer holds the third block, so the right channel must be silent there too.
    EXPECT_EQ (audio.getSample (1, 0), 0.0f);
}

TEST_F (AudioPathTest, WithoutASlotTheInputPassesUntouchedButForTheRamp)
{
    // Effects that would change audio are turned on, yet with no slot loaded the output must match
    // the input bit for bit.
    prepare ({ { ParamIds::guitarEqOn, 1.0f }, { ParamIds::harshOn, 1.0f }, { ParamIds::width, 0.0f } });

    juce::AudioBuffer<float> audio (2, 300), original (2, 300);
    juce::Random random (5);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 300; ++i)
            original.setSample (c, i, random.nextFloat() - 0.5f);

    audio.makeCopyOf (original);
    harness::process (processor, audio);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ (audio.getSample (c, i), original.getSample (c, i));
}

TEST_F (AudioPathTest, PostModeRunsTheChainAloneAfterItsTilt)
{
    prepare ({ { ParamIds::postMode, 1.0f }, { ParamIds::guitarEqOn, 1.0f }, { ParamIds::guitarEqHp, 100.0f },
               { ParamIds::guitarEqLp, 8000.0f }, { ParamIds::width, 50.0f } });
    // Slot A is loaded only to show that POST mode ignores it; the reference below uses no slot.
    harness::loadImpulse (processor, 0, cabA, rate); // POST mode plays no slot

    ChainState reference;
    // A separate reference chain, prepared at the same rate for 2 channels; its settings must
    // mirror the four set on the processor, or the comparison fails.
    preparePalmMuteSplit (reference, rate, 2);
    auto settings = controlsFor (defaultParameterValues()).chain;
    settings.guitarEqOn = true;
    settings.guitarEqHp = 100.0f;
    settings.guitarEqLp = 8000.0f;
    settings.width = 50.0f;

    juce::AudioBuffer<float> audio (2, 256), expected (2, 256);
    juce::Random random (8);

    // Four blocks, so filter state carried between blocks is compared as well as the first block.
    for (int block = 0; block < 4; ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                audio.setSample (c, i, random.nextFloat() - 0.5f);

        // Both paths get identical input; each keeps its own state across blocks.
        expected.makeCopyOf (audio);
        processFilterChain (reference, expected, settings, nullptr);
        harness::process (processor, audio);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                ASSERT_NEAR (audio.getSample (c, i), expected.getSample (c, i), 2.0e-6f) << "block " << block;
    }
}

TEST_F (AudioPathTest, PostTiltOfSixDecibelsShapesAroundFiveHundredHertz)
{
    prepare ({ { ParamIds::postMode, 1.0f }, { ParamIds::postTilt, 6.0f } }, 44100.0, 512);

    struct Case { double frequency; double gainDb; };
    // Expected tilt response at +6 dB: lows cut, highs raised, about +3 dB at 500 Hz.
    const Case cases[] = { { 50.0, -5.4 }, { 100.0, -4.1 }, { 500.0, 3.0 }, { 1000.0, 4.9 }, { 10000.0, 5.8 } };

    for (const auto& c : cases)
    {
        // Re-preparing per frequency resets the filter state left by the previous case.
        processor.prepareToPlay (44100.0, 512);
        juce::AudioBuffer<float> audio (2, 512);
        double inputPower = 0.0, outputPower = 0.0;

        for (int block = 0; block < 40; ++block)
        {
            for (int i = 0; i < 512; ++i)
            {
                const auto x = (float) std::sin (2.0 * juce::MathConstants<double>::pi * c.frequency * (block * 512 + i) / 44100.0);
                audio.setSample (0, i, x);
                audio.setSample (1, i, x);

                // The first 20 blocks (10240 samples, about 0.23 s) are skipped so the filter
                // settles before power is summed.
                if (block >= 20)
                    inputPower += (double) x * x;
            }

            harness::process (processor, audio);

            if (block >= 20)
                for (int i = 0; i < 512; ++i)
                    outputPower += (double) audio.getSample (0, i) * audio.getSample (0, i);
        }

        // Power ratio in dB, within 0.1 dB.
        EXPECT_NEAR (10.0 * std::log10 (outputPower / inputPower), c.gainDb, 0.1) << c.frequency << " Hz";
    }
}

/** The audio path on its own, playing a slot bank of its own: no processor. */
class StandaloneAudioPath : public testing::Test
{
protected:
    void SetUp() override
    {
        values = defaultParameterValues();
        // Blend is kept the same in both the parameter values and the rig, because the path reads
        // one and the rig the other.
        values[ParamIds::blend] = 1.0f;
        rig.blend = 1.0f;
        rig.slots.prepare ({ rate, 256, 2 });
        // Slots and path are prepared with the same rate, block size and channel count.
        path.prepare (rate, 256, 2, values);
    }

    void setBlend (float blend)
    {
        values[ParamIds::blend] = blend;
        // Updates both copies so they never disagree.
        rig.blend = blend;
    }

    void blocks (int count)
    {
        juce::AudioBuffer<float> silence (2, 256);

        for (int b = 0; b < count; ++b)
        {
            // Cleared each time, because processing writes into the buffer.
            silence.clear();
            // The rig's lock is held for the whole process call, once per block.
            const juce::ScopedLock sl (rig.betweenBlocks);
            path.process (silence, values, rig.slots);
        }
    }

    const juce::AudioBuffer<float> cabA = harness::decayingIr (1200, 1, 21);
    const juce::AudioBuffer<float> cabB = harness::decayingIr (900, 1, 34);
    harness::SlotBankRig rig { 1.0f };
    AudioPath path;
    ParameterValues values;
};

TEST_F (StandaloneAudioPath, CrossingTheBlendEdgeAsksOnceForBToBeRebuilt)
{
    rig.load (Slot::A, cabA, rate);
    rig.load (Slot::B, cabB, rate);
    // At blend 1, B starts unaligned to A.
    ASSERT_FALSE (rig.slots.playing (Slot::B).alignedToA.load());

    blocks (3);
    // No request while nothing changes and B already matches the blend.
    EXPECT_EQ (rig.realignmentsAsked, 0) << "B already plays as the blend wants";

    setBlend (0.9f);
    blocks (5);
    // Five blocks past the edge produce exactly one request, not one per block.
    EXPECT_EQ (rig.realignmentsAsked, 1);

    // Performs the pending rebuild on this thread; B then plays aligned to A.
    rig.slots.realignIfRequested();
    EXPECT_TRUE (rig.slots.playing (Slot::B).alignedToA.load());

    blocks (5);
    // Once aligned, further blocks ask nothing.
    EXPECT_EQ (rig.realignmentsAsked, 1);

    setBlend (1.0f);
    blocks (1);
    // Going back to blend 1 asks once more, and the rebuild then undoes the alignment.
    EXPECT_EQ (rig.realignmentsAsked, 2);
    rig.slots.realignIfRequested();
    EXPECT_FALSE (rig.slots.playing (Slot::B).alignedToA.load());
}

TEST_F (StandaloneAudioPath, NoEndlessRequestsForAnEmptyBOrAnAWithoutSamples)
{
    setBlend (0.5f);
    rig.load (Slot::A, cabA, rate);
    rig.load (Slot::B, cabB, rate);
    // Loading at blend 0.5 aligns B at once.
    ASSERT_TRUE (rig.slots.playing (Slot::B).alignedToA.load());

    // B cleared: it keeps its old alignment flag, but there is nothing to rebuild.
    rig.slots.clear (Slot::B);
    blocks (3);
    // A cleared B keeps its flag but must not trigger requests.
    EXPECT_EQ (rig.realignmentsAsked, 0);

    // A playing on although a file of no samples was loaded into it.
    rig.load (Slot::B, cabB, rate);
    // A buffer of one channel and zero samples: A stays ready, and B's flag drops.
    rig.load (Slot::A, juce::AudioBuffer<float> (1, 0), rate);
    ASSERT_TRUE (rig.slots.playing (Slot::A).ready.load());
    EXPECT_FALSE (rig.slots.playing (Slot::B).alignedToA.load());

    blocks (3);
    // With A holding no samples, the unaligned B must still not be requested.
    EXPECT_EQ (rig.realignmentsAsked, 0);
}

TEST_F (AudioPathTest, ALongIrPlaysWholeAndInTimeAtEveryBlockSize)
{
    // Longer than the engines' head, so that their tail plays too, and must
    // join the head without a gap or a delay. B, a copy of A that starts 40
    // samples later, is moved onto A and must play exactly with it.
    const auto cab = harness::decayingIr (20000, 1, 8);
    juce::AudioBuffer<float> late (1, 20040);
    late.clear();
    // Same IR, 40 samples later: 20040 samples with 40 leading zeros.
    late.copyFrom (0, 40, cab, 0, 0, 20000);

    struct Case { int prepared; int block; bool withB; };
    // Host blocks equal to, smaller than, not a power of two, and longer than the prepared size.
    const Case cases[] = { { 32, 32, false }, { 64, 64, true }, { 256, 256, false }, { 256, 100, true },
                           { 1024, 1000, false }, { 512, 3000, true } };

    for (const auto& c : cases)
    {
        // With B an exact delayed copy of A, a correct alignment makes the half-and-half blend
        // identical to A alone, so the expectation is the same with or without B.
        prepare ({ { ParamIds::blend, 0.5f } }, rate, c.prepared);
        processor.clearSlot (0);
        processor.clearSlot (1);
        harness::loadImpulse (processor, 0, cab, rate);

        if (c.withB)
        {
            harness::loadImpulse (processor, 1, late, rate);
        }

        const auto what = "prepared " + std::to_string (c.prepared) + ", blocks of " + std::to_string (c.block)
                        + (c.withB ? ", with B" : "");
        const float k = loudnessGain (cab);
        // 21000 samples cover the 20000-sample IR plus 1000 samples that must be silent.
        const auto out = impulseResponse (21000, c.block);
        expectImpulseResponse (out, 0, cab, k * mixTrim, what + ", left");
        expectImpulseResponse (out, 1, cab, k * mixTrim, what + ", right");
    }
}

TEST_F (AudioPathTest, AnEngineThatSatOutStartsAgainFromSilence)
{
    // Body or Soul swinging to the other side leaves the engine of the first
    // side out; POST mode leaves all of them out. When they come back after
    // a long silence, what they heard before must not play again.
    struct Case { const char* name; const char* id; float playing; float away; };
    const Case cases[] = {
        { "Body",      ParamIds::body,     0.8f, -0.8f },
        { "Soul",      ParamIds::soul,   -0.8f,  0.8f },
        { "POST mode", ParamIds::postMode, 0.0f,  1.0f },
    };

    const auto cab = harness::decayingIr (12000, 2, 4);

    for (const auto& c : cases)
    {
        // A fresh processor per case, so no state carries over from earlier cases.
        HollvaneAudioProcessor p (commonData.get());
        harness::setPlain (p, ParamIds::refine, 2.0f);
        harness::setPlain (p, c.id, c.playing);
        p.prepareToPlay (rate, 256);
        harness::loadImpulse (p, 0, cab, rate);

        juce::AudioBuffer<float> audio (2, 256);
        juce::Random random (6);

        const auto play = [&] (double seconds, bool silent)
        {
            float peak = 0.0f;

            // Whole blocks only: 0.5 s gives 93 blocks of 256 samples.
            for (int b = 0; b < (int) (seconds * rate) / 256; ++b)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 256; ++i)
                        audio.setSample (ch, i, silent ? 0.0f : random.nextFloat() - 0.5f);

                harness::process (p, audio);
                // This getMagnitude overload takes the peak over all channels.
                peak = std::max (peak, audio.getMagnitude (0, 256));
            }

            return peak;
        };

        // The engine must first be audible.
        ASSERT_GT (play (0.5, false), 0.01f) << c.name;
        harness::setPlain (p, c.id, c.away);
        play (0.3, false);
        // One second of silence lets every tail die out.
        play (1.0, true);
        // Must be exactly zero before the switch back; otherwise the check below could not tell
        // stale audio from a tail.
        ASSERT_EQ (play (0.3, true), 0.0f) << c.name << ": the output is silent before the change back";

        harness::setPlain (p, c.id, c.playing);
        // Still silent input: any non-zero output would be audio the engine kept from before.
        EXPECT_EQ (play (0.5, true), 0.0f) << c.name << ": old audio came back";
    }
}

TEST_F (AudioPathTest, HostBlocksLongerThanPreparedRunInPieces)
{
    prepare ({}, rate, 64);
    harness::loadImpulse (processor, 0, cabA, rate);

    // A single 3000-sample block after preparing for 64 must give the same impulse response as
    // smaller blocks.
    const auto out = impulseResponse (3000, 3000);
    expectImpulseResponse (out, 0, cabA, loudnessGain (cabA) * mixTrim, "one long block");
}

TEST_F (AudioPathTest, DenormalInputComesOutAsZero)
{
    for (const bool withSlot : { false, true })
    {
        prepare ({});
        processor.clearSlot (0);

        if (withSlot)
            harness::loadImpulse (processor, 0, cabA, rate);

        juce::AudioBuffer<float> audio (2, 256);

        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (audio.getWritePointer (c), 1.0e-40f, 256);

        harness::process (processor, audio);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (audio.getSample (c, i), 0.0f) << (withSlot ? "slot" : "no slot") << " sample " << i;
    }
}

TEST_F (AudioPathTest, ExtraHostChannelsAreClearedWhenTheSlotsPlay)
{
    prepare ({});
    harness::loadImpulse (processor, 0, cabA, rate);

    // Three channels, one more than the processor's outputs.
    juce::AudioBuffer<float> audio (3, 128);

    for (int c = 0; c < 3; ++c)
        juce::FloatVectorOperations::fill (audio.getWritePointer (c), 0.25f, 128);

    harness::process (processor, audio);
    // The extra channel must be silenced, while the real ones carry sound and stay finite.
    EXPECT_EQ (audio.getMagnitude (2, 0, 128), 0.0f);
    EXPECT_GT (audio.getMagnitude (0, 0, 128), 0.0f);
    EXPECT_TRUE (allFinite (audio));
}

TEST_F (AudioPathTest, EmptyBlocksLeaveTheStreamAsItWas)
{
    // Blocks without samples or channels between the real ones, as some hosts
    // send, in normal and in POST mode: the output is the same as without them.
    const auto run = [&] (bool withEmptyBlocks)
    {
        HollvaneAudioProcessor p (commonData.get());
        harness::setPlain (p, ParamIds::refine, 1.0f);
        harness::setPlain (p, ParamIds::body, 0.5f);
        p.prepareToPlay (rate, 256);
        // Refine 1 with body 0.5 and a 5000-sample IR, the same in both runs.
        harness::loadImpulse (p, 0, harness::decayingIr (5000, 1, 3), rate);

        // all starts empty and grows by 256 samples per block.
        juce::AudioBuffer<float> audio (2, 256), noChannels (0, 256), noSamples (2, 0), all (2, 0);
        juce::Random random (2);

        for (int block = 0; block < 60; ++block)
        {
            // POST mode switches on at block 20 and off at block 40, so empty blocks are also
            // tested across both mode changes.
            if (block == 20 || block == 40)
                harness::setPlain (p, ParamIds::postMode, block == 20 ? 1.0f : 0.0f);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    audio.setSample (c, i, random.nextFloat() - 0.5f);

            if (withEmptyBlocks)
            {
                harness::process (p, noChannels);
                harness::process (p, noSamples);
            }

            harness::process (p, audio);
            // Growing with keepExisting true preserves what has been collected so far.
            all.setSize (2, all.getNumSamples() + 256, true);

            for (int c = 0; c < 2; ++c)
                all.copyFrom (c, all.getNumSamples() - 256, audio, c, 0, 256);
        }

        return all;
    };

    // Both runs use the same random seed, so the inputs are identical and the outputs must match
    // exactly.
    const auto plain = run (false);
    const auto interrupted = run (true);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < plain.getNumSamples(); ++i)
            ASSERT_EQ (interrupted.getSample (c, i), plain.getSample (c, i)) << "channel " << c << ", sample " << i;
}
