// The real-time audio path: everything processBlock does on the audio thread.
// It takes no lock, allocates nothing for blocks up to the prepared size and
// reads each parameter with one atomic load per block.

#include "engine/MorphAndTilt.h"
#include "engine/Processor.h"

using namespace hollvane;

namespace
{
    constexpr float mixTrim = 0.31622776f; // -10 dB of headroom for the chain after the mix
    constexpr float variantThreshold = 1.0e-8f;

    bool on (const std::atomic<float>& p) noexcept { return p.load (std::memory_order_relaxed) >= 0.5f; }
    float valueOf (const std::atomic<float>& p) noexcept { return p.load (std::memory_order_relaxed); }

    /** A view of part of a buffer, for running a long host block in pieces.
        Refers to the buffer's memory; nothing is allocated. */
    juce::AudioBuffer<float> viewOf (juce::AudioBuffer<float>& buffer, int numChannels, int start, int length) noexcept
    {
        return { buffer.getArrayOfWritePointers(), numChannels, start, length };
    }

    void clearChannelsFrom (juce::AudioBuffer<float>& buffer, int firstChannel) noexcept
    {
        for (int c = firstChannel; c < buffer.getNumChannels(); ++c)
            buffer.clear (c, 0, buffer.getNumSamples());
    }

    /** The per-sample morph gain of a slot, worked out only when one of its
        inputs moves: while Refine, Body and Soul are settled it is the same
        number every sample. */
    struct MorphGainCache
    {
        float r = -1.0f, b = 0.0f, s = 0.0f, gain = 1.0f;

        float get (const GramMatrix& gram, float rNow, float bNow, float sNow) noexcept
        {
            if (rNow != r || bNow != b || sNow != s)
            {
                r = rNow;
                b = bNow;
                s = sNow;
                gain = morphGain (gram, r, b, s);
            }

            return gain;
        }
    };

    /** Tilt gains, likewise worked out only when the tilt moves. */
    struct TiltGainCache
    {
        float tilt = 0.0f;
        TiltGains gains {};

        const TiltGains& get (float tiltNow) noexcept
        {
            if (tiltNow != tilt)
            {
                tilt = tiltNow;
                gains = TiltGains::forTilt (tilt);
            }

            return gains;
        }
    };

    /** The six variant samples of one slot at one channel and sample. */
    struct VariantSamples
    {
        const float* const* work;

        float morph (int i, float r, float b, float s) const noexcept
        {
            const float o = work[0][i];
            const float n = work[1][i];
            float v = n;

            if (std::abs (b) > variantThreshold)
                v = n + std::abs (b) * ((b > 0.0f ? work[3][i] : work[2][i]) - n);

            if (std::abs (s) > variantThreshold)
                v = v + std::abs (s) * ((s > 0.0f ? work[5][i] : work[4][i]) - n);

            return (v - o) * r + o;
        }
    };
} // namespace

//==============================================================================
struct HollvaneAudioProcessor::BlockControls
{
    int numChannels = 0;
    bool fxBypass = false;
    bool postMode = false;
    bool readyA = false;
    bool readyB = false;
    bool stereoLr = false;
    float bodyTarget = 0.0f;
    float soulTarget = 0.0f;
    ChainSettings chain;
};

