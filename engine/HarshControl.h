#pragma once

#include "engine/Biquad.h"
#include "engine/ChainBlock.h"
#include "engine/ChainSettings.h"

#include <array>

namespace hollvane
{

/** The harsh control of one channel: the cut path (three peaks and the HF
    shelf) and the boost path that undoes the three peaks, for the delta
    audition. */
struct HarshChannel
{
    Biquad cutHalf, cutCentre, cutDouble, hfShelf;
    Biquad boostHalf, boostCentre, boostDouble;
};

/** The filter chain's second stage: narrow cuts at a chosen frequency and
    its octaves with an HF shelf, or with the delta audition the part that
    the cuts take away, made louder. */
class HarshControl
{
public:
    /** Takes the rate and the channel count (1 or 2) of what is to come,
        forgets the design and clears every state. */
    void prepare (double sampleRate, int numChannels) noexcept;

    /** Clears the states of every section of both channels; the design stays. */
    void reset() noexcept;

    /** Designs the sections of every prepared channel from the settings. */
    void design (const ChainSettings& settings) noexcept;

    /** Redesigns when a harsh setting moved, then runs the first `channels`
        channels of the block through both paths and keeps the cut, or the
        removed part with the delta audition on. */
    void process (const ChainSettings& settings, ChannelPointers data, int channels, int n) noexcept;

private:
    template <bool delta>
    void run (ChannelPointers data, int channels, int n) noexcept;

    double sampleRate = 44100.0;
    int numChannels = maxChainChannels;
    DesignInputs<4> inputs { { &ChainSettings::harshFrequency, &ChainSettings::harshReduction,
                               &ChainSettings::harshOctaves,   &ChainSettings::harshHfComp } };
    std::array<HarshChannel, maxChainChannels> channelSections;
};

} // namespace hollvane
