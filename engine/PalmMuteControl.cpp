/*
 * Runs a two-band palm-mute cut per channel. The detector input goes through a 65 Hz high-pass and
 * a 286 Hz low-pass. Its rectified envelope, compared with the threshold, picks a target cut, and
 * a smoothed dB gain moves toward it. A band-passed copy of the signal, scaled by g - 1, is then
 * added back to the block. Envelope, gain, meter and filter states persist across blocks in
 * channelSections, so prepare must run before process.
 */
#include "engine/PalmMuteControl.h"

#include <algorithm>
#include <cmath>

namespace hollvane
{

namespace
{
    // 1/√2, a Butterworth response for both split filters.
    constexpr double splitQ = 0.70710678;
    constexpr double lowEdge = 65.06;
    constexpr double highEdge = 286.27;
} // namespace

PalmMuteControl::Timing PalmMuteControl::Timing::at (double sampleRate) noexcept
{
    const auto fs = static_cast<float> (sampleRate);
    // Each coefficient is exp(-1/(τ·fs)), a one-pole of time constant τ: envelope rise 16 ms and
    // fall 25 ms, gain 4 ms, meter rise 3 ms and fall 70 ms.
    return { std::exp (-1.0f / (0.016f * fs)), std::exp (-1.0f / (0.025f * fs)), std::exp (-1.0f / (0.004f * fs)),
             std::exp (-1.0f / (0.003f * fs)), std::exp (-1.0f / (0.07f * fs)) };
}

void PalmMuteControl::prepare (double newSampleRate, int numChannels) noexcept
{
    sampleRate = newSampleRate;
    timing = Timing::at (sampleRate);
    // States are cleared before the new coefficients go in, so no state from the old rate rings
    // through them.
    reset();

    const auto highPass = designHighPass (sampleRate, lowEdge, splitQ);
    const auto lowPass = designLowPass (sampleRate, highEdge, splitQ);

    // Detector and signal share one design, so the band that is cut is the band that was detected.
    // Channels at or beyond numChannels keep their earlier coefficients.
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& p = channelSections[(size_t) ch];
        p.detectorHighPass.setCoefficients (highPass);
        p.signalHighPass.setCoefficients (highPass);
        p.detectorLowPass.setCoefficients (lowPass);
        p.signalLowPass.setCoefficients (lowPass);
    }
}

void PalmMuteControl::reset() noexcept
{
    for (auto& p : channelSections)
    {
        for (auto* section : { &p.detectorHighPass, &p.detectorLowPass, &p.signalHighPass, &p.signalLowPass })
            section->resetState();

        p.envelope = p.gainDb = p.meterDb = 0.0f;
    }
}

void PalmMuteControl::switchOff() noexcept
{
    for (auto& p : channelSections)
        p.meterDb = 0.0f;
}

float PalmMuteControl::process (const ChainSettings& settings, ChannelPointers data, int channels, int n,
                                const juce::AudioBuffer<float>* detector) noexcept
{
    const float thresholdDb = clampOrLowest (settings.palmMuteThreshold, -60.0f, 0.0f);
    // -60 dB gives 0.001 and 0 dB gives 1. Level is capped at 1 below, so a 0 dB threshold never
    // triggers.
    const float thresholdGain = std::pow (10.0f, thresholdDb / 20.0f);
    const float range = clampOrLowest (settings.palmMuteRange, 0.0f, 12.0f);
    // A threshold gain at or below 1e-9 turns the cut off entirely.
    const float triggeredRange = thresholdGain > 1e-9f ? range : 0.0f;

    const auto [rise, fall, gainCoef, meterRise, meterFall] = timing;

    ConstChannelPointers source {};

    for (int ch = 0; ch < channels; ++ch)
    {
        // A detector channel is used only if it exists and covers all n samples; otherwise the
        // channel listens to itself.
        const bool useDetector = detector != nullptr
                              && detector->getNumChannels() > ch
                              && detector->getNumSamples() >= n;
        source[(size_t) ch] = useDetector ? detector->getReadPointer (ch) : data[(size_t) ch];
    }

    const auto detectorSplit = [this] (int ch, size_t k) -> Biquad&
    {
        auto& p = channelSections[(size_t) ch];
        // Section 0 is the high-pass and section 1 the low-pass; together they make the band-pass.
        return k == 0 ? p.detectorHighPass : p.detectorLowPass;
    };

    const auto signalSplit = [this] (int ch, size_t k) -> Biquad&
    {
        auto& p = channelSections[(size_t) ch];
        return k == 0 ? p.signalHighPass : p.signalLowPass;
    };

    // The two band splits run section by section over a chunk (copies of
    // the detector's input and of the signal); the envelope, the gain and
    // the meter then follow sample by sample.
    forEachChunk (std::array { source, readOnly (data) }, channels, n, [&] (int start, int length, auto& copies)
    {
        // Both are per-chunk copies, so filtering them leaves data untouched until the add below.
        const auto& [detected, band] = copies;
        runCascade (detected, channels, length, 2, detectorSplit);
        runCascade (band, channels, length, 2, signalSplit);

        for (int ch = 0; ch < channels; ++ch)
        {
            const auto c = (size_t) ch;
            auto& p = channelSections[c];
            float* const out = data[c] + start;
            float envelope = p.envelope;
            float gainDb = p.gainDb;
            float meterDb = p.meterDb;

            for (int i = 0; i < length; ++i)
            {
                const float e = std::abs (detected[c][i]);
                // Rise is used while the level climbs, fall while it drops.
                envelope = e + (envelope - e) * (e > envelope ? rise : fall);

                // A switch, not a ratio: above the threshold the band goes
                // down by the whole range.
                const float level = std::min (1.0f, envelope);
                const float target = level > thresholdGain ? triggeredRange : 0.0f;
                // Smooths gainDb toward -target. With target 3 from 0, the first step gives 3·coef
                // - 3, and it settles at -3 dB.
                gainDb = (gainDb + target) * gainCoef - target;

                const float meter = std::max (-gainDb, 0.0f);
                meterDb = meter + (meterDb - meter) * (meter > meterDb ? meterRise : meterFall);

                const float g = juce::Decibels::decibelsToGain (gainDb);
                // Removes (1 - g) of the band. At -3 dB, g is 0.708, which takes about 29% of the
                // band out.
                out[i] = out[i] + (g - 1.0f) * band[c][i];
            }

            p.envelope = envelope;
            p.gainDb = gainDb;
            p.meterDb = meterDb;
        }
    });

    float reduction = 0.0f;

    for (int ch = 0; ch < channels; ++ch)
        reduction = std::max (reduction, channelSections[(size_t) ch].meterDb);

    // The meter's fall only approaches 0, so tiny leftovers read as 0.
    return reduction < 0.001f ? 0.0f : reduction;
}

} // namespace hollvane
