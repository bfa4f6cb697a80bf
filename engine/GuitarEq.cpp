/*
 * Designs and runs the guitar EQ for each channel. design fills each prepared channel's
 * first-order section and then its seventeen biquads by walking one iterator through the high-pass
 * Qs, the peak table and the low-pass Qs, in that order, so the table order is the processing
 * order. process checks the nine watched settings on every block and redesigns before filtering.
 * prepare forgets those inputs so that the next process always designs, and design reads the rate
 * and channel count that prepare left.
 */
#include "engine/GuitarEq.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace hollvane
{

namespace
{
    using SettingsField = float ChainSettings::*;

    // Each Q gives one biquad at the setting's corner. With the first-order section, the two
    // high-pass biquads form the high-pass; the three low-pass biquads form the low-pass.
    constexpr double highPassQ[EqChannel::numHighPass] { 0.6180339887, 1.6180339887 };
    constexpr double lowPassQ[EqChannel::numLowPass] { 0.5176380902, 0.7071067812, 1.931851653 };

    /** One peak of the EQ: a user band takes its gain from the settings, a
        fixed band (gain == nullptr) from fixedGainDb. */
    struct Peak
    {
        double frequency, q;
        SettingsField gain;
        double fixedGainDb;
    };

    // The peaks are listed in processing order, not by frequency. Two fixed bands share 163.88 Hz
    // with different Qs and gains, and a fixed band at 0 dB still takes a section.
    constexpr std::array<Peak, EqChannel::numPeaks> peaks { {
        { 150.0,   1.0,   &ChainSettings::guitarEq150,      0.0 },
        { 250.0,   1.0,   &ChainSettings::guitarEq250,      0.0 },
        { 3939.77, 7.891, &ChainSettings::guitarEqPresence, 0.0 },
        { 2251.99, 4.056, &ChainSettings::guitarEqMid,      0.0 },
        { 800.0,   1.0,   &ChainSettings::guitarEq800,      0.0 },
        { 6000.0,  1.0,   &ChainSettings::guitarEq6k,       0.0 },
        { 528.22,  0.666, nullptr,                          0.2087 },
        { 163.88,  1.461, nullptr,                          0.0 },
        { 4796.65, 3.585, nullptr,                          0.0 },
        { 163.88,  1.023, nullptr,                          -0.313 },
        { 533.72,  0.916, nullptr,                          -0.1043 },
        { 403.55,  1.916, &ChainSettings::guitarEqLowMid,   0.0 },
    } };

    /** +2 dB overall, to make up for what the fixed bands and the steep
        filters take away. */
    constexpr float outputGain = 1.2589254f;
} // namespace

void GuitarEq::prepare (double newSampleRate, int newNumChannels) noexcept
{
    sampleRate = newSampleRate;
    numChannels = newNumChannels;
    inputs.forget();
    reset();
}

void GuitarEq::reset() noexcept
{
    for (auto& eq : channelSections)
    {
        eq.firstOrder.resetState();

        for (auto& section : eq.sections)
            section.resetState();
    }
}

void GuitarEq::design (const ChainSettings& settings) noexcept
{
    const double fs = sampleRate;
    const double hp = settings.guitarEqHp;
    const double lp = settings.guitarEqLp;

    // Channels from numChannels up keep whatever coefficients they already had.
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& eq = channelSections[(size_t) ch];
        eq.firstOrder.setCoefficients (designOnePole (fs, hp));

        auto section = eq.sections.begin();

        for (const double q : highPassQ)
            (section++)->setCoefficients (designHighPass (fs, hp, q));

        for (const auto& peak : peaks)
        {
            // A user band reads its gain through the member pointer. For example, guitarEq800 at
            // -3 gives a -3 dB peak at 800 Hz with a Q of 1.
            const double gainDb = peak.gain != nullptr ? static_cast<double> (settings.*peak.gain) : peak.fixedGainDb;
            (section++)->setCoefficients (designPeak (fs, peak.frequency, peak.q, gainDb));
        }

        for (const double q : lowPassQ)
            (section++)->setCoefficients (designLowPass (fs, lp, q));
    }
}

void GuitarEq::process (const ChainSettings& settings, ChannelPointers data, int channels, int n) noexcept
{
    if (inputs.needsDesign (settings))
        design (settings);

    runSection (data, channels, n, [this] (int ch) -> auto& { return channelSections[(size_t) ch].firstOrder; });
    // The section count comes from channel 0, since every channel's array has the same size.
    runCascade (data, channels, n, channelSections[0].sections.size(),
                [this] (int ch, size_t k) -> auto& { return channelSections[(size_t) ch].sections[k]; });

    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::multiply (data[(size_t) ch], outputGain, n);
}

} // namespace hollvane
