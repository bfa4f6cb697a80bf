// The real-time cost of processBlock, beside what any simple IR loader pays
// for the same IRs: one JUCE convolution engine per slot and nothing else.

#include "engine/Parameters.h"
#include "engine/Processor.h"
#include "BenchIrs.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <numbers>

using namespace hollvane;

namespace
{
    constexpr double sampleRate = 48000.0;

    juce::AudioBuffer<float> guitarLikeSource()
    {
        juce::AudioBuffer<float> audio (2, (int) sampleRate);
        juce::Random random (7);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
            {
                const double t = i / sampleRate;
                const double gate = std::fmod (t, 0.25) < 0.125 ? 0.4 : 0.001;
                audio.setSample (ch, i, (float) (gate * std::sin (2.0 * std::numbers::pi * 110.0 * t)
                                                 + 0.1 * std::sin (2.0 * std::numbers::pi * (1800.0 + 200.0 * ch) * t)
                                                 + 0.01 * (random.nextFloat() - 0.5f)));
            }

        return audio;
    }

    void setPlain (HollvaneAudioProcessor& p, const char* id, float value)
    {
        auto* param = p.parameters.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    /** The cheapest way to play two IRs: one engine per slot, summed. */
    struct PlainLoader
    {
        std::array<juce::dsp::Convolution, 2> engines;
        juce::AudioBuffer<float> work;
        FftScratch scratch;

        PlainLoader (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int blockSize)
        {
            const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) blockSize, 2 };
            const juce::AudioBuffer<float>* irs[] = { &a, &b };

            for (size_t i = 0; i < 2; ++i)
            {
                engines[i].loadImpulseResponse (juce::AudioBuffer<float> (*irs[i]), sampleRate,
                                                juce::dsp::Convolution::Stereo::no, juce::dsp::Convolution::Trim::no,
                                                juce::dsp::Convolution::Normalise::no);
                engines[i].prepare (spec); // installs the queued IR at once
            }

            work.setSize (2, blockSize);
            scratch.reserve (fftScratchBytesFor (blockSize));
        }

        void process (juce::AudioBuffer<float>& block)
        {
            const FftScratch::ScopedUse fftMemory (scratch);
            const int n = block.getNumSamples();

            for (int c = 0; c < 2; ++c)
                work.copyFrom (c, 0, block, c, 0, n);

            juce::dsp::AudioBlock<float> slotA (block), slotB (work);
            engines[0].process (juce::dsp::ProcessContextReplacing<float> (slotA));
            engines[1].process (juce::dsp::ProcessContextReplacing<float> (slotB));

            for (int c = 0; c < 2; ++c)
                block.addFrom (c, 0, work, c, 0, n, 0.5f);
        }
    };

    /** Args: block size, IR length. Every iteration runs one block through
        Hollvane and one through the plain loader, each timed on its own. */
    void processBlockBesidePlainLoader (benchmark::State& state)
    {
        const juce::ScopedNoDenormals noDenormals;
        const int blockSize = (int) state.range (0);
        const int irLength = (int) state.range (1);
        const auto irA = bench_irs::cabinetIr (1, irLength, 1);
        const auto irB = bench_irs::cabinetIr (1, irLength, 2);

        HollvaneAudioProcessor processor (juce::File::getSpecialLocation (juce::File::tempDirectory));

        for (const auto& [id, value] : { std::pair { ParamIds::refine, 1.0f }, { ParamIds::body, 0.5f },
                                         { ParamIds::harsh, -0.3f }, { ParamIds::blend, 0.5f },
                                         { ParamIds::tiltA, 1.5f }, { ParamIds::guitarEqOn, 1.0f },
                                         { ParamIds::harshOn, 1.0f }, { ParamIds::palmMuteOn, 1.0f },
                                         { ParamIds::palmMuteThreshold, -30.0f }, { ParamIds::monoMaker, 120.0f },
                                         { ParamIds::width, 80.0f } })
            setPlain (processor, id, value);

        processor.prepareToPlay (sampleRate, blockSize);

        for (int slot = 0; slot < 2; ++slot)
        {
            auto& bank = processor.slotFor (slot);
            {
                const juce::ScopedLock sl (processor.slotLock);
                bank.rawImpulse.makeCopyOf (slot == 0 ? irA : irB);
                bank.holdsImpulse = true;
                bank.impulseSampleRate = sampleRate;
            }
            processor.rebuildSlot (slot);
        }

        PlainLoader plain (irA, irB, blockSize);

        const auto source = guitarLikeSource();
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        int position = 0;

        const auto nextBlock = [&]
        {
            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, source, c, position, blockSize);

            position += blockSize;

            if (position + blockSize > source.getNumSamples())
                position = 0;
        };

        // Past the engines' crossfades and the smoothers' ramps.
        for (int b = 0; b < (int) (0.3 * sampleRate) / blockSize + 1; ++b)
        {
            nextBlock();
            processor.processBlock (block, midi);
        }

        using Clock = std::chrono::steady_clock;
        Clock::duration hollvaneTime {}, plainTime {};

        for (auto _ : state)
        {
            nextBlock();
            const auto t0 = Clock::now();
            processor.processBlock (block, midi);
            const auto t1 = Clock::now();
            benchmark::DoNotOptimize (block.getReadPointer (0));

            nextBlock();
            const auto t2 = Clock::now();
            plain.process (block);
            const auto t3 = Clock::now();
            benchmark::DoNotOptimize (block.getReadPointer (0));

            hollvaneTime += t1 - t0;
            plainTime += t3 - t2;
        }

        const double audioSeconds = (double) state.iterations() * blockSize / sampleRate;
        const double hollvaneSeconds = std::chrono::duration<double> (hollvaneTime).count();
        const double plainSeconds = std::chrono::duration<double> (plainTime).count();

        state.counters["hollvane_core_pct"] = 100.0 * hollvaneSeconds / audioSeconds;
        state.counters["plain_core_pct"] = 100.0 * plainSeconds / audioSeconds;
        state.counters["ratio"] = hollvaneSeconds / plainSeconds;
    }
} // namespace

BENCHMARK (processBlockBesidePlainLoader)
    ->ArgNames ({ "block", "ir" })
    ->ArgsProduct ({ { 64, 128, 512 }, { 8192, 96000 } })
    ->Unit (benchmark::kMicrosecond);
