/*
 * Times the design of the Refine variants that a slot rebuild needs from one cabinet IR: a single
 * variant, the five (body, soul) variants through separate designRefineVariant calls, and the same
 * five through one RefineVariantDesigner. Comparing the last two shows the effect of building one
 * designer and reusing it. Each case runs on a 2 s stereo 48 kHz IR and a 200 ms mono 44.1 kHz IR.
 */
#include "engine/RefineDesign.h"
#include "BenchIrs.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <utility>

using namespace hollvane;

namespace
{
    using namespace bench_irs;

    // The five designed variants of a slot rebuild, as (body, soul) at amount 2.
    constexpr std::array<std::pair<float, float>, 5> rebuildVariants {
        { { 0.0f, 0.0f }, { -1.0f, 0.0f }, { 1.0f, 0.0f }, { 0.0f, -1.0f }, { 0.0f, 1.0f } }
    };

    // Designs only the first of rebuildVariants, (0, 0) at amount 2.
    void designOneVariant (benchmark::State& state, IrCase irCase)
    {
        const auto ir = cabinetIr (irCase);

        for (auto _ : state)
            benchmark::DoNotOptimize (designRefineVariant (ir, irCase.sampleRate, 2.0f, 0.0f, 0.0f));
    }

    void rebuildWithSeparateDesigns (benchmark::State& state, IrCase irCase)
    {
        const auto ir = cabinetIr (irCase);

        // Each iteration is one whole rebuild of five designs, so its time compares directly with
        // rebuildWithOneDesigner.
        for (auto _ : state)
            for (const auto& [body, soul] : rebuildVariants)
                benchmark::DoNotOptimize (designRefineVariant (ir, irCase.sampleRate, 2.0f, body, soul));
    }

    void rebuildWithOneDesigner (benchmark::State& state, IrCase irCase)
    {
        const auto ir = cabinetIr (irCase);

        for (auto _ : state)
        {
            // The designer is built inside the timed loop, so each rebuild pays for its
            // construction once.
            RefineVariantDesigner designer (ir, irCase.sampleRate);

            for (const auto& [body, soul] : rebuildVariants)
                benchmark::DoNotOptimize (designer.design (2.0f, body, soul));
        }
    }
} // namespace

BENCHMARK_CAPTURE (designOneVariant, stereo_2s_48k, stereo2s48k)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (designOneVariant, mono_200ms_44k, mono200ms44k)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (rebuildWithSeparateDesigns, stereo_2s_48k, stereo2s48k)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (rebuildWithOneDesigner, stereo_2s_48k, stereo2s48k)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (rebuildWithSeparateDesigns, mono_200ms_44k, mono200ms44k)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (rebuildWithOneDesigner, mono_200ms_44k, mono200ms44k)->Unit (benchmark::kMillisecond);