HollvaneAudioProcessor::BlockControls HollvaneAudioProcessor::readControls (int numChannels) noexcept
{
    BlockControls c;
    c.numChannels = numChannels;
    c.fxBypass = on (raw.fxBypass);
    c.postMode = on (raw.postMode);
    c.readyA = slotA.ready.load();
    c.readyB = slotB.ready.load();

    const bool morphOff = c.fxBypass || c.postMode;
    c.bodyTarget = morphOff ? 0.0f : juce::jlimit (-1.0f, 1.0f, valueOf (raw.body));
    c.soulTarget = morphOff ? 0.0f : juce::jlimit (-1.0f, 1.0f, valueOf (raw.harsh));

    refineSmoother.setTargetValue (morphOff ? 0.0f : juce::jlimit (0.0f, 1.0f, valueOf (raw.refine) * 0.5f));
    bodySmoother.setTargetValue (c.bodyTarget);
    soulSmoother.setTargetValue (c.soulTarget);

    const float blend = snapBlend (valueOf (raw.blend));
    blendSmoother.setTargetValue (blend);
    requestRealignmentIfNeeded (c.readyA, c.readyB, blend);

    levelASmoother.setTargetValue (juce::Decibels::decibelsToGain (valueOf (raw.levelA)));
    levelBSmoother.setTargetValue (juce::Decibels::decibelsToGain (valueOf (raw.levelB)));

    const auto tilt = [&] (const std::atomic<float>& p) { return juce::jlimit (-6.0f, 6.0f, valueOf (p)); };
    tiltASmoother.setTargetValue (c.fxBypass ? 0.0f : tilt (raw.tiltA));
    tiltBSmoother.setTargetValue (c.fxBypass ? 0.0f : tilt (raw.tiltB));
    postTiltSmoother.setTargetValue (c.postMode && ! c.fxBypass ? tilt (raw.postTilt) : 0.0f);

    auto& s = c.chain;
    s.guitarEqOn = on (raw.guitarEqOn) && ! c.fxBypass;
    s.guitarEqHp = valueOf (raw.guitarEqHp);
    s.guitarEqLp = valueOf (raw.guitarEqLp);
    s.guitarEq150 = valueOf (raw.guitarEq150);
    s.guitarEq250 = valueOf (raw.guitarEq250);
    s.guitarEqLowMid = valueOf (raw.guitarEqLowMid);
    s.guitarEq800 = valueOf (raw.guitarEq800);
    s.guitarEqMid = valueOf (raw.guitarEqMid);
    s.guitarEqPresence = valueOf (raw.guitarEqPresence);
    s.guitarEq6k = valueOf (raw.guitarEq6k);
    s.harshOn = on (raw.harshOn) && ! c.fxBypass;
    s.harshDelta = on (raw.harshDelta) && s.harshOn;
    s.harshFrequency = valueOf (raw.harshFrequency);
    s.harshReduction = valueOf (raw.harshReduction);
    s.harshOctaves = valueOf (raw.harshOctaves);
    s.harshHfComp = valueOf (raw.harshHfComp);
    s.palmMuteOn = on (raw.palmMuteOn) && ! c.fxBypass;
    s.palmMuteThreshold = valueOf (raw.palmMuteThreshold);
    s.palmMuteRange = valueOf (raw.palmMuteRange);
    s.monoMaker = c.fxBypass ? 0.0f : valueOf (raw.monoMaker);
    s.width = c.fxBypass ? 100.0f : valueOf (raw.width);

    c.stereoLr = ! c.postMode && numChannels >= 2 && on (raw.stereoLr);
    return c;
}

void HollvaneAudioProcessor::requestRealignmentIfNeeded (bool readyA, bool readyB, float blend) noexcept
{
    // Only a playing B can be rebuilt, and B can only be aligned to an A that
    // holds samples; asking in any other case would repeat every block.
    if (! readyB)
        return;

    const bool wanted = readyA && slotA.holdsImpulse.load() && blend < 1.0f;

    if (slotB.alignedToA.load() == wanted)
        return;

    bool expected = false;

    if (realignRequested.compare_exchange_strong (expected, true))
        triggerAsyncUpdate();
}

//==============================================================================
void HollvaneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;
    const FftScratch::ScopedUse fftMemory (fftScratch);

    const int numChannels = std::min (currentNumChannels, buffer.getNumChannels());
    outputRamp.setTargetValue (juce::jlimit (0.0f, 1.0f, outputRampTarget.load()));

    const auto controls = readControls (numChannels);

    if (numChannels == 0 || buffer.getNumSamples() == 0)
        return;

    const bool slotsPlay = ! controls.postMode && preparedBlockSize > 0;

    if (! (slotsPlay && controls.readyA))
        slotA.skipEngines();

    if (! (slotsPlay && controls.readyB))
        slotB.skipEngines();

    if (controls.postMode)
    {
        processPostMode (buffer, controls);
        return;
    }

    if (! (controls.readyA || controls.readyB) || preparedBlockSize <= 0)
    {
        applyOutputRamp (buffer, numChannels);
        return;
    }

    // The engines are prepared for blocks of preparedBlockSize and must not
    // see longer ones, so a longer host block runs in pieces; the morph, the
    // chain and the ramp run with them and stay sample-aligned.
    const int total = buffer.getNumSamples();

    for (int start = 0; start < total; start += preparedBlockSize)
    {
        auto piece = viewOf (buffer, buffer.getNumChannels(), start, std::min (preparedBlockSize, total - start));
        processSlots (piece, controls);
    }
}

