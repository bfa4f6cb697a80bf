#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace hollvane
{

// EXPORT IR's render and file rules.

/** Three seconds at the render rate, at least 512 samples. */
int exportRenderLength (double renderRate);

struct SampleRange
{
    int start = 0;
    int length = 0;
};

/** The part of a rendered response worth writing: from 16 samples before the
    first sample at -120 dB of the peak (either channel) to 50 ms after the
    last one, within the buffer and at least one sample long. */
SampleRange exportTrimRange (const juce::AudioBuffer<float>& response, double renderRate);

/** The file an export to target writes: its name kept when it ends in .wav
    (any case), otherwise with its extension replaced by or extended with .wav. */
juce::File exportFileFor (const juce::File& target);

} // namespace hollvane
