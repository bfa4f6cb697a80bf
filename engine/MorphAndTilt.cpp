/*
 * Computes the six IR variants' mix weights for Refine, Body and Soul. It also computes the gain
 * that lifts the mix back to the Aligned IR's energy, using the Gram matrix, and the coefficient
 * and band gains of the one-pole tilt.
 */
#include "engine/MorphAndTilt.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace hollvane
{

std::array<double, numIrVariants> morphWeights (float r, float b, float s) noexcept
{
    const double rd = r;
    const double absB = std::abs ((double) b);
    const double absS = std::abs ((double) s);

    // The weights always sum to 1. For example r 0.5, b -0.4, s 0.2 gives 0.5, 0.2, 0.2, 0, 0,
    // 0.1.
    return { 1.0 - rd,
             rd * (1.0 - absB - absS),
             b < 0.0f ? rd * absB : 0.0,
             b >= 0.0f ? rd * absB : 0.0,
             s < 0.0f ? rd * absS : 0.0,
             s >= 0.0f ? rd * absS : 0.0 };
}

float morphGain (const GramMatrix& gram, float r, float b, float s) noexcept
{
    // gram[0] is the energy at r 0, where only Aligned plays. A mix with a quarter of it gives a =
    // 2, which is 6.02 dB and is held to 6.
    const double loaded = gram[0];

    if (loaded <= 1.0e-30)
        return 1.0f;

    const auto w = morphWeights (r, b, s);
    double energy = 0.0;

    for (size_t i = 0; i < (size_t) numIrVariants; ++i)
        for (size_t j = 0; j < (size_t) numIrVariants; ++j)
            energy += w[i] * w[j] * gram[i * (size_t) numIrVariants + j];

    if (energy <= 1.0e-30)
        return 1.0f;

    const auto a = (float) std::sqrt (loaded / energy);

    if (a <= 0.0f)
        return 1.0f;

    float d = std::max (20.0f * std::log10 (a), -120.0f);
    d = d < 0.0f ? 0.0f : std::min (d, 6.0f);
    return std::pow (10.0f, d / 20.0f);
}

float tiltCoefficient (double sampleRate) noexcept
{
    // exp(-2π·500/fs) with the rate floored at 8 kHz. At 48 kHz this is about 0.9366.
    return std::exp (-3141.5928f / (float) std::max (sampleRate, 8000.0));
}

TiltGains TiltGains::forTilt (float tiltDb) noexcept
{
    // Written negated so that a NaN tilt also returns the inactive default.
    if (! (std::abs (tiltDb) > 1.0e-6f))
        return {};

    return { juce::Decibels::decibelsToGain (-tiltDb), juce::Decibels::decibelsToGain (tiltDb), true };
}

} // namespace hollvane
