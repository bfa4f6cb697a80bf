/*
 * Sets how long an exported IR is rendered, which part of the render is written, and which .wav
 * file receives it.
 */
#include "engine/ExportIr.h"

#include "engine/Presets.h"

#include <algorithm>

namespace hollvane
{

int exportRenderLength (double renderRate)
{
    return std::max (juce::roundToInt (3.0 * renderRate), 512);
}

SampleRange exportTrimRange (const juce::AudioBuffer<float>& response, double renderRate)
{
    const int n = response.getNumSamples();
    const int channels = response.getNumChannels();
    float peak = 0.0f;

    for (int c = 0; c < channels; ++c)
        peak = std::max (peak, response.getMagnitude (c, 0, n));

    // At -120 dB of the peak. A silent render has a peak of 0, so every sample reaches the
    // threshold and the whole buffer is kept.
    const float threshold = 1.0e-6f * peak;

    const auto reaches = [&] (int i)
    {
        for (int c = 0; c < channels; ++c)
            if (std::abs (response.getSample (c, i)) >= threshold)
                return true;

        return false;
    };

    int first = 0;
    while (first < n && ! reaches (first))
        ++first;

    int last = n - 1;
    while (last > first && ! reaches (last))
        --last;

    const int start = std::max (first - 16, 0);
    // At 48 kHz the tail is 2400 samples: a last audible sample at 1000 gives an end of 3401, cut
    // to n if the buffer is shorter.
    const int end = std::min (last + juce::roundToInt (0.05 * renderRate) + 1, n);
    return { start, std::max (end - start, 1) };
}

juce::File exportFileFor (const juce::File& target)
{
    if (target.hasFileExtension ("wav"))
        return target;

    const auto name = target.getFileName();
    const int dot = name.lastIndexOfChar ('.');
    // A name without a dot gets .wav appended; otherwise the text after the last dot is replaced,
    // so cab.ir.txt becomes cab.ir.wav.
    return fileDirectlyIn (target.getParentDirectory(), (dot >= 0 ? name.substring (0, dot) : name) + ".wav");
}

} // namespace hollvane
