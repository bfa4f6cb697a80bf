#include "engine/HarshControl.h"

#include "engine/DspMath.h"

#include <algorithm>

namespace hollvane
{

namespace
{
    /** +15 dB, so that the part the harsh cut removes is loud enough to judge
        on its own. */
    constexpr float deltaGain = 5.623413f;
} // namespace

void HarshControl::prepare (double newSampleRate, int newNumChannels) noexcept
{
    sampleRate = newSampleRate;
    numChannels = newNumChannels;
    inputs.forget();
    reset();
}

void HarshControl::reset() noexcept
{
    for (auto& h : channelSections)
        for (auto* section : { &h.cutHalf, &h.cutCentre, &h.cutDouble, &h.hfShelf,
                               &h.boostHalf, &h.boostCentre, &h.boostDouble })
            section->resetState();
}

void HarshControl::design (const ChainSettings& settings) noexcept
{
    const double fs = sampleRate;
    const double fc = settings.harshFrequency >= 2000.0f
                        ? std::min ({ static_cast<double> (settings.harshFrequency), 8000.0, 0.4 * fs })
                        : 2000.0;

    // 0 adds no side band, 1 the octave above, 2 the octave below as well;
    // values between fade the side bands in.
    const double d = clampOrLowest (static_cast<double> (settings.harshOctaves), 0.0, 2.0);
    const double e = std::clamp (2.0 * d, 0.0, 1.0);
    const double g = std::clamp (2.0 * (d - 1.0), 0.0, 1.0);
    const double reduction = clampOrLowest (static_cast<double> (settings.harshReduction), 0.0, 24.0);

    const double centreDb = -reduction;
    const double doubleDb = -reduction / 2.0 * smoothStep (e);
    const double halfDb = -reduction / 2.0 * smoothStep (g);
    const double hfCompDb = clampOrLowest (static_cast<double> (settings.harshHfComp), 0.0, 6.0);

    const auto cutHalf = designPeak (fs, fc / 2.0, 8.1, halfDb);
    const auto cutCentre = designPeak (fs, fc, 8.3, centreDb);
    const auto cutDouble = designPeak (fs, 2.0 * fc, 8.8, doubleDb);
    const auto shelf = designHighShelf (fs, 2000.0, 1.0, hfCompDb);
    const auto boostHalf = designPeak (fs, fc / 2.0, 8.1, -halfDb);
    const auto boostCentre = designPeak (fs, fc, 8.3, -centreDb);
    const auto boostDouble = designPeak (fs, 2.0 * fc, 8.8, -doubleDb);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& h = channelSections[(size_t) ch];
        h.cutHalf.setCoefficients (cutHalf);
        h.cutCentre.setCoefficients (cutCentre);
        h.cutDouble.setCoefficients (cutDouble);
        h.hfShelf.setCoefficients (shelf);
        h.boostHalf.setCoefficients (boostHalf);
        h.boostCentre.setCoefficients (boostCentre);
        h.boostDouble.setCoefficients (boostDouble);
    }
}

void HarshControl::process (const ChainSettings& settings, ChannelPointers data, int channels, int n) noexcept
{
    if (inputs.needsDesign (settings))
        design (settings);

    if (settings.harshDelta)
        run<true> (data, channels, n);
    else
        run<false> (data, channels, n);
}

template <bool delta>
void HarshControl::run (ChannelPointers data, int channels, int n) noexcept
{
    const auto cutPath = [this] (int ch, size_t k) -> Biquad&
    {
        auto& h = channelSections[(size_t) ch];
        const std::array<Biquad*, 4> sections { &h.cutHalf, &h.cutCentre, &h.cutDouble, &h.hfShelf };
        return *sections[k];
    };

    const auto boostPath = [this] (int ch, size_t k) -> Biquad&
    {
        auto& h = channelSections[(size_t) ch];
        const std::array<Biquad*, 3> sections { &h.boostHalf, &h.boostCentre, &h.boostDouble };
        return *sections[k];
    };

    // The cut runs on the block in place, the boost on a copy; the delta
    // also needs the input, which it subtracts.
    const auto input = readOnly (data);
    std::array<ConstChannelPointers, delta ? 2 : 1> sources {};
    sources.fill (input);

    forEachChunk (sources, channels, n, [&] (int start, int length, auto& copies)
    {
        const auto cut = offsetBy (data, channels, start);
        runCascade (cut, channels, length, 4, cutPath);

        // The boost path runs even when it is not heard, so that the delta
        // audition starts from settled states.
        runCascade (copies[0], channels, length, 3, boostPath);

        if constexpr (delta)
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < length; ++i)
                    cut[(size_t) ch][i] = (copies[0][(size_t) ch][i] - copies[1][(size_t) ch][i]) * deltaGain;
    });
}

} // namespace hollvane
