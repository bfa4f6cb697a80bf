/*
 * Checks the filter chain through the shared chain_test helpers: each test builds PreparedChain
 * objects, feeds buffers through run with some ChainSettings, and compares the output with
 * bitIdentical or a tolerance. The groups cover settings that must be bit-exact no-ops, the fixed
 * order of stages, how prepared and block channel counts interact, and independence from how the
 * host cuts blocks. Lifecycle tests cover preparing again, a stage that keeps its state while
 * switched off, and recovery once a NaN setting becomes a number again.
 */
#include "support/AudioChecks.h"
#include "support/ChainTestSignals.h"

#include <gtest/gtest.h>

using namespace hollvane;
using namespace chain_test;

//==============================================================================
TEST (FilterChain, SettingsThatDoNothingLeaveTheBlockBitIdentical)
{
    // Each of these differs from the defaults in one setting that must have no effect: the delta
    // audition without the harsh stage, a mono maker cutoff under 20 Hz, and width above 100 %.
    auto deltaAlone = parameterDefaults();
    deltaAlone.harshDelta = true;
    auto monoMakerBelow20 = parameterDefaults();
    monoMakerBelow20.monoMaker = 19.99f;
    auto widthAbove100 = parameterDefaults();
    widthAbove100.width = 150.0f;

    const std::pair<const char*, ChainSettings> cases[] = {
        { "every stage off", parameterDefaults() },
        { "delta without the harsh stage", deltaAlone },
        { "mono maker below 20 Hz", monoMakerBelow20 },
        { "width above 100 %", widthAbove100 },
    };

    for (const auto& [name, settings] : cases)
    {
        // Three channels on a chain prepared for two also cover a channel beyond the prepared
        // count.
        for (const int channels : { 1, 2, 3 })
        {
            PreparedChain chain (fs44, 2);
            auto audio = noise (channels, 3000);
            // A negative zero is planted so that the check catches a stage that runs arithmetic on
            // the samples instead of skipping them: adding +0 would turn it into +0 and break bit
            // identity.
            audio.setSample (0, 10, -0.0f);
            const auto expected = audio;

            run (chain, audio, settings);

            for (int ch = 0; ch < channels; ++ch)
                EXPECT_TRUE (bitIdentical (audio, expected, ch)) << name << ", " << channels << " channels, channel " << ch;
        }
    }
}

TEST (FilterChain, EachStageHearsWhatTheStageBeforeItGave)
{
    // The chain is its stages one after another: EQ, harsh control, palm
    // mute, mono maker, width. Run one at a time, each in a chain of its own
    // with only that stage on, they must give the whole chain's block to the
    // bit; a stage moved in the order rounds differently at the least, and
    // the delta audition, which ends the chain, would drop or keep a stage.
    const auto only = [] (ChainSettings s, bool eq, bool harshStage, bool palm, bool mono, bool widthStage)
    {
        // A stage keeps its settings only when its flag is set; the mono maker is disabled with 0
        // Hz and the width stage with 100 %, values that other tests here also use for off.
        s.guitarEqOn = s.guitarEqOn && eq;
        s.harshOn = s.harshOn && harshStage;
        s.harshDelta = s.harshDelta && harshStage;
        s.palmMuteOn = s.palmMuteOn && palm;
        s.monoMaker = mono ? s.monoMaker : 0.0f;
        s.width = widthStage ? s.width : 100.0f;
        return s;
    };

    auto delta = everyStageOn();
    delta.harshDelta = true;
    const std::pair<const char*, ChainSettings> cases[] = { { "every stage on", everyStageOn() }, { "harsh delta", delta } };

    for (const auto& [name, settings] : cases)
    {
        const ChainSettings stages[] = {
            only (settings, true, false, false, false, false),
            only (settings, false, true, false, false, false),
            only (settings, false, false, true, false, false),
            only (settings, false, false, false, true, false),
            only (settings, false, false, false, false, true),
        };
        // With harshDelta, the audition output ends the chain after the harsh stage, so only the
        // first two entries, EQ and harsh control, are replayed.
        const int stagesHeard = settings.harshDelta ? 2 : 5; // the delta audition ends the chain

        PreparedChain whole (fs44, 2);
        auto expected = stereoProgramme (0.3);
        auto audio = expected;
        run (whole, audio, settings);

        for (int k = 0; k < stagesHeard; ++k)
        {
            PreparedChain stage (fs44, 2);
            // expected is carried through each single-stage chain in turn, each chain fresh, so
            // the result is the stages in sequence with no state shared between them.
            run (stage, expected, stages[k]);
        }

        EXPECT_TRUE (bitIdentical (audio, expected, 0)) << name;
        EXPECT_TRUE (bitIdentical (audio, expected, 1)) << name;
    }
}

