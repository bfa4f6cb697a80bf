#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

/** True when no sample of the buffer is a NaN or an infinity. */
inline bool allFinite (const juce::AudioBuffer<float>& audio)
{
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        const float* data = audio.getReadPointer (ch);

        if (! std::all_of (data, data + audio.getNumSamples(), [] (float x) { return std::isfinite (x); }))
            return false;
    }

    return true;
}

/** Sample i of one channel of the input convolved with the IR's first
    channel, in double precision, from silence before the input's start. */
inline double convolvedAt (const juce::AudioBuffer<float>& input, int channel, const juce::AudioBuffer<float>& ir, int i)
{
    double sum = 0.0;

    for (int k = 0; k <= std::min (i, ir.getNumSamples() - 1); ++k)
        sum += (double) input.getSample (channel, i - k) * ir.getSample (0, k);

    return sum;
}
