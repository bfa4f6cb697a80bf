#include "engine/RefineDesign.h"

#include "engine/DspMath.h"
#include "engine/WorkerPool.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <utility>

namespace hollvane
{

namespace
{
    constexpr int numBands = static_cast<int> (numProfileBands);
    constexpr float lowestBandHz = 70.0f;
    constexpr float highestBandHz = 12000.0f;

    // Above the grid the top band's correction fades linearly to nothing here.
    constexpr float fadeEndHz = 16000.0f;

    constexpr int minFftSize = 32768;

    constexpr int fadeOutLength = 16;
    constexpr float silencePeak = 1.0e-9f;
    constexpr float correctionAmountThreshold = 1.0e-4f;

    using BandCentres = std::array<float, numProfileBands>;

    const BandCentres& bandCentres()
    {
        static const BandCentres centres = []
        {
            BandCentres f {};
            const double ratio = static_cast<double> (highestBandHz) / static_cast<double> (lowestBandHz);

            for (std::size_t i = 0; i < numProfileBands; ++i)
                f[i] = static_cast<float> (lowestBandHz * std::pow (ratio, static_cast<double> (i) / (numBands - 1)));

            return f;
        }();

        return centres;
    }

    float bandCentre (int band) noexcept
    {
        return bandCentres()[static_cast<std::size_t> (band)];
    }

    float at (const std::vector<float>& curve, int index) noexcept
    {
        return curve[static_cast<std::size_t> (index)];
    }

    BandPosition locateOnBands (float frequency) noexcept
    {
        const auto& centres = bandCentres();
        const float f = std::clamp (frequency, lowestBandHz, highestBandHz);
        const auto p = static_cast<int> (std::lower_bound (centres.begin(), centres.end(), f) - centres.begin());

        // Both ends read one band alone: t = 0 from below and t = 1 from above.
        if (p == 0)
            return { 0, 0.0f };

        if (p == numBands)
            return { numBands - 2, 1.0f };

        const float lowerLog = std::log (bandCentre (p - 1));
        const float span = std::max (std::log (bandCentre (p)) - lowerLog, 1.0e-8f);
        return { p - 1, (std::log (f) - lowerLog) / span };
    }

    // std::lerp rather than a + t (b - a): it is exact at t = 0 and t = 1, so
    // a band centre reads back its band's value to the bit.
    float valueAt (const std::vector<float>& curve, BandPosition position) noexcept
    {
        return std::lerp (at (curve, position.lowerBand), at (curve, position.lowerBand + 1), position.fraction);
    }

    // How far a value lies outside [lower, upper], signed to bring it back.
    float distanceToLimits (float value, float lower, float upper) noexcept
    {
        if (value < lower)
            return lower - value;

        if (value > upper)
            return upper - value;

        return 0.0f;
    }

    // Body acts on the lows and fades out across 500..1600 Hz; Soul fades in
    // across 1400..3200 Hz. Both act where the two fades overlap.
    float lowWeight (float f) noexcept
    {
        if (f <= 500.0f)
            return 1.0f;

        if (f >= 1600.0f)
            return 0.0f;

        return 1.0f - smoothStep ((f - 500.0f) / 1100.0f);
    }

    float highWeight (float f) noexcept
    {
        if (f <= 1400.0f)
            return 0.0f;

        if (f >= 3200.0f)
            return 1.0f;

        return smoothStep ((f - 1400.0f) / 1800.0f);
    }

