#pragma once

#include "engine/Biquad.h"
#include "engine/ChainBlock.h"
#include "engine/ChainSettings.h"

#include <array>

namespace hollvane
{

/** The guitar EQ of one channel: a first-order high-pass, then the sections
    in processing order: 2 high-pass, 12 peaks, 3 low-pass. */
struct EqChannel
{
    static constexpr int numHighPass = 2;
    static constexpr int numPeaks = 12;
    static constexpr int numLowPass = 3;

    FirstOrderSection firstOrder;
    std::array<Biquad, numHighPass + numPeaks + numLowPass> sections;
};

/** The filter chain's first stage: a fifth-order Butterworth high-pass, seven
    user bands and five fixed ones, a sixth-order Butterworth low-pass and
    +2 dB, designed from the nine EQ settings whenever one of them moves. */
class GuitarEq
{
public:
    /** Takes the rate and the channel count (1 or 2) of what is to come,
        forgets the design and clears every state. */
    void prepare (double sampleRate, int numChannels) noexcept;

    /** Clears the states of every section of both channels; the design stays. */
    void reset() noexcept;

    /** Designs the sections of every prepared channel from the settings. */
    void design (const ChainSettings& settings) noexcept;

    /** Redesigns when an EQ setting moved, then runs the first `channels`
        channels of the block through the sections and the output gain. */
    void process (const ChainSettings& settings, ChannelPointers data, int channels, int n) noexcept;

private:
    double sampleRate = 44100.0;
    int numChannels = maxChainChannels;
    DesignInputs<9> inputs { { &ChainSettings::guitarEqHp,  &ChainSettings::guitarEqLp,     &ChainSettings::guitarEq150,
                               &ChainSettings::guitarEq250, &ChainSettings::guitarEqLowMid, &ChainSettings::guitarEq800,
                               &ChainSettings::guitarEqMid, &ChainSettings::guitarEqPresence, &ChainSettings::guitarEq6k } };
    std::array<EqChannel, maxChainChannels> channelSections;
};

} // namespace hollvane
