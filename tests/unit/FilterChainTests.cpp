#include "engine/AudioPath.h"
#include "engine/FilterChain.h"
#include "engine/Parameters.h"
#include "support/AudioChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

using namespace hollvane;

namespace
{
    /** The chain's settings while every parameter sits at its default. */
    ChainSettings parameterDefaults()
    {
        return controlsFor (defaultParameterValues()).chain;
    }

    constexpr double fs44 = 44100.0;
    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

    /** The geometric middle of the palm-mute band, where its split passes most. */
    constexpr double palmBandCentre = 136.4;

    /** A chain as prepareToPlay leaves it. */
    struct PreparedChain : ChainState
    {
        PreparedChain (double rate, int channels) { preparePalmMuteSplit (*this, rate, channels); }

        float published() const { return palmMuteGainReductionDb.load(); }
    };

    /** Runs a long buffer through the chain in host-sized blocks. */
    void run (ChainState& chain,
              juce::AudioBuffer<float>& audio,
              const ChainSettings& settings,
              juce::AudioBuffer<float>* detector = nullptr,
              int blockSize = 512)
    {
        for (int start = 0; start < audio.getNumSamples(); start += blockSize)
        {
            const int length = std::min (blockSize, audio.getNumSamples() - start);
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, length);

            if (detector == nullptr)
            {
                processFilterChain (chain, block, settings, nullptr);
                continue;
            }

            juce::AudioBuffer<float> detectorBlock (detector->getArrayOfWritePointers(), detector->getNumChannels(), start, length);
            processFilterChain (chain, block, settings, &detectorBlock);
        }
    }

    /** The stretch of a 44.1 kHz buffer from one time to another, in place. */
    juce::AudioBuffer<float> segment (juce::AudioBuffer<float>& audio, double fromSeconds, double toSeconds)
    {
        const auto start = (int) std::lround (fromSeconds * fs44);
        const auto end = std::min ((int) std::lround (toSeconds * fs44), audio.getNumSamples());
        return { audio.getArrayOfWritePointers(), audio.getNumChannels(), start, end - start };
    }

    struct Tone
    {
        double frequency, amplitude;
    };

    /** A sum of sines, the same on every channel. */
    juce::AudioBuffer<float> tones (std::initializer_list<Tone> parts, double seconds, double fs, int channels = 2)
    {
        juce::AudioBuffer<float> audio (channels, (int) std::lround (seconds * fs));

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
            {
                double x = 0.0;

                for (const auto& t : parts)
                    x += t.amplitude * std::sin (2.0 * std::numbers::pi * t.frequency * i / fs);

                audio.setSample (ch, i, (float) x);
            }

        return audio;
    }

    juce::AudioBuffer<float> noise (int channels, int samples, int seed = 7)
    {
        juce::Random random (seed);
        juce::AudioBuffer<float> audio (channels, samples);

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < samples; ++i)
                audio.setSample (ch, i, random.nextFloat() * 0.8f - 0.4f);

        return audio;
    }

    /** A low note that trips the palm mute, a tone near the harsh band and
        noise that differs between the channels, so every stage has work. */
    juce::AudioBuffer<float> stereoProgramme (double seconds)
    {
        auto audio = tones ({ { palmBandCentre, 0.3 }, { 2400.0, 0.2 } }, seconds, fs44);
        const auto hiss = noise (2, audio.getNumSamples());

        for (int ch = 0; ch < 2; ++ch)
            audio.addFrom (ch, 0, hiss, ch, 0, audio.getNumSamples(), 0.25f);

        return audio;
    }

    /** The DTFT of data[0..count) at frequency f. */
    std::complex<double> spectrumAt (const float* data, int count, double f, double fs)
    {
        std::complex<double> sum;
        const double w = 2.0 * std::numbers::pi * f / fs;

        for (int i = 0; i < count; ++i)
            sum += (double) data[i] * std::polar (1.0, -w * i);

        return sum;
    }

    /** Amplitude of the sine at f in the last quarter second of a channel,
        read over whole periods so the other tones do not leak in. */
    double toneAmplitude (const juce::AudioBuffer<float>& audio, int channel, double f, double fs)
    {
        const auto count = (int) std::lround (std::round (0.25 * f) * fs / f);
        const float* tail = audio.getReadPointer (channel) + audio.getNumSamples() - count;
        return 2.0 * std::abs (spectrumAt (tail, count, f, fs)) / count;
    }

    double toDb (double gain) { return 20.0 * std::log10 (gain); }

    /** A cookbook second-order section at f, worked out independently of its
        coefficients: the cookbook designs by the bilinear transform prewarped
        at the section's own frequency f0, so the section does at f what the
        analog prototype does at s = j tan (pi f / fs) / tan (pi f0 / fs). */
    std::complex<double> sectionAt (bool highPass, double f0, double q, double f, double fs)
    {
        const std::complex<double> s (0.0, std::tan (std::numbers::pi * f / fs) / std::tan (std::numbers::pi * f0 / fs));
        return (highPass ? s * s : std::complex<double> (1.0)) / (s * s + s / q + 1.0);
    }

    /** Magnitude response of a linear setting on channel 0: an impulse into
        a fresh mono chain, then the spectrum of what comes out. */
    struct Response
    {
        double fs;
        std::vector<float> impulse;

        Response (const ChainSettings& settings, double sampleRate) : fs (sampleRate)
        {
            PreparedChain chain (fs, 1);
            juce::AudioBuffer<float> audio (1, (int) fs);
            audio.clear();
            audio.setSample (0, 0, 1.0f);
            run (chain, audio, settings);
            impulse.assign (audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples());
        }

        double db (double f) const { return toDb (std::abs (spectrumAt (impulse.data(), (int) impulse.size(), f, fs))); }
    };

    bool bitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
    {
        return std::memcmp (a.getReadPointer (channel), b.getReadPointer (channel), sizeof (float) * (size_t) a.getNumSamples()) == 0;
    }

    ChainSettings flatEq()
    {
        auto s = parameterDefaults();
        s.guitarEqOn = true;
        s.guitarEqHp = 40.0f;
        s.guitarEqLp = 16000.0f;
        s.guitarEq150 = s.guitarEq250 = s.guitarEqLowMid = s.guitarEq800 = 0.0f;
        s.guitarEqMid = s.guitarEqPresence = s.guitarEq6k = 0.0f;
        return s;
    }

    ChainSettings harsh (float frequency, float reduction, float octaves, float hfComp)
    {
        auto s = parameterDefaults();
        s.harshOn = true;
        s.harshFrequency = frequency;
        s.harshReduction = reduction;
        s.harshOctaves = octaves;
        s.harshHfComp = hfComp;
        return s;
    }

    ChainSettings palmMute (float thresholdDb, float rangeDb)
    {
        auto s = parameterDefaults();
        s.palmMuteOn = true;
        s.palmMuteThreshold = thresholdDb;
        s.palmMuteRange = rangeDb;
        return s;
    }

    /** Every stage doing something audible. */
    ChainSettings everyStageOn()
    {
        auto s = parameterDefaults();
        s.guitarEqOn = s.harshOn = s.palmMuteOn = true;
        s.palmMuteThreshold = -40.0f;
        s.palmMuteRange = 6.0f;
        s.monoMaker = 120.0f;
        s.width = 50.0f;
        return s;
    }
} // namespace