void HollvaneAudioProcessor::processPostMode (juce::AudioBuffer<float>& buffer, const BlockControls& controls) noexcept
{
    const int n = buffer.getNumSamples();
    const int ch = controls.numChannels;
    const float c = tiltCoefficient (currentSampleRate);
    TiltGainCache tilt;

    for (int i = 0; i < n; ++i)
    {
        const auto& gains = tilt.get (postTiltSmoother.getNextValue());

        // The morph's controls keep gliding to 0 so that leaving POST mode
        // starts from a settled morph.
        refineSmoother.getNextValue();
        bodySmoother.getNextValue();
        soulSmoother.getNextValue();

        for (int k = 0; k < std::min (ch, 2); ++k)
        {
            float* data = buffer.getWritePointer (k);
            data[i] = gains.process (data[i], postTiltState[(size_t) k], c);
        }
    }

    processFilterChain (chainState, buffer, controls.chain, nullptr);
    applyOutputRamp (buffer, ch);
    clearChannelsFrom (buffer, ch);
}

void HollvaneAudioProcessor::runSlotConvolvers (ConvolverBank& slot, SlotWorkBuffers& work,
                                                const juce::AudioBuffer<float>& block,
                                                const BlockControls& controls) noexcept
{
    const int ch = controls.numChannels;
    const int n = block.getNumSamples();
    std::array<bool, numIrVariants> fed {};

    const auto run = [&] (IrVariant variant)
    {
        const auto v = (size_t) variantIndex (variant);
        auto& engine = slot.variantConvolvers[v];
        auto& out = work[variant];
        out.setSize (ch, n, false, false, true);

        for (int k = 0; k < ch; ++k)
            out.copyFrom (k, 0, block, k, 0, n);

        // An engine that sat out the last block still holds what it heard
        // before the gap, maybe minutes ago; it starts again from silence.
        // reset() only clears the engine's buffers.
        if (! slot.engineFed[v])
            engine.reset();

        juce::dsp::AudioBlock<float> audio (out.getArrayOfWritePointers(), (size_t) ch, (size_t) n);
        engine.process (juce::dsp::ProcessContextReplacing<float> (audio));
        fed[v] = true;
    };

    run (IrVariant::Aligned);
    run (IrVariant::Neutral);

    // Both smoothers glide in a straight line from their current value to the
    // target within the block, so only the sides they touch are heard.
    const float bc = bodySmoother.getCurrentValue();
    const float sc = soulSmoother.getCurrentValue();
    const float bt = controls.bodyTarget;
    const float st = controls.soulTarget;

    if (bc < -variantThreshold || bt < -variantThreshold) run (IrVariant::BodyMinus);
    if (bc > variantThreshold || bt > variantThreshold)   run (IrVariant::BodyPlus);
    if (sc < -variantThreshold || st < -variantThreshold) run (IrVariant::SoulMinus);
    if (sc > variantThreshold || st > variantThreshold)   run (IrVariant::SoulPlus);

    slot.engineFed = fed;
}

