#pragma once

#include "engine/Processor.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** Driving a processor in-process the way a host's wrapper does. */
namespace harness
{
    /** Puts an IR into a slot as a file load would, without a file. */
    inline void setRawImpulse (HollvaneAudioProcessor& p, int slot, const juce::AudioBuffer<float>& ir,
                               double sampleRate, bool absolute = false)
    {
        auto& bank = p.slotFor (slot);
        const juce::ScopedLock sl (p.slotLock);
        bank.rawImpulse.makeCopyOf (ir);
        bank.holdsImpulse = ir.getNumSamples() > 0;
        bank.impulseSampleRate = sampleRate;
        bank.absoluteLevel = absolute;
    }

    inline void loadImpulse (HollvaneAudioProcessor& p, int slot, const juce::AudioBuffer<float>& ir,
                             double sampleRate, bool absolute = false)
    {
        setRawImpulse (p, slot, ir, sampleRate, absolute);
        p.rebuildSlot (slot);
    }

    /** One block under the callback lock, as every JUCE wrapper calls it. */
    inline void process (HollvaneAudioProcessor& p, juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        const juce::ScopedLock sl (p.getCallbackLock());
        p.processBlock (buffer, midi);
    }

    /** Runs silence through the processor for the given time, so that engines
        that were handed new IRs install them and finish their crossfade. */
    inline void settle (HollvaneAudioProcessor& p, double seconds, int blockSize = 256)
    {
        juce::AudioBuffer<float> silence (p.getTotalNumOutputChannels(), blockSize);
        const auto blocks = (int) std::ceil (seconds * p.currentSampleRate / blockSize);

        for (int b = 0; b < blocks; ++b)
        {
            silence.clear();
            process (p, silence);
        }
    }

    inline void setPlain (HollvaneAudioProcessor& p, const char* id, float plainValue)
    {
        auto* param = p.parameters.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
    }

    /** A cabinet-like test IR: a short decaying, band-limited burst. */
    inline juce::AudioBuffer<float> decayingIr (int length, int channels = 1, juce::uint32 seed = 1)
    {
        juce::AudioBuffer<float> ir (channels, length);
        juce::Random random ((juce::int64) seed);

        for (int c = 0; c < channels; ++c)
        {
            float low = 0.0f;

            for (int i = 0; i < length; ++i)
            {
                low += 0.3f * ((random.nextFloat() * 2.0f - 1.0f) - low);
                ir.setSample (c, i, low * std::exp (-6.0f * (float) i / (float) length));
            }
        }

        return ir;
    }
}
