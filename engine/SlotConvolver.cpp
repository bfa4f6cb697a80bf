// A slot's convolution: uniformly partitioned overlap-save in two levels
// (a zero-latency head in partitions of the host block, a tail in longer
// partitions whose work is spread over blocks), with one delay line of
// input spectra per level and channel that every output of the slot reads.
// An output is one variant of one IR set, or a weighted sum of a set's
// variants; outputs are worked out only for blocks whose morph needs them.

#include "engine/SlotConvolver.h"

#include "engine/DspMath.h"

namespace hollvane
{

namespace
{
    // Rounds a quotient up for a non-negative a and a positive b, so ceilDiv (7, 4) is 2 and
    // ceilDiv (8, 4) is 2.
    int ceilDiv (int a, int b) noexcept { return (a + b - 1) / b; }

    juce::int64 ringIndex (juce::int64 frame, int ring) noexcept
    {
        // C++ % keeps the sign of the dividend, so the result is shifted back into [0, ring). For
        // frame -1 and ring 4, -1 % 4 is -1, plus 4 is 3, and 3 % 4 is 3.
        return ((frame % ring) + ring) % ring;
    }

    // The products with the delay line are nearly all of a slot's work; on
    // x86-64 they get a second build for processors with AVX2. Floating-point
    // contraction is off in standard C++ mode and AVX2 brings no fused
    // multiply-add, so both builds give the same bits.
    [[gnu::always_inline]] inline void multiplyAddBody (float* __restrict acc, const float* __restrict x,
                                                        const float* __restrict h, int bins) noexcept
    {
        // Each array holds bins real parts followed by bins imaginary parts, so every pointer
        // covers 2 * bins floats.
        float* __restrict accRe = acc;
        float* __restrict accIm = acc + bins;
        const float* __restrict xRe = x;
        const float* __restrict xIm = x + bins;
        const float* __restrict hRe = h;
        const float* __restrict hIm = h + bins;

        for (int k = 0; k < bins; ++k)
        {
            // Complex multiply-accumulate: (a + ib)(c + id) adds ac - bd to the real part and ad +
            // bc to the imaginary part, bin by bin.
            accRe[k] += xRe[k] * hRe[k] - xIm[k] * hIm[k];
            accIm[k] += xRe[k] * hIm[k] + xIm[k] * hRe[k];
        }
    }

    void multiplyAddPortable (float* __restrict acc, const float* __restrict x, const float* __restrict h, int bins) noexcept
    {
        multiplyAddBody (acc, x, h, bins);
    }

   #if defined(__GNUC__) && defined(__x86_64__)
    // The body is the same; only the target attribute lets the compiler use AVX2 registers when it
    // vectorises the loop.
    [[gnu::target ("avx2")]] void multiplyAddAvx2 (float* __restrict acc, const float* __restrict x, const float* __restrict h,
                                                    int bins) noexcept
    {
        multiplyAddBody (acc, x, h, bins);
    }
   #endif