void HollvaneAudioProcessor::processSlots (juce::AudioBuffer<float>& buffer, const BlockControls& controls) noexcept
{
    const int ch = controls.numChannels; // mono or stereo: the bus rules allow nothing else
    const int n = buffer.getNumSamples();
    const bool readyA = controls.readyA;
    const bool readyB = controls.readyB;
    jassert (ch <= 2);

    if (readyA)
        runSlotConvolvers (slotA, workBuffersA, buffer, controls);

    if (readyB)
        runSlotConvolvers (slotB, workBuffersB, buffer, controls);

    const float g = 1.0f - std::exp (-1.0f / std::max (0.02f * (float) currentSampleRate, 1.0f));
    const float c = tiltCoefficient (currentSampleRate);

    auto detector = viewOf (detectorBuffer, ch, 0, n);

    // Per channel: the six variant outputs of each slot, the output and the detector.
    std::array<std::array<const float*, numIrVariants>, 2> variantsA {}, variantsB {};
    std::array<float*, 2> out {}, det {};

    for (int k = 0; k < ch; ++k)
    {
        for (size_t v = 0; v < (size_t) numIrVariants; ++v)
        {
            variantsA[(size_t) k][v] = readyA ? workBuffersA.buffers[v].getReadPointer (k) : nullptr;
            variantsB[(size_t) k][v] = readyB ? workBuffersB.buffers[v].getReadPointer (k) : nullptr;
        }

        out[(size_t) k] = buffer.getWritePointer (k);
        det[(size_t) k] = detector.getWritePointer (k);
    }

    MorphGainCache morphA, morphB;
    TiltGainCache tiltA, tiltB;
    float kA = slotA.gainSmoothed.load();
    float kB = slotB.gainSmoothed.load();
    const float targetA = slotA.gainTarget.load();
    const float targetB = slotB.gainTarget.load();

    for (int i = 0; i < n; ++i)
    {
        const float r = refineSmoother.getNextValue();
        const float b = bodySmoother.getNextValue();
        const float s = soulSmoother.getNextValue();
        const float w = snapBlend (blendSmoother.getNextValue());
        const float levelA = levelASmoother.getNextValue();
        const float levelB = levelBSmoother.getNextValue();
        const auto& gainsA = tiltA.get (tiltASmoother.getNextValue());
        const auto& gainsB = tiltB.get (tiltBSmoother.getNextValue());

        float mA = 1.0f, mB = 1.0f;

        if (readyA)
        {
            kA = kA + (targetA - kA) * g;
            mA = morphA.get (slotA.gramMatrix, r, b, s);
        }

        if (readyB)
        {
            kB = kB + (targetB - kB) * g;
            mB = morphB.get (slotB.gramMatrix, r, b, s);
        }

        const float wA = readyA ? (readyB ? 1.0f - w : 1.0f) : 0.0f;
        const float wB = readyB ? (readyA ? w : 1.0f) : 0.0f;

        for (size_t k = 0; k < (size_t) ch; ++k)
        {
            const float yA = readyA ? gainsA.process (VariantSamples { variantsA[k].data() }.morph (i, r, b, s) * mA * kA, tiltStateA[k], c)
                                    : 0.0f;
            const float yB = readyB ? gainsB.process (VariantSamples { variantsB[k].data() }.morph (i, r, b, s) * mB * kB, tiltStateB[k], c)
                                    : 0.0f;

            float mixed, listened;

            if (controls.stereoLr)
            {
                // A on the left, B on every other channel; the blend plays no part.
                mixed = k == 0 ? yA * levelA : yB * levelB;
                listened = k == 0 ? yA : yB;
            }
            else
            {
                mixed = wA * levelA * yA + wB * levelB * yB;
                listened = wA * yA + wB * yB;
            }

            out[k][i] = mixed * mixTrim;
            det[k][i] = listened * mixTrim;
        }
    }

    if (readyA)
        slotA.gainSmoothed.store (kA);

    if (readyB)
        slotB.gainSmoothed.store (kB);

    // The palm-mute detector listens to the mix before the slot levels.
    processFilterChain (chainState, buffer, controls.chain, &detector);
    applyOutputRamp (buffer, ch);
    clearChannelsFrom (buffer, ch);
}

void HollvaneAudioProcessor::applyOutputRamp (juce::AudioBuffer<float>& buffer, int numChannels) noexcept
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const float gain = outputRamp.getNextValue();

        for (int k = 0; k < numChannels; ++k)
            buffer.getWritePointer (k)[i] *= gain;
    }
}