//==============================================================================
TEST (FilterChain, SettingsThatDoNothingLeaveTheBlockBitIdentical)
{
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
        for (const int channels : { 1, 2, 3 })
        {
            PreparedChain chain (fs44, 2);
            auto audio = noise (channels, 3000);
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
        const int stagesHeard = settings.harshDelta ? 2 : 5; // the delta audition ends the chain

        PreparedChain whole (fs44, 2);
        auto expected = stereoProgramme (0.3);
        auto audio = expected;
        run (whole, audio, settings);

        for (int k = 0; k < stagesHeard; ++k)
        {
            PreparedChain stage (fs44, 2);
            run (stage, expected, stages[k]);
        }

        EXPECT_TRUE (bitIdentical (audio, expected, 0)) << name;
        EXPECT_TRUE (bitIdentical (audio, expected, 1)) << name;
    }
}

//==============================================================================
TEST (FilterChainGuitarEq, FlatSettingStillShapesTheSound)
{
    // The fixed bands, the two steep filters and the +2 dB make-up remain.
    const Response flat (flatEq(), fs44);

    EXPECT_NEAR (flat.db (1000.0), 2.06, 0.01);
    EXPECT_NEAR (flat.db (100.0), 1.86, 0.01);
}

TEST (FilterChainGuitarEq, HighPassFallsAt30AndLowPassAt36DbPerOctave)
{
    struct Case { const char* name; double fs; float hp, lp; double octaveAbove, expectedDb, tolerance; };
    // The low-pass is read at a high rate, where the bilinear warp barely
    // steepens it.
    const Case cases[] = {
        { "high-pass 180 Hz", fs44, 180.0f, 16000.0f, 20.0, 30.0, 0.5 },
        { "high-pass 40 Hz", fs44, 40.0f, 16000.0f, 10.0, 30.0, 0.5 },
        { "low-pass 4 kHz", 192000.0, 180.0f, 4000.0f, 16000.0, -36.0, 1.5 },
    };

    for (const auto& c : cases)
    {
        auto settings = flatEq();
        settings.guitarEqHp = c.hp;
        settings.guitarEqLp = c.lp;
        const Response eq (settings, c.fs);

        EXPECT_NEAR (eq.db (c.octaveAbove) - eq.db (c.octaveAbove / 2.0), c.expectedDb, c.tolerance) << c.name;
    }
}

