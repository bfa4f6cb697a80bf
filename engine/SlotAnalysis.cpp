/*
 * Measures IRs for a slot: where each one starts, the lag and polarity that best line one up with
 * another, a gain that brings its weighted level in 50 Hz..12 kHz to a common target, and the
 * weighted inner products of the variants' spectra. Onsets and alignment work on the mean of the
 * channels in time; loudness and the Gram matrix go through BandSpectrumAnalyser, which transforms
 * each channel once and keeps only the bins of a LoudnessBand, whose weights loudnessGainOf and
 * gramMatrixOf then apply to spectra of the same FFT size.
 */
#include "engine/SlotAnalysis.h"

#include "engine/RefineDesign.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

namespace hollvane
{

namespace
{
    // Only the first 8192 samples are searched, so an onset later than that is not found and reads
    // as 0.
    constexpr int onsetSearchLength = 8192;
    constexpr float onsetThreshold = 0.12f; // of the peak
    constexpr float silencePeak = 1.0e-9f;

    // The window follows A's onset from a little before it, long enough to
    // hold a cabinet's first reflections, and the search spans about 2 ms
    // either way of the onset difference.
    constexpr int preOnsetSamples = 24;
    constexpr int correlationWindow = 1536;
    constexpr int maxLagOffset = 96;
    // A lag at which fewer than 64 of A's window samples fall inside B gives no correlation.
    constexpr int minOverlap = 64;
    constexpr double silentEnergy = 1.0e-18;
    constexpr float minInvertCorrelation = 0.18f;

    constexpr double lowestLoudnessHz = 50.0;
    constexpr double highestLoudnessHz = 12000.0;
    // The level, in dB of the weighted mean power over the sum of the weights, that every IR is
    // brought to; the gain is clamped to ±12 dB.
    constexpr double targetLoudnessDb = 13.0;
    constexpr double maxLoudnessCorrectionDb = 12.0;
    constexpr double silentPower = 1.0e-30;
    // At or below this sample rate nothing is analysed: loudnessGain returns 1 and
    // computeGramMatrix an all-zero matrix.
    constexpr double lowestDesignRate = 1000.0;

    /** The mean of the channels at the samples start..end-1, which must lie
        inside the IR; all 0 for an IR without channels. */
    std::vector<float> channelMean (const juce::AudioBuffer<float>& ir, int start, int end)
    {
        std::vector<float> mean (static_cast<std::size_t> (std::max (end - start, 0)), 0.0f);
        const int numChannels = ir.getNumChannels();

        for (int c = 0; c < numChannels; ++c)
        {
            const auto* samples = ir.getReadPointer (c);

            for (int i = start; i < end; ++i)
                mean[static_cast<std::size_t> (i - start)] += samples[i];
        }

        const auto divisor = static_cast<float> (std::max (numChannels, 1));

        for (auto& m : mean)
            m /= divisor;

        return mean;
    }