    /** The build for this processor, asked of the CPU once per process. It is
        chosen by ordinary code after start-up rather than by a resolver the
        dynamic loader runs (as target_clones would): that resolver runs before
        a sanitizer's runtime is up, and ThreadSanitizer dies of it. */
    SlotConvolver::ProductKernel productKernelForThisCpu() noexcept
    {
        // A function-local static is initialised once, on the first call, and C++ makes that
        // initialisation thread-safe. Later calls only return the stored pointer.
        static const SlotConvolver::ProductKernel chosen = []
        {
           #if defined(__GNUC__) && defined(__x86_64__)
            // __builtin_cpu_supports reads data that __builtin_cpu_init fills, so the init call
            // comes first.
            __builtin_cpu_init();

            if (__builtin_cpu_supports ("avx2"))
                return &multiplyAddAvx2;
           #endif

            return &multiplyAddPortable;
        }();

        return chosen;
    }
} // namespace

//==============================================================================
SlotConvolver::SlotConvolver() : multiplyAdd (productKernelForThisCpu()) {}

// Sizes every buffer, FFT and crossfade for the layout, allocating memory as it goes, and clears
// all history and selection. It must run before process, and again whenever the layout changes.
void SlotConvolver::prepare (const ConvolverLayout& newLayout)
{
    layout = newLayout;
    // A real FFT of 2N points has N + 1 distinct bins (0 to N): a head partition of 64 samples
    // gives a 128-point transform with 65 bins.
    headBins = layout.headSize + 1;
    tailBins = layout.tailSize + 1;
    // Enough past head spectra to cover the head's share of the IR up to tailStart. With tailStart
    // 512 and headSize 64 this gives 8 slots, and never fewer than 1.
    headRing = std::max (1, layout.tailStart() / layout.headSize);
    tailRing = layout.tailPartsFor (layout.maxIrLength) + 1;

    // Transforms span two partitions, because overlap-save keeps the previous partition's input
    // next to the current one.
    headFft = std::make_unique<juce::dsp::FFT> (fftOrderFor (2 * layout.headSize));
    tailFft = std::make_unique<juce::dsp::FFT> (fftOrderFor (2 * layout.tailSize));

    const auto channels = (size_t) layout.numChannels;
    const auto sized = [channels] (size_t n) { return std::vector<std::vector<float>> (channels, std::vector<float> (n)); };

    // Per channel, the first half holds the previous partition and the second half the one being
    // filled.
    headInput = sized ((size_t) 2 * (size_t) layout.headSize);
    tailInput = sized ((size_t) 2 * (size_t) layout.tailSize);
    // The spectrum of the partly filled current head frame. It is transformed again for every
    // span, so the head gives output with no added latency.
    currentHead = sized ((size_t) 2 * (size_t) headBins);
    // A ring of headRing spectra per channel, each 2 * headBins floats in split layout.
    headFrames = sized ((size_t) headRing * 2 * (size_t) headBins);
    tailFrames = sized ((size_t) tailRing * 2 * (size_t) tailBins);

    for (auto& playback : playbacks)
    {
        playback.set.reset();
        playback.base = -1;
        // One stream per kind: variants are indexed from 0, and weighted sums from firstSumKind.
        playback.streams.assign (numSetKinds, {});
        // Per-sample gains for one part. process never hands processPart more than headSize
        // samples, so one head partition is enough.
        playback.alpha.assign ((size_t) layout.headSize, 0.0f);

        for (auto& c : playback.coefficients)
            c.assign ((size_t) layout.headSize, 0.0f);

        for (auto& s : playback.streams)
        {
            // headSum is the sum of older head partitions for the current frame; play is this
            // step's tail output; next is the following step's tail output while it is being
            // worked out; accumulator collects its spectrum.
            s.headSum = sized ((size_t) 2 * (size_t) headBins);
            s.play = sized ((size_t) layout.tailSize);
            s.next = sized ((size_t) layout.tailSize);
            s.accumulator = sized ((size_t) 2 * (size_t) tailBins);
        }
    }

    // JUCE's real-only transforms need twice the FFT size in floats. The tail FFT has 2 * tailSize
    // points, which gives 4 * tailSize. The same buffer also serves the head transforms.
    fftWork.assign ((size_t) 4 * (size_t) layout.tailSize + 4, 0.0f);
    // Also holds head spectra in headOutput, as well as tail sums.
    tailScratch.assign ((size_t) 2 * (size_t) tailBins, 0.0f);
    // One kind's output for one span, at most a head partition long.
    kindScratch.assign ((size_t) layout.headSize, 0.0f);
    crossfade.prepare (layout.sampleRate, layout.headSize, layout.numChannels);

    current = 0;
    waitingToFadeIn = false;
    formingKind = -1;
    handOver.clear();
    heard = false;
    resetHistory();
}

// Swaps the playing set at once, with no fade. A set whose layout differs is handed back
// untouched; otherwise the caller gets back the set that was playing, which may be null. A null
// set is accepted and leaves the slot silent.
std::unique_ptr<SlotIrSet> SlotConvolver::installNow (std::unique_ptr<SlotIrSet> set)
{
    if (set != nullptr && ! (set->getLayout() == layout))
        return set;

    // A set posted earlier must not fade in over this one.
    handOver.dropPosted();

    auto previous = std::move (playingSet().set);
    playingSet().set = std::move (set);
    // Any set fading in or out is dropped, and the crossfade stops with it.
    otherSet().set.reset();
    crossfade.stop();
    waitingToFadeIn = false;
    formingKind = -1;
    // beginPart sees heard false and clears all history before the next block.
    heard = false; // the next block starts from silence

    // Both playbacks lose their plans and stream state, since the spectra they were built from
    // belong to other sets.
    for (auto& playback : playbacks)
        playback.reset();

    return previous;
}

// Weights compare with exact float equality, so a sum formed for weights that differ in any bit
// does not count.
bool SlotConvolver::sumFormedFor (const Weights& weights) const noexcept
{
    const auto& set = playbacks[(size_t) current].set;

    if (set == nullptr)
        return false;

    for (size_t i = 0; i < set->formed.size(); ++i)
        if (set->formed[i] && set->formedWeights[i] == weights)
            return true;

    return false;
}

// Forgets base, plan and kinds. The set pointer itself is kept.
void SlotConvolver::SetPlayback::reset() noexcept
{
    base = -1;
    plan = {};
    numKinds = 0;

    for (auto& s : streams)
        s.forget();
}

//==============================================================================
void SlotConvolver::resetHistory() noexcept
{
    // All inputs and spectra are zeroed, so that the first frames convolve silence.
    for (auto* lines : { &headInput, &tailInput, &currentHead, &headFrames, &tailFrames })
        for (auto& line : *lines)
            std::fill (line.begin(), line.end(), 0.0f);

    headFill = tailFill = 0;

    // Every output of silence is silence: the outputs hold zeros for now.
    for (auto& playback : playbacks)
        for (auto& s : playback.streams)
        {
            for (auto& line : s.headSum)
                std::fill (line.begin(), line.end(), 0.0f);

            for (auto& line : s.play)
                std::fill (line.begin(), line.end(), 0.0f);

            // The outputs are marked as worked out for the current frame and step, so
            // ensureHeadSum and ensureTailPlay take the zeros as they are. nextStep -1 means no
            // next block is in progress.
            s.headSumFrame = headFrame;
            s.playStep = tailStep;
            s.nextStep = -1;
            s.nextDone = 0;
        }
}

// Takes a posted set only when no set change is under way, no retired set is still held and
// something is posted. It is called at the start of a tail step, and from beginPart when nothing
// plays.
void SlotConvolver::takePostedSet() noexcept
{
    if (changingSets() || handOver.holdsRetiredSet() || ! handOver.hasPosted())
        return;

    auto set = handOver.takePosted();

    if (set == nullptr)
        return;

    // A set for another layout is never played; it goes straight back through the hand-over to be
    // retired.
    if (! (set->getLayout() == layout))
    {
        handOver.retire (std::move (set));
        return;
    }

    // With nothing playing, the set goes into the playing slot and sounds at once. Otherwise it
    // goes into the other slot and waits to fade in.
    auto& target = playingSet().set == nullptr ? playingSet() : otherSet();
    // Whatever the target slot held is handed to handOver for retirement.
    handOver.retire (std::move (target.set));
    target.set = std::move (set);
    target.reset();

    if (&target != &playingSet())
    {
        waitingToFadeIn = true;
        // The fade starts in completeFrames once tailStep has moved past this step. By then the
        // new set's tail for the following step has been worked out during this whole step.
        incomingSince = tailStep;
    }

    planFor (target); // what it plays, or works out ahead, for the rest of the block
}

void SlotConvolver::startFadeIn() noexcept
{
    // The new set's first tail blocks were worked out in the step just
    // ended: it fades in from here.
    waitingToFadeIn = false;
    // The old playing set becomes otherSet and fades out through the crossfade.
    current = 1 - current;
    crossfade.start();
    formingKind = -1;
}

// Builds, a few units per call, the spectra of the weighted sum of a set's variants into the slots
// of sum kind kind. A change of kind or weights starts it over, and the stream of that kind is
// forgotten, since its spectra are about to change.
void SlotConvolver::formSum (int kind, const Weights& weights, int numSamples) noexcept
{
    auto* set = playingSet().set.get();
    auto& formed = set->formed[(size_t) (kind - firstSumKind)];

    if (formingKind != kind || formingWeights != weights)
    {
        formingKind = kind;
        formingWeights = weights;
        formDone = 0;
        formed = false;
        playingSet().streams[(size_t) kind].forget();
    }

    // A unit is one partition of one channel; the sum is formed over a few
    // tail steps, so that no block carries much of it.
    const int parts = set->numHeadParts + set->numTailParts;
    const size_t total = (size_t) parts * (size_t) set->irChannels;
    // Spreads the work over at least 4096 samples, or two tail partitions. With 4 head and 12 tail
    // parts on 2 channels, total is 32; for 64 samples ceilDiv (32 * 64, 4096) is 1, plus 1 gives
    // 2 units per call, so about 16 calls.
    const int span = std::max (2 * layout.tailSize, 4096);
    const size_t target = std::min (total, formDone + (size_t) ceilDiv ((int) total * numSamples, span) + 1);

    for (; formDone < target; ++formDone)
    {
        // Units run channel-major: every partition of channel 0 comes before channel 1.
        const int c = (int) (formDone / (size_t) parts);
        const int p = (int) (formDone % (size_t) parts);
        const bool isHead = p < set->numHeadParts;
        const int floats = 2 * (isHead ? headBins : tailBins);
        // Per channel, the head spectra come first at 2 * headBins floats each, then the tail
        // spectra at 2 * tailBins floats each.
        const auto offset = isHead ? (size_t) p * (size_t) (2 * headBins)
                                   : (size_t) set->numHeadParts * (size_t) (2 * headBins) + (size_t) (p - set->numHeadParts) * (size_t) (2 * tailBins);

        float* __restrict sum = set->spectra (kind, c) + offset;
        std::fill (sum, sum + floats, 0.0f);

        for (int v = 0; v < numIrVariants; ++v)
        {
            const float w = weights[(size_t) v];

            // Variants with zero weight add nothing and are skipped.
            if (w == 0.0f)
                continue;

            const float* __restrict h = set->spectra (v, c) + offset;

            // The transform is linear, so the weighted sum of the variants' spectra is the
            // spectrum of the weighted sum of their IRs. floats covers both the real and the
            // imaginary halves.
            for (int k = 0; k < floats; ++k)
                sum[k] += w * h[k];
        }
    }

    // Once every unit is done, the sum is marked formed with the weights it was built for, and the
    // next formSum starts afresh.
    if (formDone == total)
    {
        formingKind = -1;
        formed = true;
        set->formedWeights[(size_t) (kind - firstSumKind)] = weights;
    }
}

//==============================================================================
void SlotConvolver::transformHeadFrame (int channels) noexcept
{
    for (int c = 0; c < channels; ++c)
    {
        const auto& in = headInput[(size_t) c];
        std::copy (in.begin(), in.end(), fftWork.begin());
        // The rest of the buffer is cleared up to twice the 2 * headSize FFT size that the JUCE
        // real-only transform reads.
        std::fill (fftWork.begin() + (std::ptrdiff_t) in.size(), fftWork.begin() + (std::ptrdiff_t) (4 * layout.headSize), 0.0f);
        headFft->performRealOnlyForwardTransform (fftWork.data(), true);
        splitBins (fftWork.data(), currentHead[(size_t) c].data(), headBins);
    }
}

void SlotConvolver::completeHeadFrame (int channels) noexcept
{
    // The slot in the ring where the frame just completed is kept.
    const auto slot = (size_t) ringIndex (headFrame, headRing) * 2 * (size_t) headBins;

    for (int c = 0; c < layout.numChannels; ++c)
    {
        auto& frames = headFrames[(size_t) c];

        // Channels not processed in this block get zero spectra, so later sums over the ring read
        // no stale data.
        if (c < channels)
            std::copy (currentHead[(size_t) c].begin(), currentHead[(size_t) c].end(), frames.begin() + (std::ptrdiff_t) slot);
        else
            std::fill (frames.begin() + (std::ptrdiff_t) slot, frames.begin() + (std::ptrdiff_t) (slot + 2 * (size_t) headBins), 0.0f);

        auto& in = headInput[(size_t) c];
        // Overlap-save keeps the completed partition as the previous half, and the second half is
        // cleared for the next frame. transformHeadFrame relies on that zero fill.
        std::copy (in.begin() + layout.headSize, in.end(), in.begin());
        std::fill (in.begin() + layout.headSize, in.end(), 0.0f);
    }

    ++headFrame;
    headFill = 0;
}

void SlotConvolver::completeTailFrame (int channels) noexcept
{
    // A tail frame is transformed only once it is complete, at the end of its step.
    const auto slot = (size_t) ringIndex (tailStep, tailRing) * 2 * (size_t) tailBins;

    for (int c = 0; c < layout.numChannels; ++c)
    {
        auto& in = tailInput[(size_t) c];
        float* frame = tailFrames[(size_t) c].data() + slot;

        if (c < channels)
        {
            std::copy (in.begin(), in.end(), fftWork.begin());
            std::fill (fftWork.begin() + (std::ptrdiff_t) in.size(), fftWork.end(), 0.0f);
            tailFft->performRealOnlyForwardTransform (fftWork.data(), true);
            splitBins (fftWork.data(), frame, tailBins);
        }
        else
        {
            std::fill (frame, frame + 2 * tailBins, 0.0f);
        }

        std::copy (in.begin() + layout.tailSize, in.end(), in.begin());
        std::fill (in.begin() + layout.tailSize, in.end(), 0.0f);
    }

    ++tailStep;
    tailFill = 0;
}

// Once per head frame and kind, sums the products of the completed head frames (j from 1) with
// head partitions 1 and up. headOutput adds partition 0 times the partial current frame on each
// span. products counts calls to the product kernel.
void SlotConvolver::ensureHeadSum (SetPlayback& s, int kind, int channels) noexcept
{
    auto& stream = s.streams[(size_t) kind];

    if (stream.headSumFrame == headFrame)
        return;

    for (int c = 0; c < channels; ++c)
    {
        auto& sum = stream.headSum[(size_t) c];
        std::fill (sum.begin(), sum.end(), 0.0f);

        products += std::max (0, s.set->numHeadParts - 1);

        // headFrame is the frame still being filled, so j = 1 reads the latest completed frame.
        for (int j = 1; j < s.set->numHeadParts; ++j)
            multiplyAdd (sum.data(), headFrames[(size_t) c].data() + ringIndex (headFrame - j, headRing) * 2 * headBins,
                         s.set->head (kind, c, j), headBins);
    }

    stream.headSumFrame = headFrame;
}

// Adds, for partitions firstPart up to but not including endPart, partition j times the tail frame
// newestFrame - j into the accumulator.
void SlotConvolver::tailStepInto (const SlotIrSet& set, int kind, int channel, juce::int64 newestFrame, int firstPart,
                                  int endPart, float* accumulator) noexcept
{
    const float* frames = tailFrames[(size_t) channel].data();
    products += std::max (0, endPart - firstPart);

    for (int j = firstPart; j < endPart; ++j)
        multiplyAdd (accumulator, frames + ringIndex (newestFrame - j, tailRing) * 2 * tailBins, set.tail (kind, channel, j), tailBins);
}

void SlotConvolver::finishTail (const float* accumulator, float* out) noexcept
{
    interleaveBins (accumulator, fftWork.data(), tailBins);
    tailFft->performRealOnlyInverseTransform (fftWork.data());
    // The first half of an overlap-save result holds circular wrap-around and is dropped; the
    // second half is tailSize valid output samples.
    std::copy (fftWork.begin() + layout.tailSize, fftWork.begin() + 2 * layout.tailSize, out);
}

// Makes play hold this step's tail output. It takes the next block foreseen in the previous step
// when that is finished, and otherwise works out the whole step at once.
void SlotConvolver::ensureTailPlay (SetPlayback& s, int kind, int channels) noexcept
{
    auto& stream = s.streams[(size_t) kind];

    if (stream.playStep == tailStep || s.set->numTailParts == 0)
        return;

    if (! takeFinishedNext (stream, s.set->numTailParts, channels))
    {
        // Not foreseen: worked out whole, now.
        for (int c = 0; c < channels; ++c)
        {
            std::fill (tailScratch.begin(), tailScratch.end(), 0.0f);
            // A step T's tail output uses frames up to T - 2. advanceTailNext, foreseeing step T
            // during step T - 1, reads from newest frame (T - 1) - 1, so both paths give the same
            // block.
            tailStepInto (*s.set, kind, c, tailStep - 2, 0, s.set->numTailParts, tailScratch.data());
            finishTail (tailScratch.data(), stream.play[(size_t) c].data());
        }

        stream.playStep = tailStep;
        stream.nextStep = -1;
    }
}

bool SlotConvolver::takeFinishedNext (Stream& stream, int parts, int channels) noexcept
{
    // The foreseen block counts only when it was for this very step and all parts + 1 units of
    // every channel are done.
    if (stream.nextStep != tailStep || stream.nextDone < channels * (parts + 1))
        return false;

    // Swapping the buffers moves the block into play without copying, and leaves the old play
    // buffer to be reused as next.
    std::swap (stream.play, stream.next);
    stream.playStep = tailStep;
    stream.nextStep = -1;
    return true;
}

// Works out the next step's tail output bit by bit over the spans of the current step. doneSamples
// is tailFill after the span, and count is the span's length.
void SlotConvolver::advanceTailNext (SetPlayback& s, int kind, int channels, int doneSamples, int count) noexcept
{
    auto& stream = s.streams[(size_t) kind];
    const int parts = s.set->numTailParts;

    if (parts == 0)
        return;

    // A block already finished for this step is moved into play first, so it is not started over
    // below.
    takeFinishedNext (stream, parts, channels); // a block worked out for this step is kept

    // A next block meant for another step is abandoned, and the accumulators are cleared for step
    // tailStep + 1.
    if (stream.nextStep != tailStep + 1)
    {
        stream.nextStep = tailStep + 1;
        stream.nextDone = 0;

        for (int c = 0; c < channels; ++c)
            std::fill (stream.accumulator[(size_t) c].begin(), stream.accumulator[(size_t) c].end(), 0.0f);
    }

    // Per channel: one unit per partition, then one for the inverse transform.
    const int perChannel = parts + 1;
    const int total = channels * perChannel;
    // What is left is shared evenly over what is left of the step, so that
    // a block begun late does not catch up all at once.
    const int leftBefore = layout.tailSize - (doneSamples - count);
    // At the step's last span doneSamples equals tailSize, and every remaining unit is done, so
    // takeFinishedNext always finds the block complete at the next step.
    const int target = doneSamples >= layout.tailSize ? total
                                                      : stream.nextDone + ceilDiv ((total - stream.nextDone) * count, std::max (1, leftBefore));

    while (stream.nextDone < target)
    {
        const int c = stream.nextDone / perChannel;
        const int unit = stream.nextDone % perChannel;
        // The units for this channel in this pass, capped at the channel's end so channels never
        // mix.
        const int end = std::min (perChannel, unit + (target - stream.nextDone));
        auto* accumulator = stream.accumulator[(size_t) c].data();

        if (unit < parts)
            tailStepInto (*s.set, kind, c, tailStep - 1, unit, std::min (end, parts), accumulator);

        // The inverse transform is the channel's last unit, and it runs once all of the channel's
        // partitions are in the accumulator.
        if (end == perChannel)
            finishTail (accumulator, stream.next[(size_t) c].data());

        stream.nextDone += end - unit;
    }
}

// One kind's output for one channel: the stored head sum plus partition 0 times the partial
// current frame, transformed back, with this step's tail samples added at the same positions.
void SlotConvolver::headOutput (SetPlayback& s, int kind, int channel, int start, int count, float* out) noexcept
{
    auto& stream = s.streams[(size_t) kind];
    const auto& x = currentHead[(size_t) channel];

    // The head sum is copied out, so it stays intact for the frame's later spans.
    std::copy (stream.headSum[(size_t) channel].begin(), stream.headSum[(size_t) channel].end(), tailScratch.begin());
    ++products;
    multiplyAdd (tailScratch.data(), x.data(), s.set->head (kind, channel, 0), headBins);
    interleaveBins (tailScratch.data(), fftWork.data(), headBins);
    headFft->performRealOnlyInverseTransform (fftWork.data());
    // Positions start to start + count of the valid second half are the outputs for the samples
    // that have just arrived.
    std::copy (fftWork.begin() + layout.headSize + start, fftWork.begin() + layout.headSize + start + count, out);

    // With no tail partitions, stream.play is never filled, so nothing is added.
    if (s.set->numTailParts > 0)
    {
        const float* tail = stream.play[(size_t) channel].data() + tailFill;

        for (int i = 0; i < count; ++i)
            out[i] += tail[i];
    }
}


//==============================================================================
void SlotConvolver::planFor (SetPlayback& s) noexcept
{
    // Decides which kinds the playback needs for this part, and the per-sample gains of each,
    // through planMorph. The base sum, if kept, comes first in kinds, then the variants.
    s.numKinds = 0;

    // blockWeights is null outside processPart, so a set taken in beginPart is planned only once
    // processPart calls planFor.
    if (s.set == nullptr || blockWeights == nullptr)
        return;

    // The base sum's formed weights are given only while a base is held.
    const auto* baseWeights = s.base >= 0 ? &s.set->formedWeights[(size_t) (s.base - firstSumKind)] : nullptr;
    std::array<float*, numIrVariants> coefficients {};

    for (size_t v = 0; v < (size_t) numIrVariants; ++v)
        coefficients[v] = s.coefficients[v].data();

    s.plan = planMorph (baseWeights, blockWeights->perSample, blockLength, still, s.alpha.data(), coefficients);

    if (! s.plan.base)
        s.base = -1; // dropped: once behind, a base would have to catch up whole

    if (s.plan.base)
        s.kinds[(size_t) s.numKinds++] = s.base;

    for (int v = 0; v < numIrVariants; ++v)
        if (s.plan.variants[(size_t) v])
            s.kinds[(size_t) s.numKinds++] = v;
}

// True when this step's tail output is already in play, or finished in next, so taking this kind
// costs no whole-step work now.
bool SlotConvolver::playReady (SetPlayback& s, int kind, int channels) const noexcept
{
    const auto& stream = s.streams[(size_t) kind];
    return s.set->numTailParts == 0 || stream.playStep == tailStep
        || (stream.nextStep == tailStep && stream.nextDone >= channels * (s.set->numTailParts + 1));
}

void SlotConvolver::takeOverFormedSum (SetPlayback& s, const Weights& weights, int channels) noexcept
{
    const int spare = s.spareSumKind();
    const auto index = (size_t) (spare - firstSumKind);

    // The spare sum becomes the base only if it is formed for exactly these weights and its tail
    // is ready, so the switch needs no catch-up.
    if (s.set->formed[index] && s.set->formedWeights[index] == weights && playReady (s, spare, channels))
        s.base = spare;
}

// Writes sum over the planned kinds of gain[at + i] times that kind's output. at is the span's
// position in the part.
void SlotConvolver::morphInto (SetPlayback& s, int channels, int at, int count, float* const* out) noexcept
{
    // No set, or no kinds planned: the span is silence.
    if (s.set == nullptr || s.numKinds == 0)
    {
        for (int c = 0; c < channels; ++c)
            std::fill (out[c], out[c] + count, 0.0f);

        return;
    }

    // Head sums and tail blocks are made ready for all channels before any output is formed.
    for (int k = 0; k < s.numKinds; ++k)
    {
        ensureHeadSum (s, s.kinds[(size_t) k], channels);
        ensureTailPlay (s, s.kinds[(size_t) k], channels);
    }

    for (int c = 0; c < channels; ++c)
    {
        float* o = out[c];

        for (int k = 0; k < s.numKinds; ++k)
        {
            const int kind = s.kinds[(size_t) k];
            const bool isBase = kind >= firstSumKind;
            // The base sum follows alpha; each variant follows its own coefficients.
            const float* gain = (isBase ? s.alpha : s.coefficients[(size_t) kind]).data() + at;
            float* y = kindScratch.data();

            headOutput (s, kind, c, headFill, count, y);

            // The first kind assigns and later ones add, so out needs no clearing beforehand.
            if (k == 0)
                for (int i = 0; i < count; ++i)
                    o[i] = gain[i] * y[i];
            else
                for (int i = 0; i < count; ++i)
                    o[i] += gain[i] * y[i];
        }
    }
}

//==============================================================================
void SlotConvolver::process (const float* const* input, int numChannels, int numSamples, const BlockWeights& weights,
                             float* const* out) noexcept
{
    // Input channels beyond the layout are ignored, and their outputs are left untouched.
    const int channels = std::min (numChannels, layout.numChannels);

    // In this case nothing is written to out.
    if (channels <= 0 || numSamples <= 0 || layout.headSize == 0)
        return;

    // The plans hold a head partition of samples; a longer block goes in parts.
    for (int done = 0; done < numSamples;)
    {
        // The block is cut at head-partition lengths: 300 samples with headSize 128 go as 128, 128
        // and 44.
        const int part = std::min (numSamples - done, layout.headSize);
        std::array<const float*, maxConvolverChannels> in {};
        std::array<float*, maxConvolverChannels> o {};
        // The per-sample weight pointers are moved to the part's start; settled is carried over.
        BlockWeights w { {}, weights.settled };

        for (int c = 0; c < channels; ++c)
        {
            in[(size_t) c] = input[c] + done;
            o[(size_t) c] = out[c] + done;
        }

        for (size_t v = 0; v < (size_t) numIrVariants; ++v)
            w.perSample[v] = weights.perSample[v] + done;

        processPart (in.data(), channels, part, w, o.data());
        done += part;
    }
}

void SlotConvolver::processPart (const float* const* input, int channels, int numSamples, const BlockWeights& weights,
                                 float* const* out) noexcept
{
    beginPart (weights, numSamples);

    // If a fade starts during the part, current flips, and the sum coming in for the old playing
    // set is no longer advanced.
    const int playingAtStart = current;
    const int sumComingIn = prepareSumForRestingWeights (channels, numSamples);

    planFor (playingSet());

    if (changingSets())
        planFor (otherSet());

    // Spans end at head-frame boundaries, so each span lies within one head frame.
    for (int pos = 0; pos < numSamples;)
    {
        // New sets are taken only at the start of a tail step.
        if (tailFill == 0)
            takePostedSet();

        const int count = std::min (numSamples - pos, layout.headSize - headFill);

        playSpan (input, channels, pos, count, out);
        headFill += count;
        tailFill += count;
        advanceTails (channels, count, sumComingIn, current == playingAtStart);
        endFadeIfDone();
        // completeFrames runs after advanceTails, which still sees tailFill equal to tailSize on a
        // step's last span and finishes every next block.
        completeFrames (channels);
        pos += count;
    }

    // The pointer refers to the caller's weights, which are valid only during this call.
    blockWeights = nullptr;
    handOver.endBlock (changingSets());
}

void SlotConvolver::beginPart (const BlockWeights& weights, int numSamples) noexcept
{
    products = 0;

    // heard is false after prepare or installNow, and the history is cleared at the first block
    // after either.
    if (! heard)
    {
        resetHistory();
        heard = true;
    }

    handOver.retireKeptSet();

    // planFor does nothing here, since blockWeights is still null; processPart plans again.
    if (playingSet().set == nullptr)
        takePostedSet(); // nothing plays yet: the first set needs no fade

    blockWeights = &weights;
    blockLength = numSamples;
    still = weightsRestOver (weights, numSamples);
}

bool SlotConvolver::weightsRestOver (const BlockWeights& weights, int numSamples) noexcept
{
    // Whether the weights stand still over the block, so that a weighted sum
    // can be formed for them and take over.
    bool rest = weights.settled;

    for (size_t v = 0; v < (size_t) numIrVariants; ++v)
    {
        // stillWeights holds each variant's first value even when the weights move.
        stillWeights[v] = weights.perSample[v][0];

        // Only exact equality with the first sample counts as resting, and only if the caller also
        // marked the weights settled.
        for (int i = 1; i < numSamples && rest; ++i)
            rest = weights.perSample[v][i] == stillWeights[v];
    }

    return rest;
}

// Returns the spare sum kind whose tail should be worked out ahead during this part, or -1 when
// none is.
int SlotConvolver::prepareSumForRestingWeights (int channels, int numSamples) noexcept
{
    auto& playing = playingSet();

    if (playing.set == nullptr || changingSets() || ! still)
        return -1;

    takeOverFormedSum (playing, stillWeights, channels);

    const bool basePlaysThem = playing.base >= 0 && playing.set->formedWeights[(size_t) (playing.base - firstSumKind)] == stillWeights;
    // With one non-zero weight or none, the variants are played directly and a sum would give
    // nothing.
    const int nonZero = (int) std::count_if (stillWeights.begin(), stillWeights.end(), [] (float x) { return x != 0.0f; });

    if (basePlaysThem || nonZero <= 1)
        return -1;

    const int spare = playing.spareSumKind();
    const auto index = (size_t) (spare - firstSumKind);

    // A sum not yet formed for these weights is advanced by one more slice, and there is nothing
    // to warm up yet.
    if (! (playing.set->formed[index] && playing.set->formedWeights[index] == stillWeights))
    {
        formSum (spare, stillWeights, numSamples);
        return -1;
    }

    // A formed sum takes over once its tail is worked out. Its first tail
    // block is worked out over a whole step, from the step's first block on:
    // begun late in a step, the whole of it would fall in one block.
    if (tailFill < layout.headSize || playing.streams[(size_t) spare].nextStep == tailStep + 1)
        return spare;

    return -1;
}

// Appends the span to both input lines at their fill positions, transforms the partial head frame,
// and renders the playing set. During a fade it also renders the outgoing set and mixes the two.
void SlotConvolver::playSpan (const float* const* input, int channels, int pos, int count, float* const* out) noexcept
{
    for (int c = 0; c < channels; ++c)
    {
        std::copy (input[c] + pos, input[c] + pos + count, headInput[(size_t) c].begin() + layout.headSize + headFill);
        std::copy (input[c] + pos, input[c] + pos + count, tailInput[(size_t) c].begin() + layout.tailSize + tailFill);
    }

    transformHeadFrame (channels);

    std::array<float*, maxConvolverChannels> to {};

    for (int c = 0; c < channels; ++c)
        to[(size_t) c] = out[c] + pos;

    morphInto (playingSet(), channels, pos, count, to.data());

    if (crossfade.isRunning())
    {
        // The set fading out is rendered into the crossfade's buffer, which mix then blends into
        // to.
        morphInto (otherSet(), channels, pos, count, crossfade.outgoing (channels).data());
        crossfade.mix (to.data(), channels, count);
    }
}

// Advances the next tail block for every kind the playing set plans, for a sum coming in, and,
// during a set change, for the other set's kinds.
void SlotConvolver::advanceTails (int channels, int count, int sumComingIn, bool sameSetPlays) noexcept
{
    auto& playing = playingSet();

    for (int k = 0; k < playing.numKinds; ++k)
        advanceTailNext (playing, playing.kinds[(size_t) k], channels, tailFill, count);

    if (sumComingIn >= 0 && sameSetPlays)
        advanceTailNext (playing, sumComingIn, channels, tailFill, count);

    if (changingSets())
    {
        auto& other = otherSet();

        for (int k = 0; k < other.numKinds; ++k)
            advanceTailNext (other, other.kinds[(size_t) k], channels, tailFill, count);
    }
}

void SlotConvolver::endFadeIfDone() noexcept
{
    if (! crossfade.hasFaded())
        return;

    crossfade.stop();
    // Once the fade is complete, the faded-out set goes to the hand-over and its playback is
    // cleared.
    handOver.retire (std::move (otherSet().set));
    otherSet().reset();
}

void SlotConvolver::completeFrames (int channels) noexcept
{
    if (headFill == layout.headSize)
        completeHeadFrame (channels);

    // Tail frames complete only when tailFill lands exactly on tailSize, at the end of a span.
    if (tailFill == layout.tailSize)
    {
        completeTailFrame (channels);

        // Fades begin only at a step boundary, after at least one whole step has been worked out
        // for the incoming set.
        if (waitingToFadeIn && incomingSince < tailStep)
            startFadeIn();
    }
}

} // namespace hollvane