TEST (FilterChainGuitarEq, EachUserBandActsAtItsOwnFrequencyAndWidth)
{
    const Response flat (flatEq(), fs44);

    // Half a bandwidth above the centre, at f (1 + 1 / 2Q), the band's skirt
    // tells its width.
    struct Case { float ChainSettings::* band; const char* name; double frequency, q; float gainDb; double skirtDb; };
    const Case cases[] = {
        { &ChainSettings::guitarEq150, "150", 150.0, 1.0, 6.0f, 3.52 },
        { &ChainSettings::guitarEq250, "250", 250.0, 1.0, -12.0f, -6.94 },
        { &ChainSettings::guitarEqLowMid, "low mid", 403.55, 1.916, 6.0f, 3.31 },
        { &ChainSettings::guitarEq800, "800", 800.0, 1.0, -12.0f, -6.92 },
        { &ChainSettings::guitarEqMid, "mid", 2251.99, 4.056, 6.0f, 3.11 },
        { &ChainSettings::guitarEqPresence, "presence", 3939.77, 7.891, -12.0f, -5.86 },
        { &ChainSettings::guitarEq6k, "6k", 6000.0, 1.0, 6.0f, 2.92 },
    };

    for (const auto& c : cases)
    {
        auto settings = flatEq();
        settings.*c.band = c.gainDb;
        const Response eq (settings, fs44);
        const double skirt = c.frequency * (1.0 + 0.5 / c.q);

        EXPECT_NEAR (eq.db (c.frequency) - flat.db (c.frequency), c.gainDb, 0.01) << c.name;
        EXPECT_NEAR (eq.db (skirt) - flat.db (skirt), c.skirtDb, 0.02) << c.name;
    }
}