    // Peak at -1 dBFS (unless silent), then a short fade so that the IR does
    // not end on a step.
    void normaliseAndFadeOut (juce::AudioBuffer<float>& ir)
    {
        const int n = ir.getNumSamples();
        const float peak = ir.getMagnitude (0, n);

        if (peak > silencePeak)
            ir.applyGain (juce::Decibels::decibelsToGain (-1.0f) / peak);

        if (n < fadeOutLength)
            return;

        for (int c = 0; c < ir.getNumChannels(); ++c)
        {
            auto* tail = ir.getWritePointer (c, n - fadeOutLength);

            for (int j = 0; j < fadeOutLength; ++j)
                tail[j] *= 1.0f - static_cast<float> (j) / static_cast<float> (fadeOutLength - 1);
        }
    }
} // namespace

//==============================================================================
std::vector<float> profileBandFrequencies()
{
    const auto& centres = bandCentres();
    return { centres.begin(), centres.end() };
}

std::vector<float> gaussianSmooth (const std::vector<float>& values, float sigma)
{
    if (values.empty() || sigma <= 0.01f)
        return values;

    const int halfWidth = std::max (1, static_cast<int> (std::ceil (4.0f * sigma)));

    std::vector<float> weights (static_cast<std::size_t> (2 * halfWidth + 1));
    float weightSum = 0.0f;

    for (int k = -halfWidth; k <= halfWidth; ++k)
    {
        const float x = static_cast<float> (k) / sigma;
        const float w = std::exp (-0.5f * x * x);
        weights[static_cast<std::size_t> (k + halfWidth)] = w;
        weightSum += w;
    }

    for (auto& w : weights)
        w /= weightSum;

    const int n = static_cast<int> (values.size());
    std::vector<float> out (values.size());

    for (int j = 0; j < n; ++j)
    {
        float sum = 0.0f;

        for (int k = -halfWidth; k <= halfWidth; ++k)
            sum += weights[static_cast<std::size_t> (k + halfWidth)] * at (values, std::clamp (j + k, 0, n - 1));

        out[static_cast<std::size_t> (j)] = sum;
    }

    return out;
}

float curveMedian (std::vector<float> values)
{
    if (values.empty())
        return 0.0f;

    const auto middle = values.begin() + static_cast<std::ptrdiff_t> (values.size() / 2);
    std::nth_element (values.begin(), middle, values.end());

    if (values.size() % 2 == 1)
        return *middle;

    // nth_element leaves the lower half in front of the middle, so the value
    // just below the middle is the largest of them.
    const float below = *std::max_element (values.begin(), middle);
    return (below + *middle) / 2.0f;
}

float interpolateCurve (const std::vector<float>& curve, float frequency)
{
    if (curve.size() != numProfileBands)
    {
        jassert (curve.empty());
        return 0.0f;
    }

    return valueAt (curve, locateOnBands (frequency));
}

int analysisFftOrder (int numSamples) noexcept
{
    const int twiceLength = numSamples > INT_MAX / 2 ? INT_MAX : 2 * numSamples;
    return fftOrderFor (std::max (twiceLength, minFftSize));
}

std::vector<float> designRefineCorrection (std::vector<float> measured, float amount, float body, float soul)
{
    std::vector<float> result (numProfileBands, 0.0f);

    if (measured.size() != numProfileBands)
        return result;

    const float a = std::clamp (amount, 0.0f, 2.0f);
    const float b = std::clamp (body, -1.0f, 1.0f);
    const float s = std::clamp (soul, -1.0f, 1.0f);

    // Only the shape counts: the level is the median over the bands where a
    // cabinet carries most of its energy.
    auto m = gaussianSmooth (measured, 0.8f);

    std::vector<float> levelBands;
    levelBands.reserve (numProfileBands);

    for (int i = 0; i < numBands; ++i)
        if (bandCentre (i) >= 120.0f && bandCentre (i) <= 5000.0f)
            levelBands.push_back (at (m, i));

    const float level = curveMedian (std::move (levelBands));

    for (auto& v : m)
        v -= level;

    const auto broad = gaussianSmooth (m, 8.0f);
    const auto fine = gaussianSmooth (m, 2.4f);

    const auto& broadUpper = refineLimitCurves[LimitRow::broadUpper];
    const auto& broadLower = refineLimitCurves[LimitRow::broadLower];
    const auto& detailUpper = refineLimitCurves[LimitRow::detailUpper];
    const auto& detailLower = refineLimitCurves[LimitRow::detailLower];

    std::vector<float> broadCorrection (numProfileBands);
    std::vector<float> outside (numProfileBands);
    std::vector<float> detailCorrection (numProfileBands);

    for (std::size_t i = 0; i < numProfileBands; ++i)
    {
        broadCorrection[i] = distanceToLimits (broad[i], broadLower[i], broadUpper[i]);
        outside[i] = broadCorrection[i] != 0.0f ? 1.0f : 0.0f;
        detailCorrection[i] = distanceToLimits (fine[i] - broad[i], detailLower[i], detailUpper[i]);
    }

    const auto smoothBroad = gaussianSmooth (broadCorrection, 2.0f);
    const auto smoothOutside = gaussianSmooth (outside, 2.0f);
    const auto smoothDetail = gaussianSmooth (detailCorrection, 1.2f);

    for (std::size_t i = 0; i < numProfileBands; ++i)
    {
        // A broad violation must span more than a stray band or two to count;
        // the detail correction always counts, at a fifth of its size.
        const float broadPart = smoothOutside[i] > 0.02f ? smoothBroad[i] : 0.0f;
        const float x = std::clamp (broadPart + 0.2f * smoothDetail[i], -8.0f, 8.0f);

        const float f = bandCentres()[i];
        const float bias = lowWeight (f) * b + highWeight (f) * s;
        const float y = x + std::abs (x) * bias;

        result[i] = std::clamp (y, -12.0f, 12.0f) * a;
    }

    return result;
}

juce::AudioBuffer<float> designRefineVariant (const juce::AudioBuffer<float>& source, double sampleRate,
                                              float amount, float body, float soul)
{
    return RefineVariantDesigner (source, sampleRate).design (amount, body, soul);
}

//==============================================================================
RefineVariantDesigner::RefineVariantDesigner (const juce::AudioBuffer<float>& sourceToDesignFrom,
                                              double sourceSampleRate, WorkerPool* pool)
    : source (sourceToDesignFrom), sampleRate (sourceSampleRate)
{
    const int numSamples = source.getNumSamples();
    const int numChannels = source.getNumChannels();

    if (numSamples < 1 || numChannels < 1 || sampleRate <= 1000.0)
        return;

    // At least twice the IR, so the correction's spread before time 0 wraps
    // into the frame's unused half.
    const int order = analysisFftOrder (numSamples);
    fftSize = 1 << order;

    // The planner borrows two transient buffers of the FFT's size, so it goes
    // first, before the designer's own buffers are held.
    fft = std::make_unique<juce::dsp::FFT> (order);

    spectra.resize (static_cast<std::size_t> (numChannels) * static_cast<std::size_t> (fftSize));

    if (pool == nullptr)
    {
        for (int c = 0; c < numChannels; ++c)
            measureSpectrum (c, ownWorkspace.timeBuffer);
    }
    else
    {
        // Each channel into its own part of the spectra, through a time
        // buffer of the thread's own.
        std::vector<std::vector<std::complex<float>>> timeBuffers (static_cast<std::size_t> (pool->maxParticipants()));

        pool->run (numChannels, [this, &timeBuffers] (int channel, int participant)
        {
            measureSpectrum (channel, participant == 0 ? ownWorkspace.timeBuffer
                                                       : timeBuffers[static_cast<std::size_t> (participant)]);
        });
    }

    measureBandCurve();
    placeBins();
}

int RefineVariantDesigner::numSamplesInFrame() const noexcept
{
    // The FFT size stops growing at its largest order, so a longer IR is
    // designed from its first fftSize samples only.
    return std::min (source.getNumSamples(), fftSize);
}

std::span<const std::complex<float>> RefineVariantDesigner::spectrum (int channel) const noexcept
{
    if (fftSize == 0 || channel < 0 || channel >= source.getNumChannels())
        return {};

    const auto size = static_cast<std::size_t> (fftSize);
    return { spectra.data() + static_cast<std::size_t> (channel) * size, size };
}

float RefineVariantDesigner::binFrequency (int bin) const noexcept
{
    return static_cast<float> (static_cast<double> (bin) * sampleRate / static_cast<double> (fftSize));
}

void RefineVariantDesigner::measureSpectrum (int channel, std::vector<std::complex<float>>& timeBuffer)
{
    const auto size = static_cast<std::size_t> (fftSize);
    const int length = numSamplesInFrame();
    const auto* samples = source.getReadPointer (channel);

    // Zeros beyond the IR.
    timeBuffer.assign (size, {});

    for (int n = 0; n < length; ++n)
        timeBuffer[static_cast<std::size_t> (n)] = { samples[n], 0.0f };

    fft->perform (timeBuffer.data(), spectra.data() + static_cast<std::size_t> (channel) * size, false);
}

void RefineVariantDesigner::measureBandCurve()
{
    const int numChannels = source.getNumChannels();
    const int half = fftSize / 2;

    // The mean of the channels' magnitudes, needed only next to band centres.
    const auto magnitude = [&] (int bin)
    {
        float sum = 0.0f;

        for (int c = 0; c < numChannels; ++c)
            sum += std::abs (spectra[static_cast<std::size_t> (c * fftSize + bin)]);

        return sum / static_cast<float> (numChannels);
    };

    measured.resize (numProfileBands);

    for (int i = 0; i < numBands; ++i)
    {
        const auto product = static_cast<double> (static_cast<float> (fftSize) * bandCentre (i));
        const auto p = static_cast<float> (product / sampleRate);
        const int lo = std::min (static_cast<int> (std::floor (p)), half);
        const int hi = std::min (lo + 1, half);

        const float magLo = magnitude (lo);
        const float v = magLo + (magnitude (hi) - magLo) * (p - static_cast<float> (lo));
        measured[static_cast<std::size_t> (i)] = 20.0f * std::log10 (std::max (v, 1.0e-12f));
    }
}

void RefineVariantDesigner::placeBins()
{
    const int half = fftSize / 2;

    int bin = 0;

    while (bin <= half && binFrequency (bin) < lowestBandHz)
        ++bin;

    firstGridBin = bin;

    while (bin <= half && binFrequency (bin) <= highestBandHz)
        ++bin;

    firstFadeBin = bin;

    while (bin <= half && binFrequency (bin) < fadeEndHz)
        ++bin;

    firstUnityBin = bin;

    gridBinPositions.resize (static_cast<std::size_t> (firstFadeBin - firstGridBin));

    for (int k = firstGridBin; k < firstFadeBin; ++k)
        gridBinPositions[static_cast<std::size_t> (k - firstGridBin)] = locateOnBands (binFrequency (k));
}

juce::AudioBuffer<float> RefineVariantDesigner::design (float amount, float body, float soul)
{
    return design (amount, body, soul, ownWorkspace);
}

juce::AudioBuffer<float> RefineVariantDesigner::design (float amount, float body, float soul, Workspace& workspace) const
{
    juce::AudioBuffer<float> out (source);

    if (fftSize == 0)
        return out;

    const float a = std::clamp (amount, 0.0f, 2.0f);
    const float b = std::clamp (body, -1.0f, 1.0f);
    const float s = std::clamp (soul, -1.0f, 1.0f);

    if (a > correctionAmountThreshold)
        applyCorrection (out, designRefineCorrection (measured, a, b, s), workspace);

    normaliseAndFadeOut (out);
    return out;
}

void RefineVariantDesigner::applyCorrection (juce::AudioBuffer<float>& out, const std::vector<float>& correction,
                                             Workspace& workspace) const
{
    const auto gainOf = [] (float dB) { return juce::Decibels::decibelsToGain (dB); };
    const float topBand = correction.back();
    const int half = fftSize / 2;
    const auto size = static_cast<std::size_t> (fftSize);

    auto& binGains = workspace.binGains;
    auto& frequencyBuffer = workspace.frequencyBuffer;
    auto& timeBuffer = workspace.timeBuffer;
    binGains.resize (static_cast<std::size_t> (half + 1));
    frequencyBuffer.resize (size);
    timeBuffer.resize (size);

    // One real gain per frequency, the same for bin k and its mirror
    // fftSize - k, so the correction leaves the phase and the realness alone.
    std::fill (binGains.begin(), binGains.begin() + firstGridBin, gainOf (correction.front()));

    for (int k = firstGridBin; k < firstFadeBin; ++k)
    {
        const auto position = gridBinPositions[static_cast<std::size_t> (k - firstGridBin)];
        binGains[static_cast<std::size_t> (k)] = gainOf (valueAt (correction, position));
    }

    for (int k = firstFadeBin; k < firstUnityBin; ++k)
        binGains[static_cast<std::size_t> (k)] = gainOf ((fadeEndHz - binFrequency (k)) / (fadeEndHz - highestBandHz) * topBand);

    std::fill (binGains.begin() + firstUnityBin, binGains.end(), 1.0f);

    const int length = numSamplesInFrame();

    for (int c = 0; c < out.getNumChannels(); ++c)
    {
        const auto* spectrum = spectra.data() + static_cast<std::size_t> (c) * size;

        for (int k = 0; k <= half; ++k)
            frequencyBuffer[static_cast<std::size_t> (k)] = spectrum[k] * binGains[static_cast<std::size_t> (k)];

        for (int k = half + 1; k < fftSize; ++k)
            frequencyBuffer[static_cast<std::size_t> (k)] = spectrum[k] * binGains[static_cast<std::size_t> (fftSize - k)];

        // Out of place: the FFT's plans were made for distinct buffers.
        fft->perform (frequencyBuffer.data(), timeBuffer.data(), true);

        // What the correction spread before time 0 wrapped to the frame's end
        // and is dropped with everything past the IR's length. Samples past
        // the frame (an IR longer than the largest FFT) keep their own values.
        auto* samples = out.getWritePointer (c);

        for (int n = 0; n < length; ++n)
            samples[n] = timeBuffer[static_cast<std::size_t> (n)].real();
    }
}

} // namespace hollvane
