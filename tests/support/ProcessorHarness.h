#pragma once

#include "engine/Processor.h"
#include "support/AudioFiles.h"
#include "support/TempFolder.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** Driving a processor in-process the way a host's wrapper does. */
namespace harness
{
    /** The folder the harness writes its IR files to, emptied when the process ends. */
    inline const juce::File& irFolder()
    {
        static const TempFolder folder;
        return folder.get();
    }

    /** Writes the IR as a 32-bit float WAV file (which reads back sample for
        sample) and loads it into the slot as the editor would. */
    inline void loadImpulse (HollvaneAudioProcessor& p, int slot, const juce::AudioBuffer<float>& ir,
                             double sampleRate, bool absolute = false)
    {
        const auto file = irFolder().getChildFile ("ir " + juce::Uuid().toDashedString() + ".wav");
        audio_files::write (file, ir, sampleRate, 32);
        juce::String error;
        ASSERT_TRUE (p.loadIrFile (slot, file, &error, absolute)) << error;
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
    inline void settle (HollvaneAudioProcessor& p, double seconds, int blockSize = 256, double sampleRate = 48000.0)
    {
        juce::AudioBuffer<float> silence (p.getTotalNumOutputChannels(), blockSize);
        const auto blocks = (int) std::ceil (seconds * sampleRate / blockSize);

        for (int b = 0; b < blocks; ++b)
        {
            silence.clear();
            process (p, silence);
        }
    }

    /** Plays blocks of noise through the processor; true when every output
        sample of every block is finite. */
    inline bool playsFiniteNoise (HollvaneAudioProcessor& p, int blocks, int blockSize = 256, juce::int64 seed = 5)
    {
        juce::AudioBuffer<float> block (p.getTotalNumOutputChannels(), blockSize);
        juce::Random random (seed);

        for (int b = 0; b < blocks; ++b)
        {
            for (int c = 0; c < block.getNumChannels(); ++c)
                for (int i = 0; i < blockSize; ++i)
                    block.setSample (c, i, random.nextFloat() - 0.5f);

            process (p, block);

            for (int c = 0; c < block.getNumChannels(); ++c)
                for (int i = 0; i < blockSize; ++i)
                    if (! std::isfinite (block.getSample (c, i)))
                        return false;
        }

        return true;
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

namespace hollvane
{
    struct AudioPathTestAccess
    {
        static void publishGainReduction (AudioPath& path, float db) { path.chain.palmMuteGainReductionDb.store (db); }
    };
}


/** The tests' own way past the processor's surface: a chosen reading on the
    palm-mute meter, for the editor's tests of how it shows one. Real audio
    cannot place the meter on an exact value such as 0.004 dB. */
struct ProcessorTestAccess
{
    static void publishGainReduction (HollvaneAudioProcessor& p, float db)
    {
        hollvane::AudioPathTestAccess::publishGainReduction (p.audioPath, db);
    }
};

namespace harness
{
    /** A slot bank on its own, as the processor builds one, with its own
        between-blocks lock and blend value, counting the re-alignments the
        audio side asks for. */
    struct SlotBankRig
    {
        explicit SlotBankRig (float blendValue = 0.5f,
                              std::shared_ptr<hollvane::WorkerPool> poolToUse = hollvane::WorkerPool::shared())
            : blend (blendValue), pool (std::move (poolToUse))
        {
        }

        juce::CriticalSection betweenBlocks;
        std::atomic<float> blend;
        int realignmentsAsked = 0;
        std::shared_ptr<hollvane::WorkerPool> pool;
        hollvane::SlotBank slots { betweenBlocks, blend, {}, [this] { ++realignmentsAsked; }, pool };

        /** Writes the IR as a float WAV file and loads it into the slot. */
        void load (hollvane::Slot slot, const juce::AudioBuffer<float>& ir, double sampleRate, bool absolute = false)
        {
            const auto file = irFolder().getChildFile ("ir " + juce::Uuid().toDashedString() + ".wav");
            audio_files::write (file, ir, sampleRate, 32);
            juce::String error;
            ASSERT_TRUE (slots.loadIrFile (slot, file, &error, absolute)) << error;
        }

        /** An impulse on both channels through one of a slot's variants
            alone, weighed 1 at every sample, played between blocks. */
        juce::AudioBuffer<float> impulseThrough (hollvane::ConvolverBank& bank, int variant, int length)
        {
            juce::AudioBuffer<float> audio (2, length), out (2, 256);
            audio.clear();

            for (int c = 0; c < audio.getNumChannels(); ++c)
                audio.setSample (c, 0, 1.0f);

            std::array<std::vector<float>, hollvane::numIrVariants> weight;
            hollvane::SlotConvolver::BlockWeights weights;

            for (size_t v = 0; v < weight.size(); ++v)
            {
                weight[v].assign (256, (int) v == variant ? 1.0f : 0.0f);
                weights.perSample[v] = weight[v].data();
            }

            const juce::ScopedLock sl (betweenBlocks);

            for (int start = 0; start < length; start += 256)
            {
                const int n = std::min (256, length - start);
                const float* in[] = { audio.getReadPointer (0, start), audio.getReadPointer (1, start) };
                bank.convolver.process (in, 2, n, weights, out.getArrayOfWritePointers());

                for (int c = 0; c < 2; ++c)
                    audio.copyFrom (c, start, out, c, 0, n);
            }

            return audio;
        }
    };
}
