#include "engine/SlotBank.h"
#include "engine/RefineDesign.h"
#include "engine/SlotAnalysis.h"
#include "engine/SlotDesign.h"
#include "engine/SlotIrSet.h"
#include "engine/WorkerPool.h"
#include "BenchIrs.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

using namespace hollvane;

namespace
{
    using namespace bench_irs;

    // On the pool an instance shares, which lives as long as the instance.
    void rebuild (benchmark::State& state, IrCase irCase)
    {
        const auto ir = cabinetIr (irCase);
        const auto pool = WorkerPool::shared();

        for (auto _ : state)
            benchmark::DoNotOptimize (designSlot (ir, irCase.sampleRate, false, *pool));
    }

    // The same on one thread, as on a machine with one core.
    void rebuildWithoutWorkers (benchmark::State& state, IrCase irCase)
    {
        const auto ir = cabinetIr (irCase);

        for (auto _ : state)
            benchmark::DoNotOptimize (designSlot (ir, irCase.sampleRate, false));
    }

    std::array<juce::AudioBuffer<float>, numIrVariants> sixVariants (IrCase irCase)
    {
        std::array<juce::AudioBuffer<float>, numIrVariants> variants;

        for (size_t v = 0; v < variants.size(); ++v)
            variants[v] = cabinetIr (irCase.numChannels, irCase.length(), (juce::int64) (v + 1));

        return variants;
    }

    // What an idle slot's convolver takes outright on a prepare or a project
    // opening: the six variants cut into partition spectra for a host's
    // block of 256, on the pool an instance shares.
    void buildIrSet (benchmark::State& state, IrCase irCase)
    {
        const auto variants = sixVariants (irCase);
        const auto pool = WorkerPool::shared();

        for (auto _ : state)
            benchmark::DoNotOptimize (SlotIrSet (variants, irCase.sampleRate, layoutFor (48000.0, 256, 2), pool.get()));
    }

    // The same on one thread, as on a machine with one core.
    void buildIrSetWithoutWorkers (benchmark::State& state, IrCase irCase)
    {
        const auto variants = sixVariants (irCase);

        for (auto _ : state)
            benchmark::DoNotOptimize (SlotIrSet (variants, irCase.sampleRate, layoutFor (48000.0, 256, 2)));
    }

    /** A slot bank prepared as the processor prepares it for a host, with
        the IR loaded into slot A. */
    struct PreparedSlots
    {
        explicit PreparedSlots (IrCase irCase)
        {
            slots.prepare ({ 48000.0, 256, 2 });
            slots.loadIrFile (Slot::A, irFile (cabinetIr (irCase), irCase.sampleRate), nullptr, false);
        }

        juce::CriticalSection betweenBlocks;
        std::atomic<float> blend { 0.5f };
        SlotBank slots { betweenBlocks, blend, {}, [] {} };
    };

    // What a step through an IR folder costs: a rebuild of a playing slot,
    // whose engines take the new IRs in the background.
    void rebuildPlayingSlot (benchmark::State& state, IrCase irCase)
    {
        PreparedSlots p (irCase);

        for (auto _ : state)
            p.slots.rebuild (Slot::A);
    }

    // The first IR into an empty slot also installs it in the engines at once.
    void rebuildEmptySlot (benchmark::State& state, IrCase irCase)
    {
        PreparedSlots p (irCase);

        for (auto _ : state)
        {
            p.slots.playing (Slot::A).ready = false;
            p.slots.rebuild (Slot::A);
        }
    }