//==============================================================================
TEST (FilterChainHarsh, CutsAtTheCentreAndItsOctaves)
{
    struct Case
    {
        const char* name;
        double fs;
        float frequency, reduction, octaves, hfComp;
        double probe, expectedDb, tolerance;
    };

    // Side probes also see the skirt of the centre band, about 0.1 dB.
    const Case cases[] = {
        { "centre, 12 dB", fs44, 2400, 12, 0, 0, 2400, -12, 0.02 },
        { "centre, 6 dB", fs44, 2400, 6, 0, 0, 2400, -6, 0.02 },
        { "reduction capped at 24 dB", fs44, 2400, 30, 0, 0, 2400, -24, 0.02 },
        { "centre at least 2 kHz", fs44, 1000, 12, 0, 0, 2000, -12, 0.02 },
        { "centre capped at 0.4 fs", 8000.0, 8000, 12, 0, 0, 3200, -12, 0.02 },
        { "1 band: nothing above", fs44, 2400, 12, 0, 0, 4800, 0, 0.15 },
        { "1 band: nothing below", fs44, 2400, 12, 0, 0, 1200, 0, 0.15 },
        { "2 bands: half cut above", fs44, 2400, 12, 1, 0, 4800, -6, 0.15 },
        { "2 bands: nothing below", fs44, 2400, 12, 1, 0, 1200, 0, 0.15 },
        { "3 bands: half cut above", fs44, 2400, 12, 2, 0, 4800, -6, 0.15 },
        { "3 bands: half cut below", fs44, 2400, 12, 2, 0, 1200, -6, 0.15 },
        { "8 kHz centre: upper band at 16 kHz", fs44, 8000, 12, 1, 0, 16000, -6, 0.05 },
        { "HF shelf lifts the top", fs44, 2400, 12, 0, 6, 15000, 6, 0.05 },
        { "HF shelf capped at 6 dB", fs44, 2400, 12, 0, 10, 15000, 6, 0.05 },
        { "HF shelf leaves the lows", fs44, 2400, 12, 0, 6, 200, 0, 0.02 },
    };

    for (const auto& c : cases)
    {
        const Response cut (harsh (c.frequency, c.reduction, c.octaves, c.hfComp), c.fs);
        EXPECT_NEAR (cut.db (c.probe), c.expectedDb, c.tolerance) << c.name;
    }
}

TEST (FilterChainHarsh, DeltaAuditionsTheRemovedPartAndEndsTheChain)
{
    PreparedChain chain (fs44, 2);

    // First let the palm-mute meter show something.
    auto low = tones ({ { palmBandCentre, 0.5 } }, 0.5, fs44);
    run (chain, low, palmMute (-60.0f, 6.0f));
    const float heldReduction = chain.published();
    ASSERT_GT (heldReduction, 5.0f);

    // Stages after the delta would mix the channels or cut the lows.
    auto settings = harsh (2400.0f, 12.0f, 0.0f, 0.0f);
    settings.harshDelta = true;
    settings.palmMuteOn = true;
    settings.palmMuteThreshold = -60.0f;
    settings.monoMaker = 400.0f;
    settings.width = 0.0f;

    auto audio = tones ({ { 2400.0, 0.01 } }, 1.0, fs44);
    audio.clear (1, 0, audio.getNumSamples());
    run (chain, audio, settings);

    // (boost - x) x 5.623413 at the centre: (10^(12/20) - 1) x 5.623413.
    EXPECT_NEAR (toneAmplitude (audio, 0, 2400.0, fs44) / 0.01, (std::pow (10.0, 0.6) - 1.0) * 5.623413, 0.02);
    EXPECT_EQ (audio.findMinMax (1, 0, audio.getNumSamples()), juce::Range<float> (0.0f, 0.0f));
    EXPECT_EQ (chain.published(), heldReduction);
}

//==============================================================================
TEST (FilterChainPalmMute, ThresholdZeroNeverReduces)
{
    PreparedChain chain (fs44, 2);
    const auto input = tones ({ { palmBandCentre, 2.0 }, { 80.0, 2.0 } }, 0.5, fs44);
    auto audio = input;

    run (chain, audio, palmMute (0.0f, 12.0f));

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            ASSERT_EQ (audio.getSample (ch, i), input.getSample (ch, i)) << ch << ", " << i;

    EXPECT_EQ (chain.published(), 0.0f);
}

