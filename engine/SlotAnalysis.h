#pragma once

#include "engine/ConvolverBank.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace hollvane
{

/** Where an IR starts: the first sample of its channel mean, within the
    first 8192, that reaches 12 % of the peak there; 0 for silence. */
int findOnset (const juce::AudioBuffer<float>& ir);

/** How IR B must be moved (and whether inverted) to line up with IR A. */
struct Alignment
{
    int lag = 0;          ///< positive moves B earlier
    bool invert = false;
};

/** Searches 193 lags around the onset difference for the strongest
    correlation of the channel means over a short window after A's onset. */
Alignment findAlignment (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);

/** Moves every channel by lag samples (positive: earlier), filling with 0,
    and flips the polarity when invert is set. Length and channels stay. */
void shiftAndInvert (juce::AudioBuffer<float>& ir, int lag, bool invert);

/** The loudness weighting: a 120 Hz high-pass shape, a 1/f slope floored at
    80 Hz, a +2 dB rise above about 1.5 kHz and a fall above 9 kHz. Defined
    on 50..12000 Hz; the sums below skip bins outside that band. */
double loudnessWeight (double frequency) noexcept;

/** The gain that brings the IR's weighted mean power to +13 dB, within
    12 dB either way; 1 for an empty, silent or undesignable IR. */
float loudnessGain (const juce::AudioBuffer<float>& ir, double sampleRate);

/** The weighted spectral inner products of six IRs in IrVariant order. */
GramMatrix computeGramMatrix (const std::array<juce::AudioBuffer<float>, numIrVariants>& variants, double sampleRate);

} // namespace hollvane