//==============================================================================
TEST (FilterChainChannels, MonoBlockGetsEveryStageButTheStereoTools)
{
    const auto settings = everyStageOn();
    const auto input = noise (1, 8000);

    // A chain that only ever sees one channel is the reference.
    PreparedChain monoChain (fs44, 1);
    auto reference = input;
    run (monoChain, reference, settings);
    // Guards against a vacuous pass, since the reference must actually have been changed by the
    // chain.
    ASSERT_FALSE (bitIdentical (reference, input, 0));

    struct Case { const char* name; int preparedChannels, blockChannels; };
    // Either mismatch must reduce to the one-channel path on channel 0; the check relies on noise
    // giving the same channel 0 whatever the channel count.
    const Case cases[] = { { "mono block, stereo chain", 2, 1 }, { "stereo block, mono chain", 1, 2 } };

    for (const auto& c : cases)
    {
        PreparedChain chain (fs44, c.preparedChannels);
        auto audio = noise (c.blockChannels, 8000);
        run (chain, audio, settings);

        EXPECT_TRUE (bitIdentical (audio, reference, 0)) << c.name;
    }
}

TEST (FilterChainChannels, ChannelsBeyondTheChainAreLeftAlone)
{
    struct Case { int preparedChannels, blockChannels; };
    const Case cases[] = { { 1, 2 }, { 2, 3 } };

    for (const auto& c : cases)
    {
        PreparedChain chain (fs44, c.preparedChannels);
        const auto input = noise (c.blockChannels, 8000);
        auto audio = input;
        run (chain, audio, everyStageOn());

        // Channels from the prepared count upward must come out untouched, even with every stage
        // on.
        for (int ch = c.preparedChannels; ch < c.blockChannels; ++ch)
            EXPECT_TRUE (bitIdentical (audio, input, ch)) << c.preparedChannels << " prepared, channel " << ch;
    }
}

TEST (FilterChainChannels, HowTheHostCutsTheBlocksChangesNoSample)
{
    // Sample by sample is the reference; the blocks around it cross the
    // chain's internal chunks at every kind of boundary.
    auto delta = everyStageOn();
    delta.harshDelta = true;
    const std::pair<const char*, ChainSettings> cases[] = { { "every stage on", everyStageOn() }, { "harsh delta", delta } };
    const auto input = stereoProgramme (0.1);

    const auto firstChannels = [&input] (int channels)
    {
        juce::AudioBuffer<float> audio (channels, input.getNumSamples());

        for (int ch = 0; ch < channels; ++ch)
            audio.copyFrom (ch, 0, input, ch, 0, input.getNumSamples());

        return audio;
    };

    for (const auto& [name, settings] : cases)
    {
        for (const int channels : { 1, 2 })
        {
            PreparedChain referenceChain (fs44, channels);
            auto reference = firstChannels (channels);
            // Block size 1 is the reference; 255, 256 and 257 straddle 256, while 37, 700 and 4410
            // fall off it.
            run (referenceChain, reference, settings, nullptr, 1);

            for (const int blockSize : { 37, 255, 256, 257, 700, 4410 })
            {
                PreparedChain chain (fs44, channels);
                auto audio = firstChannels (channels);
                run (chain, audio, settings, nullptr, blockSize);

                for (int ch = 0; ch < channels; ++ch)
                    EXPECT_TRUE (bitIdentical (audio, reference, ch))
                        << name << ", " << channels << " channels, blocks of " << blockSize << ", channel " << ch;

                // The value the chain reports through published() must also come out the same
                // however the blocks were cut.
                EXPECT_EQ (chain.published(), referenceChain.published()) << name << ", blocks of " << blockSize;
            }
        }
    }
}

TEST (FilterChainChannels, EachChannelOfAStereoBlockSoundsAsItWouldAlone)
{
    // With the stereo tools off, the channels of a stereo block share nothing.
    auto settings = everyStageOn();
    // A mono maker at 0 and width at 100 % turn off the two stages that mix left and right, so
    // each channel must match a one-channel chain run on it alone.
    settings.monoMaker = 0.0f;
    settings.width = 100.0f;
    const auto input = stereoProgramme (0.1);

    PreparedChain stereoChain (fs44, 2);
    auto stereo = input;
    run (stereoChain, stereo, settings);

    for (int ch = 0; ch < 2; ++ch)
    {
        PreparedChain monoChain (fs44, 1);
        juce::AudioBuffer<float> alone (1, input.getNumSamples());
        alone.copyFrom (0, 0, input, ch, 0, input.getNumSamples());
        run (monoChain, alone, settings);

        juce::AudioBuffer<float> fromStereo (1, input.getNumSamples());
        fromStereo.copyFrom (0, 0, stereo, ch, 0, input.getNumSamples());
        EXPECT_TRUE (bitIdentical (fromStereo, alone, 0)) << "channel " << ch;
    }
}

