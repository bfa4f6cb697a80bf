#pragma once

#include "engine/IrSetHandOver.h"
#include "engine/MorphPlan.h"
#include "engine/SetCrossfade.h"
#include "engine/SlotIrSet.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>
#include <vector>

namespace hollvane
{

/** The slot convolver: one partitioned, zero-latency convolution per slot
    that plays the Refine morph, the per-sample weighted sum of the slot's
    six variant IRs, from one frequency-domain delay line per channel.

    Every variant reads the same transformed input, so a variant that starts
    playing has the whole history at once. While the weights stand still the
    morph is one weighted sum of the variant IRs (convolution is linear);
    while they move, that sum goes on playing beside only the variants whose
    weights leave it, so a touch of one control brings in one or two
    variants rather than all of them. New IRs arrive through a hand-over
    (IrSetHandOver) and fade in over 50 ms (SetCrossfade), as JUCE's engine
    fades between IRs.

    prepare, installNow and the post/collect pair are for other threads; the
    audio thread calls process, skip and nothing else. */
class SlotConvolver
{
public:
    SlotConvolver();

    /** Sizes everything for the layout and forgets the IRs; not while process runs. */
    void prepare (const ConvolverLayout& layout);
    const ConvolverLayout& getLayout() const noexcept { return layout; }

    /** Plays the set from the next block on without a fade, and forgets the
        input so far; not while process runs. A set for another layout is
        ignored. Returns the set that played before (to be freed). */
    std::unique_ptr<SlotIrSet> installNow (std::unique_ptr<SlotIrSet> set);

    /** Hands the audio thread a set to fade to; any thread but the audio
        thread. Returns a set posted earlier that the audio thread never took. */
    std::unique_ptr<SlotIrSet> post (std::unique_ptr<SlotIrSet> set) noexcept { return handOver.post (std::move (set)); }

    /** A set the audio thread has finished with, if any. */
    std::unique_ptr<SlotIrSet> collectRetired() noexcept { return handOver.collectRetired(); }

    /** Whether a posted set is still on its way or a fade still runs, so
        that a retired set is still to come. */
    bool changeInFlight() const noexcept { return handOver.changeInFlight(); }

    //==============================================================================
    // The audio thread.

    /** The morph's weights over one block: each variant's weight at each
        sample, and whether the morph's controls stand still over the block. */
    struct BlockWeights
    {
        std::array<const float*, numIrVariants> perSample {};
        bool settled = false;
    };

    /** Convolves numSamples of input (numChannels, at most the layout's)
        and writes the morph, the per-sample weighted sum of the variants'
        outputs, to out. Channels past the layout's are left as they were. */
    void process (const float* const* input, int numChannels, int numSamples, const BlockWeights& weights,
                  float* const* out) noexcept;

    /** The slot sat a block out: it plays its next block from silence. */
    void skip() noexcept { heard = false; }

    /** How many partition spectra the last block multiplied with the input's:
        the measure of its work, for tests. */
    int productsInLastBlock() const noexcept { return products; }

    /** Whether a weighted sum is formed for these weights, for tests. */
    bool sumFormedFor (const std::array<float, numIrVariants>& weights) const noexcept;

    /** acc += x * h over split spectra of bins bins: the products of the
        input's spectra with an IR's. */
    using ProductKernel = void (*) (float* acc, const float* x, const float* h, int bins) noexcept;

private:
    using Weights = std::array<float, numIrVariants>;

    /** One output of one set (a variant or a weighted sum): its head's sum
        over older frames, the tail block playing and the one being worked out. */
    struct Stream
    {
        std::vector<std::vector<float>> headSum, play, next, accumulator;
        juce::int64 headSumFrame = -1, playStep = -1, nextStep = -1;
        int nextDone = 0;

        void forget() noexcept { headSumFrame = playStep = nextStep = -1; nextDone = 0; }
    };

    /** One IR set and what is played of it: its outputs' state, the sum
        that plays as the base, and this block's plan with its gains. */
    struct SetPlayback
    {
        std::unique_ptr<SlotIrSet> set;
        std::vector<Stream> streams; // numSetKinds
        int base = -1;               ///< the sum kind that plays as the base, or -1

