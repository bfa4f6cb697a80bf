// The real-time audio path: everything a block goes through on the audio
// thread. It takes no lock, allocates nothing for blocks up to the prepared
// size and reads each parameter with one atomic load per block.

#include "engine/AudioPath.h"

#include "engine/MorphAndTilt.h"
#include "engine/SlotBank.h"

namespace hollvane
{

namespace
{
    constexpr float mixTrim = 0.31622776f; // -10 dB of headroom for the chain after the mix
    constexpr float variantThreshold = 1.0e-8f;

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
} // namespace

//==============================================================================
BlockControls controlsFor (const ParameterValues& v) noexcept
{
    BlockControls c;
    c.fxBypass = v.isOn (ParamIds::fxBypass);
    c.postMode = v.isOn (ParamIds::postMode);

    const bool morphOff = c.fxBypass || c.postMode;
    c.refine = morphOff ? 0.0f : juce::jlimit (0.0f, 1.0f, v[ParamIds::refine] * 0.5f);
    c.body = morphOff ? 0.0f : juce::jlimit (-1.0f, 1.0f, v[ParamIds::body]);
    c.soul = morphOff ? 0.0f : juce::jlimit (-1.0f, 1.0f, v[ParamIds::soul]);
    c.blend = snapBlend (v[ParamIds::blend]);
    c.levelA = juce::Decibels::decibelsToGain (v[ParamIds::levelA]);
    c.levelB = juce::Decibels::decibelsToGain (v[ParamIds::levelB]);

    const auto tilt = [&] (ParameterIndex p) { return juce::jlimit (-6.0f, 6.0f, v[p]); };
    c.tiltA = c.fxBypass ? 0.0f : tilt (ParamIds::tiltA);
    c.tiltB = c.fxBypass ? 0.0f : tilt (ParamIds::tiltB);
    c.postTilt = c.fxBypass ? 0.0f : tilt (ParamIds::postTilt); // followed only while POST mode plays
    c.stereoLr = ! c.postMode && v.isOn (ParamIds::stereoLr);

    auto& s = c.chain;
    s.guitarEqOn = v.isOn (ParamIds::guitarEqOn) && ! c.fxBypass;
    s.guitarEqHp = v[ParamIds::guitarEqHp];
    s.guitarEqLp = v[ParamIds::guitarEqLp];
    s.guitarEq150 = v[ParamIds::guitarEq150];
    s.guitarEq250 = v[ParamIds::guitarEq250];
    s.guitarEqLowMid = v[ParamIds::guitarEqLowMid];
    s.guitarEq800 = v[ParamIds::guitarEq800];
    s.guitarEqMid = v[ParamIds::guitarEqMid];
    s.guitarEqPresence = v[ParamIds::guitarEqPresence];
    s.guitarEq6k = v[ParamIds::guitarEq6k];
    s.harshOn = v.isOn (ParamIds::harshOn) && ! c.fxBypass;
    s.harshDelta = v.isOn (ParamIds::harshDelta) && s.harshOn;
    s.harshFrequency = v[ParamIds::harshFrequency];
    s.harshReduction = v[ParamIds::harshReduction];
    s.harshOctaves = v[ParamIds::harshOctaves];
    s.harshHfComp = v[ParamIds::harshHfComp];
    s.palmMuteOn = v.isOn (ParamIds::palmMuteOn) && ! c.fxBypass;
    s.palmMuteThreshold = v[ParamIds::palmMuteThreshold];
    s.palmMuteRange = v[ParamIds::palmMuteRange];
    s.monoMaker = c.fxBypass ? 0.0f : v[ParamIds::monoMaker];
    s.width = c.fxBypass ? 100.0f : v[ParamIds::width];
    return c;
}

//==============================================================================
template <typename Apply>
void AudioPath::forEachControl (const BlockControls& c, Apply&& apply) noexcept
{
    apply (refineSmoother, c.refine);
    apply (bodySmoother, c.body);
    apply (soulSmoother, c.soul);
    apply (blendSmoother, c.blend);
    apply (levelASmoother, c.levelA);
    apply (levelBSmoother, c.levelB);
    apply (tiltASmoother, c.tiltA);
    apply (tiltBSmoother, c.tiltB);
    apply (postTiltSmoother, c.postTilt);
}

//==============================================================================
void AudioPath::prepare (double newSampleRate, int maxBlockSize, int newNumChannels, const ParameterValues& values)
{
    sampleRate = newSampleRate;
    numChannels = std::max (1, newNumChannels);
    preparedBlockSize = std::max (1, maxBlockSize);

    preparePalmMuteSplit (chain, sampleRate, numChannels);

    morphA.setSize (numChannels, preparedBlockSize, false, false, true);
    morphB.setSize (numChannels, preparedBlockSize, false, false, true);

    for (auto& w : blockWeights)
        w.assign ((size_t) preparedBlockSize, 0.0f);
    detectorBuffer.setSize (numChannels, preparedBlockSize, false, false, true);
    fftScratch.reserve (fftScratchBytesFor (preparedBlockSize, layoutFor (sampleRate, preparedBlockSize, numChannels).tailSize));

    refineSmoother.reset (sampleRate, 0.02);

    for (auto* smoother : { &bodySmoother, &soulSmoother, &blendSmoother, &levelASmoother, &levelBSmoother,
                            &tiltASmoother, &tiltBSmoother, &postTiltSmoother })
        smoother->reset (sampleRate, 0.03);

    outputRamp.reset (sampleRate, 0.006);
    reset (values);
}

void AudioPath::reset (const ParameterValues& values) noexcept
{
    resetFilterStates (chain);
    tiltStateA.fill (0.0f);
    tiltStateB.fill (0.0f);
    postTiltState.fill (0.0f);

    forEachControl (controlsFor (values), [] (Smoother& smoother, float value) { smoother.setCurrentAndTargetValue (value); });
    outputRamp.setCurrentAndTargetValue (1.0f);
    outputRampTarget.store (1.0f);
}


//==============================================================================
void AudioPath::process (juce::AudioBuffer<float>& buffer, const ParameterValues& values, SlotBank& slots) noexcept
{
    const juce::ScopedNoDenormals noDenormals;
    const FftScratch::ScopedUse fftMemory (fftScratch);

    const int ch = std::min (numChannels, buffer.getNumChannels());
    outputRamp.setTargetValue (juce::jlimit (0.0f, 1.0f, outputRampTarget.load()));

    const auto controls = controlsFor (values);
    forEachControl (controls, [] (Smoother& smoother, float target) { smoother.setTargetValue (target); });

    auto& slotA = slots.playing (Slot::A);
    auto& slotB = slots.playing (Slot::B);
    const bool readyA = slotA.ready.load();
    const bool readyB = slotB.ready.load();
    slots.requestRealignmentIfNeeded (readyA, readyB, controls.blend);

    if (ch == 0 || buffer.getNumSamples() == 0)
        return;

    const bool slotsPlay = ! controls.postMode && preparedBlockSize > 0;

    if (! (slotsPlay && readyA))
        slotA.convolver.skip();

    if (! (slotsPlay && readyB))
        slotB.convolver.skip();

    if (controls.postMode)
    {
        processPostMode (buffer, ch, controls);
        return;
    }

    if (! (readyA || readyB) || preparedBlockSize <= 0)
    {
        applyOutputRamp (buffer, ch);
        return;
    }

    // The engines are prepared for blocks of preparedBlockSize and must not
    // see longer ones, so a longer host block runs in pieces; the morph, the
    // chain and the ramp run with them and stay sample-aligned.
    const bool stereoLr = controls.stereoLr && ch >= 2;
    const int total = buffer.getNumSamples();

    for (int start = 0; start < total; start += preparedBlockSize)
    {
        auto piece = viewOf (buffer, buffer.getNumChannels(), start, std::min (preparedBlockSize, total - start));
        processSlots (piece, ch, stereoLr, readyA, readyB, controls, slots);
    }
}

void AudioPath::processPostMode (juce::AudioBuffer<float>& buffer, int ch, const BlockControls& controls) noexcept
{
    const int n = buffer.getNumSamples();
    const float c = tiltCoefficient (sampleRate);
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

    processFilterChain (chain, buffer, controls.chain, nullptr);
    applyOutputRamp (buffer, ch);
    clearChannelsFrom (buffer, ch);
}

SlotConvolver::BlockWeights AudioPath::weighBlock (int n) noexcept
{
    // The smoothers' own values over the block, read ahead from copies: the
    // mix below steps the smoothers themselves.
    auto r = refineSmoother;
    auto b = bodySmoother;
    auto s = soulSmoother;

    SlotConvolver::BlockWeights weights;
    weights.settled = ! r.isSmoothing() && ! b.isSmoothing() && ! s.isSmoothing();

    for (size_t v = 0; v < blockWeights.size(); ++v)
        weights.perSample[v] = blockWeights[v].data();

    // Standing still, every sample weighs the variants alike.
    for (int i = 0; i < (weights.settled ? std::min (n, 1) : n); ++i)
    {
        const float rv = r.getNextValue();
        const float bv = b.getNextValue();
        const float sv = s.getNextValue();

        // A Body or Soul this close to 0 weighs neither of its sides.
        const auto w = morphWeights (rv, std::abs (bv) > variantThreshold ? bv : 0.0f,
                                     std::abs (sv) > variantThreshold ? sv : 0.0f);

        for (size_t v = 0; v < w.size(); ++v)
            blockWeights[v][(size_t) i] = (float) w[v];
    }

    if (weights.settled)
        for (auto& w : blockWeights)
            std::fill (w.begin() + 1, w.begin() + n, w[0]);

    return weights;
}

void AudioPath::processSlots (juce::AudioBuffer<float>& buffer, int ch, bool stereoLr, bool readyA, bool readyB,
                              const BlockControls& controls, SlotBank& slots) noexcept
{
    const int n = buffer.getNumSamples();
    jassert (ch <= 2); // mono or stereo: the bus rules allow nothing else
    auto& slotA = slots.playing (Slot::A);
    auto& slotB = slots.playing (Slot::B);

    // Each slot's convolver plays its morph: the variants weighed per sample.
    if (readyA || readyB)
    {
        const auto weights = weighBlock (n);

        for (auto [ready, slot, morph] : { std::tuple { readyA, &slotA, &morphA }, std::tuple { readyB, &slotB, &morphB } })
        {
            if (! ready)
                continue;

            morph->setSize (ch, n, false, false, true);
            slot->convolver.process (buffer.getArrayOfReadPointers(), ch, n, weights, morph->getArrayOfWritePointers());
        }
    }

    const float c = tiltCoefficient (sampleRate);

    auto detector = viewOf (detectorBuffer, ch, 0, n);

    // Per channel: each slot's morph, the output and the detector.
    std::array<const float*, 2> morphedA {}, morphedB {};
    std::array<float*, 2> out {}, det {};

    for (int k = 0; k < ch; ++k)
    {
        morphedA[(size_t) k] = readyA ? morphA.getReadPointer (k) : nullptr;
        morphedB[(size_t) k] = readyB ? morphB.getReadPointer (k) : nullptr;
        out[(size_t) k] = buffer.getWritePointer (k);
        det[(size_t) k] = detector.getWritePointer (k);
    }

    MorphGainCache gainA, gainB;
    TiltGainCache tiltA, tiltB;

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
            mA = gainA.get (slotA.gramMatrix, r, b, s);

        if (readyB)
            mB = gainB.get (slotB.gramMatrix, r, b, s);

        const float wA = readyA ? (readyB ? 1.0f - w : 1.0f) : 0.0f;
        const float wB = readyB ? (readyA ? w : 1.0f) : 0.0f;

        for (size_t k = 0; k < (size_t) ch; ++k)
        {
            // The slots' loudness gains are in their IRs.
            const float yA = readyA ? gainsA.process (morphedA[k][i] * mA, tiltStateA[k], c) : 0.0f;
            const float yB = readyB ? gainsB.process (morphedB[k][i] * mB, tiltStateB[k], c) : 0.0f;

            float mixed, listened;

            if (stereoLr)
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

    // The palm-mute detector listens to the mix before the slot levels.
    processFilterChain (chain, buffer, controls.chain, &detector);
    applyOutputRamp (buffer, ch);
    clearChannelsFrom (buffer, ch);
}

void AudioPath::applyOutputRamp (juce::AudioBuffer<float>& buffer, int channels) noexcept
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const float gain = outputRamp.getNextValue();

        for (int k = 0; k < channels; ++k)
            buffer.getWritePointer (k)[i] *= gain;
    }
}

} // namespace hollvane