TEST (FilterChainPalmMute, BandAboveTheThresholdIsCutByTheRange)
{
    struct Case { double amplitude; float rangeDb; bool reduces; };
    // At -60 dB the band must exceed 0.001. The split passes 0.95 of its
    // middle, so there the level falls by a little less than the range; at
    // 1 kHz its skirt, turned round in phase, lifts the level by under 0.5 dB.
    const Case cases[] = {
        { 0.0005, 12.0f, false },
        { 0.01, 12.0f, true },
        { 0.01, 3.0f, true },
        { 0.5, 6.0f, true },
    };

    for (const auto& c : cases)
    {
        PreparedChain chain (fs44, 2);
        auto audio = tones ({ { palmBandCentre, c.amplitude }, { 1000.0, c.amplitude } }, 1.0, fs44);

        run (chain, audio, palmMute (-60.0f, c.rangeDb));

        const double bandDb = toDb (toneAmplitude (audio, 0, palmBandCentre, fs44) / c.amplitude);
        const double highDb = toDb (toneAmplitude (audio, 0, 1000.0, fs44) / c.amplitude);
        const float expectedMeter = c.reduces ? c.rangeDb : 0.0f;

        EXPECT_NEAR (chain.published(), expectedMeter, 0.01) << c.amplitude << ", " << c.rangeDb;
        EXPECT_LE (bandDb, c.reduces ? -0.85 * c.rangeDb : 0.01) << c.amplitude << ", " << c.rangeDb;
        EXPECT_GE (bandDb, c.reduces ? -c.rangeDb : -0.01) << c.amplitude << ", " << c.rangeDb;
        EXPECT_NEAR (highDb, 0.0, 0.5) << c.amplitude << ", " << c.rangeDb;
    }
}

TEST (FilterChainPalmMute, TurnsDownTheBandBetween65And286Hz)
{
    // With the detector held above the threshold the stage is linear: the
    // block becomes x + (g - 1) band, with band a second-order Butterworth
    // high-pass at 65.06 Hz and low-pass at 286.27 Hz, and g the range as a
    // gain. An impulse through it shows the split at every frequency.
    const float rangeDb = 12.0f;
    const double g = std::pow (10.0, -rangeDb / 20.0);
    const int settle = (int) fs44 / 2;

    PreparedChain chain (fs44, 2);
    auto detector = tones ({ { palmBandCentre, 0.5 } }, 1.5, fs44);
    juce::AudioBuffer<float> audio (2, detector.getNumSamples());
    audio.clear();
    audio.setSample (0, settle, 1.0f);
    audio.setSample (1, settle, 1.0f);

    run (chain, audio, palmMute (-40.0f, rangeDb), &detector);
    ASSERT_NEAR (chain.published(), rangeDb, 0.001);

    for (const double f : { 25.0, 50.0, 65.06, 100.0, palmBandCentre, 200.0, 286.27, 400.0, 1000.0 })
    {
        const auto band = sectionAt (true, 65.06, 0.70710678, f, fs44) * sectionAt (false, 286.27, 0.70710678, f, fs44);
        const auto expected = 1.0 + (g - 1.0) * band;

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto measured = spectrumAt (audio.getReadPointer (ch) + settle, (int) fs44, f, fs44);
            EXPECT_LT (std::abs (measured / expected - 1.0), 1.0e-3) << f << " Hz, channel " << ch;
        }
    }
}

TEST (FilterChainPalmMute, DetectorRisesIn16AndFallsIn25Milliseconds)
{
    const float range = 6.0f;
    auto audio = tones ({ { palmBandCentre, 1.0 } }, 0.5, fs44);
    audio.clear (juce::roundToInt (0.3 * fs44), audio.getNumSamples() - juce::roundToInt (0.3 * fs44));

    // From silence, a full-scale band trips -6 dB about 28 ms after it starts.
    {
        PreparedChain chain (fs44, 2);
        auto before = segment (audio, 0.0, 0.024);
        run (chain, before, palmMute (-6.0f, range));
        EXPECT_EQ (chain.published(), 0.0f);

        auto after = segment (audio, 0.024, 0.031);
        run (chain, after, palmMute (-6.0f, range));
        EXPECT_GT (chain.published(), 0.0f);
    }

    // When the band stops, the envelope falls below -20 dB after about 50 ms,
    // and only then the meter starts to fall from the full range.
    {
        PreparedChain chain (fs44, 2);
        auto held = segment (audio, 0.0, 0.345);
        run (chain, held, palmMute (-20.0f, range));
        EXPECT_GE (chain.published(), 0.999f * range);

        auto released = segment (audio, 0.345, 0.356);
        run (chain, released, palmMute (-20.0f, range));
        EXPECT_LT (chain.published(), 0.98f * range);
    }
}

