#pragma once

// Signals, settings and measurements shared by the filter chain's tests.

#include "engine/AudioPath.h"
#include "engine/FilterChain.h"
#include "engine/Parameters.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <numbers>
#include <vector>

namespace chain_test
{
    using namespace hollvane;

    /** The chain's settings while every parameter sits at its default. */
    inline ChainSettings parameterDefaults()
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
    inline void run (ChainState& chain,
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
    inline juce::AudioBuffer<float> segment (juce::AudioBuffer<float>& audio, double fromSeconds, double toSeconds)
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
    inline juce::AudioBuffer<float> tones (std::initializer_list<Tone> parts, double seconds, double fs, int channels = 2)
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

    inline juce::AudioBuffer<float> noise (int channels, int samples, int seed = 7)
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
    inline juce::AudioBuffer<float> stereoProgramme (double seconds)
    {
        auto audio = tones ({ { palmBandCentre, 0.3 }, { 2400.0, 0.2 } }, seconds, fs44);
        const auto hiss = noise (2, audio.getNumSamples());

        for (int ch = 0; ch < 2; ++ch)
            audio.addFrom (ch, 0, hiss, ch, 0, audio.getNumSamples(), 0.25f);

        return audio;
    }

    /** The DTFT of data[0..count) at frequency f. */
    inline std::complex<double> spectrumAt (const float* data, int count, double f, double fs)
    {
        std::complex<double> sum;
        const double w = 2.0 * std::numbers::pi * f / fs;

        for (int i = 0; i < count; ++i)
            sum += (double) data[i] * std::polar (1.0, -w * i);

        return sum;
    }

    /** Amplitude of the sine at f in the last quarter second of a channel,
        read over whole periods so the other tones do not leak in. */
    inline double toneAmplitude (const juce::AudioBuffer<float>& audio, int channel, double f, double fs)
    {
        const auto count = (int) std::lround (std::round (0.25 * f) * fs / f);
        const float* tail = audio.getReadPointer (channel) + audio.getNumSamples() - count;
        return 2.0 * std::abs (spectrumAt (tail, count, f, fs)) / count;
    }

    inline double toDb (double gain) { return 20.0 * std::log10 (gain); }

    /** A cookbook second-order section at f, worked out independently of its
        coefficients: the cookbook designs by the bilinear transform prewarped
        at the section's own frequency f0, so the section does at f what the
        analog prototype does at s = j tan (pi f / fs) / tan (pi f0 / fs). */
    inline std::complex<double> sectionAt (bool highPass, double f0, double q, double f, double fs)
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

    inline bool bitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
    {
        return std::memcmp (a.getReadPointer (channel), b.getReadPointer (channel), sizeof (float) * (size_t) a.getNumSamples()) == 0;
    }

    inline ChainSettings flatEq()
    {
        auto s = parameterDefaults();
        s.guitarEqOn = true;
        s.guitarEqHp = 40.0f;
        s.guitarEqLp = 16000.0f;
        s.guitarEq150 = s.guitarEq250 = s.guitarEqLowMid = s.guitarEq800 = 0.0f;
        s.guitarEqMid = s.guitarEqPresence = s.guitarEq6k = 0.0f;
        return s;
    }

    inline ChainSettings harsh (float frequency, float reduction, float octaves, float hfComp)
    {
        auto s = parameterDefaults();
        s.harshOn = true;
        s.harshFrequency = frequency;
        s.harshReduction = reduction;
        s.harshOctaves = octaves;
        s.harshHfComp = hfComp;
        return s;
    }

    inline ChainSettings palmMute (float thresholdDb, float rangeDb)
    {
        auto s = parameterDefaults();
        s.palmMuteOn = true;
        s.palmMuteThreshold = thresholdDb;
        s.palmMuteRange = rangeDb;
        return s;
    }

    /** Every stage doing something audible. */
    inline ChainSettings everyStageOn()
    {
        auto s = parameterDefaults();
        s.guitarEqOn = s.harshOn = s.palmMuteOn = true;
        s.palmMuteThreshold = -40.0f;
        s.palmMuteRange = 6.0f;
        s.monoMaker = 120.0f;
        s.width = 50.0f;
        return s;
    }
} // namespace chain_test
