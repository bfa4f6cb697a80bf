#pragma once

#include "engine/IrVariant.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace hollvane
{

class SlotConvolver;
class WorkerPool;

/** What a set plays: the six variants, then two weighted sums of them (one
    that plays while the other is formed for new weights). */
inline constexpr int firstSumKind = numIrVariants;
inline constexpr int numSetKinds = numIrVariants + 2;

/** A slot convolver plays mono or stereo. */
inline constexpr int maxConvolverChannels = 2;

/** How a slot convolver cuts its IRs. The head runs in partitions of
    headSize, one per host block at most, with no latency: every block
    transforms the head's partial input frame. Behind it the tail runs in
    partitions of tailSize starting at tailStart = 2 x tailSize, late enough
    that a tail step's work can be spread over the tailSize samples before
    its result is heard. */
struct ConvolverLayout
{
    double sampleRate = 0.0;
    int numChannels = 0;
    int headSize = 0;
    int tailSize = 0;
    int maxIrLength = 0; ///< longest IR the delay lines hold, at sampleRate

    int tailStart() const noexcept { return 2 * tailSize; }
    int headPartsFor (int irLength) const noexcept;
    int tailPartsFor (int irLength) const noexcept;

    bool operator== (const ConvolverLayout&) const = default;
};

/** The tail partition for a head partition: what bench/SlotConvolverBench.cpp
    found cheapest for 2 s IRs, within 1024..4096. */
int tailSizeForHead (int headSize) noexcept;

/** The layout for a host's largest block: the head is the next power of two
    (at least 32), and the delay lines hold two seconds of IR at the rate. */
ConvolverLayout layoutFor (double sampleRate, int maxBlockSize, int numChannels) noexcept;

/** A slot's six variant IRs, resampled to the processing rate and cut into
    partition spectra for one layout, plus room for two weighted sums. Built
    off the audio thread; after that only the convolver that plays it writes
    the weighted sums. */
class SlotIrSet
{
public:
    /** variants are at fileRate, in IrVariant order, with one or two
        channels (a channel a variant lacks is taken from its first). The IRs
        are resampled to the layout's rate as JUCE's convolution resamples
        them, with the same gain of fileRate over the processing rate. With a
        pool, its threads share the resampling and the transforms; the set is
        the same to the bit either way. */
    SlotIrSet (const std::array<juce::AudioBuffer<float>, numIrVariants>& variants, double fileRate, const ConvolverLayout& layout,
               WorkerPool* pool = nullptr);

    const ConvolverLayout& getLayout() const noexcept { return layout; }
    int getLength() const noexcept { return length; }
    int getNumIrChannels() const noexcept { return irChannels; }
    int headParts() const noexcept { return numHeadParts; }
    int tailParts() const noexcept { return numTailParts; }

    /** Split spectrum (bins real parts, then bins imaginary parts) of one head
        or tail partition; kinds from firstSumKind on are the weighted sums. */
    const float* head (int kind, int channel, int part) const noexcept;
    const float* tail (int kind, int channel, int part) const noexcept;

private:
    friend class SlotConvolver; // forms the weighted sum in place

    float* spectra (int kind, int channel) noexcept;
    const float* spectra (int kind, int channel) const noexcept;
    int irChannelFor (int channel) const noexcept { return std::min (channel, irChannels - 1); }

    ConvolverLayout layout;
    int length = 0, irChannels = 1, numHeadParts = 0, numTailParts = 0;
    size_t perChannel = 0; ///< floats of one kind and channel: head parts, then tail parts
    std::vector<float> data;

    // The weighted sums, written by the audio thread as it forms them.
    std::array<std::array<float, numIrVariants>, numSetKinds - firstSumKind> formedWeights {};
    std::array<bool, numSetKinds - firstSumKind> formed {};
};

/** JUCE's resampling of an IR to the processing rate, gain included. */
juce::AudioBuffer<float> resampledIr (const juce::AudioBuffer<float>& ir, double fromRate, double toRate);

/** A transform's interleaved bins (JUCE's real transform) to split ones
    (real parts, then imaginary parts), and back. */
void splitBins (const float* interleaved, float* split, int bins) noexcept;
void interleaveBins (const float* split, float* interleaved, int bins) noexcept;

} // namespace hollvane
