#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace hollvane
{

// Stand-in until the filter chain lands: only what the processor shell needs.

struct ChainSettings
{
};

struct ChainState
{
    double sampleRate = 44100.0;
    int numChannels = 2;
    std::atomic<float> palmMuteGainReductionDb { 0.0f };
};

void preparePalmMuteSplit (ChainState& state, double sampleRate, int channels);

} // namespace hollvane
