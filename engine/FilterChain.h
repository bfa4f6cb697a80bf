#pragma once

// The filter chain after the IR mix: guitar EQ, harsh control, palm-mute
// control and the stereo tools (mono maker and width), each a unit of its
// own with prepare, reset and process. This is the chain as the audio path
// sees it: its settings, its state and the calls that run it.

#include "engine/ChainSettings.h"
#include "engine/GuitarEq.h"
#include "engine/HarshControl.h"
#include "engine/PalmMuteControl.h"
#include "engine/StereoTools.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace hollvane
{

/** Everything the chain keeps from block to block. Only the audio thread
    writes it while processing runs; the editor reads the published gain
    reduction. */
struct ChainState
{
    double sampleRate = 44100.0;
    int numChannels = 2;
    std::atomic<float> palmMuteGainReductionDb { 0.0f };
    GuitarEq eq;
    HarshControl harsh;
    PalmMuteControl palmMute;
    StereoTools stereo;
};

/** Prepares the whole chain, not only the palm-mute band split that names
    it: sets its rate (at least 8000 Hz) and channel count (1 or 2), marks
    both designs stale, clears every state and designs the band split.
    Never runs at the same time as processFilterChain. */
void preparePalmMuteSplit (ChainState& state, double sampleRate, int channels);

/** Clears the states of every section and the palm-mute envelopes and
    meters of both channels; coefficients and design flags stay. */
void resetFilterStates (ChainState& state) noexcept;

/** Design the EQ or harsh sections of every channel below numChannels. */
void designGuitarEq (ChainState& state, const ChainSettings& settings) noexcept;
void designHarshBands (ChainState& state, const ChainSettings& settings) noexcept;

/** Runs the chain over the block in place, on the first numChannels channels
    of it. The palm-mute detector listens to `detector` when it is given and
    large enough, otherwise to the block itself. Real-time safe: no
    allocation, no lock. */
void processFilterChain (ChainState& state,
                         juce::AudioBuffer<float>& buffer,
                         const ChainSettings& settings,
                         const juce::AudioBuffer<float>* detector) noexcept;

} // namespace hollvane
