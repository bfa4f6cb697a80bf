// A slot's IR sets: the variant IRs at the processing rate, cut into the
// partition spectra that the slot convolver multiplies with its input.

#include "engine/SlotIrSet.h"

#include "engine/DspMath.h"
#include "engine/WorkerPool.h"

#include <juce_dsp/juce_dsp.h>

namespace hollvane
{

namespace
{
    // Sets maxIrLength in layoutFor as ceil(2 × rate) + 1 samples; at 48000 Hz that is 96001.
    constexpr double longestIrSeconds = 2.0;

    // Rounds up for positive a and b: ceilDiv (5000, 1024) is 5.
    int ceilDiv (int a, int b) noexcept { return (a + b - 1) / b; }
} // namespace

// JUCE's real forward transform, with only non-negative frequencies, leaves re, im pairs; here the
// reals go to split[0, bins) and the imaginaries to split[bins, 2 × bins).
void splitBins (const float* interleaved, float* split, int bins) noexcept
{
    for (int k = 0; k < bins; ++k)
    {
        split[k] = interleaved[2 * k];
        split[bins + k] = interleaved[2 * k + 1];
    }
}

void interleaveBins (const float* split, float* interleaved, int bins) noexcept
{
    for (int k = 0; k < bins; ++k)
    {
        interleaved[2 * k] = split[k];
        interleaved[2 * k + 1] = split[bins + k];
    }
}

//==============================================================================
int ConvolverLayout::headPartsFor (int irLength) const noexcept
{
    // The head covers the IR only up to tailStart, and at least one sample. With headSize 512 and
    // tailSize 4096, tailStart is 8192, so a 96001-sample IR needs 16 head parts, a 1000-sample IR
    // 2, and an empty one 1.
    return ceilDiv (std::min (std::max (irLength, 1), tailStart()), headSize);
}

int ConvolverLayout::tailPartsFor (int irLength) const noexcept
{
    // Only the samples past tailStart go to the tail: (96001 − 8192) / 4096 rounds up to 22 parts.
    return irLength > tailStart() ? ceilDiv (irLength - tailStart(), tailSize) : 0;
}

int tailSizeForHead (int headSize) noexcept
{
    // Longer tail partitions cost less per sample for long IRs but delay a
    // new IR's fade by up to two of them; 4096 keeps that under 0.2 s.
    return juce::jlimit (1024, 4096, 16 * headSize);
}

ConvolverLayout layoutFor (double sampleRate, int maxBlockSize, int numChannels) noexcept
{
    ConvolverLayout layout;
    layout.sampleRate = sampleRate;
    layout.numChannels = juce::jlimit (1, maxConvolverChannels, numChannels);
    // A 480-sample host block gives a 512-sample head.
    layout.headSize = std::max (32, juce::nextPowerOfTwo (std::max (1, maxBlockSize)));
    // The tail is never shorter than the head: an 8192-sample head gets an 8192-sample tail, not
    // 4096.
    layout.tailSize = std::max (tailSizeForHead (layout.headSize), layout.headSize);
    layout.maxIrLength = (int) std::ceil (longestIrSeconds * std::max (sampleRate, 1.0)) + 1;
    return layout;
}

juce::AudioBuffer<float> resampledIr (const juce::AudioBuffer<float>& ir, double fromRate, double toRate)
{
    // Equal or non-positive rates return the IR unchanged.
    if (fromRate == toRate || fromRate <= 0.0 || toRate <= 0.0)
        return ir;

    // What juce::dsp::Convolution does with an IR at another rate.
    const auto factorReading = fromRate / toRate;
    // MemoryAudioSource takes a non-const buffer, so the const input is copied.
    juce::AudioBuffer<float> original (ir);
    juce::MemoryAudioSource memorySource (original, false);
    juce::ResamplingAudioSource resampler (&memorySource, false, ir.getNumChannels());

    const auto finalSize = juce::roundToInt (juce::jmax (1.0, ir.getNumSamples() / factorReading));
    resampler.setResamplingRatio (factorReading);
    // Preparing with finalSize as the block size lets the single getNextAudioBlock call fill the
    // whole result.
    resampler.prepareToPlay (finalSize, fromRate);

    juce::AudioBuffer<float> result (ir.getNumChannels(), finalSize);
    resampler.getNextAudioBlock ({ &result, 0, result.getNumSamples() });
    result.applyGain ((float) (fromRate / toRate));
    return result;
}

//==============================================================================
SlotIrSet::SlotIrSet (const std::array<juce::AudioBuffer<float>, numIrVariants>& variants, double fileRate, const ConvolverLayout& layoutIn,
                      WorkerPool* pool)
    : layout (layoutIn)
{
    jassert (layout.headSize > 0 && layout.tailSize > 0);

    // Each variant is resampled, and each variant's channel transformed, into
    // memory of its own, so the set is the same to the bit on any number of
    // threads.
    WorkerPool callerAlone (0);
    auto& sharing = pool != nullptr ? *pool : callerAlone;

    std::array<juce::AudioBuffer<float>, numIrVariants> irs;

    sharing.run (numIrVariants, [&] (int v, int)
    {
        irs[(size_t) v] = resampledIr (variants[(size_t) v], fileRate, layout.sampleRate);
    });

    for (const auto& ir : irs)
    {
        // irChannels starts at 1 and grows to the widest variant, at most two; length becomes the
        // longest variant.
        irChannels = std::max (irChannels, std::min (maxConvolverChannels, ir.getNumChannels()));
        length = std::max (length, ir.getNumSamples());
    }

    // IRs longer than the delay lines hold are cut to maxIrLength.
    length = juce::jlimit (1, std::max (1, layout.maxIrLength), length);
    numHeadParts = layout.headPartsFor (length);
    numTailParts = layout.tailPartsFor (length);

    const int headBins = layout.headSize + 1;
    const int tailBins = layout.tailSize + 1;
    // With 16 head parts of 513 bins and 22 tail parts of 4097 bins, one kind and channel holds 16
    // × 2 × 513 + 22 × 2 × 4097 floats. The sum kinds start as zeros.
    perChannel = (size_t) numHeadParts * 2 * (size_t) headBins + (size_t) numTailParts * 2 * (size_t) tailBins;
    data.assign (perChannel * (size_t) irChannels * numSetKinds, 0.0f);

    // Planned here, once, and run from every thread: running a plan on
    // buffers of one's own is safe side by side, planning is not.
    const juce::dsp::FFT headFft (fftOrderFor (2 * layout.headSize)), tailFft (fftOrderFor (2 * layout.tailSize));
    // 4 × tailSize floats hold the 2 × tailSize-point transform's output, and head transforms
    // reuse the same buffer.
    std::vector<std::vector<float>> workOf ((size_t) sharing.maxParticipants(),
                                            std::vector<float> ((size_t) 4 * (size_t) layout.tailSize + 4));

    // Each piece is one variant (piece / irChannels) and one channel (piece % irChannels), so no
    // two pieces write the same spectra.
    sharing.run (numIrVariants * irChannels, [&] (int piece, int participant)
    {
        const auto& ir = irs[(size_t) (piece / irChannels)];
        const int c = piece % irChannels;

        // A variant without channels keeps all-zero spectra.
        if (ir.getNumChannels() == 0)
            return;

        auto& work = workOf[(size_t) participant];

        // Zero-pads one partition to twice its size before transforming. When nothing of the IR is
        // left (available ≤ 0), the partition transforms silence.
        const auto transform = [&work] (const float* source, int available, int partSize, const juce::dsp::FFT& fft, float* split)
        {
            std::fill (work.begin(), work.end(), 0.0f);

            if (available > 0)
                std::copy (source, source + std::min (available, partSize), work.begin());

            fft.performRealOnlyForwardTransform (work.data(), true);
            splitBins (work.data(), split, partSize + 1);
        };

        // A channel the variant lacks reads the variant's last channel.
        const float* samples = ir.getReadPointer (std::min (c, ir.getNumChannels() - 1));
        const int n = std::min (ir.getNumSamples(), length);
        float* out = spectra (piece / irChannels, c);

        for (int p = 0; p < numHeadParts; ++p)
            transform (samples + p * layout.headSize, n - p * layout.headSize, layout.headSize, headFft,
                       out + (size_t) p * 2 * (size_t) headBins);

        out += (size_t) numHeadParts * 2 * (size_t) headBins;

        for (int p = 0; p < numTailParts; ++p)
        {
            // Tail partition p starts at tailStart + p × tailSize, right after the head's span.
            const int start = layout.tailStart() + p * layout.tailSize;
            transform (samples + start, n - start, layout.tailSize, tailFft, out + (size_t) p * 2 * (size_t) tailBins);
        }
    });
}

float* SlotIrSet::spectra (int kind, int channel) noexcept
{
    // Kind-major, then IR channel, perChannel floats each. An output channel past irChannels maps
    // to the last IR channel.
    return data.data() + ((size_t) kind * (size_t) irChannels + (size_t) irChannelFor (channel)) * perChannel;
}

const float* SlotIrSet::spectra (int kind, int channel) const noexcept
{
    return data.data() + ((size_t) kind * (size_t) irChannels + (size_t) irChannelFor (channel)) * perChannel;
}

const float* SlotIrSet::head (int kind, int channel, int part) const noexcept
{
    return spectra (kind, channel) + (size_t) part * 2 * (size_t) (layout.headSize + 1);
}

const float* SlotIrSet::tail (int kind, int channel, int part) const noexcept
{
    // Tail spectra follow all head parts of the same kind and channel.
    return spectra (kind, channel) + (size_t) numHeadParts * 2 * (size_t) (layout.headSize + 1)
         + (size_t) part * 2 * (size_t) (layout.tailSize + 1);
}

} // namespace hollvane
