#pragma once

#include "engine/SlotIrSet.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace hollvane
{

/** The fade from the IR set that played to the one that takes over, as
    JUCE's engine fades between its previous and current IRs: the outgoing
    set's output is mixed in at a gain that falls linearly from 1 to 0 over
    50 ms, the incoming set's at 1 minus that. */
class SetCrossfade
{
public:
    /** Sizes the outgoing set's scratch for blocks of maxBlockSize; stops a fade. */
    void prepare (double sampleRate, int maxBlockSize, int numChannels);

    void start() noexcept;
    void stop() noexcept { running = false; }
    bool isRunning() const noexcept { return running; }

    /** Whether the outgoing set is no longer heard. */
    bool hasFaded() const noexcept { return running && ! fade.isSmoothing(); }

    /** Where the outgoing set's output goes, per channel, for mix. */
    std::array<float*, maxConvolverChannels> outgoing (int numChannels) noexcept;

    /** Mixes count samples of the outgoing output into the incoming one, in place. */
    void mix (float* const* incoming, int numChannels, int count) noexcept;

private:
    juce::LinearSmoothedValue<float> fade;
    bool running = false;
    std::vector<float> gains;
    std::array<std::vector<float>, maxConvolverChannels> outgoingOutput;
};

} // namespace hollvane