TEST (FilterChainPalmMute, MeterRisesInThreeAndFallsInSeventyMilliseconds)
{
    PreparedChain chain (fs44, 2);
    const float range = 6.0f;
    const auto play = [&] (double seconds, float thresholdDb)
    {
        auto audio = tones ({ { palmBandCentre, 0.5 } }, seconds, fs44);
        run (chain, audio, palmMute (thresholdDb, range), nullptr, audio.getNumSamples());
        return chain.published() / range;
    };

    // Settle the envelope above -60 dB without reducing, then trip it. The
    // 4 ms gain glide feeds the 3 ms meter rise; 10 ms later that is 0.78.
    play (0.3, 0.0f);
    EXPECT_NEAR (play (0.010, -60.0f), 0.779, 0.02);
    EXPECT_NEAR (play (0.3, -60.0f), 1.0, 0.001);

    // Released, the meter decays by the 70 ms fall: 0.39 after 70 ms. What
    // is left below 0.001 dB reads as exactly 0.
    EXPECT_NEAR (play (0.070, 0.0f), 0.390, 0.02);
    EXPECT_EQ (play (1.0, 0.0f), 0.0f);
}

TEST (FilterChainPalmMute, SwitchedOffPublishesZero)
{
    PreparedChain chain (fs44, 2);
    auto low = tones ({ { palmBandCentre, 0.5 } }, 0.3, fs44);
    run (chain, low, palmMute (-60.0f, 6.0f));
    ASSERT_GT (chain.published(), 5.0f);

    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    processFilterChain (chain, block, parameterDefaults(), nullptr);

    EXPECT_EQ (chain.published(), 0.0f);
}

TEST (FilterChainPalmMute, ListensToTheDetectorWhenItCoversTheBlock)
{
    // Each channel listens to its own detector channel: a loud one trips
    // that channel alone.
    struct Case { const char* name; int detectorChannels, detectorSamples; bool loudLeft, loudRight, leftReduced, rightReduced; };
    const Case cases[] = {
        { "full detector", 2, 512, true, true, true, true },
        { "loud on the left only", 2, 512, true, false, true, false },
        { "loud on the right only", 2, 512, false, true, false, true },
        { "one detector channel", 1, 512, true, false, true, false },
        { "detector too short", 2, 511, true, true, false, false },
    };

    for (const auto& c : cases)
    {
        PreparedChain chain (fs44, 2);
        const auto settings = palmMute (-60.0f, 12.0f);
        const auto loud = tones ({ { palmBandCentre, 0.5 } }, 0.5, fs44);
        auto quiet = tones ({ { palmBandCentre, 0.0005 } }, 0.5, fs44);

        // The block alone is below the threshold; only the detector can trip it.
        for (int start = 0; start + 512 <= quiet.getNumSamples(); start += 512)
        {
            juce::AudioBuffer<float> block (quiet.getArrayOfWritePointers(), 2, start, 512);
            juce::AudioBuffer<float> detector (c.detectorChannels, c.detectorSamples);

            for (int ch = 0; ch < c.detectorChannels; ++ch)
                detector.copyFrom (ch, 0, (ch == 0 ? c.loudLeft : c.loudRight) ? loud : quiet, ch, start, c.detectorSamples);

            processFilterChain (chain, block, settings, &detector);
        }

        const auto reducedBy = [&] (int ch) { return -toDb (toneAmplitude (quiet, ch, palmBandCentre, fs44) / 0.0005); };
        EXPECT_GT (reducedBy (0), c.leftReduced ? 9.0 : -0.01) << c.name;
        EXPECT_LT (reducedBy (0), c.leftReduced ? 12.01 : 0.01) << c.name;
        EXPECT_GT (reducedBy (1), c.rightReduced ? 9.0 : -0.01) << c.name;
        EXPECT_LT (reducedBy (1), c.rightReduced ? 12.01 : 0.01) << c.name;
    }
}

