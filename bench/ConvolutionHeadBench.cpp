// What JUCE's two-stage convolution costs for each head size, IR length and
// host block: the evidence behind the slots' engine head size. Eight stereo
// engines run side by side, as in a processor with both slots playing and
// Body and Soul both away from 0, so that the engines compete for the cache
// as they do in the plug-in, and with their tail work spread over blocks as
// the slots spread it. A head of 0 is JUCE's uniform engine, what a
// default-constructed engine runs.

#include "engine/ConvolverBank.h"
#include "engine/FftScratch.h"
#include "BenchIrs.h"
#include "BenchTiming.h"

#include <juce_dsp/juce_dsp.h>

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <memory>
#include <vector>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int numEngines = 8;

    void convolutionEngines (benchmark::State& state)
    {
        const juce::ScopedNoDenormals noDenormals;
        const int head = (int) state.range (0);
        const int irLength = (int) state.range (1);
        const int blockSize = (int) state.range (2);

        juce::dsp::ConvolutionMessageQueue loader;
        std::array<std::unique_ptr<juce::dsp::Convolution>, numEngines> engines;
        const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) blockSize, 2 };

        for (size_t e = 0; e < engines.size(); ++e)
        {
            engines[e] = std::make_unique<juce::dsp::Convolution> (juce::dsp::Convolution::NonUniform { head }, loader);
            engines[e]->loadImpulseResponse (bench_irs::cabinetIr (2, irLength, (juce::int64) e + 1), sampleRate,
                                             juce::dsp::Convolution::Stereo::yes, juce::dsp::Convolution::Trim::no,
                                             juce::dsp::Convolution::Normalise::no);
            engines[e]->prepare (spec); // installs the queued IR at once
        }

        // The engines that play in a slot: Aligned, Neutral, one side of Body and of Soul.
        constexpr std::array<hollvane::IrVariant, 4> playing { hollvane::IrVariant::Aligned, hollvane::IrVariant::Neutral,
                                                               hollvane::IrVariant::BodyPlus, hollvane::IrVariant::SoulPlus };
        juce::AudioBuffer<float> silence (2, blockSize);

        for (size_t e = 0; e < engines.size(); ++e)
            hollvane::feedSilence (*engines[e], hollvane::tailPhaseOffset ((int) e % 2, playing[e / 2], blockSize, head), silence);

        hollvane::FftScratch scratch;
        scratch.reserve (hollvane::fftScratchBytesFor (blockSize, head));
        const hollvane::FftScratch::ScopedUse fftMemory (scratch);

        juce::AudioBuffer<float> input (2, blockSize), work (2, blockSize);
        juce::Random random (3);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                input.setSample (c, i, random.nextFloat() - 0.5f);

        const auto runBlock = [&]
        {
            for (auto& engine : engines)
            {
                for (int c = 0; c < 2; ++c)
                    work.copyFrom (c, 0, input, c, 0, blockSize);

                juce::dsp::AudioBlock<float> block (work);
                engine->process (juce::dsp::ProcessContextReplacing<float> (block));
            }

            benchmark::DoNotOptimize (work.getReadPointer (0));
        };

        // Fill every partition with signal before timing, so that the
        // arithmetic on them is the steady state's.
        for (int b = 0; b < irLength / blockSize + 2; ++b)
            runBlock();

        using Clock = std::chrono::steady_clock;
        std::vector<double> blockTimes;
        blockTimes.reserve (1 << 20);

        for (auto _ : state)
        {
            const auto t0 = Clock::now();
            runBlock();
            blockTimes.push_back (std::chrono::duration<double> (Clock::now() - t0).count());
        }

        const double blockSeconds = blockSize / sampleRate;
        const double audioSeconds = (double) state.iterations() * blockSeconds;

        // Mean processing time per second of audio, for one engine, in percent
        // of one core; and the peak block of all eight over the block's duration.
        state.counters["engine_core_pct"] = benchmark::Counter (audioSeconds * numEngines / 100.0,
                                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.counters["peak_block_pct"] = 100.0 * bench_timing::periodicPeak (blockTimes, irLength > head ? head / blockSize : 1) / blockSeconds;
    }
} // namespace

BENCHMARK (convolutionEngines)
    ->ArgNames ({ "head", "ir", "block" })
    ->ArgsProduct ({ { 0, 512, 1024, 2048, 4096 },
                     { 2048, 8192, 24000, 96000 },
                     { 32, 64, 128, 256, 512, 1024 } })
    ->MinTime (0.2)
    ->Unit (benchmark::kMicrosecond);
