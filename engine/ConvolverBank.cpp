#include "engine/ConvolverBank.h"

namespace hollvane
{

namespace
{
    juce::dsp::Convolution::NonUniform headOf() noexcept { return { engineHeadSize }; }
}

ConvolverBank::ConvolverBank (juce::dsp::ConvolutionMessageQueue& loader)
    : variantConvolvers { { juce::dsp::Convolution (headOf(), loader), juce::dsp::Convolution (headOf(), loader),
                            juce::dsp::Convolution (headOf(), loader), juce::dsp::Convolution (headOf(), loader),
                            juce::dsp::Convolution (headOf(), loader), juce::dsp::Convolution (headOf(), loader) } }
{
    static_assert (numIrVariants == 6, "one engine per variant");
}

void ConvolverBank::prepareEngines (const juce::dsp::ProcessSpec& spec)
{
    for (auto& engine : variantConvolvers)
        engine.prepare (spec);
}

void sizeWorkBuffers (SlotWorkBuffers& work, int numChannels, int numSamples)
{
    for (auto& buffer : work.buffers)
        buffer.setSize (numChannels, numSamples, false, false, true);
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
