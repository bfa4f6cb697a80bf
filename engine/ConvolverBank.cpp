#include "engine/ConvolverBank.h"

namespace hollvane
{

void sizeWorkBuffers (SlotWorkBuffers& work, int numChannels, int numSamples)
{
    for (auto& buffer : work.buffers)
        buffer.setSize (numChannels, numSamples, false, false, true);

    work.sum.setSize (numChannels, numSamples, false, false, true);
}

float snapBlend (float x) noexcept
{
    x = juce::jlimit (0.0f, 1.0f, x);

    if (x <= 0.005f)
        return 0.0f;

    if (x >= 0.995f)
        return 1.0f;

    return x;
}

} // namespace hollvane