//==============================================================================
TEST (FilterChainStereo, MonoMakerMakesTheLowsMono)
{
    PreparedChain chain (fs44, 2);
    auto settings = parameterDefaults();
    settings.monoMaker = 400.0f;

    // Left only: mid and side each carry half of it. Both tones fill the
    // 30 Hz reading window with whole periods, so neither leaks into it.
    auto audio = tones ({ { 30.0, 0.5 }, { 4410.0, 0.5 } }, 1.0, fs44);
    audio.clear (1, 0, audio.getNumSamples());
    run (chain, audio, settings);

    juce::AudioBuffer<float> midSide (2, audio.getNumSamples());
    midSide.copyFrom (0, 0, audio.getReadPointer (0), audio.getNumSamples(), 0.5f);
    midSide.addFrom (0, 0, audio, 1, 0, audio.getNumSamples(), 0.5f);
    midSide.copyFrom (1, 0, audio.getReadPointer (0), audio.getNumSamples(), 0.5f);
    midSide.addFrom (1, 0, audio, 1, 0, audio.getNumSamples(), -0.5f);

    // The mid passes whole; the side is gone below the frequency and kept
    // well above it.
    EXPECT_NEAR (toneAmplitude (midSide, 0, 30.0, fs44), 0.25, 1e-4);
    EXPECT_NEAR (toneAmplitude (midSide, 0, 4410.0, fs44), 0.25, 1e-4);
    EXPECT_LT (toneAmplitude (midSide, 1, 30.0, fs44), 1e-4);
    EXPECT_NEAR (toneAmplitude (midSide, 1, 4410.0, fs44), 0.25, 0.001);
}

TEST (FilterChainStereo, MonoMakerHighPassesTheSideAlikeForBothChannels)
{
    // An impulse on one channel is half mid, half side: the mid passes
    // untouched, the side through a fourth-order Butterworth high-pass at the
    // setting. One on the other channel is the same with the side inverted,
    // so it must come out as the mirror image, to the bit.
    const double f0 = 120.0;
    auto settings = parameterDefaults();
    settings.monoMaker = (float) f0;

    const auto impulseOn = [&] (int channel)
    {
        PreparedChain chain (fs44, 2);
        juce::AudioBuffer<float> audio (2, (int) fs44);
        audio.clear();
        audio.setSample (channel, 0, 1.0f);
        run (chain, audio, settings);
        return audio;
    };

    const auto left = impulseOn (0);
    const auto right = impulseOn (1);
    const int n = left.getNumSamples();

    EXPECT_EQ (std::memcmp (left.getReadPointer (0), right.getReadPointer (1), sizeof (float) * (size_t) n), 0);
    EXPECT_EQ (std::memcmp (left.getReadPointer (1), right.getReadPointer (0), sizeof (float) * (size_t) n), 0);

    std::vector<float> mid ((size_t) n), side ((size_t) n);

    for (int i = 0; i < n; ++i)
    {
        mid[(size_t) i] = left.getSample (0, i) + left.getSample (1, i);
        side[(size_t) i] = left.getSample (0, i) - left.getSample (1, i);
    }

    for (const double f : { 30.0, 60.0, f0, 240.0, 2000.0 })
    {
        const auto highPass = sectionAt (true, f0, 0.5411961001, f, fs44) * sectionAt (true, f0, 1.3065629649, f, fs44);
        EXPECT_LT (std::abs (spectrumAt (side.data(), n, f, fs44) / highPass - 1.0), 1.0e-3) << f << " Hz";
        EXPECT_LT (std::abs (spectrumAt (mid.data(), n, f, fs44) - 1.0), 1.0e-5) << f << " Hz";
    }
}

TEST (FilterChainStereo, MonoMakerAt400HzAndAboveBehaveAlike)
{
    const auto input = noise (2, 8000);
    auto at400 = input;
    auto above = input;
    auto settings = parameterDefaults();

    settings.monoMaker = 400.0f;
    PreparedChain chainAt400 (fs44, 2);
    run (chainAt400, at400, settings);

    settings.monoMaker = 1000.0f;
    PreparedChain chainAbove (fs44, 2);
    run (chainAbove, above, settings);

    EXPECT_TRUE (bitIdentical (at400, above, 0));
    EXPECT_TRUE (bitIdentical (at400, above, 1));
}

