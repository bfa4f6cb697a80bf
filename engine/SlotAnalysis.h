#pragma once

#include "engine/ConvolverBank.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <complex>
#include <memory>
#include <span>
#include <vector>

namespace hollvane
{

/** Where an IR starts: the first sample of its channel mean, within the
    first 8192, that reaches 12 % of the peak there; 0 for silence. */
int findOnset (const juce::AudioBuffer<float>& ir);

/** How IR B must be moved (and whether inverted) to line up with IR A. */
struct Alignment
{
    int lag = 0;              ///< positive moves B earlier
    bool invert = false;
    float correlation = 0.0f; ///< r at that lag; 0 when no lag overlapped enough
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

//==============================================================================
// The pieces of the two sums above, for a slot rebuild, which already holds
// some of the spectra they need and must not work them out again. Both sums
// transform at the Refine design's analysisFftOrder of the longest IR.

/** The bins of an fftSize-point transform that the sums read: those of
    1..fftSize/2 whose frequency lies in 50..12000 Hz (a contiguous run),
    each with its loudness weight. */
class LoudnessBand
{
public:
    LoudnessBand (int fftSize, double sampleRate);

    int firstBin() const noexcept { return first; }
    int numBins() const noexcept { return static_cast<int> (weights.size()); }
    double weight (int index) const noexcept { return weights[static_cast<std::size_t> (index)]; }
    double weightSum() const noexcept { return sumOfWeights; }

    /** The run's bins of a spectrum of the band's size (or of at least its
        first half), the first at index 0. */
    std::vector<std::complex<float>> cut (std::span<const std::complex<float>> spectrum) const;

private:
    int first = 0;
    std::vector<double> weights;
    double sumOfWeights = 0.0;
};

/** An IR's spectrum over a LoudnessBand, one run of bins per channel. */
using BandSpectra = std::vector<std::vector<std::complex<float>>>;

/** Band spectra of any number of IRs by real-input transforms of one size,
    reusing one transform. analyse (ir) reuses the analyser's own buffer, so
    serves one thread at a time; analyse (ir, frame), with a buffer of the
    thread's own, may run on several threads at once. */
class BandSpectrumAnalyser
{
public:
    /** With an FFT of its own. */
    BandSpectrumAnalyser (int fftOrder, double sampleRate);

    /** With an FFT that the caller keeps alive for the analyser's lifetime. */
    BandSpectrumAnalyser (const juce::dsp::FFT& transformToUse, double sampleRate);

    const LoudnessBand& band() const noexcept { return loudnessBand; }

    /** Each channel's first samples, at most the transform's size, filled up
        with zeros. */
    BandSpectra analyse (const juce::AudioBuffer<float>& ir);
    BandSpectra analyse (const juce::AudioBuffer<float>& ir, std::vector<float>& work) const;

private:
    std::unique_ptr<juce::dsp::FFT> ownFft;
    const juce::dsp::FFT& fft;
    LoudnessBand loudnessBand;
    std::vector<float> frame; // twice the transform's size, as the real-input transform wants
};

/** loudnessGain from an IR's band spectra; 1 when they hold no channel. */
float loudnessGainOf (const BandSpectra& ir, const LoudnessBand& band);

/** computeGramMatrix from the six IRs' band spectra; a mono IR lends its one
    channel to every channel of the widest. */
GramMatrix gramMatrixOf (const std::array<BandSpectra, numIrVariants>& variants, const LoudnessBand& band);

} // namespace hollvane