        // This block's plan, its outputs and the coefficients per sample.
        MorphPlan plan;
        std::array<int, numSetKinds> kinds {};
        int numKinds = 0;
        std::vector<float> alpha;
        std::array<std::vector<float>, numIrVariants> coefficients;

        void reset() noexcept;
        /** The sum kind that is not the base: the one formed for new weights. */
        int spareSumKind() const noexcept { return base == firstSumKind ? firstSumKind + 1 : firstSumKind; }
    };

    SetPlayback& playingSet() noexcept { return playbacks[(size_t) current]; }
    SetPlayback& otherSet() noexcept { return playbacks[(size_t) (1 - current)]; }
    bool changingSets() const noexcept { return crossfade.isRunning() || waitingToFadeIn; }

    // One part of a block, at most a head partition long.
    void processPart (const float* const* input, int channels, int numSamples, const BlockWeights& weights,
                      float* const* out) noexcept;
    void beginPart (const BlockWeights& weights, int numSamples) noexcept;
    bool weightsRestOver (const BlockWeights& weights, int numSamples) noexcept;
    int prepareSumForRestingWeights (int channels, int numSamples) noexcept;
    void playSpan (const float* const* input, int channels, int pos, int count, float* const* out) noexcept;
    void advanceTails (int channels, int count, int sumComingIn, bool sameSetPlays) noexcept;
    void endFadeIfDone() noexcept;
    void completeFrames (int channels) noexcept;

    // Changing sets.
    void resetHistory() noexcept;
    void takePostedSet() noexcept;
    void startFadeIn() noexcept;

    // Weighted sums and plans.
    void formSum (int kind, const Weights& weights, int numSamples) noexcept;
    void takeOverFormedSum (SetPlayback& s, const Weights& weights, int channels) noexcept;
    void planFor (SetPlayback& s) noexcept;
    bool playReady (SetPlayback& s, int kind, int channels) const noexcept;
    void morphInto (SetPlayback& s, int channels, int at, int count, float* const* out) noexcept;

    // The convolution itself.
    void transformHeadFrame (int numChannels) noexcept;
    void completeHeadFrame (int numChannels) noexcept;
    void completeTailFrame (int numChannels) noexcept;
    void ensureHeadSum (SetPlayback& s, int kind, int numChannels) noexcept;
    void ensureTailPlay (SetPlayback& s, int kind, int numChannels) noexcept;
    bool takeFinishedNext (Stream& stream, int parts, int channels) noexcept;
    void advanceTailNext (SetPlayback& s, int kind, int numChannels, int doneSamples, int count) noexcept;
    void tailStepInto (const SlotIrSet& set, int kind, int channel, juce::int64 newestFrame, int firstPart, int endPart,
                       float* accumulator) noexcept;
    void finishTail (const float* accumulator, float* out) noexcept;
    void headOutput (SetPlayback& s, int kind, int channel, int start, int count, float* out) noexcept;

    ProductKernel multiplyAdd;

    ConvolverLayout layout;
    std::unique_ptr<juce::dsp::FFT> headFft, tailFft;
    int headBins = 0, tailBins = 0, headRing = 0, tailRing = 0;

    std::array<SetPlayback, 2> playbacks;
    int current = 0;              ///< index of the set that plays
    bool waitingToFadeIn = false; ///< the other set waits to fade in at the next tail step
    juce::int64 incomingSince = -1;
    SetCrossfade crossfade;       ///< while it runs, the other set fades out
    IrSetHandOver handOver;

    // Input history, per channel: the head's and tail's time-domain frames
    // and the delay lines of their spectra.
    std::vector<std::vector<float>> headInput, tailInput, headFrames, tailFrames, currentHead;
    juce::int64 headFrame = 0, tailStep = 0;
    int headFill = 0, tailFill = 0;
    bool heard = false;
    int products = 0;

    // Forming a weighted sum.
    Weights formingWeights {};
    int formingKind = -1;
    size_t formDone = 0;

    // The block being played: its weights, and whether they stand still.
    const BlockWeights* blockWeights = nullptr;
    int blockLength = 0;
    bool still = false;
    Weights stillWeights {};

    std::vector<float> fftWork, tailScratch, kindScratch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SlotConvolver)
};

} // namespace hollvane