    // The anchor: one JUCE engine as JUCE builds it by default taking the same
    // IR, which prepare() installs at once: what a plain IR loader pays.
    void plainEngineTakesIr (benchmark::State& state, IrCase irCase)
    {
        const auto ir = cabinetIr (irCase);
        juce::dsp::Convolution engine;
        const juce::dsp::ProcessSpec spec { 48000.0, 256, 2 };

        for (auto _ : state)
        {
            engine.loadImpulseResponse (juce::AudioBuffer<float> (ir), irCase.sampleRate, juce::dsp::Convolution::Stereo::yes,
                                        juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
            engine.prepare (spec);
        }
    }

    // The parts of a rebuild, for seeing where its time goes.

    void designFiveVariants (benchmark::State& state, IrCase irCase)
    {
        const auto ir = cabinetIr (irCase);

        for (auto _ : state)
        {
            RefineVariantDesigner designer (ir, irCase.sampleRate);

            for (int i = 0; i < numIrVariants - 1; ++i)
                benchmark::DoNotOptimize (designer.design (2.0f, 0.0f, 0.0f));
        }
    }

    void measureFiveVariants (benchmark::State& state, IrCase irCase)
    {
        const auto ir = cabinetIr (irCase);
        const RefineVariantDesigner designer (ir, irCase.sampleRate);

        for (auto _ : state)
        {
            BandSpectrumAnalyser analyser (*designer.transform(), irCase.sampleRate);

            for (int i = 0; i < numIrVariants - 1; ++i)
                benchmark::DoNotOptimize (analyser.analyse (ir));
        }
    }

    void sumGramMatrix (benchmark::State& state, IrCase irCase)
    {
        const auto ir = cabinetIr (irCase);
        BandSpectrumAnalyser analyser (analysisFftOrder (ir.getNumSamples()), irCase.sampleRate);
        std::array<BandSpectra, numIrVariants> spectra;

        for (auto& s : spectra)
            s = analyser.analyse (ir);

        for (auto _ : state)
            benchmark::DoNotOptimize (gramMatrixOf (spectra, analyser.band()));
    }

    // The same sums without the rebuild's sharing, for comparison.
    void standaloneLoudnessAndGram (benchmark::State& state, IrCase irCase)
    {
        const auto ir = cabinetIr (irCase);
        std::array<juce::AudioBuffer<float>, numIrVariants> variants;

        for (auto& v : variants)
            v = ir;

        for (auto _ : state)
        {
            benchmark::DoNotOptimize (loudnessGain (ir, irCase.sampleRate));
            benchmark::DoNotOptimize (computeGramMatrix (variants, irCase.sampleRate));
        }
    }
} // namespace

BENCHMARK_CAPTURE (plainEngineTakesIr, mono_200ms_44k, mono200ms44k)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (plainEngineTakesIr, stereo_2s_48k, stereo2s48k)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (rebuildPlayingSlot, mono_200ms_44k, mono200ms44k)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (rebuildPlayingSlot, stereo_2s_48k, stereo2s48k)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (rebuildEmptySlot, mono_200ms_44k, mono200ms44k)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (rebuildEmptySlot, stereo_2s_48k, stereo2s48k)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (rebuild, mono_200ms_44k, mono200ms44k)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (rebuild, stereo_2s_48k, stereo2s48k)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (rebuildWithoutWorkers, mono_200ms_44k, mono200ms44k)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (rebuildWithoutWorkers, stereo_2s_48k, stereo2s48k)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (designFiveVariants, mono_200ms_44k, mono200ms44k)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (designFiveVariants, stereo_2s_48k, stereo2s48k)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (measureFiveVariants, mono_200ms_44k, mono200ms44k)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (measureFiveVariants, stereo_2s_48k, stereo2s48k)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (sumGramMatrix, mono_200ms_44k, mono200ms44k)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (sumGramMatrix, stereo_2s_48k, stereo2s48k)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (standaloneLoudnessAndGram, mono_200ms_44k, mono200ms44k)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (standaloneLoudnessAndGram, stereo_2s_48k, stereo2s48k)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (buildIrSet, mono_200ms_44k, mono200ms44k)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (buildIrSet, stereo_2s_48k, stereo2s48k)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (buildIrSetWithoutWorkers, mono_200ms_44k, mono200ms44k)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (buildIrSetWithoutWorkers, stereo_2s_48k, stereo2s48k)->Unit (benchmark::kMillisecond);
