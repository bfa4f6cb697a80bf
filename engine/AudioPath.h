#pragma once

#include "engine/ConvolverBank.h"
#include "engine/FftScratch.h"
#include "engine/FilterChain.h"
#include "engine/Parameters.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace hollvane
{

class SlotBank;

/** What one block's controls aim at, worked out from the parameters alone:
    the smoothers' targets, the switches and the filter chain's settings. */
struct BlockControls
{
    bool fxBypass = false;
    bool postMode = false;
    bool stereoLr = false;         ///< before the channel count has its say
    float refine = 0.0f;           ///< 0..1
    float body = 0.0f;             ///< -1..1
    float soul = 0.0f;             ///< -1..1
    float blend = 0.0f;            ///< snapped
    float levelA = 1.0f;           ///< linear gain
    float levelB = 1.0f;           ///< linear gain
    float tiltA = 0.0f;            ///< dB
    float tiltB = 0.0f;            ///< dB
    float postTilt = 0.0f;         ///< dB
    ChainSettings chain;
};

/** The one mapping from the parameters to what the audio path does with
    them, used when it is prepared (the starting values) and for every block. */
BlockControls controlsFor (const ParameterValues& values) noexcept;

/** The real-time audio path: the morph of each slot's variant outputs by
    Refine, Body and Soul, levels, tilts and blend (or, in POST mode, the POST
    tilt alone), the filter chain and the output fade. It owns the smoothers,
    their filter states and all scratch memory, and plays the slots of a
    SlotBank; it needs no AudioProcessor. prepare and reset run on the host's
    preparing thread, process on the audio thread, never both at once. */
class AudioPath
{
public:
    AudioPath() = default;

    /** Sizes every buffer for blocks of up to maxBlockSize samples and
        numChannels channels (1 or 2), sets the ramp lengths for the rate and
        resets (below). Longer host blocks are later played in pieces. */
    void prepare (double sampleRate, int maxBlockSize, int numChannels, const ParameterValues& values);

    /** Clears every filter state and starts every control at the value the
        parameters give, without a glide, with the output at full gain and
        its target 1. */
    void reset (const ParameterValues& values) noexcept;

    /** Plays one block in place. Real-time safe: no lock, no allocation for
        blocks up to the prepared size. */
    void process (juce::AudioBuffer<float>& buffer, const ParameterValues& values, SlotBank& slots) noexcept;

    /** The output gain (0..1) the path fades to within 6 ms; any thread. */
    void setOutputRampTarget (float target) noexcept { outputRampTarget.store (target); }
    float getOutputRampTarget() const noexcept { return outputRampTarget.load(); }

    /** The palm-mute gain reduction the audio thread published last, in dB. */
    float getPalmMuteGainReductionDb() const noexcept { return chain.palmMuteGainReductionDb.load (std::memory_order_relaxed); }

private:
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    /** Applies what the controls give each of the nine control smoothers. */
    template <typename Apply>
    void forEachControl (const BlockControls& controls, Apply&& apply) noexcept;
    void processPostMode (juce::AudioBuffer<float>& buffer, int numChannels, const BlockControls& controls) noexcept;
    void processSlots (juce::AudioBuffer<float>& buffer, int numChannels, bool stereoLr, bool readyA, bool readyB,
                       const BlockControls& controls, SlotBank& slots) noexcept;
    /** The six variants' morph weights at each sample of the next n, as
        Refine, Body and Soul will glide over them. */
    SlotConvolver::BlockWeights weighBlock (int n) noexcept;
    void applyOutputRamp (juce::AudioBuffer<float>& buffer, int numChannels) noexcept;

    double sampleRate = 44100.0;
    int numChannels = 2;
    int preparedBlockSize = 0; ///< longer host blocks are played in pieces of this size

    // Each slot's morph of the block, and the variants' weights over it.
    juce::AudioBuffer<float> morphA, morphB;
    std::array<std::vector<float>, numIrVariants> blockWeights;
    juce::AudioBuffer<float> detectorBuffer;

    Smoother refineSmoother;
    Smoother bodySmoother;
    Smoother soulSmoother;
    Smoother blendSmoother;
    Smoother levelASmoother;
    Smoother levelBSmoother;
    Smoother tiltASmoother;
    Smoother tiltBSmoother;
    Smoother postTiltSmoother;
    Smoother outputRamp;
    std::atomic<float> outputRampTarget { 1.0f };

    std::array<float, 2> tiltStateA {};
    std::array<float, 2> tiltStateB {};
    std::array<float, 2> postTiltState {};

    ChainState chain;

    /** FFTW's scratch while the audio thread runs the slots' convolvers. */
    FftScratch fftScratch;

    // Lets the editor's tests put a chosen reading on the meter.
    friend struct AudioPathTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioPath)
};

} // namespace hollvane