//==============================================================================
TEST (FilterChainLifecycle, PreparingAgainStartsAfresh)
{
    const auto settings = everyStageOn();
    const auto input = stereoProgramme (0.5);

    PreparedChain fresh (fs44, 2);
    auto expected = input;
    run (fresh, expected, settings);

    // The used chain first runs at 48 kHz, so preparing again must also replace rate-dependent
    // state, not only clear history.
    PreparedChain used (48000.0, 2);
    auto earlier = input;
    run (used, earlier, settings);
    ASSERT_GT (used.published(), 0.0f);

    // Preparing again at 44.1 kHz must zero the published value and make the chain give exactly
    // what a never-used chain gives.
    preparePalmMuteSplit (used, fs44, 2);
    EXPECT_EQ (used.published(), 0.0f);

    auto audio = input;
    run (used, audio, settings);

    EXPECT_TRUE (bitIdentical (audio, expected, 0));
    EXPECT_TRUE (bitIdentical (audio, expected, 1));
}

TEST (FilterChainLifecycle, StageSwitchedOffResumesWhereItStopped)
{
    auto on = everyStageOn();
    on.palmMuteOn = false;
    const auto first = noise (2, 2000, 1);
    const auto later = noise (2, 2000, 2);

    PreparedChain straight (fs44, 2);
    auto firstStraight = first;
    run (straight, firstStraight, on);
    auto expected = later;
    run (straight, expected, on);

    PreparedChain paused (fs44, 2);
    auto firstPaused = first;
    run (paused, firstPaused, on);
    auto between = noise (2, 2000, 3);
    // The middle block runs with the defaults, every stage off; the stages must hold their state
    // through it, so the later block matches the chain that never paused.
    run (paused, between, parameterDefaults());
    auto audio = later;
    run (paused, audio, on);

    EXPECT_TRUE (bitIdentical (audio, expected, 0));
    EXPECT_TRUE (bitIdentical (audio, expected, 1));
}

TEST (FilterChainLifecycle, NaNSettingNeitherBreaksNorPoisonsTheChain)
{
    using Field = float ChainSettings::*;
    // Each of these 17 float settings is set to NaN in turn, one at a time, on a fresh chain.
    const std::pair<const char*, Field> fields[] = {
        { "guitarEqHp", &ChainSettings::guitarEqHp },
        { "guitarEqLp", &ChainSettings::guitarEqLp },
        { "guitarEq150", &ChainSettings::guitarEq150 },
        { "guitarEq250", &ChainSettings::guitarEq250 },
        { "guitarEqLowMid", &ChainSettings::guitarEqLowMid },
        { "guitarEq800", &ChainSettings::guitarEq800 },
        { "guitarEqMid", &ChainSettings::guitarEqMid },
        { "guitarEqPresence", &ChainSettings::guitarEqPresence },
        { "guitarEq6k", &ChainSettings::guitarEq6k },
        { "harshFrequency", &ChainSettings::harshFrequency },
        { "harshReduction", &ChainSettings::harshReduction },
        { "harshOctaves", &ChainSettings::harshOctaves },
        { "harshHfComp", &ChainSettings::harshHfComp },
        { "palmMuteThreshold", &ChainSettings::palmMuteThreshold },
        { "palmMuteRange", &ChainSettings::palmMuteRange },
        { "monoMaker", &ChainSettings::monoMaker },
        { "width", &ChainSettings::width },
    };

    const auto settings = everyStageOn();

    PreparedChain reference (fs44, 2);
    auto expected = stereoProgramme (1.0);
    run (reference, expected, settings);

    for (const auto& [name, field] : fields)
    {
        PreparedChain chain (fs44, 2);
        auto broken = settings;
        broken.*field = notANumber;
        auto audio = stereoProgramme (1.0);

        // Every block of the NaN stretch redesigns its stage; once the
        // setting is a number again the chain settles to the undisturbed one.
        auto head = segment (audio, 0.0, 0.2);
        auto tail = segment (audio, 0.2, 1.0);
        run (chain, head, broken);

        // While the setting is NaN, the output and the published value must stay finite.
        EXPECT_TRUE (allFinite (head)) << name;
        EXPECT_TRUE (std::isfinite (chain.published())) << name;

        run (chain, tail, settings);

        // After the setting recovers, the last 2048 samples of both channels must match the
        // undisturbed reference within 1e-5, so no NaN may linger in any filter state.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = audio.getNumSamples() - 2048; i < audio.getNumSamples(); ++i)
                ASSERT_NEAR (audio.getSample (ch, i), expected.getSample (ch, i), 1e-5) << name << ", channel " << ch;
    }
}
