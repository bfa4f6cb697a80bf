/*
 * Runs the per-block filter chain: guitar EQ, harsh-band reduction, palm-mute gain and a stereo
 * stage, each working in place over the buffer's channels and skipped when its switch is off.
 * Preparation fixes the rate and channel count every stage uses. Designs are rebuilt by the
 * separate design calls. processFilterChain also publishes the palm-mute gain reduction for the
 * meter through an atomic.
 */
#include "engine/FilterChain.h"

#include <algorithm>

namespace hollvane
{

void preparePalmMuteSplit (ChainState& state, double sampleRate, int channels)
{
    // Rates below 8 kHz, 0 included, are prepared as 8 kHz; channels are kept between 1 and
    // maxChainChannels.
    state.sampleRate = sampleRate >= 8000.0 ? sampleRate : 8000.0;
    state.numChannels = channels <= 0 ? 1 : std::min (channels, maxChainChannels);

    state.eq.prepare (state.sampleRate, state.numChannels);
    state.harsh.prepare (state.sampleRate, state.numChannels);
    state.palmMute.prepare (state.sampleRate, state.numChannels);
    state.stereo.prepare (state.sampleRate);
    state.palmMuteGainReductionDb.store (0.0f);
}

void resetFilterStates (ChainState& state) noexcept
{
    state.eq.reset();
    state.harsh.reset();
    state.palmMute.reset();
    state.stereo.reset();
    state.palmMuteGainReductionDb.store (0.0f);
}

void designGuitarEq (ChainState& state, const ChainSettings& settings) noexcept
{
    state.eq.design (settings);
}

void designHarshBands (ChainState& state, const ChainSettings& settings) noexcept
{
    state.harsh.design (settings);
}

void processFilterChain (ChainState& state,
                         juce::AudioBuffer<float>& buffer,
                         const ChainSettings& settings,
                         const juce::AudioBuffer<float>* detector) noexcept
{
    const int n = buffer.getNumSamples();
    // Channels beyond the prepared count are never touched, so a wider buffer passes its extra
    // channels through unprocessed.
    const int channels = std::min (buffer.getNumChannels(), state.numChannels);
    ChannelPointers data {};

    for (int ch = 0; ch < channels; ++ch)
        data[(size_t) ch] = buffer.getWritePointer (ch);

    if (settings.guitarEqOn)
        state.eq.process (settings, data, channels, n);

    if (settings.harshOn)
    {
        state.harsh.process (settings, data, channels, n);

        // The audition is of the removed part alone: nothing after the harsh
        // stage may colour it, and the meter holds its last value.
        if (settings.harshDelta)
            return;
    }

    if (settings.palmMuteOn)
    {
        state.palmMuteGainReductionDb.store (state.palmMute.process (settings, data, channels, n, detector),
                                             std::memory_order_relaxed);
    }
    else
    {
        // With the stage off, it is still told so on each block, and the meter reads 0 dB rather
        // than the last reduction.
        state.palmMute.switchOff();
        state.palmMuteGainReductionDb.store (0.0f, std::memory_order_relaxed);
    }

    // The stereo stage needs a pair of channels; a mono buffer skips it.
    if (channels >= 2)
        state.stereo.process (settings, data[0], data[1], n);
}

} // namespace hollvane
