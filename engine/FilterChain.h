#pragma once

#include "engine/Biquad.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace hollvane
{

/** What the filter chain is asked to do for one block. Each field carries the
    host parameter of the same ID; the audio path fills them from the
    parameters (a default-built one has every stage off and every value 0). */
struct ChainSettings
{
    bool guitarEqOn = false;
    float guitarEqHp = 0.0f;
    float guitarEqLp = 0.0f;
    float guitarEq150 = 0.0f;
    float guitarEq250 = 0.0f;
    float guitarEqLowMid = 0.0f;
    float guitarEq800 = 0.0f;
    float guitarEqMid = 0.0f;
    float guitarEqPresence = 0.0f;
    float guitarEq6k = 0.0f;
    bool harshOn = false;
    bool harshDelta = false;
    float harshFrequency = 0.0f;
    float harshReduction = 0.0f;
    float harshOctaves = 0.0f;
    float harshHfComp = 0.0f;
    bool palmMuteOn = false;
    float palmMuteThreshold = 0.0f;
    float palmMuteRange = 0.0f;
    float monoMaker = 0.0f;
    float width = 0.0f;
};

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

/** The harsh control of one channel: the cut path (three peaks and the HF
    shelf) and the boost path that undoes the three peaks, for the delta
    audition. */
struct HarshChannel
{
    Biquad cutHalf, cutCentre, cutDouble, hfShelf;
    Biquad boostHalf, boostCentre, boostDouble;
};

/** The palm-mute control of one channel: the band split of the detector and
    of the signal, and the detector's envelope, gain and meter. */
struct PalmMuteChannel
{
    Biquad detectorHighPass, detectorLowPass, signalHighPass, signalLowPass;
    float envelope = 0.0f;
    float gainDb = 0.0f;
    float meterDb = 0.0f;
};

inline constexpr int maxChainChannels = 2;

/** Everything the chain keeps from block to block. Only the audio thread
    writes it while processing runs; the editor reads the published gain
    reduction. */
struct ChainState
{
    double sampleRate = 44100.0;
    int numChannels = 2;
    bool eqDesigned = false;
    bool harshDesigned = false;
    ChainSettings lastDesigned;
    std::atomic<float> palmMuteGainReductionDb { 0.0f };
    std::array<EqChannel, maxChainChannels> eq;
    std::array<HarshChannel, maxChainChannels> harsh;
    std::array<PalmMuteChannel, maxChainChannels> palmMute;
    /** The side-signal high-pass, shared by the channel pair. */
    std::array<Biquad, 2> monoMaker;
    /** -1 until the mono maker is first designed. */
    float monoMakerFrequency = -1.0f;
};

/** Prepares the whole chain: sets its rate and channel count, marks both
    designs stale, clears every state and designs the palm-mute band split.
    Never runs at the same time as processFilterChain. */
void prepareFilterChain (ChainState& state, double sampleRate, int channels);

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
