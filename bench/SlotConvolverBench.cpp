// What the slot convolver costs for each tail partition, IR length and host
// block, playing one IR (or a settled weighted sum, which costs the same): the
// evidence behind tailSizeForHead. And one slot of the processor at rest
// beside what one JUCE engine with a non-uniform head costs on the same IR,
// which is what one engine per slot would cost.

#include "engine/FftScratch.h"
#include "engine/Parameters.h"
#include "engine/Processor.h"
#include "engine/SlotConvolver.h"
#include "BenchIrs.h"
#include "BenchTiming.h"

#include <juce_dsp/juce_dsp.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace
{
    constexpr double sampleRate = 48000.0;
    using Clock = std::chrono::steady_clock;

    double secondsOf (Clock::duration d) { return std::chrono::duration<double> (d).count(); }

    juce::AudioBuffer<float> noiseBlock (int blockSize)
    {
        juce::AudioBuffer<float> input (2, blockSize);
        juce::Random random (3);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                input.setSample (c, i, random.nextFloat() - 0.5f);

        return input;
    }

    /** Args: tail partition, IR length, host block. Two slots' convolvers,
        each playing a settled weighted sum of its six stereo variants. */
    void slotConvolverPartitions (benchmark::State& state)
    {
        const juce::ScopedNoDenormals noDenormals;
        const int tail = (int) state.range (0);
        const int irLength = (int) state.range (1);
        const int blockSize = (int) state.range (2);

        auto layout = hollvane::layoutFor (sampleRate, blockSize, 2);
        layout.tailSize = std::max (tail, layout.headSize);

        if (layout.tailSize != tail)
        {
            state.SkipWithError ("tail shorter than the head");
            return;
        }

        std::array<hollvane::SlotConvolver, 2> slots;
        std::array<juce::AudioBuffer<float>, 6> variants;

        for (size_t s = 0; s < slots.size(); ++s)
        {
            for (size_t v = 0; v < variants.size(); ++v)
                variants[v] = bench_irs::cabinetIr (2, irLength, (juce::int64) (s * 6 + v + 1));

            slots[s].prepare (layout);
            slots[s].installNow (std::make_unique<hollvane::SlotIrSet> (variants, sampleRate, layout));
        }

        hollvane::FftScratch scratch;
        scratch.reserve (hollvane::fftScratchBytesFor (blockSize, layout.tailSize));
        const hollvane::FftScratch::ScopedUse fftMemory (scratch);

        // Settled on Refine 1, Body 0.4 and Soul -0.2.
        constexpr std::array<float, 6> settled { 0.0f, 0.4f, 0.0f, 0.4f, 0.2f, 0.0f };
        std::array<std::vector<float>, 6> perSample;
        hollvane::SlotConvolver::BlockWeights weights;
        weights.settled = true;

        for (size_t v = 0; v < perSample.size(); ++v)
        {
            perSample[v].assign ((size_t) blockSize, settled[v]);
            weights.perSample[v] = perSample[v].data();
        }

        const auto input = noiseBlock (blockSize);
        juce::AudioBuffer<float> out (2, blockSize);

        const auto runBlock = [&]
        {
            for (auto& slot : slots)
                slot.process (input.getArrayOfReadPointers(), 2, blockSize, weights, out.getArrayOfWritePointers());

            benchmark::DoNotOptimize (out.getReadPointer (0));
        };

        // Past the forming of the sums, into the steady state.
        for (int b = 0; b < (8 * layout.tailSize + 2 * irLength) / blockSize + 2; ++b)
            runBlock();

        std::vector<double> blockTimes;
        blockTimes.reserve (1 << 20);
        Clock::duration total {};

        for (auto _ : state)
        {
            const auto t0 = Clock::now();
            runBlock();
            const auto elapsed = Clock::now() - t0;
            total += elapsed;
            blockTimes.push_back (secondsOf (elapsed));
        }

        const double blockSeconds = blockSize / sampleRate;
        const double audioSeconds = (double) state.iterations() * blockSeconds;

        // Per slot, in percent of one core; and the peak block of both over the block's duration.
        state.counters["slot_core_pct"] = 100.0 * secondsOf (total) / audioSeconds / 2.0;
        state.counters["peak_block_pct"] = 100.0 * bench_timing::periodicPeak (blockTimes, layout.tailSize / blockSize) / blockSeconds;
    }

    void setPlain (HollvaneAudioProcessor& p, const char* id, float value)
    {
        auto* param = p.parameters.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    /** Args: host block, knobs (0: as they come; 1: Refine 1, Body 0.5,
        Soul -0.3 before the IR loads; 2: the same knobs turned while the IR
        plays, as a user turns them). One 2 s stereo IR in slot A of the
        processor, settled, beside one JUCE engine with a 1024-sample
        non-uniform head playing the same IR, each timed on its own in every
        iteration. */
    void oneSlotBesideOneJuceEngine (benchmark::State& state)
    {
        const juce::ScopedNoDenormals noDenormals;
        const int blockSize = (int) state.range (0);
        const auto knobs = state.range (1);
        const auto ir = bench_irs::cabinetIr (2, 96000, 1);

        HollvaneAudioProcessor processor { juce::File::getSpecialLocation (juce::File::tempDirectory) };

        const auto turnToTheMorph = [&processor]
        {
            for (const auto& [id, value] : { std::pair { hollvane::ParamIds::refine, 1.0f },
                                             { hollvane::ParamIds::body, 0.5f }, { hollvane::ParamIds::soul, -0.3f } })
                setPlain (processor, id, value);
        };

        if (knobs == 1)
            turnToTheMorph();

        processor.prepareToPlay (sampleRate, blockSize);
        processor.loadIrFile (0, bench_irs::irFile (ir, sampleRate), nullptr, false);

        juce::dsp::Convolution engine (juce::dsp::Convolution::NonUniform { 1024 });
        engine.loadImpulseResponse (juce::AudioBuffer<float> (ir), sampleRate, juce::dsp::Convolution::Stereo::yes,
                                    juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
        engine.prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
        hollvane::FftScratch scratch;
        scratch.reserve (hollvane::fftScratchBytesFor (blockSize, 1024));

        const auto input = noiseBlock (blockSize);
        juce::AudioBuffer<float> block (2, blockSize), engineBlock (2, blockSize);
        juce::MidiBuffer midi;

        const auto runOurs = [&]
        {
            block.makeCopyOf (input, true);
            processor.processBlock (block, midi);
        };

        const auto runEngine = [&]
        {
            const hollvane::FftScratch::ScopedUse fftMemory (scratch);
            engineBlock.makeCopyOf (input, true);
            juce::dsp::AudioBlock<float> audio (engineBlock);
            engine.process (juce::dsp::ProcessContextReplacing<float> (audio));
        };

        // Past the smoothers' ramps and the forming of the morph's sum.
        const auto warmUp = [&]
        {
            for (int b = 0; b < (int) (0.6 * sampleRate) / blockSize + 1; ++b)
            {
                runOurs();
                runEngine();
            }
        };

        warmUp();

        if (knobs == 2)
        {
            turnToTheMorph();
            warmUp();
        }

        Clock::duration ours {}, theirs {};

        for (auto _ : state)
        {
            const auto t0 = Clock::now();
            runOurs();
            const auto t1 = Clock::now();
            runEngine();
            const auto t2 = Clock::now();
            benchmark::DoNotOptimize (block.getReadPointer (0));
            benchmark::DoNotOptimize (engineBlock.getReadPointer (0));
            ours += t1 - t0;
            theirs += t2 - t1;
        }

        const double audioSeconds = (double) state.iterations() * blockSize / sampleRate;
        state.counters["hollvane_core_pct"] = 100.0 * secondsOf (ours) / audioSeconds;
        state.counters["juce_engine_core_pct"] = 100.0 * secondsOf (theirs) / audioSeconds;
        state.counters["ratio"] = secondsOf (ours) / secondsOf (theirs);
    }
} // namespace

BENCHMARK (slotConvolverPartitions)
    ->ArgNames ({ "tail", "ir", "block" })
    ->ArgsProduct ({ { 1024, 2048, 4096, 8192 },
                     { 8192, 96000 },
                     { 32, 64, 128, 256, 512, 1024 } })
    ->MinTime (0.2)
    ->Unit (benchmark::kMicrosecond);

BENCHMARK (oneSlotBesideOneJuceEngine)
    ->ArgNames ({ "block", "knobs" })
    ->ArgsProduct ({ { 64, 128, 512 }, { 0, 1, 2 } })
    ->MinTime (1.0)
    ->Unit (benchmark::kMicrosecond);