TEST (FilterChainStereo, MonoMakerKeepsItsDesignForMovesUpTo10mHz)
{
    // Moves that a float holds exactly: 1/128 Hz and 1/64 Hz.
    struct Case { float second; bool sameAsFirst; };
    const Case cases[] = { { 100.0078125f, true }, { 99.9921875f, true }, { 100.015625f, false }, { 99.984375f, false } };
    const auto start = noise (2, 4096, 1);
    const auto input = noise (2, 4096, 2);

    const auto playAfter100 = [&] (float second)
    {
        PreparedChain chain (fs44, 2);
        auto settings = parameterDefaults();
        settings.monoMaker = 100.0f;
        auto first = start;
        run (chain, first, settings);

        settings.monoMaker = second;
        auto audio = input;
        run (chain, audio, settings);
        return audio;
    };

    const auto unmoved = playAfter100 (100.0f);

    for (const auto& c : cases)
    {
        const auto moved = playAfter100 (c.second);
        EXPECT_EQ (bitIdentical (moved, unmoved, 0), c.sameAsFirst) << c.second;
    }
}

TEST (FilterChainStereo, WidthBlendsTheChannels)
{
    struct Case { float width; float own, other; };
    const Case cases[] = { { 0.0f, 0.5f, 0.5f }, { -20.0f, 0.5f, 0.5f }, { 50.0f, 0.75f, 0.25f } };

    for (const auto& c : cases)
    {
        PreparedChain chain (fs44, 2);
        auto settings = parameterDefaults();
        settings.width = c.width;
        const auto input = noise (2, 1000);
        auto audio = input;

        run (chain, audio, settings);

        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const float l = input.getSample (0, i), r = input.getSample (1, i);
            ASSERT_FLOAT_EQ (audio.getSample (0, i), c.own * l + c.other * r) << c.width << ", " << i;
            ASSERT_FLOAT_EQ (audio.getSample (1, i), c.own * r + c.other * l) << c.width << ", " << i;
        }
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
    ASSERT_FALSE (bitIdentical (reference, input, 0));

    struct Case { const char* name; int preparedChannels, blockChannels; };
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
            run (referenceChain, reference, settings, nullptr, 1);

            for (const int blockSize : { 37, 255, 256, 257, 700, 4410 })
            {
                PreparedChain chain (fs44, channels);
                auto audio = firstChannels (channels);
                run (chain, audio, settings, nullptr, blockSize);

                for (int ch = 0; ch < channels; ++ch)
                    EXPECT_TRUE (bitIdentical (audio, reference, ch))
                        << name << ", " << channels << " channels, blocks of " << blockSize << ", channel " << ch;

                EXPECT_EQ (chain.published(), referenceChain.published()) << name << ", blocks of " << blockSize;
            }
        }
    }
}

TEST (FilterChainChannels, EachChannelOfAStereoBlockSoundsAsItWouldAlone)
{
    // With the stereo tools off, the channels of a stereo block share nothing.
    auto settings = everyStageOn();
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

    PreparedChain used (48000.0, 2);
    auto earlier = input;
    run (used, earlier, settings);
    ASSERT_GT (used.published(), 0.0f);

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
    run (paused, between, parameterDefaults());
    auto audio = later;
    run (paused, audio, on);

    EXPECT_TRUE (bitIdentical (audio, expected, 0));
    EXPECT_TRUE (bitIdentical (audio, expected, 1));
}

TEST (FilterChainLifecycle, NaNSettingNeitherBreaksNorPoisonsTheChain)
{
    using Field = float ChainSettings::*;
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

        EXPECT_TRUE (allFinite (head)) << name;
        EXPECT_TRUE (std::isfinite (chain.published())) << name;

        run (chain, tail, settings);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = audio.getNumSamples() - 2048; i < audio.getNumSamples(); ++i)
                ASSERT_NEAR (audio.getSample (ch, i), expected.getSample (ch, i), 1e-5) << name << ", channel " << ch;
    }
}
