#pragma once

#include "engine/Biquad.h"
#include "engine/ChainBlock.h"
#include "engine/ChainSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace hollvane
{

/** The palm-mute control of one channel: the band split of the detector and
    of the signal, and the detector's envelope, gain and meter. */
struct PalmMuteChannel
{
    Biquad detectorHighPass, detectorLowPass, signalHighPass, signalLowPass;
    float envelope = 0.0f;
    float gainDb = 0.0f;
    float meterDb = 0.0f;
};

/** The filter chain's third stage: while the detector's 65 to 286 Hz band is
    above the threshold, the signal's same band goes down by the range. */
class PalmMuteControl
{
public:
    /** Takes the rate and the channel count (1 or 2) of what is to come,
        clears every state and designs the band split of the prepared
        channels, which stays until the next preparation. */
    void prepare (double sampleRate, int numChannels) noexcept;

    /** Clears the states of every section, the envelopes, gains and meters
        of both channels. */
    void reset() noexcept;

    /** Runs the first `channels` channels of the block, each listening to
        the same channel of `detector` when it has one and covers the block,
        else to the block itself. Returns the gain reduction to show: the
        largest meter, 0 below 0.001 dB. */
    float process (const ChainSettings& settings, ChannelPointers data, int channels, int n,
                   const juce::AudioBuffer<float>* detector) noexcept;

    /** The stage switched off: its meters read 0; envelopes, gains and
        states stay for when it comes back. */
    void switchOff() noexcept;

private:
    /** The envelope's, gain's and meter's one-pole coefficients at the rate. */
    struct Timing
    {
        float rise = 0.0f, fall = 0.0f, gain = 0.0f, meterRise = 0.0f, meterFall = 0.0f;

        static Timing at (double sampleRate) noexcept;
    };

    double sampleRate = 44100.0;
    Timing timing = Timing::at (sampleRate);
    std::array<PalmMuteChannel, maxChainChannels> channelSections;
};

} // namespace hollvane