    /** One lag's correlation of A's window with B, or nothing when the two
        overlap too little or either is silent there. */
    std::optional<float> correlationAt (const std::vector<float>& meanA, int windowStart,
                                        const std::vector<float>& meanB, int meanBStart, int lengthB, int lag)
    {
        // Normalised cross-correlation without removing the means: sxy over the root of sxx times
        // syy, within -1..1.
        double n = 0.0, sxx = 0.0, syy = 0.0, sxy = 0.0;

        for (int k = 0; k < static_cast<int> (meanA.size()); ++k)
        {
            // ib indexes B from its start; meanB begins at meanBStart and spans every index inside
            // B that a lag of findAlignment's range can reach, so ib - meanBStart stays in it.
            const int ib = windowStart + k + lag;

            if (ib < 0 || ib >= lengthB)
                continue;

            const double x = meanA[static_cast<std::size_t> (k)];
            const double y = meanB[static_cast<std::size_t> (ib - meanBStart)];
            n += 1.0;
            sxx += x * x;
            syy += y * y;
            sxy += x * y;
        }

        if (n < minOverlap || sxx <= silentEnergy || syy <= silentEnergy)
            return std::nullopt;

        return static_cast<float> (sxy / std::sqrt (sxx * syy));
    }
} // namespace

//==============================================================================
int findOnset (const juce::AudioBuffer<float>& ir)
{
    const int length = std::min (ir.getNumSamples(), onsetSearchLength);

    if (length == 0 || ir.getNumChannels() == 0)
        return 0;

    const auto mean = channelMean (ir, 0, length);
    float peak = 0.0f;

    for (const float m : mean)
        peak = std::max (peak, std::abs (m));

    if (peak <= silencePeak)
        return 0;

    const float threshold = onsetThreshold * peak;
    // The onset is the first sample whose magnitude reaches 12% of the peak: with a peak of 0.5,
    // the first at or above 0.06.
    const auto first = std::find_if (mean.begin(), mean.end(), [threshold] (float m) { return std::abs (m) >= threshold; });
    return first == mean.end() ? 0 : static_cast<int> (first - mean.begin());
}

Alignment findAlignment (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    const int lengthA = a.getNumSamples();
    const int lengthB = b.getNumSamples();

    if (lengthA == 0 || lengthB == 0)
        return {};

    const int onsetA = findOnset (a);
    // lag0 is how much later B's onset lies than A's. For example, onsets at 100 and 130 give lag0
    // 30, a window from 76 and lags -66..126.
    const int lag0 = findOnset (b) - onsetA;
    const int windowStart = std::max (onsetA - preOnsetSamples, 0);

    // Only the window of A and what any lag can reach of B are averaged.
    const auto meanA = channelMean (a, windowStart, std::min (windowStart + correlationWindow, lengthA));
    // With those onsets B is averaged over 10..1738 (76 + 30 - 96 up to 76 + 1536 + 30 + 96),
    // clamped to B's length.
    const int meanBStart = std::clamp (windowStart + lag0 - maxLagOffset, 0, lengthB);
    const int meanBEnd = std::clamp (windowStart + correlationWindow + lag0 + maxLagOffset, meanBStart, lengthB);
    const auto meanB = channelMean (b, meanBStart, meanBEnd);

    // Starting below any |r| lets the first valid lag win; when no lag is valid, the result keeps
    // lag0 with correlation 0 and no inversion.
    float best = -1.0f;
    Alignment result { lag0, false, 0.0f };

    // Strictly greater: of equally strong lags the lowest wins.
    for (int lag = lag0 - maxLagOffset; lag <= lag0 + maxLagOffset; ++lag)
    {
        if (const auto r = correlationAt (meanA, windowStart, meanB, meanBStart, lengthB, lag); r && std::abs (*r) > best)
        {
            best = std::abs (*r);
            result.lag = lag;
            result.correlation = *r;
        }
    }

    // A weak correlation says little about polarity, so only a clear one flips.
    result.invert = result.correlation < 0.0f && std::max (best, 0.0f) >= minInvertCorrelation;
    return result;
}

void shiftAndInvert (juce::AudioBuffer<float>& ir, int lag, bool invert)
{
    const int length = ir.getNumSamples();
    // abs(INT_MIN) overflows, so it is taken as INT_MAX; the distance never exceeds the length,
    // and a shift by the whole length leaves silence.
    const int distance = std::min (lag == INT_MIN ? INT_MAX : std::abs (lag), length);
    const int moved = length - distance;

    for (int c = 0; c < ir.getNumChannels(); ++c)
    {
        auto* samples = ir.getWritePointer (c);

        // A positive lag moves content earlier and zeroes the tail: length 10 and lag 3 copy
        // samples 3..9 to 0..6 and clear 7..9. A negative lag moves content later and zeroes the
        // start.
        if (lag >= 0)
        {
            std::copy (samples + (length - moved), samples + length, samples);
            std::fill (samples + moved, samples + length, 0.0f);
        }
        else
        {
            std::copy_backward (samples, samples + moved, samples + length);
            std::fill (samples, samples + (length - moved), 0.0f);
        }
    }

    if (invert)
        ir.applyGain (-1.0f);
}

// The product of a rise from 0 at low frequencies, a 1/f slope held flat below 80 Hz, a lift
// towards high frequencies and a roll-off that halves at 9 kHz and falls as the fourth power of
// frequency beyond.
double loudnessWeight (double frequency) noexcept
{
    const double f2 = frequency * frequency;
    const double highPass = f2 / (f2 + 14400.0);
    const double slope = 1.0 / std::max (frequency, 80.0);
    const double presence = 1.0 + 0.5848931925 * f2 / (f2 + 2250000.0);
    const double r2 = (frequency / 9000.0) * (frequency / 9000.0);
    const double top = 1.0 / (1.0 + r2 * r2);
    return highPass * slope * presence * top;
}

float loudnessGain (const juce::AudioBuffer<float>& ir, double sampleRate)
{
    if (ir.getNumSamples() <= 0 || ir.getNumChannels() <= 0 || sampleRate <= lowestDesignRate)
        return 1.0f;

    // Each call plans its own FFT, sized from the IR's length by analysisFftOrder.
    BandSpectrumAnalyser analyser (analysisFftOrder (ir.getNumSamples()), sampleRate);
    return loudnessGainOf (analyser.analyse (ir), analyser.band());
}

GramMatrix computeGramMatrix (const std::array<juce::AudioBuffer<float>, numIrVariants>& variants, double sampleRate)
{
    int longest = 0;
    int widest = 0;

    for (const auto& v : variants)
    {
        longest = std::max (longest, v.getNumSamples());
        widest = std::max (widest, v.getNumChannels());
    }

    if (sampleRate <= lowestDesignRate || longest == 0 || widest == 0)
        return {};

    BandSpectrumAnalyser analyser (analysisFftOrder (longest), sampleRate);
    std::array<BandSpectra, numIrVariants> spectra;

    for (std::size_t i = 0; i < variants.size(); ++i)
        spectra[i] = analyser.analyse (variants[i]);

    return gramMatrixOf (spectra, analyser.band());
}

//==============================================================================
LoudnessBand::LoudnessBand (int fftSize, double sampleRate)
{
    const int half = fftSize / 2;

    if (half < 1 || sampleRate <= 0.0)
        return;

    const auto frequencyOf = [&] (int bin) { return static_cast<double> (bin) * sampleRate / static_cast<double> (fftSize); };

    // Start from the estimate and settle on the first bin the per-bin test admits.
    first = std::clamp (static_cast<int> (lowestLoudnessHz * fftSize / sampleRate), 1, half + 1);

    while (first > 1 && frequencyOf (first - 1) >= lowestLoudnessHz)
        --first;

    while (first <= half && frequencyOf (first) < lowestLoudnessHz)
        ++first;

    // Bins up to and including 12 kHz are weighted; in that example bin 8192 lies exactly at 12
    // kHz, so the band spans bins 35..8192, 8158 weights.
    for (int bin = first; bin <= half && frequencyOf (bin) <= highestLoudnessHz; ++bin)
    {
        weights.push_back (loudnessWeight (frequencyOf (bin)));
        sumOfWeights += weights.back();
    }
}

std::vector<std::complex<float>> LoudnessBand::cut (std::span<const std::complex<float>> spectrum) const
{
    // A spectrum too short for the run (none is, from the same transform size)
    // reads as zeros rather than past its end.
    jassert (spectrum.size() >= static_cast<std::size_t> (first) + weights.size());
    // Clamping start and length keeps the copy inside the spectrum; bins it lacks stay zero in
    // run.
    const auto start = std::min (static_cast<std::size_t> (first), spectrum.size());
    const auto available = spectrum.subspan (start, std::min (spectrum.size() - start, weights.size()));

    std::vector<std::complex<float>> run (weights.size());
    std::copy (available.begin(), available.end(), run.begin());
    return run;
}

//==============================================================================
BandSpectrumAnalyser::BandSpectrumAnalyser (int fftOrder, double sampleRate)
    : ownFft (std::make_unique<juce::dsp::FFT> (fftOrder)),
      fft (*ownFft),
      loudnessBand (fft.getSize(), sampleRate),
      frame (2 * static_cast<std::size_t> (fft.getSize()))
{
}

// Borrows transformToUse, which must outlive the analyser, and plans no FFT of its own; the frame
// holds 2 × size floats, as JUCE's real-only transform needs.
BandSpectrumAnalyser::BandSpectrumAnalyser (const juce::dsp::FFT& transformToUse, double sampleRate)
    : fft (transformToUse),
      loudnessBand (fft.getSize(), sampleRate),
      frame (2 * static_cast<std::size_t> (fft.getSize()))
{
}

BandSpectra BandSpectrumAnalyser::analyse (const juce::AudioBuffer<float>& ir)
{
    return analyse (ir, frame);
}

BandSpectra BandSpectrumAnalyser::analyse (const juce::AudioBuffer<float>& ir, std::vector<float>& work) const
{
    const int size = fft.getSize();
    work.resize (2 * static_cast<std::size_t> (size));
    const int length = std::min (ir.getNumSamples(), size); // a longer IR is measured by its first frame only
    const auto first = static_cast<std::size_t> (loudnessBand.firstBin());
    const auto numBins = static_cast<std::size_t> (loudnessBand.numBins());

    BandSpectra spectra (static_cast<std::size_t> (ir.getNumChannels()));

    for (int c = 0; c < ir.getNumChannels(); ++c)
    {
        const auto* samples = ir.getReadPointer (c);
        std::copy (samples, samples + length, work.begin());
        // Clears what a previous channel or a longer IR left in the frame beyond this IR's
        // samples.
        std::fill (work.begin() + length, work.begin() + size, 0.0f);

        // Only the non-negative half is needed, and only the band of it.
        fft.performRealOnlyForwardTransform (work.data(), true);

        auto& spectrum = spectra[static_cast<std::size_t> (c)];
        spectrum.resize (numBins);

        for (std::size_t k = 0; k < numBins; ++k)
            spectrum[k] = { work[2 * (first + k)], work[2 * (first + k) + 1] };
    }

    return spectra;
}

//==============================================================================
float loudnessGainOf (const BandSpectra& ir, const LoudnessBand& band)
{
    if (ir.empty())
        return 1.0f;

    double weighted = 0.0;

    for (const auto& spectrum : ir)
    {
        jassert (static_cast<int> (spectrum.size()) == band.numBins());

        for (int k = 0; k < band.numBins(); ++k)
            weighted += band.weight (k) * static_cast<double> (std::norm (spectrum[static_cast<std::size_t> (k)]));
    }

    // Weighted power is averaged over the channels, then divided by the sum of the weights, giving
    // a weighted mean per bin.
    const double meanPower = weighted / static_cast<double> (ir.size());
    const double weightSum = band.weightSum();

    if (meanPower <= silentPower || weightSum <= silentPower)
        return 1.0f;

    // Example: a weighted mean power of 10 (10 dB) gives 13 - 10 = +3 dB, about 1.41 in gain; one
    // of 1 (0 dB) asks for +13 dB and is clamped to +12, about 3.98.
    const double gainDb = std::clamp (targetLoudnessDb - 10.0 * std::log10 (meanPower / weightSum),
                                      -maxLoudnessCorrectionDb, maxLoudnessCorrectionDb);
    return static_cast<float> (juce::Decibels::decibelsToGain (gainDb));
}

GramMatrix gramMatrixOf (const std::array<BandSpectra, numIrVariants>& variants, const LoudnessBand& band)
{
    GramMatrix gram {};
    std::size_t widest = 0;

    for (const auto& v : variants)
        widest = std::max (widest, v.size());

    if (widest == 0)
        return gram;

    const auto numBins = static_cast<std::size_t> (band.numBins());
    constexpr auto size = static_cast<std::size_t> (numIrVariants);

    // Stands in for an IR without channels.
    const bool anyWithoutChannels = std::any_of (variants.begin(), variants.end(), [] (const auto& v) { return v.empty(); });
    // Allocated only when some variant has no channels; its zeros make that variant's row and
    // column 0.
    const std::vector<std::complex<float>> silence (anyWithoutChannels ? numBins : 0);

    for (std::size_t c = 0; c < widest; ++c)
    {
        std::array<const std::complex<float>*, size> x {};

        for (std::size_t i = 0; i < size; ++i)
        {
            const auto& channels = variants[i];
            // A variant with fewer channels repeats its last one, so a mono variant meets each
            // channel of a stereo one.
            const auto& spectrum = channels.empty() ? silence : channels[std::min (c, channels.size() - 1)];
            jassert (spectrum.size() == numBins);
            x[i] = spectrum.data();
        }

        // One pass over the bins for all pairs: each spectrum is read once
        // per channel, and the 21 sums are independent of each other.
        for (std::size_t k = 0; k < numBins; ++k)
        {
            const double w = band.weight (static_cast<int> (k));
            std::array<double, size> re {}, im {};

            for (std::size_t i = 0; i < size; ++i)
            {
                re[i] = x[i][k].real();
                im[i] = x[i][k].imag();
            }

            for (std::size_t i = 0; i < size; ++i)
                for (std::size_t j = i; j < size; ++j)
                    gram[i * size + j] += w * (re[i] * re[j] + im[i] * im[j]);
        }
    }

    const auto numChannels = static_cast<double> (widest);

    for (std::size_t i = 0; i < size; ++i)
    {
        for (std::size_t j = i; j < size; ++j)
        {
            gram[i * size + j] /= numChannels;
            gram[j * size + i] = gram[i * size + j];
        }
    }

    return gram;
}

} // namespace hollvane
