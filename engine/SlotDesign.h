#pragma once

#include "engine/ConvolverBank.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace hollvane
{

class WorkerPool;

/** Everything a slot rebuild derives from its working IR (the loaded IR,
    already aligned when it is slot B): the six IRs its engines play, the
    loudness gain and the Gram matrix the morph's loudness compensation uses. */
struct DesignedSlot
{
    std::array<juce::AudioBuffer<float>, numIrVariants> variants; ///< IrVariant order
    float gain = 1.0f;
    GramMatrix gramMatrix {};
};

/** The heavy, lock-free part of a slot rebuild: the five Refine variants at
    the largest amount, peak-matched to the working IR; the loudness gain
    (1 when absoluteLevel is set); the Gram matrix of all six. Runs on the
    message thread or the host's preparing thread, never on the audio thread;
    the variants are designed and measured side by side on the pool, with the
    same result to the bit as one after the other. */
DesignedSlot designSlot (const juce::AudioBuffer<float>& workingIr, double sampleRate, bool absoluteLevel,
                         WorkerPool& pool);

/** The same on the calling thread alone. */
DesignedSlot designSlot (const juce::AudioBuffer<float>& workingIr, double sampleRate, bool absoluteLevel);

} // namespace hollvane
