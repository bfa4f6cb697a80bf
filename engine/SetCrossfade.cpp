/*
 * Blends the outgoing IR set's output into the incoming set's, in place. prepare sizes scratch per
 * channel, start sets a shared gain to fall from 1 to 0, outgoing hands out the scratch for the
 * caller to fill, and mix weights each sample by that gain.
 */
#include "engine/SetCrossfade.h"

namespace hollvane
{

namespace
{
    constexpr double fadeSeconds = 0.05; // as JUCE's engine fades to a new IR
} // namespace

void SetCrossfade::prepare (double sampleRate, int maxBlockSize, int numChannels)
{
    fade.reset (sampleRate, fadeSeconds);
    running = false;
    // count in mix must not exceed maxBlockSize, since gains and each channel's scratch hold only
    // that many samples.
    gains.assign ((size_t) maxBlockSize, 0.0f);

    for (size_t c = 0; c < outgoingOutput.size(); ++c)
        outgoingOutput[c].assign (c < (size_t) numChannels ? (size_t) maxBlockSize : 0, 0.0f);
}

void SetCrossfade::start() noexcept
{
    running = true;
    fade.setCurrentAndTargetValue (1.0f);
    fade.setTargetValue (0.0f);
}

std::array<float*, maxConvolverChannels> SetCrossfade::outgoing (int numChannels) noexcept
{
    std::array<float*, maxConvolverChannels> channels {};

    for (int c = 0; c < numChannels; ++c)
        channels[(size_t) c] = outgoingOutput[(size_t) c].data();

    return channels;
}

void SetCrossfade::mix (float* const* incoming, int numChannels, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        gains[(size_t) i] = fade.getNextValue();

    for (int c = 0; c < numChannels; ++c)
    {
        float* o = incoming[c];
        const float* p = outgoingOutput[(size_t) c].data();

        for (int i = 0; i < count; ++i)
            o[i] = o[i] * (1.0f - gains[(size_t) i]) + p[i] * gains[(size_t) i];
    }
}

} // namespace hollvane
