#pragma once

#include "engine/RefineLimitCurves.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <complex>
#include <memory>
#include <span>
#include <vector>

namespace hollvane
{

class WorkerPool;

/** The centre frequencies of the band grid, 70 Hz to 12 kHz in equal ratios;
    a fresh copy on every call. */
std::vector<float> profileBandFrequencies();

/** Gaussian smoothing across indices; beyond the ends the first and last
    values repeat. A sigma of 0.01 or less leaves the values as they are. */
std::vector<float> gaussianSmooth (const std::vector<float>& values, float sigma);

/** The median, the mean of the two middle values for an even count; 0 when
    there are no values. */
float curveMedian (std::vector<float> values);

/** A band curve's value at a frequency: linear in dB over log frequency
    between band centres, held at the end bands outside 70 Hz..12 kHz.
    The curve holds one value per band, or none (which reads as 0). */
float interpolateCurve (const std::vector<float>& curve, float frequency);

/** The FFT order with which an IR of numSamples is designed and measured:
    at least 2^15 points and at least twice the IR, so that its spectrum is
    sampled densely, up to 2^22. */
int analysisFftOrder (int numSamples) noexcept;

/** The Refine correction in dB per band for a measured band curve. amount
    (0..2) scales it; body and soul (-1..1) push the correction of the low and
    the high range towards boosting (+1) or cutting (-1). A measured curve of
    the wrong size gives no correction (all 0). */
std::vector<float> designRefineCorrection (std::vector<float> measured, float amount, float body, float soul);

/** One Refine variant of an IR at the IR's own sample rate: the correction
    applied as a phase-neutral gain per frequency, peak at -1 dBFS and a short
    fade at the end. An empty IR, or one at 1000 Hz or less, comes back as it is. */
juce::AudioBuffer<float> designRefineVariant (const juce::AudioBuffer<float>& source, double sampleRate,
                                              float amount, float body, float soul);

/** Where a frequency lies on the band grid: a fraction of the way, in log
    frequency, from the centre of lowerBand to the next centre. */
struct BandPosition
{
    int lowerBand = 0;
    float fraction = 0.0f;
};

/** The Refine variants of one IR. A slot rebuild designs several variants of
    the same IR, and everything but the correction itself is shared between
    them: the spectra, the measured band curve and where each FFT bin lies on
    the band grid are worked out once here, so each design() costs one
    correction curve and one inverse transform per channel.

    design (a, b, s) returns exactly what designRefineVariant (source,
    sampleRate, a, b, s) returns, bit for bit.

    Once built, the designer is read only: designs on several threads at once
    each bring a Workspace of their own, and give the same results as one
    after the other. The design without a Workspace uses the designer's own,
    so serves one thread at a time. */
class RefineVariantDesigner
{
public:
    /** The work memory of designs on one thread; sized by the first design. */
    class Workspace
    {
    private:
        friend class RefineVariantDesigner;
        std::vector<float> binGains;
        std::vector<std::complex<float>> timeBuffer;
        std::vector<std::complex<float>> frequencyBuffer;
    };

    /** With a pool, the channels' spectra are taken side by side. */
    RefineVariantDesigner (const juce::AudioBuffer<float>& sourceToDesignFrom, double sourceSampleRate,
                           WorkerPool* pool = nullptr);

    juce::AudioBuffer<float> design (float amount, float body, float soul);
    juce::AudioBuffer<float> design (float amount, float body, float soul, Workspace& workspace) const;

    /** The IR's magnitude response in dB per band (the mean of its channels'
        magnitudes), from which every correction is designed; empty when the
        IR is not designed at all. */
    const std::vector<float>& measuredCurve() const noexcept { return measured; }

    /** The designer's FFT, for other measurements of the same IR (planning
        a large FFT costs as much as running it several times); nullptr when
        the IR is not designed. Its transforms may run on several threads at once. */
    const juce::dsp::FFT* transform() const noexcept { return fft.get(); }

    /** The forward transform of one channel of the IR (its first samples, at
        most the FFT's size, filled up with zeros), one bin per FFT point, for
        whatever else a rebuild measures of the same IR; empty when the IR is
        not designed. Valid while the designer lives. */
    std::span<const std::complex<float>> spectrum (int channel) const noexcept;

private:
    void measureSpectrum (int channel, std::vector<std::complex<float>>& timeBuffer);
    void measureBandCurve();
    void placeBins();
    void applyCorrection (juce::AudioBuffer<float>& out, const std::vector<float>& correction, Workspace& workspace) const;

    float binFrequency (int bin) const noexcept;
    int numSamplesInFrame() const noexcept;

    juce::AudioBuffer<float> source;
    double sampleRate;

    int fftSize = 0; // 0 when the IR is not designed at all
    std::unique_ptr<juce::dsp::FFT> fft;

    // The forward spectra, channel after channel, fftSize bins each.
    std::vector<std::complex<float>> spectra;
    std::vector<float> measured;

    // FFT bins 0..fftSize/2 in rising frequency fall into four runs: below the
    // grid, on it, in the fade above it, and beyond the fade (unity gain).
    int firstGridBin = 0;
    int firstFadeBin = 0;
    int firstUnityBin = 0;
    std::vector<BandPosition> gridBinPositions; // one per bin of the run on the grid

    Workspace ownWorkspace;
};

} // namespace hollvane
