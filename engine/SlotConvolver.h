#pragma once

#include "engine/SlotIrSet.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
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
    variants rather than all of them. New IRs arrive through a mailbox and
    fade in over 50 ms, as JUCE's engine fades between IRs.

    prepare, installNow and the post/collect pair are for other threads; the
    audio thread calls process, skip and nothing else. */
class SlotConvolver
{
public:
    SlotConvolver();
    ~SlotConvolver();

    /** Sizes everything for the layout and forgets the IRs; not while process runs. */
    void prepare (const ConvolverLayout& layout);
    const ConvolverLayout& getLayout() const noexcept { return layout; }

    /** Plays the set from the next block on without a fade, and forgets the
        input so far; not while process runs. A set for another layout is
        ignored. Returns the set that played before (to be freed). */
    std::unique_ptr<SlotIrSet> installNow (std::unique_ptr<SlotIrSet> set);

    /** Hands the audio thread a set to fade to; any thread but the audio
        thread. Returns a set posted earlier that the audio thread never took. */
    std::unique_ptr<SlotIrSet> post (std::unique_ptr<SlotIrSet> set) noexcept;

    /** A set the audio thread has finished with, if any. */
    std::unique_ptr<SlotIrSet> collectRetired() noexcept;

    /** Whether a posted set is still on its way or a fade still runs, so
        that a retired set is still to come. */
    bool changeInFlight() const noexcept;

    //==============================================================================
    // The audio thread.

    /** The morph's weights over one block: each variant's weight at each
        sample, and whether the morph's controls stand still over the block. */
    struct BlockWeights
    {
        std::array<const float*, 6> perSample {};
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
    bool sumFormedFor (const std::array<float, 6>& weights) const noexcept;

    /** How the morph of one block is put together from what a set plays: a
        playing weighted sum (the base, of weights w0) scaled by alpha, plus
        each variant v the plan names times coefficient c_v, per sample. */
    struct Plan
    {
        bool base = false;
        std::array<bool, 6> variants {};
        int streams = 0; ///< outputs worked out: the base and the variants
    };

    /** The cheapest plan for a block of weights w, given the base's weights
        when a base plays: the variants alone; the base plus every variant
        whose weight moved off the base's; or the base scaled with one
        variant's weight plus the variants that do not scale with it (a
        Refine move needs only the Aligned variant beside the base).
        Fills alpha and the coefficients per sample; constant says that every
        sample's weights are the first's. */
    static Plan planMorph (const std::array<float, 6>* baseWeights, const std::array<const float*, 6>& w, int numSamples,
                           bool constant, float* alpha, const std::array<float*, 6>& coefficients) noexcept;

    /** acc += x * h over split spectra of bins bins: the products of the
        input's spectra with an IR's. */
    using ProductKernel = void (*) (float* acc, const float* x, const float* h, int bins) noexcept;

private:
    /** One output of one set (a variant or the sum): its head's sum over
        older frames, the tail block playing and the one being worked out. */
    struct Stream
    {
        std::vector<std::vector<float>> headSum, play, next, accumulator;
        juce::int64 headSumFrame = -1, playStep = -1, nextStep = -1;
        int nextDone = 0;

        void forget() noexcept { headSumFrame = playStep = nextStep = -1; nextDone = 0; }
    };

    struct SetSlot
    {
        std::unique_ptr<SlotIrSet> set;
        std::vector<Stream> streams; // numSlotKinds
        int base = -1;               ///< the sum kind that plays as the base, or -1

        // This block's plan, its outputs and the coefficients per sample.
        Plan plan;
        std::array<int, numSlotKinds> kinds {};
        int numKinds = 0;
        std::vector<float> alpha;
        std::array<std::vector<float>, 6> coefficients;

        void reset() noexcept;
        int pendingKind() const noexcept { return base == firstSumKind ? firstSumKind + 1 : firstSumKind; }
    };

    void resetHistory() noexcept;
    void takeIncoming() noexcept;
    void retire (std::unique_ptr<SlotIrSet> set) noexcept;
    void processPart (const float* const* input, int channels, int numSamples, const BlockWeights& weights,
                      float* const* out) noexcept;
    void formSum (int kind, const std::array<float, 6>& weights, int numSamples) noexcept;
    void takeOverFormedSum (SetSlot& s, const std::array<float, 6>& weights, int channels) noexcept;
    void planFor (SetSlot& s) noexcept;
    bool playReady (SetSlot& s, int kind, int channels) const noexcept;
    void morphInto (SetSlot& s, int channels, int at, int count, float* const* out) noexcept;

    void transformHeadFrame (int numChannels) noexcept;
    void completeHeadFrame (int numChannels) noexcept;
    void completeTailFrame (int numChannels) noexcept;
    void ensureHeadSum (SetSlot& s, int kind, int numChannels) noexcept;
    void ensureTailPlay (SetSlot& s, int kind, int numChannels) noexcept;
    bool takeFinishedNext (Stream& stream, int parts, int channels) noexcept;
    void advanceTailNext (SetSlot& s, int kind, int numChannels, int doneSamples, int count) noexcept;
    void tailStepInto (const SlotIrSet& set, int kind, int channel, juce::int64 newestFrame, int firstPart, int endPart,
                       float* accumulator) noexcept;
    void finishTail (const float* accumulator, float* out) noexcept;
    void headOutput (SetSlot& s, int kind, int channel, int start, int count, float* out) noexcept;

    ProductKernel multiplyAdd;

    ConvolverLayout layout;
    std::unique_ptr<juce::dsp::FFT> headFft, tailFft;
    int headBins = 0, tailBins = 0, headRing = 0, tailRing = 0;

    std::array<SetSlot, 2> sets;
    int current = 0;          ///< index of the set that plays
    bool fading = false;      ///< the other set fades out
    bool incomingReady = false; ///< the other set waits to fade in at the next tail step
    juce::int64 incomingSince = -1;
    juce::LinearSmoothedValue<float> fade;

    std::atomic<SlotIrSet*> mailbox { nullptr };
    std::atomic<SlotIrSet*> retired { nullptr };
    std::unique_ptr<SlotIrSet> waitingToRetire;
    std::atomic<bool> busy { false };

    // Input history, per channel: the head's and tail's time-domain frames
    // and the delay lines of their spectra.
    std::vector<std::vector<float>> headInput, tailInput, headFrames, tailFrames, currentHead;
    juce::int64 headFrame = 0, tailStep = 0;
    int headFill = 0, tailFill = 0;
    bool heard = false;
    int products = 0;

    // Forming a weighted sum.
    std::array<float, 6> formingWeights {};
    int formingKind = -1;
    size_t formDone = 0;

    // The block being played: its weights, and whether they stand still.
    const BlockWeights* blockWeights = nullptr;
    int blockLength = 0;
    bool still = false;
    std::array<float, 6> stillWeights {};

    std::vector<float> fftWork, tailScratch, fadeGains, kindScratch;
    std::vector<std::vector<float>> mixScratch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SlotConvolver)
};

} // namespace hollvane
