#pragma once

#include "engine/ConvolverBank.h"

#include <array>
#include <cmath>

namespace hollvane
{

/** The weights of the six variant outputs, in IrVariant order, that the
    Refine morph mixes for Refine r (0..1), Body b and Soul s (-1..1). */
std::array<double, numIrVariants> morphWeights (float r, float b, float s) noexcept;

/** The morph's loudness compensation, 1..1.9953: raises the morphed IR to
    the loudness of the loaded one by at most 6 dB when it came out quieter,
    never lowers it. 1 while the Gram matrix is empty. */
float morphGain (const GramMatrix& gram, float r, float b, float s) noexcept;

/** The one-pole coefficient of the tilt's 500 Hz split at a sample rate. */
float tiltCoefficient (double sampleRate) noexcept;

/** A tilt of T dB: the band below 500 Hz goes down by T dB and the band above
    it up by T dB. The gains are worked out once per value, not per sample. */
struct TiltGains
{
    float low = 1.0f;
    float high = 1.0f;
    bool active = false;

    static TiltGains forTilt (float tiltDb) noexcept;

    /** One sample through the tilt; state is the channel's low-band state. */
    float process (float x, float& state, float coefficient) const noexcept
    {
        state = x + coefficient * (state - x);
        return active ? state * low + (x - state) * high : x;
    }
};

} // namespace hollvane
