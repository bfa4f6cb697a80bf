#include "engine/ConvolverBank.h"

namespace hollvane
{

namespace
{
    juce::dsp::Convolution::NonUniform headOf() noexcept { return { engineHeadSize }; }
}

ConvolverBank::ConvolverBank (juce::dsp::ConvolutionMessageQueue& loader, int slotNumberIn)
    : slotNumber (slotNumberIn),
      variantConvolvers { { juce::dsp::Convolution (headOf(), loader), juce::dsp::Convolution (headOf(), loader),
                            juce::dsp::Convolution (headOf(), loader), juce::dsp::Convolution (headOf(), loader),
                            juce::dsp::Convolution (headOf(), loader), juce::dsp::Convolution (headOf(), loader) } }
{
    static_assert (numIrVariants == 6, "one engine per variant");
}

void ConvolverBank::prepareEngines (const juce::dsp::ProcessSpec& spec)
{
    const int maxBlock = std::max (1, (int) spec.maximumBlockSize);
    juce::AudioBuffer<float> silence ((int) std::max (1u, spec.numChannels), maxBlock);

    for (int v = 0; v < numIrVariants; ++v)
    {
        auto& engine = variantConvolvers[(size_t) v];
        engine.prepare (spec);
        feedSilence (engine, tailPhaseOffset (slotNumber, static_cast<IrVariant> (v), maxBlock), silence);
    }
}

void feedSilence (juce::dsp::Convolution& engine, int numSamples, juce::AudioBuffer<float>& scratch)
{
    for (int left = numSamples; left > 0;)
    {
        const int n = std::min (left, scratch.getNumSamples());
        scratch.clear();
        juce::dsp::AudioBlock<float> block (scratch.getArrayOfWritePointers(), (size_t) scratch.getNumChannels(), (size_t) n);
        engine.process (juce::dsp::ProcessContextReplacing<float> (block));
        left -= n;
    }
}

int tailPhaseOffset (int slotNumber, IrVariant variant, int maxBlockSize, int headSize) noexcept
{
    // JUCE's head runs in blocks of the next power of two of the host's
    // largest block; the tail's work falls due once every head.
    const int headBlock = juce::nextPowerOfTwo (std::max (1, maxBlockSize));
    const int phases = headSize / headBlock;

    if (phases <= 1)
        return 0; // the tail works in every block anyway

    // Aligned, Neutral, Body, Soul: Body's two sides and Soul's two sides
    // seldom play at once, so each pair shares a phase.
    constexpr std::array<int, numIrVariants> groupOf { 0, 1, 2, 2, 3, 3 };
    constexpr int groupsPerSlot = 4;
    const int spread = groupOf[(size_t) variantIndex (variant)] * 2 + (slotNumber == 0 ? 0 : 1); // the slots interleaved
    const int phase = phases >= 2 * groupsPerSlot ? spread * (phases / (2 * groupsPerSlot)) : spread % phases;
    return phase * headBlock;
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
