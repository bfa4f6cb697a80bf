#pragma once

#include "engine/IrVariant.h"
#include "engine/SlotConvolver.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace hollvane
{

/** Weighted spectral inner products of a slot's six variant IRs, row-major,
    rows and columns in IrVariant order; symmetric. */
using GramMatrix = std::array<double, numIrVariants * numIrVariants>;

/** One IR slot (slot A or slot B), not a bank of slots: the raw IR with
    what the editor shows of it, and what the audio thread plays of it. The
    name is kept from when a slot held a bank of six convolution engines,
    one per variant IR; now one SlotConvolver plays all six, beside the
    slot's loudness gain, Gram matrix and flags. */
struct ConvolverBank
{
    juce::AudioBuffer<float> rawImpulse;
    /** Whether rawImpulse holds samples, for the audio thread, which must not
        look at the buffer itself. Written with rawImpulse, under slotLock. */
    std::atomic<bool> holdsImpulse { false };
    double impulseSampleRate = 44100.0;
    juce::String filePath;
    std::vector<float> waveform;

    /** Plays the slot's morph of its six variant IRs from one input
        history; new IRs fade in on it. */
    SlotConvolver convolver;

    /** Counts the IR sets given to the convolver, so that a set the loader
        built for an earlier rebuild is never posted after a later one. */
    int irGeneration = 0;

    /** The slot's loudness-normalisation gain, as last designed. Nothing
        applies it on its own: the variant IRs the convolver plays carry it,
        so that a new gain arrives with the new IR through the convolver's
        fade. Applied after the convolver, it would reach the old IR, which
        goes on playing until the new one fades in, and a step from a loud IR
        to a quiet one would jump up by the difference. */
    std::atomic<float> gainTarget { 1.0f };
    bool absoluteLevel = false;
    GramMatrix gramMatrix {};
    std::atomic<bool> alignedToA { false };
    std::atomic<bool> ready { false };
};

/** The A/B blend as the engine uses it: clamped to 0..1, with both ends
    snapped so that a nearly-full blend plays one slot alone. */
float snapBlend (float x) noexcept;

} // namespace hollvane
