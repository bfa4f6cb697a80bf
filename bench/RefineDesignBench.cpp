#include "engine/RefineDesign.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <utility>

using namespace hollvane;

namespace
{
    /** A cabinet-like IR: decaying noise, different in every channel. */
    juce::AudioBuffer<float> makeIr (int numChannels, double seconds, double sampleRate)
    {
        const int length = static_cast<int> (seconds * sampleRate);
        juce::AudioBuffer<float> ir (numChannels, length);
        juce::Random random (7);

        for (int c = 0; c < numChannels; ++c)
            for (int n = 0; n < length; ++n)
                ir.setSample (c, n, (random.nextFloat() * 2.0f - 1.0f) * std::exp (-40.0f * static_cast<float> (n / sampleRate)));

        return ir;
    }

    // The five designed variants of a slot rebuild, as (body, soul) at amount 2.
    constexpr std::array<std::pair<float, float>, 5> rebuildVariants {
        { { 0.0f, 0.0f }, { -1.0f, 0.0f }, { 1.0f, 0.0f }, { 0.0f, -1.0f }, { 0.0f, 1.0f } }
    };

    struct IrCase
    {
        int numChannels;
        double seconds;
        double sampleRate;
    };

    constexpr IrCase stereo2s48k { 2, 2.0, 48000.0 };
    constexpr IrCase mono200ms44k { 1, 0.2, 44100.0 };

    void designOneVariant (benchmark::State& state, IrCase irCase)
    {
        const auto ir = makeIr (irCase.numChannels, irCase.seconds, irCase.sampleRate);

        for (auto _ : state)
            benchmark::DoNotOptimize (designRefineVariant (ir, irCase.sampleRate, 2.0f, 0.0f, 0.0f));
    }

    void rebuildWithSeparateDesigns (benchmark::State& state, IrCase irCase)
    {
        const auto ir = makeIr (irCase.numChannels, irCase.seconds, irCase.sampleRate);

        for (auto _ : state)
            for (const auto& [body, soul] : rebuildVariants)
                benchmark::DoNotOptimize (designRefineVariant (ir, irCase.sampleRate, 2.0f, body, soul));
    }

    void rebuildWithOneDesigner (benchmark::State& state, IrCase irCase)
    {
        const auto ir = makeIr (irCase.numChannels, irCase.seconds, irCase.sampleRate);

        for (auto _ : state)
        {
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
