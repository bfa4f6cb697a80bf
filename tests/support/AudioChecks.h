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
